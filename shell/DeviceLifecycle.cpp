// The device from creation through resets, loss and mode switches to release.
// Every reset is bracketed by InvalidateDeviceResources and
// RestoreDeviceResources, every rebuild also by DestroyDeviceResources and
// CreateDeviceResources; resourcesMade and resourcesLive record which of the
// application's hooks are still due.
#include "shell/GraphicsApp.h"

#include <cstring>

#include "devices/SettingsDialog.h"
#include "devices/SettingsHalves.h"
#include "shell/PlatformSeams.h"
#include "shell/Timer.h"
#include "util/DeviceCursor.h"
#include "util/MediaSearch.h"

namespace
{
constexpr int kDescriptionSize = 512;
constexpr int kLabelLimit = kDeviceLabelSize - 1;
// How long a size the window manager set outside a sizing loop must stand
// before the device follows it: long enough to span the steps of a drag,
// short enough not to be seen. openbox and xfwm4 pass each motion of the
// pointer on as a size at once, so the steps of a drag come as far apart as
// the pointer's motions: at most about 65 ms apart at 30 motions a second on
// a loaded machine (bench/drag).
constexpr DWORD kClientSizeSettleMs = 100;

const char* DeviceTypeLabel(D3DDEVTYPE type)
{
    switch (type)
    {
    case D3DDEVTYPE_HAL:
        return "HAL";
    case D3DDEVTYPE_REF:
        return "REF";
    case D3DDEVTYPE_SW:
        return "SW";
    default:
        return "";
    }
}

const char* VertexProcessingLabel(DWORD flags, bool hal)
{
    if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (flags & D3DCREATE_PUREDEVICE))
        return hal ? " (pure hw vp)" : " (simulated pure hw vp)";
    if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return hal ? " (hw vp)" : " (simulated hw vp)";
    if (flags & D3DCREATE_MIXED_VERTEXPROCESSING)
        return hal ? " (mixed vp)" : " (simulated mixed vp)";
    if (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        return " (sw vp)";
    return "";
}

// Codes that a failed reset or device change keeps; every other becomes the
// shell's reset failure.
HRESULT AsResetFailure(HRESULT code)
{
    return code == D3DERR_OUTOFVIDEOMEMORY ? code : APP_E_DEVICE_RESET_FAILED;
}

bool IsMissingMedia(HRESULT code)
{
    return code == APP_E_MEDIA_MISSING || code == APP_E_FILE_NOT_FOUND ||
           code == APP_E_MESH_MALFORMED || code == APP_E_MESH_DAMAGED;
}
} // namespace

void CGraphicsApp::BuildDeviceLabel()
{
    D3DDEVTYPE type = chosenSettings.CurrentDeviceType();
    bool hal = type == D3DDEVTYPE_HAL;
    lstrcpynA(deviceLabel, DeviceTypeLabel(type), kDeviceLabelSize);
    std::strncat(deviceLabel, VertexProcessingLabel(behaviorFlags, hal),
                 kLabelLimit - std::strlen(deviceLabel));
    if (hal)
    {
        char description[kDescriptionSize];
        CopyBoundedString(description, chosenSettings.CurrentAdapter()->identifier.Description,
                          kDescriptionSize);
        std::strncat(deviceLabel, ": ", kLabelLimit - std::strlen(deviceLabel));
        const size_t used = std::strlen(deviceLabel);
        CopyBoundedString(deviceLabel + used, description,
                          static_cast<int>(kDeviceLabelSize - used));
    }
}

HRESULT CGraphicsApp::ReadBackBufferInfo()
{
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT hr = renderDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (SUCCEEDED(hr))
    {
        backBuffer->GetDesc(&backBufferInfo);
        backBuffer->Release();
    }
    return hr;
}

void CGraphicsApp::ApplyCursorSettings()
{
    if (fullscreenCursor && !inWindow)
    {
        BuildDeviceCursor(renderDevice,
                          reinterpret_cast<HCURSOR>(GetClassLongPtrA(mainWindow, GCLP_HCURSOR)),
                          TRUE);
        renderDevice->ShowCursor(TRUE);
    }
    if (confineCursor)
    {
        if (!inWindow)
        {
            RECT window = {};
            GetWindowRect(mainWindow, &window);
            ClipCursor(&window);
        }
        else
        {
            ClipCursor(nullptr);
        }
    }
}

void CGraphicsApp::RestoreWindowPosition()
{
    SetWindowPos(mainWindow, HWND_NOTOPMOST, windowRect.left, windowRect.top,
                 windowRect.right - windowRect.left, windowRect.bottom - windowRect.top,
                 SWP_SHOWWINDOW);
}

void CGraphicsApp::FillPresentParameters()
{
    const bool windowed = chosenSettings.windowed;
    presentParams = {};
    if (windowed)
    {
        TakePendingClientSize();
        presentParams.BackBufferWidth = static_cast<UINT>(clientArea.right - clientArea.left);
        presentParams.BackBufferHeight = static_cast<UINT>(clientArea.bottom - clientArea.top);
        presentParams.FullScreen_RefreshRateInHz = 0;
    }
    else
    {
        D3DDISPLAYMODE mode = chosenSettings.CurrentMode();
        presentParams.BackBufferWidth = mode.Width;
        presentParams.BackBufferHeight = mode.Height;
        presentParams.FullScreen_RefreshRateInHz = chosenSettings.fullscreenMode.RefreshRate;
    }
    presentParams.BackBufferFormat = chosenSettings.CurrentBackBufferFormat();
    presentParams.BackBufferCount = 1;
    presentParams.MultiSampleType = chosenSettings.CurrentMultisampleType();
    presentParams.MultiSampleQuality = chosenSettings.CurrentMultisampleQuality();
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.hDeviceWindow = mainWindow;
    presentParams.Windowed = windowed;
    presentParams.EnableAutoDepthStencil = enumerator.wantsDepthBuffer;
    if (enumerator.wantsDepthBuffer)
    {
        presentParams.AutoDepthStencilFormat = chosenSettings.CurrentDepthStencil();
        presentParams.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    }
    presentParams.PresentationInterval = chosenSettings.CurrentPresentInterval();
}

HRESULT CGraphicsApp::OpenDevice()
{
    // A leak found while the previous device was released is fatal, and its
    // message has already run the close sequence: nothing is left to open on.
    if (!direct3d)
        return APP_E_DIRECT3D_UNAVAILABLE;

    const DeviceRecord* device = chosenSettings.CurrentDevice();
    const D3DDEVTYPE deviceType = device->deviceType;

    inWindow = chosenSettings.windowed;
    PrepareWindowForModeChange();
    // The parameters are filled after the notice, so that a size the user
    // gave the window while it stood is the one the device gets.
    if (device->caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
        ShowErrorMessage(APP_E_REFERENCE_RENDERS_NOTHING, Notice);
    FillPresentParameters();

    DWORD flags = BehaviorFlagsFor(chosenSettings.CurrentVertexProcessing());
    HRESULT hr = direct3d->CreateDevice(chosenSettings.CurrentAdapterOrdinal(), deviceType,
                                        focusWindow, flags, &presentParams, &renderDevice);
    if (SUCCEEDED(hr))
    {
        deviceCoversScreen = !presentParams.Windowed;
        if (inWindow)
            RestoreWindowPosition();
        renderDevice->GetDeviceCaps(&deviceCaps);
        behaviorFlags = flags;
        BuildDeviceLabel();
        ReadBackBufferInfo();
        ApplyCursorSettings();

        hr = CreateDeviceResources();
        if (FAILED(hr))
        {
            DestroyDeviceResources();
        }
        else
        {
            resourcesMade = true;
            hr = RestoreDeviceResources();
            if (FAILED(hr))
            {
                InvalidateDeviceResources();
            }
            else
            {
                resourcesLive = true;
                return S_OK;
            }
        }
        CloseDevice();
    }

    // A rebuild waits for a lost device to come back rather than fall back.
    if (hr == D3DERR_DEVICELOST && deviceState == DeviceState::Rebuilding)
        return hr;
    // Fall back to a windowed reference device, unless media are missing (no
    // device can help with that), this already was not the hardware device, or
    // a leak message during the close has ended the program.
    if (IsMissingMedia(hr) || deviceType != D3DDEVTYPE_HAL || !direct3d ||
        !PickWindowedSettings(false, true))
        return hr;
    inWindow = true;
    PrepareWindowForModeChange();
    RestoreWindowPosition();
    ShowErrorMessage(hr, ReferenceFallback);
    // The user closed the program while the offer stood: nothing more is
    // opened, and the close ends it with no other box.
    if (heldActs.CloseHeld())
        return hr;
    return OpenDevice();
}

HRESULT CGraphicsApp::ResetDevice()
{
    CStateScope resetting(*this, DeviceState::Resetting);
    if (resourcesLive)
    {
        resourcesLive = false;
        InvalidateDeviceResources();
    }

    HRESULT hr = renderDevice->Reset(&presentParams);
    if (FAILED(hr))
        return hr;
    deviceCoversScreen = !presentParams.Windowed;

    ReadBackBufferInfo();
    ApplyCursorSettings();

    hr = RestoreDeviceResources();
    if (FAILED(hr))
    {
        InvalidateDeviceResources();
        return hr;
    }
    resourcesLive = true;
    StepOnceWhileFrozen();
    return S_OK;
}

void CGraphicsApp::StepOnceWhileFrozen()
{
    // The next frame runs UpdateFrame once although scene time stays frozen.
    if (!animate)
    {
        stepOnce = true;
        QueryTimer(Resume);
        QueryTimer(Freeze);
    }
}

HRESULT CGraphicsApp::ResetOrAwaitRecovery()
{
    // A device lost during the reset is no failure: the lost-device path of
    // the frame loop finishes the reset with the same parameters once the
    // device can be reset.
    HRESULT hr = ResetDevice();
    if (hr == D3DERR_DEVICELOST)
    {
        awaitingReset = true;
        return S_OK;
    }
    return hr;
}

void CGraphicsApp::CloseDevice()
{
    if (!renderDevice)
        return;
    if (resourcesLive)
    {
        resourcesLive = false;
        InvalidateDeviceResources();
    }
    if (resourcesMade)
    {
        resourcesMade = false;
        DestroyDeviceResources();
    }
    // The field is cleared before the release, so that whatever the release
    // or the leak message runs (a nested close) finds no device to release.
    IDirect3DDevice9* device = renderDevice;
    renderDevice = nullptr;
    deviceCoversScreen = false;
    awaitingReset = false;
    ULONG remaining = device->Release();
    if (remaining > 0)
        ShowErrorMessage(APP_E_OBJECTS_LEAKED, Fatal);
}

HRESULT CGraphicsApp::RecoverLostDevice(bool* frameGoesOn)
{
    *frameGoesOn = false;
    HRESULT hr = renderDevice->TestCooperativeLevel();
    if (SUCCEEDED(hr) && resourcesLive)
    {
        awaitingReset = false;
        *frameGoesOn = true;
        return S_OK;
    }
    if (hr == D3DERR_DEVICELOST)
        return S_OK;
    // A device that is usable again but whose reset was cut short by the loss
    // (its resources stay invalidated) is reset like one that asks for it.
    if (hr == D3DERR_DEVICENOTRESET || SUCCEEDED(hr))
    {
        if (inWindow)
        {
            // A desktop format changed while the device was lost becomes the
            // back-buffer format.
            direct3d->GetAdapterDisplayMode(chosenSettings.CurrentAdapter()->ordinal,
                                            &chosenSettings.windowedMode);
            presentParams.BackBufferFormat = chosenSettings.windowedMode.Format;
        }
        hr = ResetOrAwaitRecovery();
        // Recovered: the frame is drawn now, and the loop stops waiting.
        if (hr == S_OK && resourcesLive)
        {
            awaitingReset = false;
            *frameGoesOn = true;
        }
        return hr;
    }
    return hr;
}

void CGraphicsApp::NoteClientSizeChange(bool settles)
{
    // While fullscreen, or while a mode switch moves the window, the window's
    // size says nothing about the back buffer.
    if (!inWindow || suppressResize || RouteFor(DeviceAct::SizeChange) == ActRoute::Ignore)
        return;
    clientSizePending = true;
    clientSizeSettles = settles;
    clientSizeNotedAt = CurrentTickCount();
    clientSizeFollowsSwitch =
        settles && windowReturned && clientSizeNotedAt - windowReturnedAt < kClientSizeSettleMs;
}

void CGraphicsApp::TakePendingClientSize()
{
    // A device operation that fills the windowed parameters takes a size
    // change that is still waiting, so that it does not come again after it.
    if (!clientSizePending || !inWindow || !mainWindow)
        return;
    clientSizePending = false;
    GetWindowRect(mainWindow, &windowRect);
    GetClientRect(mainWindow, &clientArea);
}

HRESULT CGraphicsApp::ApplyPendingClientSize()
{
    if (!clientSizePending)
        return S_OK;
    if (!inWindow)
    {
        clientSizePending = false;
        return S_OK;
    }
    // The reset waits for a device that can take it: live resources, not
    // lost, not minimised; and for a size the window manager has stopped
    // changing.
    if (!renderDevice || !resourcesLive || awaitingReset || iconic || suppressResize)
        return S_OK;
    if (clientSizeSettles && CurrentTickCount() - clientSizeNotedAt < kClientSizeSettleMs)
        return S_OK;
    clientSizePending = false;
    return ApplyClientSize();
}

HRESULT CGraphicsApp::ApplyClientSize()
{
    const RECT previousClient = clientArea;
    // Fullscreen presentation keeps the display mode's size, whatever the
    // window reports.
    if (suppressResize || !inWindow)
        return S_OK;

    GetWindowRect(mainWindow, &windowRect);
    GetClientRect(mainWindow, &clientArea);
    if (clientArea.right - clientArea.left == previousClient.right - previousClient.left &&
        clientArea.bottom - clientArea.top == previousClient.bottom - previousClient.top)
        return S_OK;

    Pause(true);
    presentParams.BackBufferWidth = static_cast<UINT>(clientArea.right - clientArea.left);
    presentParams.BackBufferHeight = static_cast<UINT>(clientArea.bottom - clientArea.top);
    HRESULT hr = S_OK;
    if (renderDevice)
    {
        hr = ResetOrAwaitRecovery();
        if (FAILED(hr))
        {
            hr = AsResetFailure(hr);
            ShowErrorMessage(hr, Fatal);
        }
    }
    Pause(false);
    return hr;
}

void CGraphicsApp::ReturnToWindowAfterFailure()
{
    if (inWindow)
        return;
    inWindow = true;
    chosenSettings.windowed = true;
    PrepareWindowForModeChange();
    RestoreWindowPosition();
}

HWND CGraphicsApp::PrepareScreenForMessage(MessageKind kind)
{
    if (kind == Fatal)
    {
        // The program ends after the box: a device that holds, or was about
        // to take, the whole screen is released first (the close sequence
        // that follows finds it gone), and the window comes back, so that the
        // box stands over the desktop where it can be read and answered.
        if (renderDevice && (deviceCoversScreen || !presentParams.Windowed))
            CloseDevice();
        if (mainWindow)
            ReturnToWindowAfterFailure();
        return nullptr;
    }
    // A notice leaves the device as it is.
    return MessageBoxOwner();
}

HWND CGraphicsApp::MessageBoxOwner() const
{
    return renderDevice && deviceCoversScreen ? mainWindow : nullptr;
}

void CGraphicsApp::ReadDesktopMode()
{
    // While our device covers the screen, the adapter's mode is the device's.
    if (direct3d && !deviceCoversScreen)
        direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktopMode);
}

HRESULT CGraphicsApp::OpenDeviceForRebuild()
{
    deviceState = DeviceState::Rebuilding;
    HRESULT hr = OpenDevice();
    if (hr == D3DERR_DEVICELOST)
    {
        deviceState = DeviceState::AwaitingDevice;
        return S_OK;
    }
    return hr;
}

void CGraphicsApp::FinishAwaitedRebuild()
{
    HRESULT hr = OpenDeviceForRebuild();
    if (deviceState == DeviceState::AwaitingDevice)
        return;
    if (deviceState == DeviceState::Rebuilding)
        deviceState = DeviceState::Ready;
    if (FAILED(hr))
    {
        ReturnToWindowAfterFailure();
        ShowErrorMessage(AsResetFailure(hr), Fatal);
        return;
    }
    if (inWindow)
        RestoreWindowPosition();
    KeepActivation();
    StepOnceWhileFrozen();
}

HRESULT CGraphicsApp::SwitchDisplayMode()
{
    // Only a complete half can be switched to; one never filled is chosen
    // now, as at start-up. With nothing to switch to, say why and refuse the
    // switch (S_FALSE), leaving the device and the settings as they are.
    // A window returns to the desktop's mode, which a fullscreen device
    // has replaced with its own.
    CStateScope switching(*this, DeviceState::Resetting);
    ReadDesktopMode();
    const HRESULT ready = CompleteHalfOnDemand(enumerator, direct3d, chosenSettings,
                                               !chosenSettings.windowed, &desktopMode);
    if (FAILED(ready))
    {
        ShowErrorMessage(ready, Notice);
        return S_FALSE;
    }

    const UINT previousOrdinal = chosenSettings.CurrentAdapterOrdinal();
    const D3DDEVTYPE previousType = chosenSettings.CurrentDeviceType();

    // The window's latest size and place are the ones to come back to; not
    // a size the window manager is still passing through on its way back
    // from the last switch, when the next one comes at once.
    if (clientSizePending && clientSizeFollowsSwitch &&
        CurrentTickCount() - clientSizeNotedAt < kClientSizeSettleMs)
        clientSizePending = false;
    TakePendingClientSize();
    Pause(true);
    suppressResize = true;
    inWindow = !inWindow;
    chosenSettings.windowed = inWindow;
    PrepareWindowForModeChange();

    HRESULT hr;
    if (chosenSettings.CurrentAdapterOrdinal() == previousOrdinal &&
        chosenSettings.CurrentDeviceType() == previousType)
    {
        FillPresentParameters();
        hr = ResetOrAwaitRecovery();
    }
    else
    {
        deviceState = DeviceState::Rebuilding;
        CloseDevice();
        hr = OpenDeviceForRebuild();
    }
    switching.Leave();

    if (FAILED(hr))
    {
        hr = AsResetFailure(hr);
        suppressResize = false;
        ReturnToWindowAfterFailure();
        return ShowErrorMessage(hr, Fatal);
    }

    suppressResize = false;
    if (inWindow)
    {
        RestoreWindowPosition();
        windowReturned = true;
        windowReturnedAt = CurrentTickCount();
    }
    KeepActivation();
    Pause(false);
    return S_OK;
}

void CGraphicsApp::KeepActivation()
{
    // A fullscreen device's window that loses the activation is minimised by
    // the platform and its device lost; a window manager may hand the
    // activation elsewhere while the window changes its style and place.
    if (mainWindow && !iconic && GetForegroundWindow() != mainWindow)
        SetForegroundWindow(mainWindow);
}

HRESULT CGraphicsApp::ChangeDeviceFromDialog()
{
    CStateScope choosing(*this, DeviceState::Choosing);
    if (!inWindow)
    {
        HRESULT switched = SwitchDisplayMode();
        if (FAILED(switched))
        {
            ShowErrorMessage(APP_E_DEVICE_RESET_FAILED, Fatal);
            return E_FAIL;
        }
        // No windowed settings to return to (the switch has said so): the
        // dialog cannot run over the fullscreen device, so nothing changes.
        if (switched == S_FALSE)
            return S_OK;
    }
    // A fullscreen half never filled is chosen now, so that the dialog starts
    // from a usable fullscreen mode; without one it offers none.
    CompleteHalfOnDemand(enumerator, direct3d, chosenSettings, false, &desktopMode);

    const UINT previousOrdinal = chosenSettings.CurrentAdapterOrdinal();
    const D3DDEVTYPE previousType = chosenSettings.CurrentDeviceType();
    DeviceSettings edited;
    {
        CSettingsDialog dialog(&enumerator, chosenSettings);
        if (dialog.RunModal(mainWindow) != IDOK)
            return S_OK;
        dialog.TakeSettings(edited);
    }
    // The dialog accepts OK in any state. Settings whose half in use cannot
    // make a device are refused and the current device stays; an incomplete
    // other half is kept as it was.
    if (FAILED(AcceptDialogSettings(enumerator, chosenSettings, edited, chosenSettings)))
    {
        ShowErrorMessage(APP_E_SETTINGS_INCOMPLETE, Notice);
        return S_OK;
    }
    inWindow = chosenSettings.windowed;

    rebuildKeepsDeviceKind = chosenSettings.CurrentAdapterOrdinal() == previousOrdinal &&
                             chosenSettings.CurrentDeviceType() == previousType;
    deviceState = DeviceState::Rebuilding;
    CloseDevice();
    rebuildKeepsDeviceKind = false;
    HRESULT hr = OpenDeviceForRebuild();
    choosing.Leave();
    if (FAILED(hr))
    {
        hr = AsResetFailure(hr);
        ReturnToWindowAfterFailure();
        return ShowErrorMessage(hr, Fatal);
    }
    StepOnceWhileFrozen();
    return S_OK;
}
