// The demo on the real shell: a whole run from Create through frames, a
// resize and the close, and the loading text that InitScene paints.
#include "tests/device/demo/DemoFixture.h"

#include <string>

#include "shell/PlatformSeams.h"
#include "tests/support/TestDevice.h"

namespace
{
using Log = std::vector<std::string>;

// Runs the demo's own hooks unchanged and notes the name of each, so a test can compare the order
// in which the shell calls them. When the base destructor shuts the scene down itself, that call
// no longer reaches these overrides and is not logged.
class CLoggingParallaxApp : public CParallaxApp
{
public:
    explicit CLoggingParallaxApp(Log* log) : log(log) {}

    HRESULT InitScene() override { return Logged("InitScene", CParallaxApp::InitScene()); }
    HRESULT CreateDeviceResources() override
    {
        return Logged("CreateDeviceResources", CParallaxApp::CreateDeviceResources());
    }
    HRESULT RestoreDeviceResources() override
    {
        return Logged("RestoreDeviceResources", CParallaxApp::RestoreDeviceResources());
    }
    HRESULT UpdateFrame() override { return Logged("UpdateFrame", CParallaxApp::UpdateFrame()); }
    HRESULT RenderFrame() override { return Logged("RenderFrame", CParallaxApp::RenderFrame()); }
    HRESULT InvalidateDeviceResources() override
    {
        return Logged("InvalidateDeviceResources", CParallaxApp::InvalidateDeviceResources());
    }
    HRESULT DestroyDeviceResources() override
    {
        return Logged("DestroyDeviceResources", CParallaxApp::DestroyDeviceResources());
    }
    HRESULT ShutdownScene() override
    {
        return Logged("ShutdownScene", CParallaxApp::ShutdownScene());
    }

private:
    // The base hook is an argument of this call, so it has already run when its name is added: the
    // log lists hooks in the order they finish. Its result is passed on untouched, failures
    // included.
    HRESULT Logged(const char* hook, HRESULT result)
    {
        log->push_back(hook);
        return result;
    }
    // Not owned. The log must outlive the application, so tests declare it first.
    Log* log;
};

// Recorded boxes, without a device of the fixture's own.
class DemoShell : public testing::Test
{
protected:
    void SetUp() override
    {
        recordedBoxes.clear();
        ResetFatalLatchForTesting();
        // The shell and the demo each have a message box function of their own. Both are replaced,
        // or a failure in one of them would open a real box and halt the run; the old ones are
        // kept for TearDown.
        previousShellBox = ReplaceMessageBoxFunction(Record);
        previousDemoBox = ReplaceDemoMessageBoxFunction(Record);
        // The demo opens its media by bare file names, so they are found relative to the current
        // directory.
        ASSERT_TRUE(SetCurrentDirectoryA(PARALLAX_RUN_DIR));
    }
    void TearDown() override
    {
        ReplaceDemoMessageBoxFunction(previousDemoBox);
        ReplaceMessageBoxFunction(previousShellBox);
    }
    static int WINAPI Record(HWND owner, LPCSTR text, LPCSTR title, UINT type)
    {
        // Null text or title becomes an empty string, because a std::string must not be built from
        // a null pointer.
        recordedBoxes.push_back({owner, text ? text : "", title ? title : "", type});
        return IDOK;
    }

    // Leaves one hook out of a log. The resize below uses it for RenderFrame, so that frames drawn
    // along the way do not affect the comparison.
    static Log Without(const Log& log, const char* hook)
    {
        Log kept;
        for (const std::string& entry : log)
            if (entry != hook)
                kept.push_back(entry);
        return kept;
    }

    MessageBoxFunction previousShellBox = nullptr;
    MessageBoxFunction previousDemoBox = nullptr;
};

TEST_F(DemoShell, RunsFromCreateThroughFramesAndAResizeToTheCloseWithoutLeaks)
{
    Log log;
    CLoggingParallaxApp app(&log);
    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), S_OK);
    EXPECT_EQ(log, (Log{"InitScene", "CreateDeviceResources", "RestoreDeviceResources"}));
    EXPECT_TRUE(recordedBoxes.empty());
    ASSERT_NE(app.effect, nullptr);
    ASSERT_NE(app.teapot->drawMesh, nullptr);
    EXPECT_EQ(app.teapot->drawMesh->GetNumBytesPerVertex(), 44u);
    EXPECT_EQ(app.backBufferInfo.Width, 512u);
    EXPECT_EQ(app.backBufferInfo.Height, 512u);
    // InitScene clears this flag once the loading text is painted, so zero shows that start-up
    // went through that step.
    EXPECT_EQ(app.showLoading, 0);

    log.clear();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(app.RenderNextFrame(), S_OK);
    EXPECT_EQ(log, (Log{"UpdateFrame", "RenderFrame", "UpdateFrame", "RenderFrame", "UpdateFrame",
                        "RenderFrame"}));

    // A new client size resets the device around the demo's draw resources,
    // and the projection follows the new back buffer.
    log.clear();
    // The wanted size is that of the client area, so the rectangle is grown by the window's
    // borders, caption and menu before it is applied.
    RECT frame = {0, 0, 400, 300};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(app.mainWindow, GWL_STYLE)), TRUE);
    // The two messages around SetWindowPos imitate a user dragging the border; the new size is
    // applied afterwards by ApplyPendingClientSize.
    SendMessageA(app.mainWindow, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(app.mainWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(app.mainWindow, WM_EXITSIZEMOVE, 0, 0);
    // The loop's idle turn applies the size the sizing loop left.
    ASSERT_EQ(app.ApplyPendingClientSize(), S_OK);
    ASSERT_EQ(app.backBufferInfo.Width, 400u);
    ASSERT_EQ(app.backBufferInfo.Height, 300u);
    // Neither creation nor destruction appears here: a resize rebuilds the draw resources and
    // keeps the loaded media.
    EXPECT_EQ(Without(log, "RenderFrame"),
              (Log{"InvalidateDeviceResources", "RestoreDeviceResources"}));
    // The ratio of the two scales is width over height, here 4/3; a projection left over from the
    // 512 by 512 window would give 1.
    EXPECT_NEAR(app.projectionMatrix._22 / app.projectionMatrix._11, 400.0f / 300.0f, 1e-4);
    EXPECT_NE(app.teapot->drawMesh, nullptr);
    EXPECT_EQ(app.RenderNextFrame(), S_OK);

    log.clear();
    // SendMessageA returns after the window procedure has finished, so the whole close sequence is
    // in the log by the next line.
    SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(log, (Log{"InvalidateDeviceResources", "DestroyDeviceResources", "ShutdownScene"}));
    // No box: in particular no reference left on the device.
    EXPECT_TRUE(recordedBoxes.empty()) << recordedBoxes[0].text;
    EXPECT_EQ(app.renderDevice, nullptr);
    EXPECT_EQ(app.teapot, nullptr);
    EXPECT_EQ(app.overlayFont, nullptr);
}

// Stands in for the function that creates the Direct3D object, and fails as that does when none
// can be had.
IDirect3D9* WINAPI NoDirect3D(UINT)
{
    return nullptr;
}

// Create fails before the window exists (no Direct3D object), so the close
// sequence never runs: the application's destructor still shuts the scene
// down, and the font it deletes lets go of what it held.
TEST_F(DemoShell, CreateFailingBeforeTheWindowStillShutsTheSceneDown)
{
    // A device separate from the application, which never gets one in this test, supplies a real
    // texture whose reference count can be watched.
    CTestDevice device;
    ASSERT_EQ(device.Open(), S_OK);
    IDirect3DTexture9* held = nullptr;
    ASSERT_EQ(device.Device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &held,
                                             nullptr),
              S_OK);
    const Direct3DCreateFunction previous = ReplaceDirect3DCreateFunction(NoDirect3D);
    {
        CParallaxApp app;
        EXPECT_EQ(app.Create(GetModuleHandleA(nullptr)), APP_E_DIRECT3D_UNAVAILABLE);
        EXPECT_EQ(app.mainWindow, nullptr);
        ASSERT_NE(app.overlayFont, nullptr);
        ASSERT_NE(app.teapot, nullptr);
        // The font holds a reference of its own, as after building its atlas.
        held->AddRef();
        app.overlayFont->atlasTexture = held;
    }
    ReplaceDirect3DCreateFunction(previous);
    EXPECT_EQ(held->Release(), 0u);
    ASSERT_EQ(recordedBoxes.size(), 1u);
}

// ---- loading text ------------------------------------------------------------

const char kLoadingClass[] = "Demo Loading Test";

// Counts the pixels whose three channels are all below 128, so the faint edges of smoothed letters
// on white are left out.
int DarkPixelsIn(HWND window, const RECT& area)
{
    HDC context = GetDC(window);
    int dark = 0;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
        {
            COLORREF colour = GetPixel(context, x, y);
            if (colour != CLR_INVALID && GetRValue(colour) < 128 && GetGValue(colour) < 128 &&
                GetBValue(colour) < 128)
                ++dark;
        }
    ReleaseDC(window, context);
    return dark;
}

// Fills the client area directly, without invalidating it, so the fill itself causes no WM_PAINT.
void PaintWhite(HWND window)
{
    HDC context = GetDC(window);
    RECT client = {};
    GetClientRect(window, &client);
    FillRect(context, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(window, context);
}

TEST_F(DemoShell, InitScenePaintsTheLoadingTextCentredOnceOnly)
{
    CParallaxApp app;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = StaticWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kLoadingClass;
    RegisterClassA(&windowClass);
    RECT frame = {0, 0, 512, 512};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    app.mainWindow = CreateWindowA(kLoadingClass, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(app.mainWindow, nullptr);
    PaintWhite(app.mainWindow);

    EXPECT_EQ(app.InitScene(), S_OK);
    EXPECT_EQ(app.showLoading, 0);
    // 200 by 32 pixels around (256, 256), the centre of the 512 by 512 client area. The other two
    // rectangles lie beside and above it and must stay white, so text drawn off centre or too wide
    // is noticed.
    const RECT middle = {156, 240, 356, 272};
    const RECT left = {0, 240, 120, 272};
    const RECT top = {156, 0, 356, 100};
    EXPECT_GT(DarkPixelsIn(app.mainWindow, middle), 40);
    EXPECT_EQ(DarkPixelsIn(app.mainWindow, left), 0);
    EXPECT_EQ(DarkPixelsIn(app.mainWindow, top), 0);

    // With the first text wiped out, a paint message must not bring it back, as InitScene has
    // already cleared the flag.
    PaintWhite(app.mainWindow);
    SendMessageA(app.mainWindow, WM_PAINT, 0, 0);
    EXPECT_EQ(DarkPixelsIn(app.mainWindow, middle), 0);

    DestroyWindow(app.mainWindow);
    app.ShutdownScene();
}
} // namespace
