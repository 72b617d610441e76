// A user's mesh whose materials name a PNG, a JPEG and a TGA texture, each
// written by the tests' own writers: the mesh object loads all three through
// the checked loader (stb_image behind our bounds, our fill with its mip
// chain) and each subset is drawn with its own texture's colour.
#include "mesh/FileMesh.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/TestDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/unit/image/UserImageWriter.h"

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstdlib>
#include <string>

namespace
{
// Three quads side by side at z = 1, left to right, one material each.
const char kUserMesh[] = R"(xof 0303txt 0032
Mesh quads {
 12;
 -1.5;-0.5;1.0;, -0.5;-0.5;1.0;, -0.5;0.5;1.0;, -1.5;0.5;1.0;,
 -0.5;-0.5;1.0;, 0.5;-0.5;1.0;, 0.5;0.5;1.0;, -0.5;0.5;1.0;,
 0.5;-0.5;1.0;, 1.5;-0.5;1.0;, 1.5;0.5;1.0;, 0.5;0.5;1.0;;
 6;
 3;0,2,1;, 3;0,3,2;, 3;4,6,5;, 3;4,7,6;, 3;8,10,9;, 3;8,11,10;;
 MeshNormals {
  1;
  0.0;0.0;-1.0;;
  6;
  3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;, 3;0,0,0;;
 }
 MeshTextureCoords {
  12;
  0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;,
  0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;,
  0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;;
 }
 MeshMaterialList {
  3;
  6;
  0, 0, 1, 1, 2, 2;;
  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "usertex-red.png"; } }
  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "usertex-green.jpg"; } }
  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "usertex-blue.tga"; } }
 }
}
)";

// The mesh with its files named from prefix: the cases run side by side in
// one folder.
Bytes UserMesh(const std::string& prefix)
{
    std::string text = kUserMesh;
    for (size_t at = text.find("usertex-"); at != std::string::npos;
         at = text.find("usertex-", at + prefix.size()))
        text.replace(at, 8, prefix);
    return Bytes(text.begin(), text.end());
}

// A square of one colour, R, G, B a pixel.
Bytes Solid(int side, uint8_t r, uint8_t g, uint8_t b)
{
    Bytes rgb;
    for (int k = 0; k < side * side; ++k)
        rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

int Channel(unsigned pixel, int shift)
{
    return static_cast<int>(pixel >> shift & 0xFF);
}

TEST(UserTextures, APngAJpegAndATgaEachShowOnTheirSubset)
{
    // 6 x 6, so that the PNG's sides are rounded up and sampled as well.
    ASSERT_TRUE(WriteFileBytes("usertex-red.png", Png(6, 6, 3, Solid(6, 255, 0, 0))));
    ASSERT_TRUE(WriteFileBytes("usertex-green.jpg", Jpeg(8, 8, Solid(8, 0, 255, 0))));
    Bytes bgr;
    for (int k = 0; k < 16; ++k)
        bgr.insert(bgr.end(), {255, 0, 0});
    ASSERT_TRUE(WriteFileBytes("usertex-blue.tga", Tga(4, 4, 24, false, bgr)));
    ASSERT_TRUE(WriteFileBytes("usertex.x", UserMesh("usertex-")));

    CTestDevice device;
    ASSERT_EQ(device.Open(), S_OK);
    IDirect3DDevice9* d3d = device.Device();
    CFileMesh mesh("user mesh");
    ASSERT_EQ(mesh.Load(d3d, "usertex.x"), S_OK);
    ASSERT_EQ(mesh.materialCount, 3u);
    const UINT sides[3] = {8, 8, 4}, levels[3] = {4, 4, 3};
    for (DWORD k = 0; k < 3; ++k)
    {
        ASSERT_NE(mesh.textures[k], nullptr) << k;
        D3DSURFACE_DESC desc = {};
        mesh.textures[k]->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8) << k;
        EXPECT_EQ(desc.Width, sides[k]) << k;
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED) << k;
        EXPECT_EQ(mesh.textures[k]->GetLevelCount(), levels[k]) << k;
    }
    ASSERT_EQ(mesh.CreateDrawMesh(d3d), S_OK);

    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixOrthoLH(&projection, 3.0f, 3.0f, 0.0f, 10.0f);
    d3d->SetTransform(D3DTS_WORLD, &identity);
    d3d->SetTransform(D3DTS_VIEW, &identity);
    d3d->SetTransform(D3DTS_PROJECTION, &projection);
    d3d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(d3d->BeginScene(), S_OK);
    EXPECT_EQ(mesh.Draw(d3d, true, true), S_OK);
    d3d->EndScene();

    std::vector<unsigned> pixels;
    ASSERT_EQ(device.ReadBack(pixels), S_OK);
    const UINT width = device.Width(), middle = device.Height() / 2;
    // The quads' middles: a third of the way across each third of the view.
    const unsigned left = pixels[middle * width + width / 6];
    const unsigned centre = pixels[middle * width + width / 2];
    const unsigned right = pixels[middle * width + width * 5 / 6];
    EXPECT_EQ(left & 0xFFFFFF, 0xFF0000u) << std::hex << left;
    EXPECT_LE(Channel(centre, 16), 8) << std::hex << centre;
    EXPECT_GE(Channel(centre, 8), 247) << std::hex << centre;
    EXPECT_LE(Channel(centre, 0), 8) << std::hex << centre;
    EXPECT_EQ(right & 0xFFFFFF, 0x0000FFu) << std::hex << right;
    device.SaveBackBuffer(PARALLAX_ARTEFACTS_DIR "/user-textures.png");
    mesh.ReleaseDrawMesh();
    mesh.Unload();
}

// The same mesh with each texture damaged: a PNG whose width passes the
// texture limit, a JPEG whose Huffman table would overflow the decoder's,
// and a TGA cut inside its pixels. The mesh loads; each subset is
// untextured, with its line naming the file and the fault.
TEST(UserTextures, ADamagedOneLeavesItsSubsetUntexturedWithItsLine)
{
    Bytes png = Png(6, 6, 3, Solid(6, 255, 0, 0));
    png[18] = 0x4E; // width 0x00004E06: 19974 pixels
    ASSERT_TRUE(WriteFileBytes("userbad-red.png", png));
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x14, 0x00, 255, 2};
    jpeg.resize(jpeg.size() + 14, 0);  // the other counts
    jpeg.resize(jpeg.size() + 257, 1); // the symbols
    ASSERT_TRUE(WriteFileBytes("userbad-green.jpg", jpeg));
    ASSERT_TRUE(WriteFileBytes("userbad-blue.tga", Tga(4, 4, 24, false, Bytes(47, 0))));
    ASSERT_TRUE(WriteFileBytes("userbad.x", UserMesh("userbad-")));

    CTestDevice device;
    ASSERT_EQ(device.Open(), S_OK);
    CFileMesh mesh("user mesh");
    std::string lines;
    {
        CDebugOutputCapture capture;
        ASSERT_EQ(mesh.Load(device.Device(), "userbad.x"), S_OK);
        lines = capture.Lines();
    }
    ASSERT_EQ(mesh.materialCount, 3u);
    for (DWORD k = 0; k < 3; ++k)
        EXPECT_EQ(mesh.textures[k], nullptr) << k;
    for (const char* line :
         {"userbad-red.png: image refused, 19974 x 6 pixels, a side longer than the 16384 a "
          "texture can have (at byte 16)\n",
          "userbad-green.jpg: image refused, a JPEG Huffman table of 257 codes, more than the 256 "
          "a table has (at byte 7)\n",
          "userbad-blue.tga: image refused, 4 rows of 4 pixels that run past the end of the file "
          "(at byte 18)\n"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << "in:\n" << lines;
    mesh.Unload();
}
} // namespace
