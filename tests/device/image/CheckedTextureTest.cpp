// The checked texture loader against the platform's file loader it stands in
// for: what the platform loads, it loads the same; what it cannot open gets
// the same code; a damaged file is refused with the platform loader's code
// for unreadable data and one debugger line naming the file and the fault,
// and never reaches the platform's reader (a damage that crashes or hangs it
// would crash or hang this test).
#include "image/CheckedTexture.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/unit/image/ImageWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Each case puts a file on disk and hands its path to CreateCheckedTextureFromFile. Where a file
// loads, or cannot be opened, D3DXCreateTextureFromFileA runs on the same path and its answer is
// the expected value, so no codes or pixels are written down here. Damaged files go to the checked
// loader alone and are held to a fixed code and an exact debugger line. The fixture opens a device
// for each test, and the helpers compare level 0 byte for byte.
void WriteFile(const std::string& path, const Bytes& bytes)
{
    // A failed write ends only this helper; the calling test carries on with its next step.
    ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
}

// Copies level 0 as it lies in memory, or returns nothing when the level cannot be described or
// locked.
std::vector<uint8_t> TopLevelBytes(IDirect3DTexture9* texture)
{
    std::vector<uint8_t> bytes;
    D3DSURFACE_DESC desc = {};
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->GetLevelDesc(0, &desc)) ||
        FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return bytes;
    // DXT formats store a row of 4 x 4 blocks per pitch, so 16 pixel rows are 4 rows of memory and
    // 5 round up to 2.
    const UINT rows =
        desc.Format == D3DFMT_DXT1 || desc.Format == D3DFMT_DXT5 || desc.Format == D3DFMT_DXT3
            ? (desc.Height + 3) / 4
            : desc.Height;
    const uint8_t* first = static_cast<const uint8_t*>(locked.pBits);
    // Whole pitches are copied, so any padding at the end of a row is compared too.
    bytes.assign(first, first + static_cast<size_t>(locked.Pitch) * rows);
    texture->UnlockRect(0);
    return bytes;
}

class CheckedTexture : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(device.Open(), S_OK); }
    IDirect3DDevice9* Device() const { return device.Device(); }

    // Both loaders on one file: the same result, and the same texture.
    void ExpectLoadsAsThePlatform(const std::string& path)
    {
        IDirect3DTexture9* direct = nullptr;
        IDirect3DTexture9* checked = nullptr;
        const HRESULT directResult = D3DXCreateTextureFromFileA(Device(), path.c_str(), &direct);
        const HRESULT checkedResult =
            CreateCheckedTextureFromFile(Device(), path.c_str(), &checked);
        EXPECT_EQ(checkedResult, directResult) << path;
        // Either both loaders made a texture or neither did, so the one null check below covers
        // both pointers.
        ASSERT_EQ(checked != nullptr, direct != nullptr) << path;
        if (!direct)
            return;
        EXPECT_EQ(checked->GetLevelCount(), direct->GetLevelCount()) << path;
        D3DSURFACE_DESC a = {}, b = {};
        checked->GetLevelDesc(0, &a);
        direct->GetLevelDesc(0, &b);
        EXPECT_EQ(a.Format, b.Format) << path;
        EXPECT_EQ(a.Width, b.Width) << path;
        EXPECT_EQ(a.Height, b.Height) << path;
        // Checked against the constant, not against the platform's texture.
        EXPECT_EQ(a.Pool, D3DPOOL_MANAGED) << path;
        EXPECT_TRUE(TopLevelBytes(checked) == TopLevelBytes(direct)) << path;
        checked->Release();
        direct->Release();
    }

    CTestDevice device;
};

TEST_F(CheckedTexture, LoadsTheRunFoldersImagesAsThePlatformDoes)
{
    for (const char* name : {"height.bmp", "normal.bmp", "brick-red.dds", "brick-slate.dds",
                             "brick-sand.dds", "ground.dds"})
        ExpectLoadsAsThePlatform(std::string(PARALLAX_RUN_DIR) + "/" + name);
}

TEST_F(CheckedTexture, LoadsTheShapesOtherToolsWriteAsThePlatformDoes)
{
    BitmapLayout paletted;
    paletted.bitCount = 8;
    BitmapLayout topDown;
    topDown.height = -4;
    BitmapLayout fields;
    // A 124-byte header is the V5 form, and compression 3 is BI_BITFIELDS, where the masks say
    // which bits hold red, green, blue and alpha.
    fields.headerSize = 124;
    fields.bitCount = 32;
    fields.compression = 3;
    fields.masks[0] = 0x00FF0000;
    fields.masks[1] = 0x0000FF00;
    fields.masks[2] = 0x000000FF;
    fields.masks[3] = 0xFF000000;
    DdsLayout dxt1;
    dxt1.fourCc = MakeFourCc("DXT1");
    dxt1.mipCount = 5;
    // The copy carries the mip count of 5 along; the cube below also keeps the DXT1 code.
    DdsLayout dxt5 = dxt1;
    dxt5.fourCc = MakeFourCc("DXT5");
    DdsLayout cube = dxt1;
    cube.cube = true;
    const struct
    {
        const char* name;
        Bytes bytes;
    } shapes[] = {
        {"paletted.bmp", Bitmap(paletted)},
        {"top-down.bmp", Bitmap(topDown)},
        {"fields.bmp", Bitmap(fields)},
        {"dxt1.dds", Dds(dxt1)},
        {"dxt5.dds", Dds(dxt5)},
        {"cube.dds", Dds(cube)},
    };
    for (const auto& shape : shapes)
    {
        WriteFile(shape.name, shape.bytes);
        ExpectLoadsAsThePlatform(shape.name);
    }
}

TEST_F(CheckedTexture, GivesTheFileLoadersCodeForAFileItCannotOpen)
{
    CreateDirectoryA("a-folder.bmp", nullptr);
    for (const char* name : {"no-such-file.bmp", "a-folder.bmp"})
    {
        IDirect3DTexture9* texture = nullptr;
        const HRESULT direct = D3DXCreateTextureFromFileA(Device(), name, &texture);
        ASSERT_TRUE(FAILED(direct)) << name;
        // A non-null marker, never dereferenced: the check for null below passes only if the
        // loader clears the pointer on failure.
        texture = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(CreateCheckedTextureFromFile(Device(), name, &texture), direct) << name;
        EXPECT_EQ(texture, nullptr) << name;
    }
}

TEST_F(CheckedTexture, RefusesADamagedFileWithItsLine)
{
    Bytes mostNegative = Bitmap({});
    // Byte 22 is the height: 14 bytes of file header, then 8 into the info header. As a signed
    // number this is -2147483648, whose positive counterpart does not fit in 32 bits.
    SetDwordAt(mostNegative, 22, 0x80000000u);
    DdsLayout chain;
    chain.mipCount = 5;
    Bytes allOnes = Dds(chain);
    // Byte 28 holds the mip count. A 16 x 16 image has 5 levels at most: 16, 8, 4, 2, 1.
    SetDwordAt(allOnes, 28, 0xFFFFFFFFu);
    Bytes wraps = Dds(DdsLayout());
    // Bytes 12 and 16 are height and width; 16384 x 16384 is 268435456 pixels, four times the
    // limit named in the expected line.
    SetDwordAt(wraps, 12, 16384);
    SetDwordAt(wraps, 16, 16384);
    const struct
    {
        const char* name;
        Bytes bytes;
        const char* line;
    } damages[] = {
        {"most-negative.bmp", mostNegative,
         "most-negative.bmp: image refused, a height of -2147483648 rows (at byte 22)\n"},
        {"mips.dds", allOnes,
         "mips.dds: image refused, 4294967295 mip levels, more than the 5 of 16 x 16 x 1 "
         "pixels (at byte 28)\n"},
        {"wraps.dds", wraps,
         "wraps.dds: image refused, 16384 x 16384 x 1 pixels, more than the 67108864 an image "
         "may have (at byte 16)\n"},
        {"empty.bmp", Bytes(), "empty.bmp: image refused, an empty file (at byte 0)\n"},
        {"picture.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
         "picture.png: image refused, the PNG header runs past the end of the file (8 bytes) (at "
         "byte 0)\n"},
        {"picture.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
         "picture.gif: image refused, neither a BMP file (\"BM\") nor a DDS file (\"DDS \"), "
         "the two kinds of image the program reads (at byte 0)\n"},
    };
    for (const auto& damage : damages)
    {
        WriteFile(damage.name, damage.bytes);
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
        std::string lines;
        {
            // The capture lives in its own block around the one call, and its lines are copied out
            // before it ends.
            CDebugOutputCapture capture;
            EXPECT_EQ(CreateCheckedTextureFromFile(Device(), damage.name, &texture),
                      D3DXERR_INVALIDDATA)
                << damage.name;
            lines = capture.Lines();
        }
        EXPECT_EQ(texture, nullptr) << damage.name;
        // Whole-text equality, newline included, so a second line of output fails as well.
        EXPECT_EQ(lines, damage.line);
    }
}
} // namespace
