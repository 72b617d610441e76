// Frames of the demo read back from a real 512 by 512 device: the scene, the
// two passes, the values handed to the effect, and the overlay lines.
#include "tests/device/demo/DemoFixture.h"

#include "demo/ClearColor.h"

#include <cmath>
#include <string>

namespace
{
const unsigned kClear = kClearColor & 0x00FFFFFF;

using DemoFrame = DemoTest;

int Differing(const std::vector<unsigned>& a, const std::vector<unsigned>& b, UINT top, UINT bottom)
{
    int count = 0;
    for (UINT i = top * 512; i < bottom * 512; ++i)
        if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF))
            ++count;
    return count;
}

TEST_F(DemoFrame, ShowsTeapotOverGroundUnderClearSkyWithYellowTextLowerLeft)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    app->sceneTime = 1.2f;
    std::vector<unsigned> pixels = RenderOnce();
    CreateDirectoryA(PARALLAX_ARTEFACTS_DIR, nullptr);
    testDevice.SaveBackBuffer(PARALLAX_ARTEFACTS_DIR "/demo-frame.png");

    EXPECT_EQ(Pixel(pixels, 1, 1), kClear);
    EXPECT_EQ(Pixel(pixels, kSize - 2, 1), kClear);
    // The teapot stands in the middle, over sky and ground alike.
    int teapot = 0;
    for (UINT y = 200; y < 240; ++y)
        for (UINT x = 236; x < 276; ++x)
            if (Pixel(pixels, x, y) != kClear)
                ++teapot;
    EXPECT_GT(teapot, 40 * 40 / 2);
    EXPECT_NE(Pixel(pixels, kSize / 2, 320), Pixel(pixels, 20, 320));
    // The ground fills the bottom outside the text.
    EXPECT_NE(Pixel(pixels, kSize - 20, kSize - 10), kClear);
    EXPECT_GT(YellowInRows(pixels, 452, 512), 100);
    EXPECT_EQ(YellowInRows(pixels, 0, 452), 0);
}

TEST_F(DemoFrame, TheTwoPassesDrawTheTeapotDifferently)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    app->sceneTime = 1.2f;
    std::vector<unsigned> parallax = RenderOnce();
    app->shaderIndex = 1;
    std::vector<unsigned> bump = RenderOnce();
    // The relief changes the teapot; the sky above it does not change.
    EXPECT_GT(Differing(parallax, bump, 150, 440), 200);
    EXPECT_EQ(Differing(parallax, bump, 0, 100), 0);
    // And the bottom line names the other technique.
    EXPECT_GT(Differing(parallax, bump, 492, 512), 0);
}

TEST_F(DemoFrame, HandsTheEffectTheLightAndEyeInObjectSpace)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    const float turn = 0.7f;
    app->sceneTime = turn;
    RenderOnce();

    D3DXVECTOR4 light;
    ASSERT_HRESULT_SUCCEEDED(app->effect->GetVector(app->lightDirHandle, &light));
    // The world light turned back by the teapot's own turn about Y.
    D3DXVECTOR3 world(-0.577f, -0.577f, -0.577f);
    D3DXVec3Normalize(&world, &world);
    const float c = std::cos(turn), s = std::sin(turn);
    EXPECT_NEAR(light.x, world.x * c - world.z * s, 1e-4);
    EXPECT_NEAR(light.y, world.y, 1e-4);
    EXPECT_NEAR(light.z, world.x * s + world.z * c, 1e-4);
    EXPECT_FLOAT_EQ(light.w, -0.7f);

    D3DXVECTOR4 eye;
    ASSERT_HRESULT_SUCCEEDED(app->effect->GetVector(app->eyePosHandle, &eye));
    EXPECT_NEAR(D3DXVec3Length(reinterpret_cast<D3DXVECTOR3*>(&eye)), 5.0f, 1e-3);
    // The default camera looks down at the teapot: the eye is above it.
    EXPECT_GT(eye.y, 1.0f);

    D3DXVECTOR4 colour;
    ASSERT_HRESULT_SUCCEEDED(app->effect->GetVector(app->colorHandle, &colour));
    const D3DCOLORVALUE& last = app->teapot->materials[app->teapot->materialCount - 1].Diffuse;
    EXPECT_FLOAT_EQ(colour.x, last.r);
    EXPECT_FLOAT_EQ(colour.y, last.g);
    EXPECT_FLOAT_EQ(colour.z, last.b);
    EXPECT_NEAR(colour.w, 1.0f, 1e-5);
}

// Which overlay lines have text decides which 20-pixel bands hold yellow:
// technique at 492, device at 472, statistics at 452.
TEST_F(DemoFrame, OverlayLinesStandTwentyPixelsApartFromTheBottom)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    const struct
    {
        const char* device;
        const char* stats;
        bool deviceBand;
        bool statsBand;
    } cases[] = {
        {"", "", false, false},
        {"HAL (hw vp): label", "", true, false},
        {"", "60.00 fps (512x512)", false, true},
        {"HAL (hw vp): label", "60.00 fps (512x512)", true, true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(std::string(test.device) + " / " + test.stats);
        lstrcpynA(app->deviceLabel, test.device, kDeviceLabelSize);
        lstrcpynA(app->statsLine, test.stats, kStatsLineSize);
        std::vector<unsigned> pixels = RenderOnce();
        EXPECT_GT(YellowInRows(pixels, 492, 512), 0);
        EXPECT_EQ(YellowInRows(pixels, 472, 492) > 0, test.deviceBand);
        EXPECT_EQ(YellowInRows(pixels, 452, 472) > 0, test.statsBand);
        EXPECT_EQ(YellowInRows(pixels, 0, 452), 0);
        // Text starts at the left edge, x 2.
        int leftmost = kSize;
        for (UINT y = 492; y < 512; ++y)
            for (UINT x = 0; x < 40; ++x)
                if (IsYellow(Pixel(pixels, x, y)) && static_cast<int>(x) < leftmost)
                    leftmost = static_cast<int>(x);
        EXPECT_GE(leftmost, 2);
        EXPECT_LE(leftmost, 5);
    }
}

TEST_F(DemoFrame, AFailedBeginSceneDrawsNothingAndStillSucceeds)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    ASSERT_HRESULT_SUCCEEDED(testDevice.Device()->BeginScene()); // a second one fails
    EXPECT_EQ(app->RenderFrame(), S_OK);
    EXPECT_HRESULT_SUCCEEDED(testDevice.Device()->EndScene());
    EXPECT_HRESULT_FAILED(testDevice.Device()->EndScene()); // RenderFrame ended none
}
} // namespace
