// The baselines of the frame-cost benchmark: a window of the program's client
// size, a device made with the program's settings (X8R8G8B8 back buffer, D16,
// no vertical retrace, pure hardware vertex processing), the program's camera
// path and time step, and the program's way of measuring the frames (a
// warm-up, then the measured seconds, each frame from its start to the next
// one's). What is drawn is the least of a frame:
//   clear     Clear and Present
//   textured  the ground and the teapot with the fixed-function pipeline, each
//             subset with its decal texture: the same geometry with no effect
// The screen's own size is drawn fullscreen. Prints one line, "frames MODE WIDTHxHEIGHT
// ms_per_frame=... median_ms=..."
//   frame-baseline MODE WIDTH HEIGHT WARMUP_SECONDS RUN_SECONDS
#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/BenchmarkRun.h"
#include "demo/ClearColor.h"
#include "demo/SceneView.h"
#include "mesh/FileMesh.h"
#include "util/Ownership.h"

namespace
{
const char kClassName[] = "Frame Baseline Window";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow(int width, int height)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, TRUE);
    return CreateWindowExA(0, kClassName, "frame baseline", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, windowClass.hInstance,
                           nullptr);
}

void SetView(IDirect3DDevice9* device, float t, float aspect)
{
    float pitch = kStartPitch;
    float yaw = kStartYaw;
    float distance = kStartEyeDistance;
    CBenchmarkRun::PlaceCamera(t, &pitch, &yaw, &distance);
    D3DXMATRIX rotX, rotY, view, projection;
    D3DXMatrixRotationX(&rotX, pitch);
    D3DXMatrixRotationY(&rotY, yaw);
    const D3DXVECTOR3 eye(0.0f, 0.0f, -distance), origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &origin, &up);
    view = rotY * rotX * view;
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, aspect, kNearPlane, kFarPlane);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

void DrawTextured(IDirect3DDevice9* device, CFileMesh& ground, CFileMesh& teapot, float t)
{
    // The program's ground: three times larger, turned half round, 2 below.
    D3DXMATRIX scaling, turn, offset;
    D3DXMATRIX world = *D3DXMatrixScaling(&scaling, 3.0f, 3.0f, 3.0f) *
                       *D3DXMatrixRotationY(&turn, 3.1415927f) *
                       *D3DXMatrixTranslation(&offset, 0.0f, -2.0f, 0.0f);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ground.Draw(device, true, true);
    D3DXMatrixRotationY(&world, t);
    device->SetTransform(D3DTS_WORLD, &world);
    teapot.Draw(device, true, true);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf(stderr, "usage: frame-baseline clear|textured WIDTH HEIGHT WARMUP_S RUN_S\n");
        return 2;
    }
    const bool textured = std::strcmp(argv[1], "textured") == 0;
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    StartOptions options;
    options.benchmark = true;
    options.warmUpSeconds = std::atof(argv[4]);
    options.runSeconds = std::atof(argv[5]);

    HWND window = MakeWindow(width, height);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!window || !direct3d)
        return 1;
    // In the structure's order: size and format, one buffer, no multisampling,
    // discard, the window, windowed, D16 made with it, no flags, no refresh
    // rate, no wait for the retrace.
    D3DPRESENT_PARAMETERS params = {static_cast<UINT>(width),
                                    static_cast<UINT>(height),
                                    D3DFMT_X8R8G8B8,
                                    1,
                                    D3DMULTISAMPLE_NONE,
                                    0,
                                    D3DSWAPEFFECT_DISCARD,
                                    window,
                                    TRUE,
                                    TRUE,
                                    D3DFMT_D16,
                                    0,
                                    0,
                                    D3DPRESENT_INTERVAL_IMMEDIATE};
    // The screen's own size is drawn fullscreen, as the program's -f does.
    D3DDISPLAYMODE desktop = {};
    direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
    if (desktop.Width == static_cast<UINT>(width) && desktop.Height == static_cast<UINT>(height))
    {
        params.Windowed = FALSE;
        params.BackBufferFormat = desktop.Format;
        params.FullScreen_RefreshRateInHz = desktop.RefreshRate;
        SetWindowLongA(window, GWL_STYLE, WS_POPUP | WS_SYSMENU | WS_VISIBLE);
        SetMenu(window, nullptr);
    }
    IDirect3DDevice9* device = nullptr;
    if (FAILED(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                      &params, &device)))
        return 1;

    CFileMesh ground("ground");
    CFileMesh teapot("teapot");
    if (textured)
    {
        if (FAILED(ground.Load(device, "map.x")) || FAILED(teapot.Load(device, "t-pot.x")) ||
            FAILED(ground.CreateDrawMesh(device)) || FAILED(teapot.CreateDrawMesh(device)))
        {
            std::fprintf(stderr, "frame-baseline: the meshes did not load\n");
            return 1;
        }
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }

    CBenchmarkRun run;
    run.Start(options);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    MSG message = {};
    bool done = false;
    while (!done)
    {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (run.BeginFrame())
            break;
        const float t = static_cast<float>(run.FrameNumber() - 1) * kBenchmarkTimeStep;
        if (SUCCEEDED(device->BeginScene()))
        {
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColor, 1.0f, 0);
            if (textured)
            {
                SetView(device, t, aspect);
                DrawTextured(device, ground, teapot, t);
            }
            device->EndScene();
        }
        if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            done = true;
    }

    const BenchmarkFigures figures = FiguresOfFrameTimes(run.FrameTimes());
    std::printf("frames %s %dx%d frames=%lu duration_ms=%.3f ms_per_frame=%.4f median_ms=%.4f "
                "p99_ms=%.4f\n",
                argv[1], width, height, figures.frames, figures.durationMs,
                figures.frames ? figures.durationMs / figures.frames : 0.0, figures.medianMs,
                figures.percentile99Ms);
    teapot.Unload();
    ground.Unload();
    ReleaseAndNull(device);
    ReleaseAndNull(direct3d);
    DestroyWindow(window);
    return 0;
}
