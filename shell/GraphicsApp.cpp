// The application object's construction, window, message loop and pause
// count. The device operations live in DeviceLifecycle.cpp, the frame step and
// statistics in FrameStats.cpp, the messages in ErrorMessages.cpp.
#include "shell/GraphicsApp.h"

#include "devices/StartupSettings.h"
#include "resources/resource.h"
#include "shell/PlatformSeams.h"
#include "shell/Timer.h"
#include "util/Ownership.h"

CGraphicsApp* CGraphicsApp::currentApp = nullptr;

namespace
{
// The Direct3D 9 SDK version the program was written for.
constexpr UINT kSdkVersion = 31;
constexpr DWORD kFullscreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;
constexpr LONG kMinimumTrackSize = 100;
const char kWindowClassName[] = "D3D Window";

int pauseDepth = 0;
Direct3DCreateFunction createDirect3D = Direct3DCreate9;
TickCountFunction tickCount = GetTickCount;
} // namespace

TickCountFunction ReplaceTickCountFunction(TickCountFunction function)
{
    TickCountFunction previous = tickCount;
    tickCount = function;
    return previous;
}

DWORD CurrentTickCount()
{
    return tickCount();
}

Direct3DCreateFunction ReplaceDirect3DCreateFunction(Direct3DCreateFunction function)
{
    Direct3DCreateFunction previous = createDirect3D;
    createDirect3D = function;
    return previous;
}

int CurrentPauseDepth()
{
    return pauseDepth;
}

DWORD BehaviorFlagsFor(VertexProcessingType vertexProcessing)
{
    switch (vertexProcessing)
    {
    case SOFTWARE_VP:
        return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    case MIXED_VP:
        return D3DCREATE_MIXED_VERTEXPROCESSING;
    case HARDWARE_VP:
        return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    case PURE_HARDWARE_VP:
        return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    }
    return 0;
}

LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CGraphicsApp::currentApp->HandleMessage(window, message, wParam, lParam);
}

bool AcceptDeviceCallback(const D3DCAPS9* caps, VertexProcessingType vertexProcessing,
                          D3DFORMAT backBufferFormat)
{
    return SUCCEEDED(CGraphicsApp::currentApp->ValidateDeviceCaps(
        caps, BehaviorFlagsFor(vertexProcessing), backBufferFormat));
}

CGraphicsApp::CGraphicsApp()
{
    currentApp = this;
    Pause(true);
}

CGraphicsApp::~CGraphicsApp() = default;

HRESULT CGraphicsApp::ValidateDeviceCaps(const D3DCAPS9*, DWORD, D3DFORMAT)
{
    return S_OK;
}

HRESULT CGraphicsApp::PrepareWindowForModeChange()
{
    if (inWindow)
    {
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(windowedStyle));
        if (detachedMenu)
        {
            SetMenu(mainWindow, detachedMenu);
            detachedMenu = nullptr;
        }
    }
    else
    {
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(kFullscreenStyle));
        if (!detachedMenu)
        {
            detachedMenu = GetMenu(mainWindow);
            SetMenu(mainWindow, nullptr);
        }
    }
    return S_OK;
}

bool CGraphicsApp::PickWindowedSettings(bool requireHal, bool requireReference)
{
    return ::PickWindowedSettings(enumerator, direct3d, chosenSettings, requireHal,
                                  requireReference);
}

bool CGraphicsApp::PickFullscreenSettings(bool requireHal, bool requireReference)
{
    return ::PickFullscreenSettings(enumerator, direct3d, chosenSettings, requireHal,
                                    requireReference);
}

HRESULT CGraphicsApp::ChooseStartupSettings()
{
    if (startRequest.adapterOrdinal >= 0 || startRequest.presentIntervalWanted)
        return ChooseRequestedStartupSettings();
    return ::ChooseStartupSettings(enumerator, direct3d, preferFullscreen, chosenSettings);
}

HRESULT CGraphicsApp::Create(HINSTANCE instance)
{
    direct3d = createDirect3D(kSdkVersion);
    if (!direct3d)
        return ShowErrorMessage(APP_E_DIRECT3D_UNAVAILABLE, Fatal);

    // From here on a failure releases the Direct3D object before the message.
    auto fail = [this](HRESULT code)
    {
        if (deviceState == DeviceState::Creating)
            deviceState = DeviceState::NoDevice;
        ReleaseAndNull(direct3d);
        return ShowErrorMessage(code, Fatal);
    };

    // Until the first device is open, an act of the user waits for it.
    deviceState = DeviceState::Creating;
    enumerator.direct3d = direct3d;
    enumerator.deviceCheck = AcceptDeviceCallback;
    HRESULT hr = enumerator.EnumerateAll();
    if (FAILED(hr))
        return fail(hr);
    // A start the command line asked for on an adapter that is not there is
    // refused before there is a window; the caller tells the user.
    if (!CatalogueHasRequestedAdapter())
    {
        deviceState = DeviceState::NoDevice;
        ReleaseAndNull(direct3d);
        return APP_E_ADAPTER_NOT_IN_CATALOGUE;
    }

    if (!mainWindow)
    {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = StaticWindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_ICON));
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = kWindowClassName;
        RegisterClassA(&windowClass);

        windowedStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        RECT frame = {0, 0, static_cast<LONG>(initialClientWidth),
                      static_cast<LONG>(initialClientHeight)};
        AdjustWindowRect(&frame, windowedStyle, TRUE);
        mainWindow = CreateWindowExA(
            0, kWindowClassName, caption, windowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
            frame.right - frame.left, frame.bottom - frame.top, nullptr,
            LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MAIN_MENU)), instance, nullptr);
    }
    if (!focusWindow)
        focusWindow = mainWindow;

    windowedStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
    GetWindowRect(mainWindow, &windowRect);
    GetClientRect(mainWindow, &clientArea);
    ReadDesktopMode();

    hr = ChooseStartupSettings();
    if (FAILED(hr))
        return fail(hr);

    QueryTimer(Resume);

    hr = InitScene();
    if (FAILED(hr))
        return fail(hr);

    hr = OpenDevice();
    if (FAILED(hr))
        return fail(hr);

    deviceState = DeviceState::Ready;
    Pause(false);
    return S_OK;
}

int CGraphicsApp::Run()
{
    HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(IDR_MAIN_ACCEL));

    MSG message = {};
    message.message = WM_NULL;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);

    while (message.message != WM_QUIT)
    {
        bool taken = running ? PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0
                             : GetMessageA(&message, nullptr, 0, 0) != 0;
        if (taken)
        {
            if (!accelerators || !mainWindow ||
                !TranslateAcceleratorA(mainWindow, accelerators, &message))
            {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            // A close held behind a box ends the program as soon as the
            // operation has returned, paused or not.
            TakeHeldClose();
            continue;
        }

        if (awaitingReset || deviceState == DeviceState::AwaitingDevice)
            Sleep(100);
        if (running)
            RunIdleDeviceWork();
        // The idle turn's device work may have ended the program: a closed
        // program draws no frame.
        if (running && mainWindow && FAILED(RenderNextFrame()) && mainWindow)
            SendMessageA(mainWindow, WM_CLOSE, 0, 0);
    }

    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    return static_cast<int>(message.wParam);
}

void CGraphicsApp::Pause(bool pause)
{
    pauseDepth += pause ? 1 : -1;
    running = pauseDepth == 0;
    if (pause && pauseDepth == 1 && animate)
        QueryTimer(Freeze);
    if (pauseDepth == 0 && animate)
        QueryTimer(Resume);
}

void CGraphicsApp::ToggleFullscreen()
{
    Pause(true);
    if (FAILED(SwitchDisplayMode()))
        ShowErrorMessage(APP_E_DEVICE_RESET_FAILED, Fatal);
    Pause(false);
}

void CGraphicsApp::CloseWindowAndQuit()
{
    // Whatever was held or comes during the sequence (a leak's fatal
    // message, a press delivered by a nested loop) has nothing left to act on.
    deviceState = DeviceState::Closing;
    heldActs.Clear();
    CloseDevice();
    ReleaseAndNull(direct3d);
    ShutdownScene();
    if (HMENU menu = GetMenu(mainWindow))
        DestroyMenu(menu);
    // Closed while fullscreen: the menu is off the window and not destroyed
    // with it.
    if (detachedMenu)
    {
        DestroyMenu(detachedMenu);
        detachedMenu = nullptr;
    }
    DestroyWindow(mainWindow);
    PostQuitMessage(0);
    mainWindow = nullptr;
    deviceState = DeviceState::Closed;
}

LRESULT CGraphicsApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
        // Repaints the last scene while the loop is paused, without advancing time.
        if (renderDevice && !running && inWindow && resourcesMade && resourcesLive)
        {
            RenderFrame();
            renderDevice->Present(nullptr, nullptr, nullptr, nullptr);
        }
        break;

    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = kMinimumTrackSize;
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.y = kMinimumTrackSize;
        break;

    case WM_SIZE:
        if (inWindow && mainWindow)
            windowedStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
        if (wParam == SIZE_MINIMIZED)
        {
            if (confineCursor && !inWindow)
                ClipCursor(nullptr);
            // A window manager may report the minimised state more than once;
            // the pause belongs to the minimise, not to each report.
            if (!iconic)
                Pause(true);
            iconic = true;
            zoomed = false;
        }
        else if (wParam == SIZE_MAXIMIZED)
        {
            if (iconic)
                Pause(false);
            iconic = false;
            zoomed = true;
            NoteClientSizeChange(false);
        }
        else if (wParam == SIZE_RESTORED)
        {
            if (zoomed)
            {
                zoomed = false;
                NoteClientSizeChange(false);
            }
            else if (iconic)
            {
                Pause(false);
                iconic = false;
                NoteClientSizeChange(false);
            }
            else if (!inSizeMoveLoop)
            {
                // A window manager that sizes the frame itself (Wine under X)
                // sends no sizing loop; without this the back buffer would keep
                // its old size and be stretched over the new client area.
                NoteClientSizeChange(true);
            }
        }
        break;

    case WM_MOVE:
        // Wine under X moves the frame without a sizing loop: the window's
        // place is read whenever it moves, so that a return from fullscreen
        // presentation or a rebuilt device puts it back where the user left it.
        // Only a window that shows a windowed device stands where the user
        // put it: not while a mode switch or a rebuild moves it, nor while it
        // is minimised. A move that comes with a new client size is taken
        // with that size, once it applies (a window manager passes through
        // passing sizes and places on its way back from fullscreen).
        if (inWindow && !suppressResize && renderDevice && !deviceCoversScreen && !iconic &&
            mainWindow && !IsIconic(mainWindow))
        {
            RECT client = {};
            GetClientRect(mainWindow, &client);
            if (client.right - client.left == clientArea.right - clientArea.left &&
                client.bottom - client.top == clientArea.bottom - clientArea.top)
                GetWindowRect(mainWindow, &windowRect);
        }
        break;

    case WM_SETCURSOR:
        if (running && !inWindow)
        {
            SetCursor(nullptr);
            if (fullscreenCursor)
                renderDevice->ShowCursor(TRUE);
            return TRUE;
        }
        break;

    case WM_MOUSEMOVE:
        if (running && renderDevice)
        {
            POINT cursor = {};
            GetCursorPos(&cursor);
            if (!inWindow)
                ScreenToClient(mainWindow, &cursor);
            renderDevice->SetCursorPosition(cursor.x, cursor.y, 0);
        }
        break;

    case WM_ENTERMENULOOP:
        Pause(true);
        break;

    case WM_ENTERSIZEMOVE:
        inSizeMoveLoop = true;
        Pause(true);
        break;

    case WM_EXITMENULOOP:
        Pause(false);
        break;

    case WM_EXITSIZEMOVE:
        inSizeMoveLoop = false;
        Pause(false);
        NoteClientSizeChange(false);
        break;

    case WM_NCHITTEST:
        // Fullscreen: the whole window is client area, so it cannot be dragged or sized.
        if (!inWindow)
            return HTCLIENT;
        break;

    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND)
            return TRUE;
        break;

    case WM_SYSCOMMAND:
        if (!inWindow && (wParam == SC_MOVE || wParam == SC_SIZE || wParam == SC_MAXIMIZE ||
                          wParam == SC_KEYMENU || wParam == SC_MONITORPOWER))
            return 1;
        break;

    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case IDM_CHANGEDEVICE:
            RequestAct(DeviceAct::ChangeDevice);
            return 0;
        case IDM_TOGGLEFULLSCREEN:
            RequestAct(DeviceAct::ToggleFullscreen);
            return 0;
        case IDM_EXIT:
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;

    case WM_CLOSE:
        RequestAct(DeviceAct::Close);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
