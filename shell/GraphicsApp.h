// The application shell: base class of the program's application object.
//
// CGraphicsApp owns the main window, the message loop, the Direct3D object and
// device, the pause state and the per-frame timing. It drives the application
// through virtual hooks; the shell decides when each hook runs. There is one
// application object per process, reached from the window procedure and the
// device-check callback through currentApp.
#pragma once

#include <d3d9.h>

#include "devices/DeviceEnumerator.h"
#include "devices/DeviceSettings.h"
#include "shell/AppResults.h"
#include "shell/DeviceState.h"

// How ShowErrorMessage presents a failure.
enum MessageKind
{
    Notice = 0,            // warning icon; the program continues
    Fatal = 1,             // error icon; the main window is closed
    ReferenceFallback = 2, // warning icon; the program goes on with the reference device
};

// What a command line asks of the start; the defaults change nothing. Read
// by Create, after the catalogue is built, and by the choice of the initial
// settings (shell/StartRequest.cpp).
struct ShellStartRequest
{
    // An ordinal of the catalogue's adapters, the only one the initial
    // settings are taken from; -1: every adapter, as usual.
    long adapterOrdinal = -1;
    // A D3DPRESENT_INTERVAL_... value each half takes where its combination
    // offers it.
    bool presentIntervalWanted = false;
    DWORD presentInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

constexpr int kDeviceLabelSize = 90;
constexpr int kStatsLineSize = 90;

class CGraphicsApp
{
public:
    CGraphicsApp();

    // Virtual operations in their slot order.
    virtual HRESULT PrepareWindowForModeChange();
    virtual void UpdateFrameStats();
    virtual HRESULT ValidateDeviceCaps(const D3DCAPS9* caps, DWORD behaviorFlags,
                                       D3DFORMAT backBufferFormat);
    virtual HRESULT InitScene() { return S_OK; }
    virtual HRESULT CreateDeviceResources() { return S_OK; }
    virtual HRESULT RestoreDeviceResources() { return S_OK; }
    virtual HRESULT UpdateFrame() { return S_OK; }
    virtual HRESULT RenderFrame() { return S_OK; }
    virtual HRESULT InvalidateDeviceResources() { return S_OK; }
    virtual HRESULT DestroyDeviceResources() { return S_OK; }
    virtual HRESULT ShutdownScene() { return S_OK; }
    virtual HRESULT Create(HINSTANCE instance);
    virtual int Run();
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void Pause(bool pause);
    virtual ~CGraphicsApp();

    // Device lifecycle.
    HRESULT OpenDevice();
    void FillPresentParameters();
    HRESULT ResetDevice();
    void CloseDevice();
    HRESULT RecoverLostDevice(bool* frameGoesOn);
    HRESULT ApplyClientSize();
    // The idle turn's part of a size change: a client-size change recorded by
    // WM_SIZE or WM_EXITSIZEMOVE is applied here, once, while the window
    // shows a device with live resources. Returns the result of the reset.
    HRESULT ApplyPendingClientSize();
    // The idle turn's device work before its frame, one switch over the
    // device state: a close held during a device operation, a rebuild that
    // waits for a lost device to come back, the acts held meanwhile (one a
    // turn, in order), a waiting size change. Any of them can end the
    // program (a fatal message closes the window); what follows it then does
    // not run.
    void RunIdleDeviceWork();
    HRESULT SwitchDisplayMode();
    HRESULT ChangeDeviceFromDialog();

    // Choice of the initial settings from the catalogue.
    bool PickWindowedSettings(bool requireHal, bool requireReference);
    bool PickFullscreenSettings(bool requireHal, bool requireReference);
    HRESULT ChooseStartupSettings();
    // The adapter startRequest names is in the catalogue (or none is named).
    bool CatalogueHasRequestedAdapter() const;
    // ChooseStartupSettings with startRequest's adapter and interval.
    HRESULT ChooseRequestedStartupSettings();

    // One turn of the frame loop.
    HRESULT RenderNextFrame();

    // The owner a message box of the application needs to be seen and
    // answered: none while the window shows the device (the boxes have no
    // owner), the main window over a fullscreen device, which keeps a window
    // it owns above itself.
    HWND MessageBoxOwner() const;

    // What the shell is doing with the device now, and how many acts wait
    // for the idle turn (a held close among them counts once).
    DeviceState CurrentDeviceState() const { return deviceState; }
    int HeldActCount() const { return heldActs.Count() + (heldActs.CloseHeld() ? 1 : 0); }

    // Shows the code's text in a message box titled with the caption; a Fatal
    // message closes the main window before it returns. After the first Fatal
    // message nothing more is shown. Returns the code unchanged.
    HRESULT ShowErrorMessage(HRESULT code, MessageKind kind);

    CGraphicsApp(const CGraphicsApp&) = delete;
    CGraphicsApp& operator=(const CGraphicsApp&) = delete;

    static CGraphicsApp* currentApp;

    CDeviceEnumerator enumerator;
    DeviceSettings chosenSettings = {};
    bool inWindow = true;
    bool running = false;
    bool awaitingReset = false;
    bool iconic = false;
    bool zoomed = false;
    bool suppressResize = false;
    bool resourcesMade = false;
    bool resourcesLive = false;
    bool animate = true;
    bool stepOnce = false;
    // True while the device is closed for a rebuild that opens one of the
    // same adapter and device type at once (the settings dialog's OK): what
    // DestroyDeviceResources keeps of its media can serve the next
    // CreateDeviceResources. False at every other close.
    bool rebuildKeepsDeviceKind = false;
    D3DPRESENT_PARAMETERS presentParams = {};
    HWND mainWindow = nullptr;
    HWND focusWindow = nullptr;
    HMENU detachedMenu = nullptr;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* renderDevice = nullptr;
    D3DCAPS9 deviceCaps = {};
    D3DSURFACE_DESC backBufferInfo = {};
    DWORD behaviorFlags = 0;
    DWORD windowedStyle = 0;
    RECT windowRect = {};
    RECT clientArea = {};
    float sceneTime = 0.0f;
    float frameDelta = 0.0f;
    float framesPerSecond = 0.0f;
    char deviceLabel[kDeviceLabelSize] = "";
    char statsLine[kStatsLineSize] = "";
    const char* caption = "D3D9 Application";
    DWORD initialClientWidth = 400;
    DWORD initialClientHeight = 300;
    bool fullscreenCursor = false;
    bool confineCursor = false;
    bool preferFullscreen = false;
    ShellStartRequest startRequest;

private:
    // Between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE size changes wait for the
    // end of the loop.
    bool inSizeMoveLoop = false;
    // A client-size change waits for an idle turn, so that many WM_SIZE in a
    // row cost one reset and none arrives in the middle of a device
    // operation. One the window manager makes outside a sizing loop may be a
    // step of a drag: it waits until the size has stood still for a moment.
    bool clientSizePending = false;
    bool clientSizeSettles = false;
    DWORD clientSizeNotedAt = 0;
    // The window came back from fullscreen at windowReturnedAt; a size noted
    // soon after is the window manager's answer to that switch.
    bool windowReturned = false;
    DWORD windowReturnedAt = 0;
    bool clientSizeFollowsSwitch = false;
    // The device was last created or reset for fullscreen presentation: it
    // covers the screen above every other window until it is released.
    bool deviceCoversScreen = false;
    // The one state of the device, and the acts held while an operation
    // runs (DeviceState.h holds the table of routes).
    DeviceState deviceState = DeviceState::NoDevice;
    CHeldActs heldActs;
    // The default adapter's desktop mode, read whenever no device of ours
    // covers the screen: the mode a window returns to from fullscreen.
    D3DDISPLAYMODE desktopMode = {};

    // Enters a device operation's state and returns to the one before when
    // it ends, unless the operation left the device awaited or the program
    // closed meanwhile.
    class CStateScope;
    // The route of the act in the current state, with the window's own
    // reasons for Alt+Enter to wait; then the act is taken, held or ignored.
    ActRoute RouteFor(DeviceAct act) const;
    void RequestAct(DeviceAct act);
    void TakeAct(DeviceAct act);
    // Takes the oldest held act if its route now allows; one a turn.
    void TakeHeldAct();
    // A held close, once no device operation runs: the program ends.
    bool TakeHeldClose();
    // A fatal message ends the program at once, whatever runs.
    void CloseAfterFatal();

    void NoteClientSizeChange(bool settles);
    void ReadDesktopMode();
    void ToggleFullscreen();
    HRESULT OpenDeviceForRebuild();
    void FinishAwaitedRebuild();
    void KeepActivation();
    void TakePendingClientSize();
    HRESULT ResetOrAwaitRecovery();
    // Makes the screen ready for a message box of the kind: a fatal one comes
    // after the program has left fullscreen presentation; any other is owned
    // by a fullscreen window it would stand behind. Returns the box's owner.
    HWND PrepareScreenForMessage(MessageKind kind);

    void BuildDeviceLabel();
    HRESULT ReadBackBufferInfo();
    void ApplyCursorSettings();
    void RestoreWindowPosition();
    void ReturnToWindowAfterFailure();
    void StepOnceWhileFrozen();
    void CloseWindowAndQuit();
};

class CGraphicsApp::CStateScope
{
public:
    CStateScope(CGraphicsApp& app, DeviceState state) : app(app), previous(app.deviceState)
    {
        app.deviceState = state;
    }
    ~CStateScope() { Leave(); }
    void Leave();

    CStateScope(const CStateScope&) = delete;
    CStateScope& operator=(const CStateScope&) = delete;

private:
    CGraphicsApp& app;
    DeviceState previous;
    bool left = false;
};

// Process entry and the plain functions that reach the application object.
LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool AcceptDeviceCallback(const D3DCAPS9* caps, VertexProcessingType vertexProcessing,
                          D3DFORMAT backBufferFormat);

// Device creation flags for a vertex-processing type; 0 for an unknown type.
DWORD BehaviorFlagsFor(VertexProcessingType vertexProcessing);

// The pause count shared by every Pause call (process-wide).
int CurrentPauseDepth();
