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

using Lifecycle = ShellTest;

// Resize --------------------------------------------------------------------

TEST_F(Lifecycle, PureMoveCausesNoReset)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // The sizing loop pauses on entry and resumes on exit. With the size unchanged nothing
    // follows, so this one pair is the whole log.
    MoveWindowBy(30, 20);
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
    EXPECT_EQ(Events(), (Log{"Pause(true)", "Pause(false)"}));
    EXPECT_TRUE(app->running);
}

TEST_F(Lifecycle, SizeChangeResetsOnceToTheNewClientSize)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ResizeClientTo(300, 220);
    // The first pause pair is the sizing loop's, the same as for a pure move. The second encloses
    // the reset, where the resources are invalidated before Reset and restored after it, since
    // Direct3D 9 refuses a Reset while default-pool resources are held.
    EXPECT_EQ(Events(),
              (Log{"Pause(true)", "Pause(false)", "Pause(true)", "InvalidateDeviceResources",
                   "Reset", "RestoreDeviceResources", "Pause(false)"}));
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferWidth, 300u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferHeight, 220u);
    // The app's copy of the back buffer description has to follow the reset; a stale one would
    // keep 400 x 300.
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
    // Not even the stored client area moves: it still has the width of 400 from start-up.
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
    // The pauses nest: minimising makes 1, the menu 2, this restore takes it to 1 and leaving the
    // menu to 0. Only then does the app run again.
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));
    EXPECT_FALSE(app->running);
    SendMessageA(app->mainWindow, WM_EXITMENULOOP, 0, 0);
    EXPECT_TRUE(app->running);
    EXPECT_FALSE(app->iconic);
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
}

TEST_F(Lifecycle, SizeBurstWithoutSizingLoopCostsOneResetOnceTheSizeStandsStill)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // A window manager drags the frame: one WM_SIZE per step, idle turns
    // between them, no sizing loop.
    for (int step = 1; step <= 8; ++step)
    {
        // Steps run from 410 x 305 to 480 x 340. The 0.05 between them is too short for a size to
        // count as settled, so the idle turns and frames in between must not reset.
        ResizeClientByWindowManager(400 + 10 * step, 300 + 5 * step);
        Advance(0.05);
        IdleTurn();
        NextFrame();
    }
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
    IdleTurnAfterSettling();
    // A second settled turn gives a leftover size the chance to reset again; the total must stay
    // 1.
    IdleTurnAfterSettling();
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferWidth, 480u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferHeight, 340u);
    EXPECT_EQ(app->backBufferInfo.Width, 480u);
    EXPECT_TRUE(app->running);
    EXPECT_EQ(CurrentPauseDepth(), 0);
}

TEST_F(Lifecycle, SizeChangesWhileFullscreenAreIgnored)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    RECT window = {};
    // Kept from before the switch, both to send as the late size report and to compare with the
    // place the window returns to.
    GetWindowRect(app->mainWindow, &window);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_FALSE(app->inWindow);

    // A late size report of the window manager (the old frame size) after
    // the switch, then a sizing loop.
    SetWindowPos(app->mainWindow, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
    IdleTurnAfterSettling();
    // A whole sizing loop in fullscreen is ignored too. The only Reset so far is the switch, and
    // the back buffer stays 1024 wide.
    ResizeClientTo(300, 200);
    IdleTurnAfterSettling();
    EXPECT_EQ(halDevice.CallCount("Reset"), 1);
    EXPECT_EQ(app->backBufferInfo.Width, 1024u);
    EXPECT_TRUE(recordedBoxes.empty());

    // Back in the window: the client size the window had, where it stood.
    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_EQ(halDevice.resetParams.size(), 2u);
    // Neither of the sizes seen in fullscreen reaches the windowed reset, which uses the 400 x 300
    // from before the switch.
    EXPECT_EQ(halDevice.resetParams[1].BackBufferWidth, 400u);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferHeight, 300u);
    RECT back = {};
    GetWindowRect(app->mainWindow, &back);
    EXPECT_TRUE(EqualRect(&back, &window));
}

TEST_F(Lifecycle, SizeChangeWaitsForTheLostDeviceToRecover)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.presentResults.Queue(D3DERR_DEVICELOST);
    NextFrame();
    ASSERT_TRUE(app->awaitingReset);
    // Reset on a lost device would fail, so the new size only waits, even over a settled idle
    // turn.
    ResizeClientTo(300, 220);
    IdleTurnAfterSettling();
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);

    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    NextFrame(); // the recovery's reset
    NextFrame(); // usable again
    ASSERT_FALSE(app->awaitingReset);
    // The recovery's Reset is entry 0 of resetParams. The waiting size gets its own Reset on this
    // idle turn, entry 1, and only now because awaitingReset is clear.
    IdleTurn();
    ASSERT_EQ(halDevice.resetParams.size(), 2u);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferWidth, 300u);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferHeight, 220u);
}

struct WaitingSizeTaker
{
    const char* name;
    // Declared before the fixture that is built on it, so it takes the base class, and each entry
    // casts down to reach the protected helpers.
    void (*take)(ShellTest&);
};

void PrintTo(const WaitingSizeTaker& value, std::ostream* out)
{
    *out << value.name;
}

// The using lines make protected helpers public, since the lambdas in the table are not members of
// the fixture.
class LifecycleWaitingSize : public Lifecycle, public testing::WithParamInterface<WaitingSizeTaker>
{
public:
    using ShellTest::OpenDialogAndAnswer;
    using ShellTest::SendCommand;
};

// A device operation before the idle turn takes the waiting size: the new
// back buffer has it, and no reset follows for it.
TEST_P(LifecycleWaitingSize, IsTakenByTheNextDeviceOperation)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // Without a sizing loop the size is not applied at once; it is still waiting when the
    // operation below begins.
    ResizeClientByWindowManager(360, 250);
    GetParam().take(*this);
    // Counted after the operation, because the two operations differ in how many resets they make
    // themselves. What matters is that the settled idle turn adds nothing.
    const int resets = halDevice.CallCount("Reset");
    IdleTurnAfterSettling();
    EXPECT_EQ(halDevice.CallCount("Reset"), resets);

    // Holds the parameters of the last creation or the last Reset, so both operations can be
    // checked in the same way.
    const D3DPRESENT_PARAMETERS& last = halDevice.presentParams;
    EXPECT_TRUE(last.Windowed);
    EXPECT_EQ(last.BackBufferWidth, 360u);
    EXPECT_EQ(last.BackBufferHeight, 250u);
    EXPECT_TRUE(recordedBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, LifecycleWaitingSize,
    testing::Values(
        WaitingSizeTaker{"DialogOk", [](ShellTest& test)
                         { static_cast<LifecycleWaitingSize&>(test).OpenDialogAndAnswer(IDOK); }},
        WaitingSizeTaker{"AltEnterTwice",
                         [](ShellTest& test)
                         {
                             auto& t = static_cast<LifecycleWaitingSize&>(test);
                             t.SendCommand(IDM_TOGGLEFULLSCREEN);
                             t.SendCommand(IDM_TOGGLEFULLSCREEN);
                         }}),
    [](const testing::TestParamInfo<WaitingSizeTaker>& info)
    { return std::string(info.param.name); });

TEST_F(Lifecycle, MinimisedTwicePausesOnce)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
    // The window is already iconic, so the second message must not pause again: one restore could
    // not undo two pauses.
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(app->running);
    EXPECT_EQ(CurrentPauseDepth(), 1);
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));
    EXPECT_TRUE(app->running);
    EXPECT_EQ(CurrentPauseDepth(), 0);
    EXPECT_FALSE(app->iconic);
}

// Where the window stands after each way of moving it, kept for the return
// from fullscreen presentation and for a rebuilt device.
TEST_F(Lifecycle, MoveWithoutSizingLoopIsKeptForTheReturnToTheWindow)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    MoveWindowByWindowManager(40, 30);
    RECT moved = {};
    GetWindowRect(app->mainWindow, &moved);
    // A move that keeps the size is stored at once, with no idle turn needed.
    EXPECT_TRUE(EqualRect(&app->windowRect, &moved));

    SendCommand(IDM_TOGGLEFULLSCREEN);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    RECT back = {};
    GetWindowRect(app->mainWindow, &back);
    EXPECT_TRUE(EqualRect(&back, &moved));

    OpenDialogAndAnswer(IDOK);
    // Had the dialog not opened, the comparison below would hold without testing the rebuild.
    ASSERT_EQ(dialogsOpened, 1);
    GetWindowRect(app->mainWindow, &back);
    EXPECT_TRUE(EqualRect(&back, &moved));
    EXPECT_TRUE(recordedBoxes.empty());
}

TEST_F(Lifecycle, MoveWithANewSizeIsKeptOnceTheSizeApplies)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    RECT window = {};
    GetWindowRect(app->mainWindow, &window);
    // On its way back from fullscreen a window manager may pass the window
    // through another place and size before it puts it back.
    const SIZE passing = FrameSizeFor(1016, 722);
    SetWindowPos(app->mainWindow, nullptr, 0, 6, passing.cx, passing.cy, SWP_NOZORDER);
    // The stored place does not follow yet, because the move came with a size that is still
    // waiting.
    EXPECT_TRUE(EqualRect(&app->windowRect, &window));
    SetWindowPos(app->mainWindow, nullptr, window.left, window.top, window.right - window.left,
                 window.bottom - window.top, SWP_NOZORDER);
    IdleTurnAfterSettling();
    // The window is back at its first size, so the waiting size equals the back buffer and nothing
    // is left to reset.
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
    EXPECT_TRUE(EqualRect(&app->windowRect, &window));

    // A move and a resize at once (a frame dragged by its left edge): the
    // new place comes with the new size.
    const SIZE wider = FrameSizeFor(450, 300);
    // The left edge goes 50 to the left and the client grows from 400 to 450, so the right edge
    // stays where it was, as in a drag of the left edge.
    SetWindowPos(app->mainWindow, nullptr, window.left - 50, window.top, wider.cx, wider.cy,
                 SWP_NOZORDER);
    IdleTurnAfterSettling();
    EXPECT_EQ(halDevice.CallCount("Reset"), 1);
    RECT moved = {};
    GetWindowRect(app->mainWindow, &moved);
    EXPECT_TRUE(EqualRect(&app->windowRect, &moved));
    EXPECT_EQ(moved.left, window.left - 50);
}

TEST_F(Lifecycle, FallbackFromAFailedFullscreenRebuildPutsTheWindowBackWhereItStood)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    MoveWindowByWindowManager(40, 30);
    RECT window = {};
    GetWindowRect(app->mainWindow, &window);
    // The fullscreen device covers the screen, then its resources fail: the
    // reference device opens in the window.
    app->FailHook("CreateDeviceResources", E_FAIL, 1);
    // The planned failure hits only the first call, so the HAL device fails in its resources and
    // the reference device then succeeds. The true asks for fullscreen.
    OpenDialogAndAnswer(IDOK, true);
    // One box and the program goes on: this is the notice of the fallback, not a fatal message.
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(app->renderDevice, &refDevice);
    EXPECT_TRUE(app->inWindow);
    RECT back = {};
    GetWindowRect(app->mainWindow, &back);
    // The window was spread over the screen for the first device, so its place has to come from
    // the stored windowRect.
    EXPECT_TRUE(EqualRect(&back, &window));
    EXPECT_TRUE(EqualRect(&app->windowRect, &window));
}

TEST_F(Lifecycle, MovesWhileFullscreenOrMinimisedAreNotKept)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    RECT window = {};
    GetWindowRect(app->mainWindow, &window);

    SendCommand(IDM_TOGGLEFULLSCREEN);
    // SWP_NOSIZE makes this a pure move, the kind that is stored at once in a window; in
    // fullscreen it must be left out.
    SetWindowPos(app->mainWindow, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(EqualRect(&app->windowRect, &window));
    SendCommand(IDM_TOGGLEFULLSCREEN);

    // Windows moves a minimised window off to a place of its own. If that were stored, the next
    // return from fullscreen would put the window there.
    ShowWindow(app->mainWindow, SW_MINIMIZE);
    EXPECT_TRUE(EqualRect(&app->windowRect, &window));
    ShowWindow(app->mainWindow, SW_RESTORE);

    SendCommand(IDM_TOGGLEFULLSCREEN);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    RECT back = {};
    GetWindowRect(app->mainWindow, &back);
    EXPECT_TRUE(EqualRect(&back, &window));
}

class LifecycleResetFailure : public Lifecycle, public testing::WithParamInterface<HRESULT>
{
};

TEST_P(LifecycleResetFailure, FailedResetAfterResizeEndsWithOneMessage)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // The default answers every Reset. ResizeClientTo also applies the size, so the program has
    // already closed when it returns.
    halDevice.resetResults.defaultResult = GetParam();
    ResizeClientTo(300, 220);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    // Out of video memory keeps its own message, while E_FAIL is shown as the general
    // APP_E_DEVICE_RESET_FAILED.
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
    // Taken before the switch, so the test can show that the same menu is set aside and later put
    // back.
    HMENU menu = GetMenu(app->mainWindow);
    ASSERT_NE(menu, nullptr);

    SendCommand(IDM_TOGGLEFULLSCREEN);
    // The pauses nest to a depth of 2 and both are undone at the end. The window is prepared and
    // the resources are invalidated before Reset, which works on the same device without a
    // creation.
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
    // The menu comes off the window but is not destroyed; detachedMenu keeps the handle for the
    // way back.
    EXPECT_EQ(app->detachedMenu, menu);
    // WS_CAPTION is two style bits. The mask with WS_POPUP shows in one comparison that popup is
    // set and both caption bits are gone.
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

TEST_F(Lifecycle, WindowedHalfChosenWhileFullscreenTakesTheDesktopModeOfTheWindow)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_FALSE(app->inWindow);
    // The fullscreen device holds the adapter in a mode of its own, and the
    // windowed half is one never filled.
    direct3d->Adapter(0).desktopMode = {1024, 768, 0, D3DFMT_R5G6B5};
    DeviceSettings& settings = app->chosenSettings;
    settings.windowedAdapter = nullptr;
    settings.windowedDevice = nullptr;
    settings.windowedCombination = nullptr;
    settings.windowedMode = {};

    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_TRUE(app->inWindow);
    EXPECT_EQ(settings.windowedMode.Width, 1024u);
    EXPECT_EQ(settings.windowedMode.Height, 768u);
    // The adapter now reports D3DFMT_R5G6B5, which belongs to the fullscreen device. The format of
    // the desktop behind it is D3DFMT_X8R8G8B8, and a windowed back buffer has to go with that
    // one.
    EXPECT_EQ(settings.windowedMode.Format, D3DFMT_X8R8G8B8);
    ASSERT_NE(settings.windowedCombination, nullptr);
    EXPECT_EQ(settings.windowedCombination->adapterFormat, D3DFMT_X8R8G8B8);
    ASSERT_EQ(halDevice.resetParams.size(), 2u);
    EXPECT_TRUE(halDevice.resetParams[1].Windowed);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(recordedBoxes.empty());
}

// A fullscreen device's window that loses activation is minimised by the
// platform, and the device is lost; restored, it shows the fullscreen
// picture again, drawn from the first frame after the reset.
TEST_F(Lifecycle, FullscreenWindowMinimisedAndRestoredDrawsFullscreenAgain)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_FALSE(app->inWindow);
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(app->running);
    // Queued now but used later: no frame is drawn between here and the restore, so the first
    // Present after it takes the loss.
    halDevice.presentResults.Queue(D3DERR_DEVICELOST);
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);

    SendMessageA(app->mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 768));
    EXPECT_TRUE(app->running);
    // The restore reports the fullscreen size; it must not count as a size change of the window.
    IdleTurnAfterSettling();
    EXPECT_EQ(NextFrame(), S_OK);
    ASSERT_TRUE(app->awaitingReset);
    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"TestCooperativeLevel", "InvalidateDeviceResources", "Reset",
                             "RestoreDeviceResources", "UpdateFrame", "RenderFrame",
                             "UpdateFrameStats", "Present"}));
    // Entry 0 is the Alt+Enter and entry 1 the recovery, which has to ask for the same fullscreen
    // 1024 x 768.
    ASSERT_EQ(halDevice.resetParams.size(), 2u);
    EXPECT_FALSE(halDevice.resetParams[1].Windowed);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferWidth, 1024u);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferHeight, 768u);
    EXPECT_FALSE(app->inWindow);
    EXPECT_TRUE(recordedBoxes.empty());
}

// At full pace the next Alt+Enter comes while the window manager still
// passes the window through sizes of its own on its way back from
// fullscreen: that size is not the window's, and the window comes back
// where it stood.
TEST_F(Lifecycle, AltEnterAtOnceAfterAPassingSizeKeepsTheWindowsOwnSizeAndPlace)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    RECT window = {};
    GetWindowRect(app->mainWindow, &window);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    const SIZE passing = FrameSizeFor(1016, 722);
    SetWindowPos(app->mainWindow, nullptr, 0, 6, passing.cx, passing.cy, SWP_NOZORDER);
    Advance(0.05);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    IdleTurnAfterSettling();

    // Four presses, four resets. The last one goes back to 400 x 300 and not to 1016 x 722. In
    // LifecycleWaitingSize a waiting size is taken by the switch; one that follows a return from
    // fullscreen like this must be dropped.
    ASSERT_EQ(halDevice.resetParams.size(), 4u);
    EXPECT_EQ(halDevice.resetParams[3].BackBufferWidth, 400u);
    EXPECT_EQ(halDevice.resetParams[3].BackBufferHeight, 300u);
    RECT back = {};
    GetWindowRect(app->mainWindow, &back);
    EXPECT_TRUE(EqualRect(&back, &window));
    EXPECT_EQ(halDevice.CallCount("Reset"), 4);
}

struct OtherDevice
{
    const char* name;
    UINT ordinal;
    D3DDEVTYPE type;
};

void PrintTo(const OtherDevice& value, std::ostream* out)
{
    *out << value.name;
}

class LifecycleOtherDevice : public Lifecycle, public testing::WithParamInterface<OtherDevice>
{
};

TEST_P(LifecycleOtherDevice, AltEnterRebuildsTheDevice)
{
    direct3d->AddWineLikeAdapter();
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // The start has to be on adapter 0; otherwise ordinal 1 in the table would not be another
    // adapter.
    ASSERT_EQ(app->chosenSettings.CurrentAdapterOrdinal(), 0u);
    PointFullscreenHalfAt(GetParam().ordinal, GetParam().type);

    SendCommand(IDM_TOGGLEFULLSCREEN);
    const std::string creation =
        GetParam().type == D3DDEVTYPE_HAL ? "CreateDevice(HAL)" : "CreateDevice(REF)";
    // The old device is fully taken down before the new one is created. PrepareWindowForModeChange
    // appears twice: once for the switch, as with a plain Reset, and once for the creation, as in
    // a rebuild from the dialog.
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
    // A copy, taken before the half is emptied; the checks below compare the new choice with it.
    const DeviceSettings startup = settings;
    settings.fullscreenAdapter = nullptr;
    settings.fullscreenDevice = nullptr;
    settings.fullscreenCombination = nullptr;
    settings.fullscreenMode = {};

    SendCommand(IDM_TOGGLEFULLSCREEN);
    EXPECT_EQ(Only({"Reset", "CreateDevice(HAL)", "MessageBox"}), (Log{"Reset"}));
    EXPECT_FALSE(settings.windowed);
    EXPECT_FALSE(app->inWindow);
    // The pointers are compared, so it has to be the very entry chosen at start-up and not just an
    // equal one.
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
    // Every Reset fails, so a second try in windowed form could not succeed either; the program
    // ends with one message in all.
    halDevice.resetResults.defaultResult = E_FAIL;
    SendCommand(IDM_TOGGLEFULLSCREEN);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_DEVICE_RESET_FAILED, kExit));
    // The program has closed by now. The two flags show that it turned back to the window before
    // that, and did not stop half-way in fullscreen.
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
    // All of the rebuild lies between one Pause(true) and one Pause(false), and no UpdateFrame
    // shows, so the scene stands still meanwhile. The old resources go before the new device
    // comes.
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
    // MakeApp on its own gives an app whose fields can be set before creation; preferFullscreen
    // set afterwards would come too late for the start.
    MakeApp();
    app->preferFullscreen = true;
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ASSERT_FALSE(app->inWindow);

    OpenDialogAndAnswer(IDCANCEL);
    EXPECT_EQ(dialogsOpened, 1);
    // This Reset is the switch that comes before the dialog. Cancel does not take it back, so the
    // app stays windowed.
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
    // A copy for the comparison at the end; settings itself refers to the live structure that is
    // emptied next.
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
    // With one more reference the app's final Release leaves the count at 1 instead of 0, and this
    // is taken for a leaked object.
    halDevice.KeepExtraReference();
    SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_OBJECTS_LEAKED, kExit));
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONERROR));
    // The leak must not stop the close: window, device and Direct3D are all given up and
    // ShutdownScene still runs.
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
    EXPECT_EQ(Only({"InvalidateDeviceResources", "DestroyDeviceResources", "ShutdownScene"}),
              (Log{"InvalidateDeviceResources", "DestroyDeviceResources", "ShutdownScene"}));
    // What is left is the test's own reference, and the Release below pairs with
    // KeepExtraReference.
    EXPECT_EQ(halDevice.ReferenceCount(), 1u);
    halDevice.Release();
}

TEST_F(Lifecycle, LeakWhileFallingBackEndsTheProgram)
{
    MakeApp();
    // The failed restore starts the fallback, and the leak is found when the HAL device is
    // released. No reference device may be created after that.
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

// Close ---------------------------------------------------------------------

TEST_F(Lifecycle, CloseDeviceClearsTheFieldBeforeTheRelease)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    std::vector<IDirect3DDevice9*> seenAtRelease;
    // Records what the field holds while Release runs. Clearing it first means that code reached
    // from there finds null and not a device on its way out.
    halDevice.onRelease = [&](ULONG) { seenAtRelease.push_back(app->renderDevice); };
    app->CloseDevice();
    ASSERT_EQ(seenAtRelease.size(), 1u);
    EXPECT_EQ(seenAtRelease[0], nullptr);
    // halDevice belongs to the fixture and outlives seenAtRelease, which the callback refers to.
    halDevice.onRelease = nullptr;
}

TEST_F(Lifecycle, CloseWhileFullscreenDestroysTheDetachedMenu)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    // Copied out, because the close sets the field to null and the handle is needed for the check
    // after it.
    HMENU menu = app->detachedMenu;
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(IsMenu(menu));
    SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    // Windows destroys a window's menu together with the window, but this one is not attached, so
    // the app has to destroy it itself.
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(app->detachedMenu, nullptr);
    EXPECT_TRUE(recordedBoxes.empty());
}

// Messages while fullscreen -------------------------------------------------

struct FullscreenFatal
{
    const char* name;
    // The code whose text the box has to show, which can differ from the failure planted: E_FAIL
    // from Reset appears as APP_E_DEVICE_RESET_FAILED.
    HRESULT shown;
    void (*provoke)(ShellTest&, CRecordingApp&, CFakeDevice9&);
};

void PrintTo(const FullscreenFatal& value, std::ostream* out)
{
    *out << value.name;
}

class LifecycleFullscreenFatal : public Lifecycle,
                                 public testing::WithParamInterface<FullscreenFatal>
{
public:
    using ShellTest::OpenDialogAndAnswer;
    using ShellTest::SendCommand;
};

// The cast holds only for tests of this suite, whose body passes *this.
LifecycleFullscreenFatal& Fixture(ShellTest& test)
{
    return static_cast<LifecycleFullscreenFatal&>(test);
}

// The box of a fatal failure comes after the program has released a device
// that covers the screen and given the window its frame and menu back, so
// that it stands over the desktop and can be answered.
TEST_P(LifecycleFullscreenFatal, ShowsItsBoxOnlyAfterTheWindowIsBack)
{
    MakeApp();
    app->preferFullscreen = true;
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ASSERT_FALSE(app->inWindow);
    GetParam().provoke(*this, *app, halDevice);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    // The record has the state at the moment the box opened. By now the program has closed, so the
    // window itself could no longer be asked.
    const RecordedBox& box = recordedBoxes[0];
    EXPECT_EQ(box.text, TextWith(GetParam().shown, kExit));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONERROR));
    // A fatal box has no owner, unlike the notice over a live fullscreen device, which belongs to
    // the main window.
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(box.deviceOpen);
    EXPECT_TRUE(box.windowedStyle);
    EXPECT_TRUE(box.menuOnWindow);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->detachedMenu, nullptr);
    EXPECT_EQ(Only({"ShutdownScene"}).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LifecycleFullscreenFatal,
    testing::Values(FullscreenFatal{"FailedResetBackToTheWindow", APP_E_DEVICE_RESET_FAILED,
                                    [](ShellTest& test, CRecordingApp&, CFakeDevice9& device)
                                    {
                                        device.resetResults.defaultResult = E_FAIL;
                                        Fixture(test).SendCommand(IDM_TOGGLEFULLSCREEN);
                                    }},
                    FullscreenFatal{"FailedResetToFullscreen", APP_E_DEVICE_RESET_FAILED,
                                    [](ShellTest& test, CRecordingApp&, CFakeDevice9& device)
                                    {
                                        Fixture(test).SendCommand(IDM_TOGGLEFULLSCREEN);
                                        // Set only after the first press, whose Reset to the
                                        // window has to succeed; the second press then fails on
                                        // the way to fullscreen.
                                        device.resetResults.defaultResult = E_FAIL;
                                        Fixture(test).SendCommand(IDM_TOGGLEFULLSCREEN);
                                    }},
                    FullscreenFatal{"FailedRebuildAfterDialogOkChoosingFullscreen",
                                    APP_E_DEVICE_RESET_FAILED,
                                    [](ShellTest& test, CRecordingApp& app, CFakeDevice9&)
                                    {
                                        // The dialog first switches to the window by a Reset. OK
                                        // then builds a fullscreen device, and its resources fail
                                        // while it covers the screen.
                                        app.FailHook("CreateDeviceResources", APP_E_MEDIA_MISSING);
                                        Fixture(test).OpenDialogAndAnswer(IDOK, true);
                                    }},
                    FullscreenFatal{"LeakAtTheClose", APP_E_OBJECTS_LEAKED,
                                    [](ShellTest&, CRecordingApp& app, CFakeDevice9& device)
                                    {
                                        device.KeepExtraReference();
                                        SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
                                        device.Release();
                                    }},
                    FullscreenFatal{"FatalMessageOfAHook", E_FAIL,
                                    [](ShellTest&, CRecordingApp& app, CFakeDevice9&)
                                    { app.ShowErrorMessage(E_FAIL, Fatal); }}),
    [](const testing::TestParamInfo<FullscreenFatal>& info)
    { return std::string(info.param.name); });

TEST_F(Lifecycle, DialogOkFollowedByAFailedOpenEndsWithTheResetFailureInTheWindow)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // With this code there is no fallback to the reference device, unlike E_FAIL in the fallback
    // test above, and the box names the reset failure instead.
    app->FailHook("CreateDeviceResources", APP_E_MEDIA_MISSING);
    OpenDialogAndAnswer(IDOK, true);
    ASSERT_EQ(dialogsOpened, 1);
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(APP_E_DEVICE_RESET_FAILED, kExit));
    EXPECT_TRUE(recordedBoxes[0].windowedStyle);
    EXPECT_TRUE(app->inWindow);
    EXPECT_TRUE(app->chosenSettings.windowed);
    EXPECT_EQ(app->mainWindow, nullptr);
    // The old device was closed, the fullscreen one tried, its resources undone
    // and released.
    EXPECT_EQ(Only({"CreateDevice(HAL)", "CreateDeviceResources", "DestroyDeviceResources",
                    "ShutdownScene"}),
              (Log{"DestroyDeviceResources", "CreateDevice(HAL)", "CreateDeviceResources",
                   "DestroyDeviceResources", "ShutdownScene"}));
    // The last device asked for is the fullscreen one, so no windowed device was tried after it.
    EXPECT_FALSE(direct3d->createDeviceCalls.back().presentParams.Windowed);
}

TEST_F(Lifecycle, NoticeOverAFullscreenDeviceIsRaisedAboveIt)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    // A notice does not end the program: the device stays open and the app stays fullscreen, so
    // the box needs the main window as its owner to be seen.
    app->ShowErrorMessage(E_FAIL, Notice);
    ASSERT_EQ(recordedBoxes.size(), 1u);
    // Owned by the fullscreen window, the box stands above it.
    EXPECT_EQ(recordedBoxes[0].owner, app->mainWindow);
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_TRUE(recordedBoxes[0].deviceOpen);
    EXPECT_FALSE(app->inWindow);
    EXPECT_EQ(app->renderDevice, &halDevice);
}

// Device loss ---------------------------------------------------------------

TEST_F(Lifecycle, LostDeviceWaitsThenResetsThenResumes)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.presentResults.Queue(D3DERR_DEVICELOST);
    ASSERT_EQ(NextFrame(), S_OK);
    EXPECT_TRUE(app->awaitingReset);

    // One result for each test of the device, in this order. The D3D_OK stays unused: the frame
    // that resets clears awaitingReset, and the frame after it makes no test.
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICELOST);
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    halDevice.cooperativeLevelResults.Queue(D3D_OK);

    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    // Still lost: the frame ends after the test, with no update, drawing or Present.
    EXPECT_EQ(Events(), (Log{"TestCooperativeLevel"}));
    EXPECT_TRUE(app->awaitingReset);

    // The turn that resets the device draws its first frame at once, and the
    // loop stops waiting on the lost device.
    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"TestCooperativeLevel", "InvalidateDeviceResources", "Reset",
                             "RestoreDeviceResources", "UpdateFrame", "RenderFrame",
                             "UpdateFrameStats", "Present"}));
    EXPECT_FALSE(app->awaitingReset);

    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"UpdateFrame", "RenderFrame", "UpdateFrameStats", "Present"}));
    EXPECT_FALSE(app->awaitingReset);
    EXPECT_TRUE(recordedBoxes.empty());
}

struct CutShortReset
{
    const char* name;
    bool altEnter; // else a resize
    bool windowed; // presentation the reset was for
    // The back buffer the finishing reset has to ask for: 300 x 220 for the resize, 1024 x 768 for
    // the switch.
    UINT width;
    UINT height;
};

void PrintTo(const CutShortReset& value, std::ostream* out)
{
    *out << value.name;
}

class LifecycleLostDuringReset : public Lifecycle, public testing::WithParamInterface<CutShortReset>
{
};

// A device lost during a reset asks for nothing but time: no message, and
// the lost-device path makes the same reset once the device can take it.
TEST_P(LifecycleLostDuringReset, WaitsAndFinishesTheResetOnTheLostDevicePath)
{
    const CutShortReset& c = GetParam();
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.resetResults.Queue(D3DERR_DEVICELOST);
    if (c.altEnter)
        SendCommand(IDM_TOGGLEFULLSCREEN);
    else
        ResizeClientTo(300, 220);

    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_FALSE(FatalMessageShown());
    ASSERT_NE(app->mainWindow, nullptr);
    EXPECT_TRUE(app->awaitingReset);
    // The resources were invalidated before the Reset that failed. The recovery must not
    // invalidate them again, and its log below has no such entry.
    EXPECT_FALSE(app->resourcesLive);
    EXPECT_TRUE(app->running);
    // The app already has the presentation it was changing to; the loss does not roll the switch
    // back, as a failed Reset would.
    EXPECT_EQ(app->inWindow, c.windowed);

    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICELOST);
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(NextFrame(), S_OK);
    // The reset's turn draws the first frame after the loss.
    EXPECT_EQ(Events(), (Log{"TestCooperativeLevel", "TestCooperativeLevel", "Reset",
                             "RestoreDeviceResources", "UpdateFrame", "RenderFrame",
                             "UpdateFrameStats", "Present"}));
    ASSERT_EQ(halDevice.resetParams.size(), 2u);
    EXPECT_EQ(static_cast<bool>(halDevice.resetParams[1].Windowed), c.windowed);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferWidth, c.width);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferHeight, c.height);
    EXPECT_FALSE(app->awaitingReset);
    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"UpdateFrame", "RenderFrame", "UpdateFrameStats", "Present"}));
}

INSTANTIATE_TEST_SUITE_P(Resets, LifecycleLostDuringReset,
                         testing::Values(CutShortReset{"Resize", false, true, 300, 220},
                                         CutShortReset{"AltEnter", true, false, 1024, 768}),
                         [](const testing::TestParamInfo<CutShortReset>& info)
                         { return std::string(info.param.name); });

TEST_F(Lifecycle, UsableDeviceWithInvalidatedResourcesIsResetBeforeItDraws)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // No cooperative level result is queued, so the device tests as usable. It still has to be
    // reset, because its resources were invalidated and not restored.
    halDevice.resetResults.Queue(D3DERR_DEVICELOST);
    ResizeClientTo(300, 220);
    ASSERT_FALSE(app->resourcesLive);
    // The loss is over by the time the loop tests the device.
    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"TestCooperativeLevel", "Reset", "RestoreDeviceResources",
                             "UpdateFrame", "RenderFrame", "UpdateFrameStats", "Present"}));
    EXPECT_TRUE(app->resourcesLive);
    EXPECT_FALSE(app->awaitingReset);
}

TEST_F(Lifecycle, LostAgainDuringTheRecoveryResetWaitsAgain)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    app->awaitingReset = true;
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    // The first recovery ends in a new loss, which must leave awaitingReset set and show no
    // message. The second D3DERR_DEVICENOTRESET below leads to the Reset that succeeds.
    halDevice.resetResults.Queue(D3DERR_DEVICELOST);
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_TRUE(app->awaitingReset);
    EXPECT_NE(app->mainWindow, nullptr);
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_FALSE(app->awaitingReset);
    EXPECT_TRUE(app->resourcesLive);
    EXPECT_TRUE(recordedBoxes.empty());
}

TEST_F(Lifecycle, ResetAfterLossTakesTheNewDesktopFormat)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    app->awaitingReset = true;
    // The desktop changed its format during the loss. A windowed back buffer follows the desktop,
    // so both the reset and the stored mode have to take the new one.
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

void PrintTo(const LoopFailure& value, std::ostream* out)
{
    *out << value.name;
}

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
        // As the default it answers every test, so the device does not come back by itself while
        // Run turns.
        halDevice.cooperativeLevelResults.defaultResult = failure.cooperativeLevel;
    }
    halDevice.resetResults.defaultResult = failure.reset;
    if (failure.failingHook)
        app->FailHook(failure.failingHook, E_FAIL);
    AdvanceOnEveryReading(0.001);

    // A failed frame or recovery closes the program quietly with exit code 0. A failed Reset after
    // a resize, by contrast, shows a message.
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
    // Posted, not sent, so that it waits in the queue until Run fetches it; sent, it would close
    // the program before the loop began.
    PostMessageA(app->mainWindow, WM_COMMAND, MAKEWPARAM(IDM_EXIT, 0), 0);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_TRUE(recordedBoxes.empty());
}
} // namespace
