// FormatToName over the whole name table, with the published D3DFORMAT
// values written out as numbers, and over values that have no name.
#include "util/FormatNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
// The first character goes into the lowest byte, so 'D', 'X', 'T', '1' gives 0x31545844. Each char
// passes through BYTE before it is widened, because a signed char above 0x7F would otherwise
// extend its sign over the upper bytes.
constexpr DWORD FourCC(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) |
           static_cast<DWORD>(static_cast<BYTE>(b)) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(c)) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(d)) << 24;
}

struct NamedFormat
{
    DWORD value;
    const char* name;
};

// Names carry the full prefix and the exact letter case, as in CxV8U8. The order of the rows does
// not matter, as the tests walk the whole table.
const NamedFormat kNamedFormats[] = {
    {0, "D3DFMT_UNKNOWN"},
    {20, "D3DFMT_R8G8B8"},
    {21, "D3DFMT_A8R8G8B8"},
    {22, "D3DFMT_X8R8G8B8"},
    {23, "D3DFMT_R5G6B5"},
    {24, "D3DFMT_X1R5G5B5"},
    {25, "D3DFMT_A1R5G5B5"},
    {26, "D3DFMT_A4R4G4B4"},
    {27, "D3DFMT_R3G3B2"},
    {28, "D3DFMT_A8"},
    {29, "D3DFMT_A8R3G3B2"},
    {30, "D3DFMT_X4R4G4B4"},
    {31, "D3DFMT_A2B10G10R10"},
    {32, "D3DFMT_A8B8G8R8"},
    {33, "D3DFMT_X8B8G8R8"},
    {34, "D3DFMT_G16R16"},
    {35, "D3DFMT_A2R10G10B10"},
    {36, "D3DFMT_A16B16G16R16"},
    {40, "D3DFMT_A8P8"},
    {41, "D3DFMT_P8"},
    {50, "D3DFMT_L8"},
    {51, "D3DFMT_A8L8"},
    {52, "D3DFMT_A4L4"},
    {60, "D3DFMT_V8U8"},
    {61, "D3DFMT_L6V5U5"},
    {62, "D3DFMT_X8L8V8U8"},
    {63, "D3DFMT_Q8W8V8U8"},
    {64, "D3DFMT_V16U16"},
    {67, "D3DFMT_A2W10V10U10"},
    {70, "D3DFMT_D16_LOCKABLE"},
    {71, "D3DFMT_D32"},
    {73, "D3DFMT_D15S1"},
    {75, "D3DFMT_D24S8"},
    {77, "D3DFMT_D24X8"},
    {79, "D3DFMT_D24X4S4"},
    {80, "D3DFMT_D16"},
    {81, "D3DFMT_L16"},
    {100, "D3DFMT_VERTEXDATA"},
    {101, "D3DFMT_INDEX16"},
    {102, "D3DFMT_INDEX32"},
    {110, "D3DFMT_Q16W16V16U16"},
    {111, "D3DFMT_R16F"},
    {112, "D3DFMT_G16R16F"},
    {113, "D3DFMT_A16B16G16R16F"},
    {114, "D3DFMT_R32F"},
    {115, "D3DFMT_G32R32F"},
    {116, "D3DFMT_A32B32G32R32F"},
    {117, "D3DFMT_CxV8U8"},
    {FourCC('M', 'E', 'T', '1'), "D3DFMT_MULTI2_ARGB8"},
    {FourCC('D', 'X', 'T', '1'), "D3DFMT_DXT1"},
    {FourCC('D', 'X', 'T', '2'), "D3DFMT_DXT2"},
    {FourCC('Y', 'U', 'Y', '2'), "D3DFMT_YUY2"},
    {FourCC('D', 'X', 'T', '3'), "D3DFMT_DXT3"},
    {FourCC('D', 'X', 'T', '4'), "D3DFMT_DXT4"},
    {FourCC('D', 'X', 'T', '5'), "D3DFMT_DXT5"},
    {FourCC('U', 'Y', 'V', 'Y'), "D3DFMT_UYVY"},
};

constexpr size_t kPrefixLength = 7; // "D3DFMT_"

// The cast lets plain numbers, including ones without an enumerator, be passed where a D3DFORMAT
// is expected.
D3DFORMAT Format(DWORD value)
{
    return static_cast<D3DFORMAT>(value);
}

// Searches this test's own table and not FormatToName, so the sweep below has an independent view
// of which values are named.
bool IsNamed(DWORD value)
{
    for (const NamedFormat& entry : kNamedFormats)
        if (entry.value == value)
            return true;
    return false;
}
} // namespace

TEST(FormatNames, TableHasFiftySixDistinctFormats)
{
    std::set<DWORD> values;
    for (const NamedFormat& entry : kNamedFormats)
        values.insert(entry.value);
    // The set drops repeated values while the array size counts rows. Both must be 56: a row
    // repeated by mistake would raise only the second number.
    EXPECT_EQ(values.size(), 56u);
    EXPECT_EQ(sizeof(kNamedFormats) / sizeof(kNamedFormats[0]), 56u);
}

TEST(FormatNames, EveryFormatHasItsEnumeratorName)
{
    for (const NamedFormat& entry : kNamedFormats)
    {
        SCOPED_TRACE(entry.name);
        const char* longName = FormatToName(Format(entry.value), true);
        const char* shortName = FormatToName(Format(entry.value), false);
        // The null check has to stop the test, since the pointer is used for arithmetic and string
        // comparison further down.
        ASSERT_NE(longName, nullptr);
        EXPECT_STREQ(longName, entry.name);
        // Skipping seven characters of "D3DFMT_A8" leaves "A8".
        EXPECT_STREQ(shortName, entry.name + kPrefixLength);
        // The short form points into the same static string.
        EXPECT_EQ(shortName, longName + kPrefixLength);
        // Static: the same pointer every time.
        EXPECT_EQ(FormatToName(Format(entry.value), true), longName);
    }
}

TEST(FormatNames, ShortFormsFromTheExamples)
{
    EXPECT_STREQ(FormatToName(Format(22), true), "D3DFMT_X8R8G8B8");
    EXPECT_STREQ(FormatToName(Format(22), false), "X8R8G8B8");
    EXPECT_STREQ(FormatToName(Format(0), false), "UNKNOWN");
    EXPECT_STREQ(FormatToName(Format(117), false), "CxV8U8");
    // This case uses the header's enumerator instead of a number, which ties the table's 75 to the
    // real type.
    EXPECT_STREQ(FormatToName(D3DFMT_D24S8, false), "D24S8");
}

TEST(FormatNames, UnlistedValuesAreUnknownInBothForms)
{
    // Many of these sit right beside a run of named values, such as 19 and 37 around 20 to 36. The
    // lower-case code shows that letter case counts, and the largest values have the top bit set.
    const DWORD unlisted[] = {
        1,
        19,
        37,
        39,
        42,
        49,
        53,
        59,
        65,
        66,
        68,
        69,
        72,
        74,
        76,
        78,
        82,
        83,
        99,
        103,
        109,
        118,
        198,
        0x7FFFFFFF,
        0x80000000,
        0xFFFFFFFF,
        FourCC('D', 'X', 'T', '6'),
        FourCC('d', 'x', 't', '1'),
        FourCC('N', 'V', '1', '2'),
        FourCC('M', 'E', 'T', '2'),
    };
    for (DWORD value : unlisted)
    {
        SCOPED_TRACE(value);
        const char* longName = FormatToName(Format(value), true);
        const char* shortName = FormatToName(Format(value), false);
        EXPECT_STREQ(longName, "Unknown format");
        EXPECT_STREQ(shortName, "Unknown format");
        // The fallback text has no prefix to skip. Applying the seven-character offset to it would
        // return " format", so both forms must be the same pointer.
        EXPECT_EQ(shortName, longName);
    }
}

TEST(FormatNames, NoOtherSmallValueHasAName)
{
    // The range covers the 48 named values that are not four-character codes, which leaves 976 to
    // check. The four-character codes are far larger and lie outside it.
    for (DWORD value = 0; value < 1024; ++value)
    {
        if (IsNamed(value))
            continue;
        SCOPED_TRACE(value);
        EXPECT_STREQ(FormatToName(Format(value), true), "Unknown format");
    }
}
