// The passes of the program's effect against the true geometry of the relief,
// per view angle (pictures under artefacts/look/): parallax mapping beats
// bump mapping wherever the view is oblique and never tears; the occlusion
// pass, where the device runs it, beats parallax mapping.
#include "tests/device/look/LookScene.h"
#include "tests/device/look/TeapotLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
const char kArtefacts[] = PARALLAX_ARTEFACTS_DIR "/look";
// Looking straight on, the offset all but vanishes (the field of view spans
// a few degrees): parallax mapping is no worse than bump mapping, to within
// this many levels.
const double kHeadOnNoise = 0.5;
const double kTearLimitPercent = 1.0;

class LookAngle : public ::testing::TestWithParam<float>
{
protected:
    void SetUp() override
    {
        CreateDirectoryA(PARALLAX_ARTEFACTS_DIR, nullptr);
        ASSERT_HRESULT_SUCCEEDED(scene.Open(PARALLAX_RUN_DIR));
    }

    CLookScene scene;
};

TEST_P(LookAngle, ParallaxBeatsBumpAndNeverTears)
{
    const float angle = GetParam();
    LookAngleFigures figures;
    ASSERT_HRESULT_SUCCEEDED(MeasureLookAngle(scene, angle, kArtefacts, figures));
    std::printf("angle %g: parallax %.2f (tear %.2f %%), bump %.2f (tear %.2f %%)\n", angle,
                figures.parallax.error, figures.parallax.tearPercent, figures.bump.error,
                figures.bump.tearPercent);
    ASSERT_GE(figures.parallax.error, 0) << "the tile covers the picture";
    if (angle < 15)
    {
        EXPECT_LE(figures.parallax.error, figures.bump.error + kHeadOnNoise);
    }
    if (angle >= 30)
    {
        EXPECT_LT(figures.parallax.error, figures.bump.error);
    }
    if (angle >= 30 && angle <= 60)
    {
        EXPECT_LE(figures.parallax.error, 0.5 * figures.bump.error);
    }
    EXPECT_LT(figures.parallax.tearPercent, kTearLimitPercent);
}

TEST_P(LookAngle, OcclusionBeatsParallaxAndNeverTears)
{
    if (!scene.HasOcclusion())
        GTEST_SKIP() << "the device runs no ps_3_0";
    const float angle = GetParam();
    LookAngleFigures figures;
    ASSERT_HRESULT_SUCCEEDED(MeasureLookAngle(scene, angle, kArtefacts, figures));
    std::printf("angle %g: occlusion %.2f (tear %.2f %%), parallax %.2f\n", angle,
                figures.occlusion.error, figures.occlusion.tearPercent, figures.parallax.error);
    if (angle >= 30)
    {
        EXPECT_LT(figures.occlusion.error, figures.parallax.error);
    }
    EXPECT_LT(figures.occlusion.tearPercent, kTearLimitPercent);
}

std::string AngleName(const ::testing::TestParamInfo<float>& info)
{
    return "Degrees" + std::to_string(static_cast<int>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Views, LookAngle,
                         ::testing::ValuesIn(kLookAngles, kLookAngles + kLookAngleCount),
                         AngleName);
// The teapot as the program first shows it, against its own surface displaced.
TEST(TeapotLook, AtTheStartViewParallaxBeatsBumpAndNeverTears)
{
    CTeapotLook look;
    ASSERT_HRESULT_SUCCEEDED(look.Open(PARALLAX_RUN_DIR));
    TeapotLookFigures figures;
    ASSERT_HRESULT_SUCCEEDED(look.Measure(kArtefacts, figures));
    std::printf("teapot: parallax %.2f (tear %.2f %%), bump %.2f, occlusion %.2f (tear %.2f %%)\n",
                figures.parallax.error, figures.parallax.tearPercent, figures.bump.error,
                figures.occlusion.error, figures.occlusion.tearPercent);
    ASSERT_GE(figures.parallax.error, 0) << "the teapot covers the picture";
    EXPECT_LT(figures.parallax.error, figures.bump.error);
    EXPECT_LT(figures.parallax.tearPercent, kTearLimitPercent);
    if (figures.occlusion.error >= 0)
    {
        EXPECT_LT(figures.occlusion.tearPercent, kTearLimitPercent);
    }
}
// The two maps and the effect describe one relief: the normal map's slopes,
// read against the height map's differences, give the depth the effect
// displaces by (to within the maps' 8-bit steps).
TEST(LookRelief, NormalMapSlopesHaveTheDepthOfTheEffect)
{
    CLookScene scene;
    ASSERT_HRESULT_SUCCEEDED(scene.Open(PARALLAX_RUN_DIR, 64));
    HeightField heights;
    ASSERT_HRESULT_SUCCEEDED(
        LoadHeightField(scene.Device(), PARALLAX_RUN_DIR "/height.bmp", heights));
    IDirect3DSurface9* normals = nullptr;
    ASSERT_HRESULT_SUCCEEDED(scene.Device()->CreateOffscreenPlainSurface(
        heights.width, heights.height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &normals, nullptr));
    ASSERT_HRESULT_SUCCEEDED(D3DXLoadSurfaceFromFileA(normals, nullptr, nullptr,
                                                      PARALLAX_RUN_DIR "/normal.bmp", nullptr,
                                                      D3DX_FILTER_NONE, 0, nullptr));
    D3DLOCKED_RECT locked = {};
    ASSERT_HRESULT_SUCCEEDED(normals->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    // Least squares of slope = -depth * dh/du over every texel, u and v alike.
    double slopeTimesRise = 0;
    double riseSquared = 0;
    const int w = static_cast<int>(heights.width);
    const int h = static_cast<int>(heights.height);
    auto height = [&](int x, int y) { return heights.texels[((y + h) % h) * w + (x + w) % w]; };
    for (int y = 0; y < h; ++y)
    {
        const unsigned* row = reinterpret_cast<const unsigned*>(
            static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < w; ++x)
        {
            const double nx = ((row[x] >> 16) & 0xFF) / 127.5 - 1.0;
            const double ny = ((row[x] >> 8) & 0xFF) / 127.5 - 1.0;
            const double nz = (row[x] & 0xFF) / 127.5 - 1.0;
            // Height change per texture unit.
            const double du = (height(x + 1, y) - height(x - 1, y)) * 0.5 * w;
            const double dv = (height(x, y + 1) - height(x, y - 1)) * 0.5 * h;
            slopeTimesRise += (-nx / nz) * du + (-ny / nz) * dv;
            riseSquared += du * du + dv * dv;
        }
    }
    normals->UnlockRect();
    normals->Release();
    ASSERT_GT(riseSquared, 0);
    EXPECT_NEAR(slopeTimesRise / riseSquared, scene.ReliefDepth(), 0.05 * scene.ReliefDepth());
}
// The teapot's texture mapping is square where the parts are surfaces of
// revolution (body and lid): on every face a texture unit is about as long
// along u as along v, as the offset of the parallax passes takes for granted;
// the lid no longer squeezes its bricks towards the knob. (The bent tubes of
// handle and spout cannot be mapped square with rows and columns; their
// inner bends are stretched.)
TEST(LookRelief, TeapotMappingIsSquareOnBodyAndLid)
{
    CTestDevice device;
    ASSERT_HRESULT_SUCCEEDED(device.Open(64, 64));
    ID3DXMesh* mesh = nullptr;
    ASSERT_HRESULT_SUCCEEDED(D3DXLoadMeshFromXA(PARALLAX_RUN_DIR "/t-pot.x", D3DXMESH_SYSTEMMEM,
                                                device.Device(), nullptr, nullptr, nullptr, nullptr,
                                                &mesh));
    ID3DXMesh* plain = nullptr;
    HRESULT hr = mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_TEX1,
                                    device.Device(), &plain);
    mesh->Release();
    ASSERT_HRESULT_SUCCEEDED(hr);
    struct Vertex
    {
        D3DXVECTOR3 position;
        D3DXVECTOR2 uv;
    };
    Vertex* vertices = nullptr;
    DWORD* indices = nullptr;
    DWORD* subsets = nullptr;
    ASSERT_HRESULT_SUCCEEDED(
        plain->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vertices)));
    ASSERT_HRESULT_SUCCEEDED(
        plain->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&indices)));
    ASSERT_HRESULT_SUCCEEDED(plain->LockAttributeBuffer(D3DLOCK_READONLY, &subsets));
    const DWORD kBody = 0;
    const DWORD kLid = 1;
    const double kMostStretch = 1.2; // |dP/du| against |dP/dv|
    double area[2] = {0, 0};
    double squareArea[2] = {0, 0};
    for (DWORD f = 0; f < plain->GetNumFaces(); ++f)
    {
        if (subsets[f] != kBody && subsets[f] != kLid)
            continue;
        const Vertex& a = vertices[indices[3 * f]];
        const Vertex& b = vertices[indices[3 * f + 1]];
        const Vertex& c = vertices[indices[3 * f + 2]];
        const D3DXVECTOR3 e1 = b.position - a.position;
        const D3DXVECTOR3 e2 = c.position - a.position;
        const D3DXVECTOR2 t1 = b.uv - a.uv;
        const D3DXVECTOR2 t2 = c.uv - a.uv;
        const float det = t1.x * t2.y - t2.x * t1.y;
        D3DXVECTOR3 cross;
        D3DXVec3Cross(&cross, &e1, &e2);
        const double faceArea = 0.5 * D3DXVec3Length(&cross);
        area[subsets[f]] += faceArea;
        if (std::fabs(det) < 1e-12f)
            continue;
        const D3DXVECTOR3 du = (e1 * t2.y - e2 * t1.y) / det;
        const D3DXVECTOR3 dv = (e2 * t1.x - e1 * t2.x) / det;
        const double stretch = D3DXVec3Length(&du) / D3DXVec3Length(&dv);
        if (stretch < kMostStretch && stretch > 1 / kMostStretch)
            squareArea[subsets[f]] += faceArea;
    }
    plain->UnlockAttributeBuffer();
    plain->UnlockIndexBuffer();
    plain->UnlockVertexBuffer();
    plain->Release();
    for (DWORD part : {kBody, kLid})
    {
        SCOPED_TRACE(part == kBody ? "body" : "lid");
        ASSERT_GT(area[part], 0);
        EXPECT_GT(squareArea[part] / area[part], 0.9);
        std::printf("%s: %.1f %% of the area square\n", part == kBody ? "body" : "lid",
                    100 * squareArea[part] / area[part]);
    }
}
} // namespace
