// The statistics line by table: format part, depth part, multisample part
// and the cut to 89 characters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "shell/FrameStats.h"
#include "shell/GraphicsApp.h"

namespace
{
// Common starting point: the tests change just the fields they are about. Back buffer and display
// formats are equal here, which selects the short form with one format name. The braces zero any
// field not set below.
StatsLineInput Windowed512()
{
    StatsLineInput input = {};
    input.framesPerSecond = 60.0f;
    input.backBufferWidth = 512;
    input.backBufferHeight = 512;
    input.backBufferFormat = D3DFMT_X8R8G8B8;
    input.displayModeFormat = D3DFMT_X8R8G8B8;
    input.showDepthStencil = true;
    input.depthStencilFormat = D3DFMT_D24S8;
    input.multisampleType = D3DMULTISAMPLE_NONE;
    return input;
}

// Returns a copy, since the line is a local array. The conversion relies on the formatter having
// terminated it.
std::string Format(const StatsLineInput& input)
{
    char line[kStatsLineSize];
    FormatStatsLine(line, kStatsLineSize, input);
    return line;
}

TEST(StatsLine, NamesTheSharedFormatOnceWithTheDepthFormat)
{
    EXPECT_EQ(Format(Windowed512()), "60.00 fps (512x512), X8R8G8B8 (D24S8)");
}

TEST(StatsLine, NamesBackBufferAndAdapterFormatsWhenTheyDiffer)
{
    StatsLineInput input = Windowed512();
    // One differing format is enough to switch to the long form, which labels both names.
    input.backBufferFormat = D3DFMT_A8R8G8B8;
    EXPECT_EQ(Format(input), "60.00 fps (512x512), backbuf A8R8G8B8, adapter X8R8G8B8 (D24S8)");
}

TEST(StatsLine, LeavesOutTheDepthPartWithoutADepthBuffer)
{
    StatsLineInput input = Windowed512();
    // The depth format is still set to D24S8, so the flag alone decides whether the part appears.
    input.showDepthStencil = false;
    EXPECT_EQ(Format(input), "60.00 fps (512x512), X8R8G8B8");
}

TEST(StatsLine, ShowsTheRateWithTwoDecimals)
{
    StatsLineInput input = Windowed512();
    // 0.004 rounds down to 0.00 with two decimals, while 1234.567 below rounds up to 1234.57.
    input.framesPerSecond = 0.004f; // the first update: one frame over the whole clock reading
    input.showDepthStencil = false;
    EXPECT_EQ(Format(input), "0.00 fps (512x512), X8R8G8B8");
    input.framesPerSecond = 1234.567f;
    input.backBufferWidth = 1024;
    input.backBufferHeight = 768;
    EXPECT_EQ(Format(input), "1234.57 fps (1024x768), X8R8G8B8");
}

struct MultisampleCase
{
    // An int, so that the table can hold values with no matching enumerator, such as 17 and -1.
    int type;
    // Starts with its own space, so an empty part leaves no trailing blank on the line.
    const char* part;
};

class StatsLineMultisample : public testing::TestWithParam<MultisampleCase>
{
};

TEST_P(StatsLineMultisample, EndsWithTheMultisamplePart)
{
    StatsLineInput input = Windowed512();
    input.showDepthStencil = false;
    input.multisampleType = static_cast<D3DMULTISAMPLE_TYPE>(GetParam().type);
    EXPECT_EQ(Format(input), std::string("60.00 fps (512x512), X8R8G8B8") + GetParam().part);
}

// Covers the edges of the sample range: 2 and 16 are named by their count, 1 has its own wording,
// and 0, 17, -1 and the largest int add nothing.
INSTANTIATE_TEST_SUITE_P(Types, StatsLineMultisample,
                         testing::Values(MultisampleCase{0, ""},
                                         MultisampleCase{1, " (Nonmaskable Multisample)"},
                                         MultisampleCase{2, " (2x Multisample)"},
                                         MultisampleCase{3, " (3x Multisample)"},
                                         MultisampleCase{4, " (4x Multisample)"},
                                         MultisampleCase{9, " (9x Multisample)"},
                                         MultisampleCase{16, " (16x Multisample)"},
                                         MultisampleCase{17, ""}, MultisampleCase{-1, ""},
                                         MultisampleCase{0x7fffffff, ""}),
                         [](const testing::TestParamInfo<MultisampleCase>& info)
                         {
                             const int type = info.param.type;
                             if (type == 0)
                                 return std::string("None");
                             if (type == 1)
                                 return std::string("Nonmaskable");
                             if (type >= 2 && type <= 16)
                                 return "Samples" + std::to_string(type);
                             // Test names may not contain a minus sign, so -1 becomes
                             // UnknownMinus1. Widening before the negation keeps it from
                             // overflowing for the smallest int.
                             return "Unknown" + std::string(type < 0 ? "Minus" : "") +
                                    std::to_string(type < 0 ? -static_cast<long long>(type) : type);
                         });

TEST(StatsLine, IsCutTo89CharactersAndTerminated)
{
    StatsLineInput input = {};
    input.framesPerSecond = 123456.78f;
    // The largest unsigned value is expected to appear as -1, because the line prints the sizes as
    // signed; the reference text below passes -1 for that reason.
    input.backBufferWidth = 4294967295u;
    input.backBufferHeight = 4294967295u;
    input.backBufferFormat = D3DFMT_A16B16G16R16F;
    input.displayModeFormat = D3DFMT_A2R10G10B10;
    input.showDepthStencil = true;
    input.depthStencilFormat = D3DFMT_D16_LOCKABLE;
    input.multisampleType = D3DMULTISAMPLE_NONMASKABLE;

    char whole[400];
    std::snprintf(whole, sizeof(whole), "%.02f fps (%dx%d), backbuf %s, adapter %s (%s)%s",
                  input.framesPerSecond, -1, -1, "A16B16G16R16F", "A2R10G10B10", "D16_LOCKABLE",
                  " (Nonmaskable Multisample)");
    // Makes sure that there is something to cut. The whole text has 106 characters, so the last 17
    // are lost and the line ends in "(Nonmask".
    ASSERT_GT(std::strlen(whole), 89u);

    // The line sits in front of guard bytes that must stay untouched.
    char buffer[kStatsLineSize + 8];
    std::memset(buffer, '#', sizeof(buffer));
    // The formatter is told the size without the 8 extra bytes, so a change in those is an
    // overrun.
    FormatStatsLine(buffer, kStatsLineSize, input);
    EXPECT_EQ(std::strlen(buffer), 89u);
    EXPECT_EQ(std::string(buffer), std::string(whole, 89));
    for (size_t i = kStatsLineSize; i < sizeof(buffer); ++i)
        EXPECT_EQ(buffer[i], '#') << "byte " << i;
}

TEST(StatsLine, ExactlyFittingLineIsKeptWhole)
{
    // These settings give exactly 89 characters: 63 up to the closing bracket of the depth format
    // and 26 for the multisample part. One character less of room would cut the final bracket, so
    // this catches a limit that is off by one.
    StatsLineInput input = Windowed512();
    input.backBufferFormat = D3DFMT_A8R8G8B8;
    input.multisampleType = D3DMULTISAMPLE_NONMASKABLE;
    std::string line = Format(input);
    EXPECT_EQ(line, "60.00 fps (512x512), backbuf A8R8G8B8, adapter X8R8G8B8 (D24S8) "
                    "(Nonmaskable Multisample)");
    EXPECT_LE(line.size(), 89u);
}
} // namespace
