// The forms the generated media are stored in, chosen for loading speed: the
// meshes in the binary X format, the materials' textures as DDS files with
// their whole mip chain in the device's own pixel format.
#include "tests/support/RunFolderTest.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{
// Opens the stored files from the run folder and checks their form rather than their look: the
// leading bytes of the meshes, then the file type, pixel format and mip levels of the textures in
// this list. The mip test first reads the file's own description, then loads the stored levels
// unfiltered and recomputes part of level 1 from level 0.
const char* const kMaterialTextures[] = {"brick-red.dds", "brick-slate.dds", "brick-sand.dds",
                                         "ground.dds"};

class MediaFormats : public RunFolderTest
{
};

TEST_F(MediaFormats, MeshesAreInTheBinaryXFormat)
{
    for (const char* name : {"t-pot.x", "map.x"})
    {
        FILE* file = std::fopen(name, "rb");
        ASSERT_NE(nullptr, file) << name;
        // One byte more than is read, all zero, so the header always ends as a C string.
        char header[17] = "";
        EXPECT_EQ(16u, std::fread(header, 1, 16, file)) << name;
        std::fclose(file);
        EXPECT_STREQ("xof 0303bin 0032", header) << name;
    }
}

unsigned Channel(unsigned pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

TEST_F(MediaFormats, MaterialTexturesCarryTheirWholeBoxFilteredMipChain)
{
    for (const char* name : kMaterialTextures)
    {
        D3DXIMAGE_INFO info = {};
        ASSERT_EQ(S_OK, D3DXGetImageInfoFromFileA(name, &info)) << name;
        EXPECT_EQ(D3DXIFF_DDS, info.ImageFileFormat) << name;
        EXPECT_EQ(D3DFMT_X8R8G8B8, info.Format) << name;
        UINT levels = 1;
        // Halving the longer side down to 1 counts the levels: 256 takes eight halvings, which
        // makes nine levels with the top one.
        for (UINT side = info.Width > info.Height ? info.Width : info.Height; side > 1; side /= 2)
            ++levels;
        EXPECT_EQ(levels, info.MipLevels) << name;

        // Level 1 as stored, not as a loader would filter it: each texel the
        // rounded mean of four below it.
        IDirect3DTexture9* texture = nullptr;
        // System memory lets the levels be locked and read by the CPU.
        ASSERT_EQ(S_OK, D3DXCreateTextureFromFileExA(
                            testDevice.Device(), name, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE,
                            0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE,
                            D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture))
            << name;
        EXPECT_EQ(levels, texture->GetLevelCount()) << name;
        D3DLOCKED_RECT top = {};
        D3DLOCKED_RECT next = {};
        ASSERT_EQ(S_OK, texture->LockRect(0, &top, nullptr, D3DLOCK_READONLY));
        ASSERT_EQ(S_OK, texture->LockRect(1, &next, nullptr, D3DLOCK_READONLY));
        // A sample of 4 by 4 texels, drawn from the top left 8 by 8 of level 0.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                auto at = [&](int tx, int ty)
                {
                    // Pitch counts bytes and may exceed the row's width, so the row is found in
                    // bytes before indexing pixels.
                    return reinterpret_cast<const unsigned*>(static_cast<const BYTE*>(top.pBits) +
                                                             ty * top.Pitch)[tx];
                };
                const unsigned below[4] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y),
                                           at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)};
                const unsigned texel = reinterpret_cast<const unsigned*>(
                    static_cast<const BYTE*>(next.pBits) + y * next.Pitch)[x];
                // Blue, green and red; the unused top byte is left out.
                for (int shift : {0, 8, 16})
                {
                    const unsigned sum = Channel(below[0], shift) + Channel(below[1], shift) +
                                         Channel(below[2], shift) + Channel(below[3], shift);
                    // Adding 2 before dividing rounds to nearest, halves upwards: a sum of 9 gives
                    // 2, a sum of 10 gives 3.
                    EXPECT_EQ((sum + 2) / 4, Channel(texel, shift))
                        << name << " texel " << x << "," << y << " shift " << shift;
                }
            }
        texture->UnlockRect(1);
        texture->UnlockRect(0);
        texture->Release();
    }
}
} // namespace
