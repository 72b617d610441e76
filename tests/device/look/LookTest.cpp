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
} // namespace
