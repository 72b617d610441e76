// Fixtures of the demo's device tests: a CParallaxApp on a real 512 by 512
// device with the media of the run folder (or of a copy with one file left out
// or replaced), recorded message boxes and scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "demo/ParallaxApp.h"
#include "tests/support/TestDevice.h"

struct RecordedBox
{
    HWND owner;
    std::string text;
    std::string title;
    UINT type;
};

// Every box of the shell and of the demo since the fixture was set up.
extern std::vector<RecordedBox> recordedBoxes;

// Key states the key-state seam reports, by virtual key; absent keys are up.
extern std::map<int, SHORT> scriptedKeys;
// Every key the seam was asked about, in order.
extern std::vector<int> polledKeys;

class DemoTest : public testing::Test
{
protected:
    static const UINT kSize = 512;

    void SetUp() override;
    void TearDown() override;

    // Works in the run folder itself.
    void UseRunFolder();
    // Works in a fresh copy of the run folder without `omitted`; with
    // `replacement` that file is written with this text instead.
    void UseCopyOfRunFolder(const char* omitted, const char* replacement = nullptr);

    // The app on the test device: device, back-buffer description, labels.
    void AttachApp();
    // CreateDeviceResources and RestoreDeviceResources, both expected to pass.
    void CreateAndRestore();
    // The run folder, the app attached, its resources made, running.
    void StartScene();
    // UpdateFrame with the given delta, then RenderFrame; reads the back buffer.
    std::vector<unsigned> RenderOnce(float delta = 0.0f);

    static unsigned Pixel(const std::vector<unsigned>& pixels, UINT x, UINT y)
    {
        return pixels[y * kSize + x] & 0xFFFFFF;
    }
    static bool IsYellow(unsigned pixel);
    // Pixels of rows [top, bottom) whose colours differ.
    static int DifferingPixels(const std::vector<unsigned>& a, const std::vector<unsigned>& b,
                               UINT top = 0, UINT bottom = kSize);
    // Yellow pixels in rows [top, bottom) of the left half.
    static int YellowInRows(const std::vector<unsigned>& pixels, UINT top, UINT bottom);

    // The device's reference count, without changing it.
    ULONG DeviceReferences();

    CTestDevice testDevice;
    CParallaxApp* app = nullptr;
    std::string workFolder;

private:
    MessageBoxFunction previousShellBox = nullptr;
    MessageBoxFunction previousEffectBox = nullptr;
    KeyStateFunction previousKeys = nullptr;
};
