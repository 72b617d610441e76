// The occlusion pass in the demo: O switches it on and off once per press
// where the device runs ps_3_0 (Wine's does), the bottom line names it,
// Space keeps flipping TShader's two passes underneath, and on a device
// without ps_3_0 the key does nothing.
#include "demo/OcclusionPass.h"
#include "tests/device/demo/DemoFixture.h"
#include "tests/fakes/FakeDevice9.h"

namespace
{
using DemoOcclusion = DemoTest;

const SHORT kPressed = static_cast<SHORT>(0x8001);
const SHORT kHeld = static_cast<SHORT>(0x8000);

// The rightmost yellow pixel of the bottom line: how long its text is.
int BottomLineEnd(const std::vector<unsigned>& pixels)
{
    int end = -1;
    for (UINT y = 492; y < 512; ++y)
        for (UINT x = 0; x < 512; ++x)
        {
            unsigned p = pixels[y * 512 + x] & 0xFFFFFF;
            if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 80)
                end = std::max(end, static_cast<int>(x));
        }
    return end;
}

TEST_F(DemoOcclusion, OSwitchesTheOcclusionPassOncePerPressAndSpaceStillFlipsThePasses)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    ASSERT_NE(app->occlusionHandle, nullptr) << "the device runs ps_3_0 and vs_3_0";
    app->running = true;
    const struct
    {
        SHORT o;
        SHORT space;
        int occlusionOn;
        int shaderIndex;
    } frames[] = {
        {kPressed, 0, 1, 0}, {kHeld, 0, 1, 0},           {0, kPressed, 1, 1}, {0, kPressed, 1, 0},
        {kPressed, 0, 0, 0}, {kPressed, kPressed, 1, 1}, {0, 0, 1, 1},        {kPressed, 0, 0, 1},
    };
    for (const auto& frame : frames)
    {
        scriptedKeys[kOcclusionKey] = frame.o;
        scriptedKeys[VK_SPACE] = frame.space;
        app->UpdateFrame();
        EXPECT_EQ(app->occlusionOn, frame.occlusionOn);
        EXPECT_EQ(app->shaderIndex, frame.shaderIndex);
    }
}

TEST_F(DemoOcclusion, DrawsTheTeapotItsOwnWayAndNamesItInTheBottomLine)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    app->sceneTime = 1.2f;
    std::vector<unsigned> parallax = RenderOnce();
    app->occlusionOn = 1;
    std::vector<unsigned> occlusion = RenderOnce();
    CreateDirectoryA(PARALLAX_ARTEFACTS_DIR, nullptr);
    testDevice.SaveBackBuffer(PARALLAX_ARTEFACTS_DIR "/demo-occlusion.png");
    app->occlusionOn = 0;
    app->shaderIndex = 1;
    std::vector<unsigned> bump = RenderOnce();

    EXPECT_GT(DifferingPixels(parallax, occlusion, 150, 440), 200);
    EXPECT_EQ(DifferingPixels(parallax, occlusion, 0, 100), 0);
    // "SHADER Parallax Occlusion Mapping" runs further right than either
    // "SHADER Parallax Mapping" or "SHADER Bump Mapping".
    EXPECT_GT(BottomLineEnd(occlusion), BottomLineEnd(parallax) + 40);
    EXPECT_GT(BottomLineEnd(occlusion), BottomLineEnd(bump) + 40);
}

TEST_F(DemoOcclusion, WithoutThePassTheKeyDoesNothing)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    app->sceneTime = 1.2f;
    std::vector<unsigned> before = RenderOnce();
    // As on a device that has no ps_3_0.
    app->occlusionHandle = nullptr;
    app->running = true;
    scriptedKeys[kOcclusionKey] = kPressed;
    std::vector<unsigned> after = RenderOnce();
    EXPECT_EQ(app->occlusionOn, 0);
    EXPECT_EQ(app->shaderIndex, 0);
    EXPECT_EQ(DifferingPixels(before, after, 0, 452), 0);
    EXPECT_EQ(BottomLineEnd(before), BottomLineEnd(after));
}

// The technique is offered only to a device whose caps have both shader models 3.0.
TEST_F(DemoOcclusion, TheTechniqueNeedsPixelAndVertexShader3)
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    ASSERT_NE(app->effect, nullptr);
    const struct
    {
        DWORD pixel, vertex;
        bool offered;
    } cases[] = {
        {D3DPS_VERSION(3, 0), D3DVS_VERSION(3, 0), true},
        {D3DPS_VERSION(2, 0), D3DVS_VERSION(3, 0), false},
        {D3DPS_VERSION(3, 0), D3DVS_VERSION(2, 0), false},
        {D3DPS_VERSION(2, 0), D3DVS_VERSION(1, 1), false},
    };
    for (const auto& entry : cases)
    {
        CFakeDevice9 device;
        device.caps.PixelShaderVersion = entry.pixel;
        device.caps.VertexShaderVersion = entry.vertex;
        SCOPED_TRACE(testing::Message() << std::hex << entry.pixel << " " << entry.vertex);
        EXPECT_EQ(FindOcclusionTechnique(&device, app->effect) != nullptr, entry.offered);
    }
    EXPECT_EQ(FindOcclusionTechnique(testDevice.Device(), nullptr), nullptr);
}
} // namespace
