/*
 * Puts a CParallaxApp on the test device and diverts its message boxes and key queries to
 * recorders that share three global containers. SetUp empties those containers, installs the
 * recorders and opens the device. A test then chooses a working folder, attaches the app and
 * creates its resources, the order StartScene follows, before RenderOnce turns one update and draw
 * into pixels for the counting helpers. TearDown takes the app down before the device closes.
 */
#include "tests/device/demo/DemoFixture.h"

#include <cstdio>

#include "shell/ErrorMessages.h"

std::vector<RecordedBox> recordedBoxes;
std::map<int, SHORT> scriptedKeys;
std::vector<int> polledKeys;

namespace
{
int WINAPI RecordBox(HWND owner, LPCSTR text, LPCSTR title, UINT type)
{
    // A null text or title is stored as an empty string, since std::string must not be built from
    // null. Returning IDOK lets the caller go on without waiting for a click.
    recordedBoxes.push_back({owner, text ? text : "", title ? title : "", type});
    return IDOK;
}

SHORT WINAPI ScriptedKeyState(int virtualKey)
{
    // Recorded before the lookup, so keys without a script are listed too; find, unlike
    // operator[], adds no entry for them.
    polledKeys.push_back(virtualKey);
    auto found = scriptedKeys.find(virtualKey);
    return found == scriptedKeys.end() ? 0 : found->second;
}
} // namespace

void DemoTest::SetUp()
{
    recordedBoxes.clear();
    scriptedKeys.clear();
    polledKeys.clear();
    ResetFatalLatchForTesting();
    // Both seams share one recorder, so boxes from either land in a single list in the order
    // shown.
    previousShellBox = ReplaceMessageBoxFunction(RecordBox);
    previousEffectBox = ReplaceDemoMessageBoxFunction(RecordBox);
    previousKeys = ReplaceKeyStateFunction(ScriptedKeyState);
    ASSERT_HRESULT_SUCCEEDED(testDevice.Open(kSize, kSize));
}

void DemoTest::TearDown()
{
    if (app)
    {
        app->InvalidateDeviceResources();
        app->DestroyDeviceResources();
        app->ShutdownScene();
        app->renderDevice = nullptr; // the test device's, not the app's
        delete app;
        app = nullptr;
    }
    testDevice.Close();
    // Put back only after the app is gone, so a box raised during its teardown is still recorded
    // instead of opening.
    ReplaceKeyStateFunction(previousKeys);
    ReplaceDemoMessageBoxFunction(previousEffectBox);
    ReplaceMessageBoxFunction(previousShellBox);
}

void DemoTest::UseRunFolder()
{
    workFolder = PARALLAX_RUN_DIR;
    ASSERT_TRUE(SetCurrentDirectoryA(workFolder.c_str()));
}

void DemoTest::UseCopyOfRunFolder(const char* omitted, const char* replacement)
{
    char here[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, here);
    // Named after the case, without the separators of a parameterised name.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    // For example, suite "File/Demo" and test "Draws/0" give the folder "File-Demo.Draws-0".
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
        if (c == '/')
            c = '-';
    workFolder = std::string(here) + "\\" + name;
    CreateDirectoryA(workFolder.c_str(), nullptr);

    const std::string run = PARALLAX_RUN_DIR;
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((run + "/*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string target = workFolder + "\\" + found.cFileName;
        if (lstrcmpiA(found.cFileName, omitted) == 0)
        {
            // The folder may remain from an earlier run, so an old copy of the omitted file has to
            // go as well.
            DeleteFileA(target.c_str());
            continue;
        }
        ASSERT_TRUE(CopyFileA((run + "/" + found.cFileName).c_str(), target.c_str(), FALSE))
            << found.cFileName;
    } while (FindNextFileA(search, &found));
    FindClose(search);

    if (replacement)
    {
        FILE* file = std::fopen((workFolder + "\\" + omitted).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(replacement, file);
        std::fclose(file);
    }
    ASSERT_TRUE(SetCurrentDirectoryA(workFolder.c_str()));
}

void DemoTest::AttachApp()
{
    app = new CParallaxApp;
    app->renderDevice = testDevice.Device();
    app->mainWindow = testDevice.Window();
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_HRESULT_SUCCEEDED(
        testDevice.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    // GetBackBuffer adds a reference, which is released once the description is copied.
    backBuffer->GetDesc(&app->backBufferInfo);
    backBuffer->Release();
    lstrcpynA(app->deviceLabel, "HAL (hw vp): test adapter", kDeviceLabelSize);
    lstrcpynA(app->statsLine, "60.00 fps (512x512), X8R8G8B8 (D16)", kStatsLineSize);
}

void DemoTest::CreateAndRestore()
{
    ASSERT_EQ(app->CreateDeviceResources(), S_OK);
    ASSERT_EQ(app->RestoreDeviceResources(), S_OK);
}

void DemoTest::StartScene()
{
    UseRunFolder();
    AttachApp();
    CreateAndRestore();
    app->running = true;
}

int DemoTest::DifferingPixels(const std::vector<unsigned>& a, const std::vector<unsigned>& b,
                              UINT top, UINT bottom)
{
    int count = 0;
    // Rows 452 to 512 cover indices 231424 up to 262144; pixels past the end of the shorter vector
    // are not counted.
    for (size_t i = size_t(top) * kSize; i < size_t(bottom) * kSize && i < a.size() && i < b.size();
         ++i)
        if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF))
            ++count;
    return count;
}

std::vector<unsigned> DemoTest::RenderOnce(float delta)
{
    app->running = true;
    app->frameDelta = delta;
    app->UpdateFrame();
    app->RenderFrame();
    std::vector<unsigned> pixels;
    EXPECT_HRESULT_SUCCEEDED(testDevice.ReadBack(pixels));
    // After a failed read the frame becomes all black at full size, so Pixel can still index it.
    if (pixels.size() != kSize * kSize)
        pixels.assign(kSize * kSize, 0);
    return pixels;
}

bool DemoTest::IsYellow(unsigned pixel)
{
    const unsigned red = (pixel >> 16) & 0xFF;
    const unsigned green = (pixel >> 8) & 0xFF;
    const unsigned blue = pixel & 0xFF;
    return red > 200 && green > 200 && blue < 80;
}

int DemoTest::YellowInRows(const std::vector<unsigned>& pixels, UINT top, UINT bottom)
{
    int count = 0;
    for (UINT y = top; y < bottom; ++y)
        for (UINT x = 0; x < kSize / 2; ++x)
            if (IsYellow(Pixel(pixels, x, y)))
                ++count;
    return count;
}

ULONG DemoTest::DeviceReferences()
{
    // Release returns the count after its decrement: 3 rises to 4, then 3 comes back.
    testDevice.Device()->AddRef();
    return testDevice.Device()->Release();
}
