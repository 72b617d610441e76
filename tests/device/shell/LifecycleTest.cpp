// The device lifecycle after start-up: resizing, Alt+Enter, the settings
// dialog, device loss, leaks and failed frames, each checked by the order of
// the hooks and device calls and by the messages shown.
#include "tests/device/shell/ShellHarness.h"

#include "devices/SettingsDialog.h"
#include "resources/resource.h"
#include "shell/ErrorMessages.h"

namespace
{
using Log = std::vector<std::string>;

const char kExit[] = "\n\nThis sample will now exit.";

// Answers the settings dialog as soon as it is open (from inside its modal
// loop), so that no test waits on it.
int dialogAnswer = IDCANCEL;
int dialogsOpened = 0;

void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    CSettingsDialog* dialog = CSettingsDialog::activeDialog;
    if (!dialog || !dialog->dialogWindow)
        return;
    KillTimer(nullptr, timer);
    ++dialogsOpened;
    PostMessageA(dialog->dialogWindow, WM_COMMAND, MAKEWPARAM(dialogAnswer, BN_CLICKED), 0);
}

class Lifecycle : public ShellTest
{
protected:
    void OpenDialogAndAnswer(int answer)
    {
        dialogAnswer = answer;
        dialogsOpened = 0;
        UINT_PTR timer = SetTimer(nullptr, 0, 20, AnswerDialog);
        SendCommand(IDM_CHANGEDEVICE);
        KillTimer(nullptr, timer);
    }

    void ResizeClientTo(int width, int height)
    {
        RECT frame = {0, 0, width, height};
        AdjustWindowRect(&frame, GetWindowLongA(app->mainWindow, GWL_STYLE), TRUE);
        SendMessageA(app->mainWindow, WM_ENTERSIZEMOVE, 0, 0);
        SetWindowPos(app->mainWindow, nullptr, 0, 0, frame.right - frame.left,
                     frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        SendMessageA(app->mainWindow, WM_EXITSIZEMOVE, 0, 0);
        IdleTurn();
    }

    void MoveWindowBy(int dx, int dy)
    {
        RECT window = {};
        GetWindowRect(app->mainWindow, &window);
        SendMessageA(app->mainWindow, WM_ENTERSIZEMOVE, 0, 0);
        SetWindowPos(app->mainWindow, nullptr, window.left + dx, window.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        SendMessageA(app->mainWindow, WM_EXITSIZEMOVE, 0, 0);
    }

    // One frame, after the clock moved on.
    HRESULT NextFrame()
    {
        Advance(0.02);
        return app->RenderNextFrame();
    }
};

// Resize --------------------------------------------------------------------

TEST_F(Lifecycle, PureMoveCausesNoReset)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    MoveWindowBy(30, 20);
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
    EXPECT_EQ(Events(), (Log{"Pause(true)", "Pause(false)"}));
    EXPECT_TRUE(app->running);
}

TEST_F(Lifecycle, SizeChangeResetsOnceToTheNewClientSize)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ResizeClientTo(300, 220);
    EXPECT_EQ(Events(),
              (Log{"Pause(true)", "Pause(false)", "Pause(true)", "InvalidateDeviceResources",
                   "Reset", "RestoreDeviceResources", "Pause(false)"}));
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferWidth, 300u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferHeight, 220u);
    EXPECT_EQ(app->backBufferInfo.Width, 300u);
    EXPECT_EQ(app->backBufferInfo.Height, 220u);
    EXPECT_TRUE(app->resourcesLive);
    EXPECT_TRUE(app->running);
    EXPECT_EQ(CurrentPauseDepth(), 0);
}

TEST_F(Lifecycle, SizeChangeIsIgnoredWhileResizeIsSuppressed)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    app->suppressResize = true;
    ResizeClientTo(300, 220);
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
    EXPECT_EQ(app->clientArea.right - app->clientArea.left, 400);
    app->suppressResize = false;
}

TEST_F(Lifecycle, RestoringAMinimisedWindowUnpausesWithoutReset)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(app->running);
    EXPECT_TRUE(app->iconic);
    // A menu opened while minimised nests a second pause.
    SendMessageA(app->mainWindow, WM_ENTERMENULOOP, 0, 0);
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));
    EXPECT_FALSE(app->running);
    SendMessageA(app->mainWindow, WM_EXITMENULOOP, 0, 0);
    EXPECT_TRUE(app->running);
    EXPECT_FALSE(app->iconic);
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
}

class LifecycleResetFailure : public Lifecycle, public testing::WithParamInterface<HRESULT>
{
};

TEST_P(LifecycleResetFailure, FailedResetAfterResizeEndsWithOneMessage)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.resetResults.defaultResult = GetParam();
    ResizeClientTo(300, 220);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    const HRESULT shown =
        GetParam() == D3DERR_OUTOFVIDEOMEMORY ? D3DERR_OUTOFVIDEOMEMORY : APP_E_DEVICE_RESET_FAILED;
    EXPECT_EQ(recordedBoxes[0].text, TextWith(shown, kExit));
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(app->mainWindow, nullptr);
    // Invalidated once before the reset, destroyed once by the close.
    EXPECT_EQ(Only({"InvalidateDeviceResources", "DestroyDeviceResources", "ShutdownScene"}),
              (Log{"InvalidateDeviceResources", "DestroyDeviceResources", "ShutdownScene"}));
}

INSTANTIATE_TEST_SUITE_P(Codes, LifecycleResetFailure,
                         testing::Values(E_FAIL, D3DERR_OUTOFVIDEOMEMORY),
                         [](const testing::TestParamInfo<HRESULT>& info)
                         { return info.param == E_FAIL ? "Failure" : "OutOfVideoMemory"; });

// Alt+Enter -----------------------------------------------------------------

TEST_F(Lifecycle, AltEnterOnTheSameDeviceResetsToFullscreenAndBack)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    HMENU menu = GetMenu(app->mainWindow);
    ASSERT_NE(menu, nullptr);

    SendCommand(IDM_TOGGLEFULLSCREEN);
    EXPECT_EQ(Events(), (Log{"Pause(true)", "Pause(true)", "PrepareWindowForModeChange",
                             "InvalidateDeviceResources", "Reset", "RestoreDeviceResources",
                             "Pause(false)", "Pause(false)"}));
    EXPECT_FALSE(app->inWindow);
    EXPECT_FALSE(app->chosenSettings.windowed);
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_FALSE(halDevice.resetParams[0].Windowed);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferWidth, 1024u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferHeight, 768u);
    EXPECT_EQ(GetMenu(app->mainWindow), nullptr);
    EXPECT_EQ(app->detachedMenu, menu);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app->mainWindow, GWL_STYLE)) &
                  (WS_POPUP | WS_CAPTION),
              static_cast<DWORD>(WS_POPUP));
    EXPECT_TRUE(app->running);
    EXPECT_FALSE(app->suppressResize);

    log.clear();
    SendCommand(IDM_TOGGLEFULLSCREEN);
    EXPECT_EQ(Only({"Reset", "CreateDevice(HAL)"}), (Log{"Reset"}));
    EXPECT_TRUE(app->inWindow);
    ASSERT_EQ(halDevice.resetParams.size(), 2u);
    EXPECT_TRUE(halDevice.resetParams[1].Windowed);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferWidth, 400u);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferHeight, 300u);
    EXPECT_EQ(GetMenu(app->mainWindow), menu);
    EXPECT_EQ(app->detachedMenu, nullptr);
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_EQ(CurrentPauseDepth(), 0);
}

struct OtherDevice
{
    const char* name;
    UINT ordinal;
    D3DDEVTYPE type;
};

class LifecycleOtherDevice : public Lifecycle, public testing::WithParamInterface<OtherDevice>
{
};

TEST_P(LifecycleOtherDevice, AltEnterRebuildsTheDevice)
{
    direct3d->AddWineLikeAdapter();
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ASSERT_EQ(app->chosenSettings.CurrentAdapterOrdinal(), 0u);
    PointFullscreenHalfAt(GetParam().ordinal, GetParam().type);

    SendCommand(IDM_TOGGLEFULLSCREEN);
    const std::string creation =
        GetParam().type == D3DDEVTYPE_HAL ? "CreateDevice(HAL)" : "CreateDevice(REF)";
    EXPECT_EQ(Events(), (Log{"Pause(true)", "Pause(true)", "PrepareWindowForModeChange",
                             "InvalidateDeviceResources", "DestroyDeviceResources",
                             "PrepareWindowForModeChange", creation, "CreateDeviceResources",
                             "RestoreDeviceResources", "Pause(false)", "Pause(false)"}));
    const FakeCreateDeviceCall& call = direct3d->createDeviceCalls.back();
    EXPECT_EQ(call.adapter, GetParam().ordinal);
    EXPECT_EQ(call.deviceType, GetParam().type);
    EXPECT_FALSE(call.presentParams.Windowed);
    EXPECT_EQ(call.presentParams.BackBufferWidth, 1024u);
    EXPECT_EQ(call.presentParams.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_TRUE(app->running);
}

INSTANTIATE_TEST_SUITE_P(Devices, LifecycleOtherDevice,
                         testing::Values(OtherDevice{"OtherAdapter", 1, D3DDEVTYPE_HAL},
                                         OtherDevice{"OtherDeviceType", 0, D3DDEVTYPE_REF}),
                         [](const testing::TestParamInfo<OtherDevice>& info)
                         { return info.param.name; });

// A half that was never filled is chosen when it is needed, as at start-up.
TEST_F(Lifecycle, AltEnterToAnUnfilledHalfChoosesItAsAtStartUp)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    DeviceSettings& settings = app->chosenSettings;
    const DeviceSettings startup = settings;
    settings.fullscreenAdapter = nullptr;
    settings.fullscreenDevice = nullptr;
    settings.fullscreenCombination = nullptr;
    settings.fullscreenMode = {};

    SendCommand(IDM_TOGGLEFULLSCREEN);
    EXPECT_EQ(Only({"Reset", "CreateDevice(HAL)", "MessageBox"}), (Log{"Reset"}));
    EXPECT_FALSE(settings.windowed);
    EXPECT_FALSE(app->inWindow);
    EXPECT_EQ(settings.fullscreenCombination, startup.fullscreenCombination);
    EXPECT_EQ(settings.fullscreenMode.Width, startup.fullscreenMode.Width);
    EXPECT_EQ(settings.fullscreenMode.Format, startup.fullscreenMode.Format);
    ASSERT_FALSE(halDevice.resetParams.empty());
    EXPECT_FALSE(halDevice.resetParams.back().Windowed);
    EXPECT_EQ(halDevice.resetParams.back().BackBufferWidth, 1024u);
    EXPECT_EQ(app->renderDevice, &halDevice);
    EXPECT_TRUE(app->running);
    EXPECT_EQ(CurrentPauseDepth(), 0);
}

TEST_F(Lifecycle, FailedSwitchToFullscreenReturnsToTheWindowAndShowsOneMessage)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.resetResults.defaultResult = E_FAIL;
    SendCommand(IDM_TOGGLEFULLSCREEN);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_DEVICE_RESET_FAILED, kExit));
    EXPECT_TRUE(app->inWindow);
    EXPECT_TRUE(app->chosenSettings.windowed);
    EXPECT_FALSE(app->suppressResize);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(Only({"ShutdownScene"}).size(), 1u);
}

// Settings dialog -----------------------------------------------------------

TEST_F(Lifecycle, CancelledDialogChangesNothing)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    OpenDialogAndAnswer(IDCANCEL);
    EXPECT_EQ(dialogsOpened, 1);
    // Only repaints of the paused scene happen behind the dialog.
    EXPECT_EQ(Only({"Pause(true)", "Pause(false)", "InvalidateDeviceResources", "Reset",
                    "CreateDevice(HAL)", "UpdateFrame"}),
              (Log{"Pause(true)", "Pause(false)"}));
    EXPECT_EQ(app->renderDevice, &halDevice);
    EXPECT_TRUE(app->running);
}

TEST_F(Lifecycle, DialogOkRebuildsTheDeviceEvenWithUnchangedSettings)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    OpenDialogAndAnswer(IDOK);
    EXPECT_EQ(dialogsOpened, 1);
    EXPECT_EQ(Only({"Pause(true)", "Pause(false)", "InvalidateDeviceResources",
                    "DestroyDeviceResources", "PrepareWindowForModeChange", "CreateDevice(HAL)",
                    "CreateDeviceResources", "RestoreDeviceResources", "UpdateFrame"}),
              (Log{"Pause(true)", "InvalidateDeviceResources", "DestroyDeviceResources",
                   "PrepareWindowForModeChange", "CreateDevice(HAL)", "CreateDeviceResources",
                   "RestoreDeviceResources", "Pause(false)"}));
    EXPECT_EQ(direct3d->createDeviceCalls.size(), 2u);
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_TRUE(app->running);
}

TEST_F(Lifecycle, DialogFromFullscreenSwitchesToTheWindowFirstAndStaysThere)
{
    MakeApp();
    app->preferFullscreen = true;
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ASSERT_FALSE(app->inWindow);

    OpenDialogAndAnswer(IDCANCEL);
    EXPECT_EQ(dialogsOpened, 1);
    EXPECT_EQ(Only({"Reset", "CreateDevice(HAL)"}), (Log{"Reset"}));
    EXPECT_TRUE(app->inWindow);
    EXPECT_TRUE(app->chosenSettings.windowed);
    EXPECT_TRUE(app->running);
}

// The dialog needs a window: a windowed half never filled is chosen first.
TEST_F(Lifecycle, DialogFromFullscreenWithoutWindowedHalfChoosesOneAndOpens)
{
    MakeApp();
    app->preferFullscreen = true;
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ASSERT_FALSE(app->inWindow);
    DeviceSettings& settings = app->chosenSettings;
    const DeviceSettings startup = settings;
    settings.windowedAdapter = nullptr;
    settings.windowedDevice = nullptr;
    settings.windowedCombination = nullptr;

    OpenDialogAndAnswer(IDCANCEL);
    EXPECT_EQ(dialogsOpened, 1);
    EXPECT_EQ(Only({"Reset", "CreateDevice(HAL)", "MessageBox"}), (Log{"Reset"}));
    EXPECT_TRUE(app->inWindow);
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(settings.windowedCombination, startup.windowedCombination);
    EXPECT_EQ(app->renderDevice, &halDevice);
    EXPECT_TRUE(app->running);
}

// Leaks ---------------------------------------------------------------------

TEST_F(Lifecycle, LeakedReferenceAtCloseShowsOneMessageAndStillShutsDown)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.KeepExtraReference();
    SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_OBJECTS_LEAKED, kExit));
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
    EXPECT_EQ(Only({"InvalidateDeviceResources", "DestroyDeviceResources", "ShutdownScene"}),
              (Log{"InvalidateDeviceResources", "DestroyDeviceResources", "ShutdownScene"}));
    EXPECT_EQ(halDevice.ReferenceCount(), 1u);
    halDevice.Release();
}

TEST_F(Lifecycle, LeakWhileFallingBackEndsTheProgram)
{
    MakeApp();
    app->FailHook("RestoreDeviceResources", E_FAIL, 1);
    halDevice.KeepExtraReference();
    EXPECT_TRUE(FAILED(MakeAndCreate(false)));

    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_OBJECTS_LEAKED, kExit));
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_EQ(Only({"CreateDevice(REF)"}).size(), 0u);
    halDevice.Release();
}

// Device loss ---------------------------------------------------------------

TEST_F(Lifecycle, LostDeviceWaitsThenResetsThenResumes)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.presentResults.Queue(D3DERR_DEVICELOST);
    ASSERT_EQ(NextFrame(), S_OK);
    EXPECT_TRUE(app->awaitingReset);

    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICELOST);
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    halDevice.cooperativeLevelResults.Queue(D3D_OK);

    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"TestCooperativeLevel"}));
    EXPECT_TRUE(app->awaitingReset);

    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"TestCooperativeLevel", "InvalidateDeviceResources", "Reset",
                             "RestoreDeviceResources"}));
    EXPECT_TRUE(app->awaitingReset);

    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"TestCooperativeLevel", "UpdateFrame", "RenderFrame",
                             "UpdateFrameStats", "Present"}));
    EXPECT_FALSE(app->awaitingReset);
    EXPECT_TRUE(recordedBoxes.empty());
}

TEST_F(Lifecycle, ResetAfterLossTakesTheNewDesktopFormat)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    app->awaitingReset = true;
    direct3d->Adapter(0).desktopMode.Format = D3DFMT_R5G6B5;
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(NextFrame(), S_OK);
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(app->chosenSettings.windowedMode.Format, D3DFMT_R5G6B5);
}

struct LoopFailure
{
    const char* name;
    HRESULT cooperativeLevel; // while awaiting a reset; S_OK: not lost
    HRESULT reset;
    const char* failingHook; // or nullptr
};

class LifecycleLoopFailure : public Lifecycle, public testing::WithParamInterface<LoopFailure>
{
};

TEST_P(LifecycleLoopFailure, ClosesTheWindowWithoutMessageAndExitsWithZero)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    const LoopFailure& failure = GetParam();
    if (failure.cooperativeLevel != S_OK)
    {
        app->awaitingReset = true;
        halDevice.cooperativeLevelResults.defaultResult = failure.cooperativeLevel;
    }
    halDevice.resetResults.defaultResult = failure.reset;
    if (failure.failingHook)
        app->FailHook(failure.failingHook, E_FAIL);
    AdvanceOnEveryReading(0.001);

    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_EQ(Only({"ShutdownScene"}).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LifecycleLoopFailure,
    testing::Values(LoopFailure{"FailedRender", S_OK, D3D_OK, "RenderFrame"},
                    LoopFailure{"FailedUpdate", S_OK, D3D_OK, "UpdateFrame"},
                    LoopFailure{"UnexpectedLossResult", D3DERR_DRIVERINTERNALERROR, D3D_OK,
                                nullptr},
                    LoopFailure{"FailedResetAfterLoss", D3DERR_DEVICENOTRESET, E_FAIL, nullptr},
                    LoopFailure{"FailedRestoreAfterLoss", D3DERR_DEVICENOTRESET, D3D_OK,
                                "RestoreDeviceResources"}),
    [](const testing::TestParamInfo<LoopFailure>& info) { return info.param.name; });

TEST_F(Lifecycle, ExitCommandEndsTheLoopWithZero)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    AdvanceOnEveryReading(0.001);
    PostMessageA(app->mainWindow, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_TRUE(recordedBoxes.empty());
}
} // namespace
