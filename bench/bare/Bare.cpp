// The baseline of the benchmarks: a window, a Direct3D 9 device, Clear and
// Present, nothing else. It runs the same script as the demo's probe (grow
// and shrink the window, each a reset; fullscreen and back, each a reset; a
// rebuild of the device in place of the dialog's OK; the frame rate) and
// prints the same "figure NAME VALUE" and "clock" lines. What it draws
// after the clear is its scene's (BareScene.h): nothing here; the demo's
// media in the least program, which is this file with another scene.
//   parallax-bare [DEPTH_FORMAT PRESENT_INTERVAL BEHAVIOR_FLAGS]
// The three numbers let the script give it the demo's own settings.
#include "bench/bare/BareScene.h"
#include "bench/common/BenchProbe.h"
#include "demo/ClearColor.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Both grown sides differ from the client size, so growing and shrinking each change the back
// buffer in width and height.
constexpr int kClientSize = 512;
constexpr int kGrownClientWidth = 640;
constexpr int kGrownClientHeight = 560;
constexpr double kFrameRateSeconds = 2.5;
const char kClassName[] = "Bare D3D Window";

enum Action
{
    kGrow,
    kShrink,
    kToFullscreen,
    kToWindow,
    kRebuild,
    kFrameRate,
    kDone
};

// The main loop draws framesBefore frames and then runs the action. A null figure marks a step
// that reports under names of its own.
struct Step
{
    Action action;
    int framesBefore;
    const char* figure;
};

// The order matters: kToWindow puts back the rectangle that kToFullscreen saved, and kDone must
// stay last because the loop stops advancing there.
const Step kScript[] = {
    {kGrow, 20, "resize"},       {kShrink, 10, "resize"},     {kToFullscreen, 10, "fullscreen"},
    {kToWindow, 10, "windowed"}, {kRebuild, 20, "dialog_ok"}, {kFrameRate, 10, nullptr},
    {kDone, 0, nullptr},
};

// State shared by the steps. The params carry over from one step to the next, so a rebuild makes
// its device with whatever the last mode change left in them.
struct Bare
{
    HWND window = nullptr;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params = {};
    DWORD behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    RECT windowRect = {};
    bool fullscreen = false;
} bare;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // DestroyWindow sends WM_DESTROY before it returns, and that posts the WM_QUIT which ends the
    // main loop.
    if (message == WM_CLOSE)
    {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Undoes every field that going fullscreen sets. In windowed mode an unknown format means the
// desktop's own, and the refresh rate has to be zero.
void FillWindowed(int width, int height)
{
    bare.params.Windowed = TRUE;
    bare.params.BackBufferWidth = width;
    bare.params.BackBufferHeight = height;
    bare.params.BackBufferFormat = D3DFMT_UNKNOWN;
    bare.params.FullScreen_RefreshRateInHz = 0;
}

// Expects the window, the size fields and the depth format to be set already. The back buffer
// count stays zero, which Direct3D takes as one.
HRESULT CreateBareDevice()
{
    bare.params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    bare.params.hDeviceWindow = bare.window;
    bare.params.EnableAutoDepthStencil = TRUE;
    return bare.direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, bare.window,
                                       bare.behavior, &bare.params, &bare.device);
}

// Reset with the scene's device objects let go first and made anew after.
HRESULT ResetWithScene()
{
    // Reset fails while default-pool resources are still held, so the scene has to drop them
    // first.
    SceneLost();
    const HRESULT hr = bare.device->Reset(&bare.params);
    if (FAILED(hr))
        return hr;
    return SceneRestore(bare.device, bare.params.BackBufferWidth, bare.params.BackBufferHeight);
}

// Used for the rebuild only; main makes the same three calls one by one so that it can read the
// clock between them.
HRESULT CreateDeviceWithScene()
{
    HRESULT hr = CreateBareDevice();
    if (SUCCEEDED(hr))
        hr = SceneCreate(bare.device);
    if (SUCCEEDED(hr))
        hr = SceneRestore(bare.device, bare.params.BackBufferWidth, bare.params.BackBufferHeight);
    return hr;
}

void ReleaseDeviceWithScene()
{
    SceneLost();
    SceneDestroy();
    if (bare.device)
        bare.device->Release();
    bare.device = nullptr;
}

void ResizeClient(int width, int height)
{
    // The rectangle grows outwards from the client area, so its left and top turn negative and the
    // size has to come from differences. With borders of 4 and a caption of 20, a 512 by 512
    // client gives {-4, -24, 516, 516}, a window of 520 by 540.
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(bare.window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
}

// What every program must do for each step at the least.
HRESULT RunAction(Action action)
{
    switch (action)
    {
    case kGrow:
    case kShrink:
    {
        const int width = action == kGrow ? kGrownClientWidth : kClientSize;
        const int height = action == kGrow ? kGrownClientHeight : kClientSize;
        // The window changes size before the path's clock starts, so this cost is part of the
        // step's "resize" figure but not of resize_reset_path.
        ResizeClient(width, height);
        FillWindowed(width, height);
        // The reset path in the parts the demo's probe reports: the frames
        // still queued, the scene's invalidation, Reset itself, its restore.
        const double start = BenchSeconds();
        // Without this wait, the time of frames still queued would be counted in the later parts
        // of the path.
        BenchFinishDeviceWork(bare.device);
        const double queuedFinished = BenchSeconds();
        SceneLost();
        const double invalidated = BenchSeconds();
        // The steps of ResetWithScene are written out here so that each can be timed. If Reset
        // fails, the restore is skipped but the figures are still printed before the error is
        // returned.
        HRESULT hr = bare.device->Reset(&bare.params);
        const double resetDone = BenchSeconds();
        if (SUCCEEDED(hr))
            hr = SceneRestore(bare.device, width, height);
        const double end = BenchSeconds();
        // Neighbouring parts share a clock reading, so the four add up to this total. Readings at
        // 0, 2, 3, 9 and 10 ms give 2 + 1 + 6 + 1 = 10.
        BenchFigure("resize_reset_path", (end - start) * 1000.0);
        BenchFigure("resize_path_finish_queued", (queuedFinished - start) * 1000.0);
        BenchFigure("resize_path_invalidate", (invalidated - queuedFinished) * 1000.0);
        BenchFigure("resize_path_reset_call", (resetDone - invalidated) * 1000.0);
        BenchFigure("resize_path_restore", (end - resetDone) * 1000.0);
        return hr;
    }
    case kToFullscreen:
    {
        D3DDISPLAYMODE mode = {};
        // Read while still windowed, this is the desktop's mode, so fullscreen keeps the screen's
        // resolution, format and refresh rate.
        bare.direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
        // Has to be saved before the style and the mode change, for kToWindow to return to.
        GetWindowRect(bare.window, &bare.windowRect);
        bare.params.Windowed = FALSE;
        bare.params.BackBufferWidth = mode.Width;
        bare.params.BackBufferHeight = mode.Height;
        bare.params.BackBufferFormat = mode.Format;
        bare.params.FullScreen_RefreshRateInHz = mode.RefreshRate;
        // This replaces the whole style word, so WS_VISIBLE must be repeated.
        SetWindowLongA(bare.window, GWL_STYLE, WS_POPUP | WS_SYSMENU | WS_VISIBLE);
        bare.fullscreen = true;
        return ResetWithScene();
    }
    case kToWindow:
    {
        FillWindowed(kClientSize, kClientSize);
        SetWindowLongA(bare.window, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        bare.fullscreen = false;
        const HRESULT hr = ResetWithScene();
        // Placed after the reset, once the device has left fullscreen; HWND_NOTOPMOST also takes
        // the window out of the topmost group. It runs even when the reset failed, and the result
        // is returned afterwards.
        SetWindowPos(bare.window, HWND_NOTOPMOST, bare.windowRect.left, bare.windowRect.top,
                     bare.windowRect.right - bare.windowRect.left,
                     bare.windowRect.bottom - bare.windowRect.top, SWP_SHOWWINDOW);
        return hr;
    }
    // The window and the IDirect3D9 object are kept; only the device and the scene are made again.
    case kRebuild:
        ReleaseDeviceWithScene();
        return CreateDeviceWithScene();
    // The main loop handles kFrameRate and kDone itself, so they do not get here.
    default:
        return S_OK;
    }
}

// Set once before the first frame and left alone by resets and rebuilds, so the scene's time runs
// on across them.
double sceneStart = 0.0;

void Frame()
{
    // A count of zero with no rectangles clears the whole target. The depth clear relies on the
    // automatic depth buffer asked for in CreateBareDevice.
    bare.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);
    if (SUCCEEDED(bare.device->BeginScene()))
    {
        SceneDraw(bare.device, BenchSeconds() - sceneStart);
        bare.device->EndScene();
    }
    bare.device->Present(nullptr, nullptr, nullptr, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    const int64_t mainEntered = BenchEpochMicroseconds();
    bare.params.AutoDepthStencilFormat = D3DFMT_D24S8;
    bare.params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // Four counts the program's name; with any other count the defaults stand. Base 0 lets strtoul
    // take decimal or hexadecimal, so 64 and 0x40 give the same flags.
    if (argc == 4)
    {
        bare.params.AutoDepthStencilFormat = static_cast<D3DFORMAT>(std::strtoul(argv[1], 0, 0));
        bare.params.PresentationInterval = static_cast<UINT>(std::strtoul(argv[2], 0, 0));
        bare.behavior = static_cast<DWORD>(std::strtoul(argv[3], 0, 0));
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    RECT frame = {0, 0, kClientSize, kClientSize};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    bare.window = CreateWindowA(kClassName, kSceneProgramName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, instance, nullptr);
    bare.direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    const int64_t windowMade = BenchEpochMicroseconds();
    FillWindowed(kClientSize, kClientSize);
    // The tests run left to right, so CreateDevice is not tried without a window and a Direct3D
    // object.
    if (!bare.window || !bare.direct3d || FAILED(CreateBareDevice()))
    {
        std::fprintf(stderr, "%s: no device\n", kSceneProgramName);
        return 1;
    }
    ShowWindow(bare.window, SW_SHOW);
    const int64_t deviceMade = BenchEpochMicroseconds();
    if (FAILED(SceneCreate(bare.device)))
    {
        std::fprintf(stderr, "%s: the scene could not be made\n", kSceneProgramName);
        return 1;
    }
    const int64_t loaded = BenchEpochMicroseconds();
    if (FAILED(SceneRestore(bare.device, kClientSize, kClientSize)))
    {
        std::fprintf(stderr, "%s: the scene could not be restored\n", kSceneProgramName);
        return 1;
    }
    const int64_t restored = BenchEpochMicroseconds();
    const double memoryBeforeFrame = BenchWorkingSetMiB();
    sceneStart = BenchSeconds();

    // Present may return before the device has finished, so "presented" and "shown" are read on
    // either side of the wait.
    Frame();
    const int64_t presented = BenchEpochMicroseconds();
    BenchFinishDeviceWork(bare.device);
    const int64_t shown = BenchEpochMicroseconds();
    // The loop has no set-up of its own, so its clock repeats the restored one. Printing waits
    // until all the readings are taken, which keeps output out of the timings.
    std::printf("clock main %lld\nclock window %lld\nclock device %lld\nclock loaded %lld\n"
                "clock restored %lld\nclock loop %lld\nclock presented %lld\nclock shown %lld\n",
                static_cast<long long>(mainEntered), static_cast<long long>(windowMade),
                static_cast<long long>(deviceMade), static_cast<long long>(loaded),
                static_cast<long long>(restored), static_cast<long long>(restored),
                static_cast<long long>(presented), static_cast<long long>(shown));
    BenchFigure("memory_first_frame", BenchWorkingSetMiB() - memoryBeforeFrame);
    BenchFigure("memory_before_first_frame", memoryBeforeFrame);

    MSG message = {};
    double exitStart = 0.0;
    int stepIndex = 0;
    int waitFrames = kScript[0].framesBefore;
    bool quit = false;
    while (!quit)
    {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
                quit = true;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Leaves before another frame is drawn, since the window is already destroyed by now.
        if (quit)
            break;
        Frame();
        // With framesBefore at 20, the count reaches 0 after the twentieth frame, and the step
        // runs then.
        if (--waitFrames > 0)
            continue;

        const Step& step = kScript[stepIndex];
        if (step.action == kFrameRate)
        {
            // Messages are not handled during this stretch, so the figure holds frames alone.
            const double start = BenchSeconds();
            int frames = 0;
            while (BenchSeconds() - start < kFrameRateSeconds)
            {
                Frame();
                ++frames;
            }
            // The clock is read again because the last frame runs past the limit: 5000 frames in
            // 2.504 s give about 1997, not 2000.
            BenchFigure("frames_per_second", frames / (BenchSeconds() - start));
        }
        else if (step.action == kDone)
        {
            BenchFigure("peak_memory", BenchPeakWorkingSetMiB());
            exitStart = BenchSeconds();
            PostMessageA(bare.window, WM_CLOSE, 0, 0);
            // The step index stays on kDone, so this large count keeps the step from running again
            // while WM_CLOSE makes its way through the queue.
            waitFrames = 1 << 30;
            continue;
        }
        else
        {
            const double start = BenchSeconds();
            if (FAILED(RunAction(step.action)))
            {
                std::fprintf(stderr, "%s: step %d failed\n", kSceneProgramName, stepIndex);
                return 1;
            }
            // The figure covers the action and the first frame after it, up to the point where the
            // device has finished that frame.
            Frame();
            BenchFinishDeviceWork(bare.device);
            BenchFigure(step.figure, (BenchSeconds() - start) * 1000.0);
        }
        ++stepIndex;
        waitFrames = kScript[stepIndex].framesBefore;
        // A step listed with 0 frames still comes after one frame.
        if (waitFrames == 0)
            waitFrames = 1;
    }
    // The device goes before the IDirect3D9 object that made it. By now the window is already
    // gone.
    ReleaseDeviceWithScene();
    bare.direct3d->Release();
    // Exit as the probe times it: from the close to the device released.
    if (exitStart > 0.0)
        BenchFigure("exit", (BenchSeconds() - exitStart) * 1000.0);
    return 0;
}
