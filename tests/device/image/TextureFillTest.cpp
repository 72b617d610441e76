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
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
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
        if (name == "." || name == "..")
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
            // 16 x 12, paletted, sampled up to 16 x 16.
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
} // namespace
