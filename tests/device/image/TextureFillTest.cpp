// The textures our decoders fill against the ones the platform's file loader
// makes of the same file: the run folder's images, every layout of the image
// fuzz corpus, and a table of the layouts other tools write. Same result,
// format, size, pool and level count, and every level's bytes; where the
// platform samples or converts a level, within one step per channel.
#include "image/CheckedTexture.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/unit/image/ImageWriter.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace
{
void WriteFile(const std::string& path, const Bytes& bytes)
{
    ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
}

bool IsDxt(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

// Bytes of a row of pixels (or of 4 x 4 blocks) of a level, by the format's
// size in the Direct3D 9 documentation.
UINT RowBytes(D3DFORMAT format, UINT width)
{
    switch (format)
    {
    case D3DFMT_DXT1:
        return (width + 3) / 4 * 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return (width + 3) / 4 * 16;
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
    case D3DFMT_R3G3B2:
        return width;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_R16F:
    case D3DFMT_V8U8:
        return width * 2;
    case D3DFMT_R8G8B8:
        return width * 3;
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
        return width * 8;
    case D3DFMT_A32B32G32R32F:
        return width * 16;
    default:
        return width * 4;
    }
}

std::vector<uint8_t> LevelBytes(IDirect3DTexture9* texture, UINT level)
{
    std::vector<uint8_t> bytes;
    D3DSURFACE_DESC desc = {};
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->GetLevelDesc(level, &desc)) ||
        FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return bytes;
    const UINT rows = IsDxt(desc.Format) ? (desc.Height + 3) / 4 : desc.Height;
    const UINT rowBytes = RowBytes(desc.Format, desc.Width);
    for (UINT row = 0; row < rows; ++row)
    {
        const uint8_t* first = static_cast<const uint8_t*>(locked.pBits) + locked.Pitch * row;
        bytes.insert(bytes.end(), first, first + rowBytes);
    }
    texture->UnlockRect(level);
    return bytes;
}

// A level as A8R8G8B8 words, through the platform's own conversion, so that
// two levels of one format compare channel by channel.
std::vector<uint32_t> LevelPixels(IDirect3DTexture9* texture, UINT level)
{
    std::vector<uint32_t> pixels;
    D3DSURFACE_DESC desc = {};
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(texture->GetLevelDesc(level, &desc)) ||
        FAILED(texture->GetSurfaceLevel(level, &surface)))
        return pixels;
    IDirect3DDevice9* device = nullptr;
    surface->GetDevice(&device);
    IDirect3DSurface9* copy = nullptr;
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(D3DXLoadSurfaceFromSurface(copy, nullptr, nullptr, surface, nullptr, nullptr,
                                             D3DX_FILTER_NONE, 0)))
    {
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        {
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    pixels.push_back(reinterpret_cast<const uint32_t*>(
                        static_cast<const uint8_t*>(locked.pBits) + locked.Pitch * y)[x]);
            copy->UnlockRect();
        }
    }
    if (copy)
        copy->Release();
    device->Release();
    surface->Release();
    return pixels;
}

// The largest difference of one channel between two levels of A8R8G8B8 words.
int LargestStep(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 256;
    int largest = 0;
    for (size_t k = 0; k < a.size(); ++k)
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int step = std::abs(static_cast<int>(a[k] >> shift & 0xFF) -
                                      static_cast<int>(b[k] >> shift & 0xFF));
            largest = step > largest ? step : largest;
        }
    return largest;
}

// How closely a texture must match the platform's.
enum class Match
{
    Bytes,      // every byte of every level
    WithinStep, // converted or sampled by the platform: channels within 1 of 255
    Encoded     // DXT blocks encoded again from our pixels: within the encoder's steps
};

struct Layout
{
    const char* name;
    Bytes bytes;
    Match match;
    // Compared with the platform's texture of its colours as a 32-bit file:
    // the platform reads 1- and 4-bit rows wrongly (pixels it never wrote).
    bool againstItsColours = false;
};

void PrintTo(const Layout& layout, std::ostream* out)
{
    *out << layout.name;
}

// What the platform's loader is given for the comparison, where its own
// reading of a file is faulty.
struct Reference
{
    std::string path;                           // the file the platform's loader reads
    DWORD comparedLevels = 32;                  // levels compared
    std::vector<std::pair<UINT, UINT>> skipped; // pixels of level 0 left out (x, y)
};

class TextureFill : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(device.Open(), S_OK); }

    void ExpectFillsAsThePlatform(const std::string& path, Match match,
                                  Reference reference = Reference())
    {
        if (reference.path.empty())
            reference.path = path;
        IDirect3DTexture9* platform = nullptr;
        IDirect3DTexture9* ours = nullptr;
        const HRESULT platformResult =
            D3DXCreateTextureFromFileA(device.Device(), reference.path.c_str(), &platform);
        const HRESULT ourResult =
            CreateCheckedTextureFromFile(device.Device(), path.c_str(), &ours);
        EXPECT_EQ(ourResult, platformResult) << path;
        ASSERT_EQ(ours != nullptr, platform != nullptr) << path;
        if (!platform)
            return;
        const DWORD levels = platform->GetLevelCount();
        EXPECT_EQ(ours->GetLevelCount(), levels) << path;
        for (DWORD level = 0;
             level < levels && level < ours->GetLevelCount() && level < reference.comparedLevels;
             ++level)
        {
            D3DSURFACE_DESC a = {}, b = {};
            ours->GetLevelDesc(level, &a);
            platform->GetLevelDesc(level, &b);
            EXPECT_EQ(a.Format, b.Format) << path << " level " << level;
            EXPECT_EQ(a.Width, b.Width) << path << " level " << level;
            EXPECT_EQ(a.Height, b.Height) << path << " level " << level;
            EXPECT_EQ(a.Pool, D3DPOOL_MANAGED) << path << " level " << level;
            if (match == Match::Bytes && reference.skipped.empty())
            {
                EXPECT_TRUE(LevelBytes(ours, level) == LevelBytes(platform, level))
                    << path << " level " << level;
                continue;
            }
            std::vector<uint32_t> mine = LevelPixels(ours, level);
            std::vector<uint32_t> theirs = LevelPixels(platform, level);
            for (const auto& pixel : reference.skipped)
                if (level == 0 && mine.size() == theirs.size() &&
                    pixel.second * a.Width + pixel.first < mine.size())
                    mine[pixel.second * a.Width + pixel.first] =
                        theirs[pixel.second * a.Width + pixel.first];
            EXPECT_LE(LargestStep(mine, theirs), match == Match::Encoded      ? 8
                                                 : match == Match::WithinStep ? 1
                                                                              : 0)
                << path << " level " << level;
        }
        ours->Release();
        platform->Release();
    }

    CTestDevice device;
};

// A paletted BMP as 32-bit BMP of the same colours, opaque, written here
// from the palette: the platform samples a paletted image's colours wrongly
// (entries it never reads, black with no alpha) when it must resize it, and
// reads such a file correctly.
Bytes Unpaletted(const Bytes& bmp)
{
    auto dword = [&](size_t at)
    {
        return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 |
               uint32_t(bmp[at + 3]) << 24;
    };
    const uint32_t offBits = dword(10), headerSize = dword(14);
    const int32_t width = static_cast<int32_t>(dword(18)), height = static_cast<int32_t>(dword(22));
    const uint32_t bits = bmp[28], used = dword(46);
    const uint32_t colours = used ? used : 1u << bits;
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    const uint32_t stride = (static_cast<uint32_t>(width) * bits + 31) / 32 * 4;
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 32;
    Bytes out = Bitmap(layout);
    const size_t pixelsAt = out.size() - size_t(width) * rows * 4;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x)
        {
            const uint8_t byte = bmp[offBits + stride * y + x * bits / 8];
            const uint32_t index = byte >> (8 - bits - x * bits % 8) & ((1u << bits) - 1);
            const size_t entry = 14 + headerSize + 4 * (index < colours ? index : 0);
            uint8_t* to = &out[pixelsAt + (size_t(width) * y + x) * 4];
            to[0] = bmp[entry];
            to[1] = bmp[entry + 1];
            to[2] = bmp[entry + 2];
            to[3] = 0xFF;
        }
    return out;
}

TEST_F(TextureFill, FillsTheRunFoldersImagesAsThePlatformDoes)
{
    for (const char* name : {"height.bmp", "normal.bmp", "brick-red.dds", "brick-slate.dds",
                             "brick-sand.dds", "ground.dds"})
        ExpectFillsAsThePlatform(std::string(PARALLAX_RUN_DIR) + "/" + name, Match::Bytes);
}

TEST_F(TextureFill, FillsEveryLayoutOfTheFuzzCorpusAsThePlatformDoes)
{
    const std::string corpus = PARALLAX_IMAGE_CORPUS;
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((corpus + "/*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << corpus;
    int files = 0;
    do
    {
        const std::string name = found.cFileName;
        // The corpus holds users' PNG, JPEG and TGA files too, which a
        // decoder library reads in place of the platform's.
        const std::string kind = name.size() > 4 ? name.substr(name.size() - 4) : "";
        if (kind != ".bmp" && kind != ".dds")
            continue;
        ++files;
        const std::string path = corpus + "/" + name;
        Reference reference;
        Match match = Match::Bytes;
        if (name == "dxt3-6x10.dds")
        {
            // Sampled up to 8 x 16: its blocks are encoded again, by the
            // platform from its pixels or from ours.
            match = Match::Encoded;
        }
        else if (name == "magick-mono1.bmp" || name == "magick-pal4.bmp" ||
                 name == "magick-pal8.bmp")
        {
            // 16 x 12, paletted, sampled up to 16 x 16; 1 and 4 bits.
            reference.path = name + ".as-32-bit.bmp";
            WriteFile(reference.path, Unpaletted(ReadFileBytes(path)));
        }
        else if (name == "rle8-delta.bmp")
        {
            // Its delta skips pixel 4 of the bottom row, which the platform
            // leaves as its memory held it (and its chain with it); ours is 0.
            reference.comparedLevels = 1;
            reference.skipped = {{4, 1}};
        }
        ExpectFillsAsThePlatform(path, match, reference);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_GE(files, 25);
}

BitmapLayout Bmp(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits,
                 uint32_t compression = 0, std::vector<uint32_t> masks = {})
{
    return BitmapLayoutOf(headerSize, width, height, bits, compression, std::move(masks));
}

BitmapLayout RunLengths(uint32_t compression, Bytes codes)
{
    BitmapLayout layout = Bmp(40, 8, 2, compression == 1 ? 8 : 4, compression);
    layout.runLengths = std::move(codes);
    return layout;
}

DdsLayout Masked(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                 uint32_t side = 8, uint32_t mips = 0)
{
    return MaskedDdsLayout(flags, bits, {r, g, b, a}, side, mips);
}

DdsLayout Blocks(const char (&code)[5], uint32_t width, uint32_t height, uint32_t mips = 0)
{
    DdsLayout layout;
    layout.fourCc = MakeFourCc(code);
    layout.width = width;
    layout.height = height;
    layout.mipCount = mips;
    return layout;
}

// An 8 x 8 surface of a Direct3D format number used as its FourCC, of
// bytesPerPixel bytes a pixel; the writer sizes a FourCC's level as blocks,
// so the level is sized here.
Bytes NumberedFormat(uint32_t format, uint32_t bytesPerPixel)
{
    DdsLayout layout;
    layout.width = layout.height = 8;
    layout.fourCc = format;
    Bytes bytes = Dds(layout);
    bytes.resize(128);
    for (uint32_t k = 0; k < 64 * bytesPerPixel; ++k)
        bytes.push_back(static_cast<uint8_t>(k * 7 % 61)); // finite floats of both sizes
    return bytes;
}

constexpr uint32_t kRgb = 0x40, kRgbAlpha = 0x41, kLuminance = 0x20000, kAlpha = 0x2,
                   kBumpDuDv = 0x80000;

std::vector<Layout> OtherToolsLayouts()
{
    DdsLayout cube = Masked(kRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, 8, 4);
    cube.cube = true;
    DdsLayout volume = Masked(kRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, 8, 4);
    volume.depth = 4;
    DdsLayout wide = Masked(kRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, 8, 4);
    wide.width = 6;
    wide.height = 10;
    return {
        {"bmp-core-24", Bitmap(Bmp(12, 8, 4, 24)), Match::Bytes},
        {"bmp-os2-8", Bitmap(Bmp(64, 8, 4, 8)), Match::Bytes},
        {"bmp-info-1", Bitmap(Bmp(40, 16, 4, 1)), Match::Bytes, true},
        {"bmp-info-4", Bitmap(Bmp(40, 8, 4, 4)), Match::Bytes, true},
        {"bmp-v5-8", Bitmap(Bmp(124, 8, 4, 8)), Match::Bytes},
        {"bmp-rgb16", Bitmap(Bmp(40, 8, 4, 16)), Match::Bytes},
        {"bmp-rgb16-top-down", Bitmap(Bmp(40, 8, -4, 16)), Match::Bytes},
        {"bmp-rgb24-5x3", Bitmap(Bmp(40, 5, 3, 24)), Match::Bytes},
        {"bmp-rgb24-3x5-top-down", Bitmap(Bmp(40, 3, -5, 24)), Match::Bytes},
        {"bmp-rgb32", Bitmap(Bmp(40, 8, 4, 32)), Match::Bytes},
        {"bmp-rgb32-7x3", Bitmap(Bmp(40, 7, 3, 32)), Match::Bytes},
        {"bmp-rgb32-v4", Bitmap(Bmp(108, 8, 4, 32)), Match::Bytes},
        {"bmp-fields-555", Bitmap(Bmp(40, 8, 4, 16, 3, {0x7C00, 0x3E0, 0x1F})), Match::Bytes},
        {"bmp-fields-565-v4", Bitmap(Bmp(108, 8, 4, 16, 3, {0xF800, 0x7E0, 0x1F})), Match::Bytes},
        {"bmp-fields-565-5x3", Bitmap(Bmp(40, 5, 3, 16, 3, {0xF800, 0x7E0, 0x1F})), Match::Bytes},
        {"bmp-fields-32", Bitmap(Bmp(40, 8, 4, 32, 3, {0xFF0000, 0xFF00, 0xFF})), Match::Bytes},
        {"bmp-fields-32-v5", Bitmap(Bmp(124, 8, 4, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})),
         Match::Bytes},
        {"bmp-fields-32-red-low-top-down", Bitmap(Bmp(40, 8, -4, 32, 3, {0xFF, 0xFF00, 0xFF0000})),
         Match::Bytes},
        {"bmp-rle8", Bitmap(RunLengths(1, {8, 1, 0, 0, 0, 5, 2, 3, 4, 5, 6, 0, 3, 7, 0, 1})),
         Match::Bytes},
        {"bmp-rle8-no-end", Bitmap(RunLengths(1, {8, 1, 0, 0, 8, 2, 0, 0})), Match::Bytes},
        {"bmp-rle4",
         Bitmap(RunLengths(2, {8, 0x12, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 3, 0x77, 0, 1})),
         Match::Bytes},
        {"dds-a8r8g8b8", Dds(Masked(kRgbAlpha, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
         Match::Bytes},
        {"dds-a8b8g8r8", Dds(Masked(kRgbAlpha, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)),
         Match::Bytes},
        {"dds-x8b8g8r8", Dds(Masked(kRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0)), Match::Bytes},
        {"dds-r8g8b8", Dds(Masked(kRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0)), Match::Bytes},
        {"dds-r8g8b8-chain", Dds(Masked(kRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, 8, 4)), Match::Bytes},
        {"dds-r5g6b5", Dds(Masked(kRgb, 16, 0xF800, 0x7E0, 0x1F, 0)), Match::Bytes},
        {"dds-x1r5g5b5", Dds(Masked(kRgb, 16, 0x7C00, 0x3E0, 0x1F, 0)), Match::Bytes},
        {"dds-a1r5g5b5", Dds(Masked(kRgbAlpha, 16, 0x7C00, 0x3E0, 0x1F, 0x8000)), Match::Bytes},
        {"dds-a4r4g4b4", Dds(Masked(kRgbAlpha, 16, 0xF00, 0xF0, 0xF, 0xF000)), Match::Bytes},
        {"dds-x4r4g4b4", Dds(Masked(kRgb, 16, 0xF00, 0xF0, 0xF, 0)), Match::Bytes},
        {"dds-r3g3b2", Dds(Masked(kRgb, 8, 0xE0, 0x1C, 0x3, 0)), Match::WithinStep},
        {"dds-a8r3g3b2", Dds(Masked(kRgbAlpha, 16, 0xE0, 0x1C, 0x3, 0xFF00)), Match::WithinStep},
        {"dds-a2b10g10r10", Dds(Masked(kRgbAlpha, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000)),
         Match::Bytes},
        {"dds-a2r10g10b10", Dds(Masked(kRgbAlpha, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000)),
         Match::Bytes},
        {"dds-g16r16", Dds(Masked(kRgb, 32, 0xFFFF, 0xFFFF0000, 0, 0)), Match::Bytes},
        {"dds-l8-chain", Dds(Masked(kLuminance, 8, 0xFF, 0, 0, 0, 8, 4)), Match::Bytes},
        {"dds-a8l8", Dds(Masked(kLuminance | 1, 16, 0xFF, 0, 0, 0xFF00)), Match::Bytes},
        {"dds-a4l4", Dds(Masked(kLuminance | 1, 8, 0xF, 0, 0, 0xF0)), Match::WithinStep},
        {"dds-l16", Dds(Masked(kLuminance, 16, 0xFFFF, 0, 0, 0)), Match::Bytes},
        {"dds-a8", Dds(Masked(kAlpha, 8, 0, 0, 0, 0xFF)), Match::Bytes},
        {"dds-v8u8", Dds(Masked(kBumpDuDv, 16, 0xFF, 0xFF00, 0, 0)), Match::Bytes},
        {"dds-r8g8b8-swapped", Dds(Masked(kRgb, 24, 0xFF, 0xFF00, 0xFF0000, 0)), Match::Bytes},
        {"dds-a8r8g8b8-part-chain",
         Dds(Masked(kRgbAlpha, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 16, 2)), Match::Bytes},
        {"dds-x8r8g8b8-6x10-chain", Dds(wide), Match::Bytes},
        {"dds-cube-chain", Dds(cube), Match::Bytes},
        {"dds-volume-chain", Dds(volume), Match::Bytes},
        {"dds-r16f", NumberedFormat(111, 2), Match::Bytes},
        {"dds-g16r16f", NumberedFormat(112, 4), Match::Bytes},
        {"dds-a16b16g16r16f", NumberedFormat(113, 8), Match::Bytes},
        {"dds-r32f", NumberedFormat(114, 4), Match::Bytes},
        {"dds-g32r32f", NumberedFormat(115, 8), Match::Bytes},
        {"dds-a32b32g32r32f", NumberedFormat(116, 16), Match::Bytes},
        {"dds-dxt1", Dds(Blocks("DXT1", 8, 8)), Match::Bytes},
        {"dds-dxt2", Dds(Blocks("DXT2", 8, 8)), Match::Bytes},
        {"dds-dxt4", Dds(Blocks("DXT4", 8, 8)), Match::Bytes},
        {"dds-dxt5-chain", Dds(Blocks("DXT5", 16, 8, 5)), Match::Bytes},
        {"dds-dxt1-part-chain", Dds(Blocks("DXT1", 16, 16, 2)), Match::Bytes},
        {"dds-dxt1-12x12", Dds(Blocks("DXT1", 12, 12)), Match::Encoded},
        {"dds-dxt5-12x4", Dds(Blocks("DXT5", 12, 4)), Match::Encoded},
    };
}

class OtherToolsLayout : public TextureFill, public testing::WithParamInterface<Layout>
{
};

TEST_P(OtherToolsLayout, FillsAsThePlatformDoes)
{
    const Layout& layout = GetParam();
    const std::string name = std::string(layout.name) + (layout.name[0] == 'b' ? ".bmp" : ".dds");
    WriteFile(name, layout.bytes);
    Reference reference;
    if (layout.againstItsColours)
    {
        reference.path = name + ".as-32-bit.bmp";
        WriteFile(reference.path, Unpaletted(layout.bytes));
    }
    ExpectFillsAsThePlatform(name, layout.match, reference);
}

std::string LayoutName(const testing::TestParamInfo<Layout>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, OtherToolsLayout, testing::ValuesIn(OtherToolsLayouts()),
                         LayoutName);
} // namespace
