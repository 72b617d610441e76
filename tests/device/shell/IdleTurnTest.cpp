// The loop's idle turn: the device work it takes before its frame (a waiting
// Alt+Enter, a rebuild waiting for a lost device, a waiting size change), the
// first frame after a lost device recovers, and every route by which that
// turn ends the program, run through the real loop: a closed program draws
// no frame.
#include "tests/device/shell/ShellHarness.h"

#include <algorithm>

#include "resources/resource.h"
#include "shell/ErrorMessages.h"

namespace
{
using Log = std::vector<std::string>;

const char kExit[] = "\n\nThis sample will now exit.";

using IdleWork = ShellTest;

// These are the four entries a complete frame logs. The closing routes count them from
// ShutdownScene to the end of the log.
bool IsFrameEntry(const std::string& entry)
{
    return entry == "UpdateFrame" || entry == "RenderFrame" || entry == "UpdateFrameStats" ||
           entry == "Present";
}

// Waiting Alt+Enter presses ------------------------------------------------

TEST_F(IdleWork, AltEnterWhileTheDeviceIsLostIsTakenOnceItIsBack)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.presentResults.Queue(D3DERR_DEVICELOST);
    NextFrame();
    ASSERT_TRUE(app->awaitingReset);

    // While awaitingReset is set the press is only remembered: no Reset, and neither the command
    // nor the idle turn below changes the presentation.
    SendCommand(IDM_TOGGLEFULLSCREEN);
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
    EXPECT_TRUE(app->inWindow);
    IdleTurn();
    EXPECT_TRUE(app->inWindow) << "taken while the device is still lost";

    NextFrame(); // the device is usable again
    // No cooperative level result is queued, so the device tests as usable and the flag clears
    // without a Reset. The one Reset counted below is the switch itself.
    ASSERT_FALSE(app->awaitingReset);
    IdleTurn();
    EXPECT_FALSE(app->inWindow);
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_FALSE(halDevice.resetParams[0].Windowed);
    IdleTurn();
    EXPECT_EQ(halDevice.CallCount("Reset"), 1) << "the press was taken twice";
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_EQ(CurrentPauseDepth(), 0);
}

TEST_F(IdleWork, AltEnterDeliveredDuringASwitchWaitsForItAndIsTakenAfter)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // The next press comes while the first switch is still resetting the
    // device, through a message loop the platform runs meanwhile.
    bool nested = false;
    halDevice.onReset = [&]
    {
        if (nested)
            return;
        // Set before the press is sent, so that a Reset made from inside this callback would
        // return above and not send presses without end.
        nested = true;
        SendCommand(IDM_TOGGLEFULLSCREEN);
    };
    SendCommand(IDM_TOGGLEFULLSCREEN);
    halDevice.onReset = nullptr;
    ASSERT_TRUE(nested);
    EXPECT_FALSE(app->inWindow);
    // Still one Reset: the press that came in the middle was put off, and the idle turn below
    // takes it.
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_TRUE(app->resourcesLive);

    IdleTurn();
    EXPECT_TRUE(app->inWindow);
    ASSERT_EQ(halDevice.resetParams.size(), 2u);
    EXPECT_TRUE(halDevice.resetParams[1].Windowed);
    EXPECT_EQ(halDevice.resetParams[1].BackBufferWidth, 400u);
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_EQ(CurrentPauseDepth(), 0);
    EXPECT_TRUE(app->running);
}

TEST_F(IdleWork, EveryWaitingPressCountsOnceOneSwitchPerTurn)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    // The flag alone makes the presses wait; the fake device was not lost, so the next frame
    // clears it.
    app->awaitingReset = true;
    for (int press = 0; press < 3; ++press)
        SendCommand(IDM_TOGGLEFULLSCREEN);
    NextFrame(); // usable again
    ASSERT_FALSE(app->awaitingReset);

    // Three presses give fullscreen, window, fullscreen on the first three turns. The fourth turn
    // finds none left and changes nothing, which makes 3 resets.
    const bool expected[] = {false, true, false, false};
    for (int turn = 0; turn < 4; ++turn)
    {
        IdleTurn();
        EXPECT_EQ(app->inWindow, expected[turn]) << "after idle turn " << turn + 1;
    }
    EXPECT_EQ(halDevice.CallCount("Reset"), 3);
    EXPECT_TRUE(recordedBoxes.empty());
}

TEST_F(IdleWork, AltEnterWhileMinimisedIsTakenAfterTheRestore)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
    SendCommand(IDM_TOGGLEFULLSCREEN);
    IdleTurn();
    EXPECT_EQ(halDevice.CallCount("Reset"), 0);
    // 400 x 300 is the size the window already had, so the restore costs no Reset and the one
    // counted below is the switch.
    SendMessageA(app->mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));
    IdleTurn();
    EXPECT_FALSE(app->inWindow);
    EXPECT_EQ(halDevice.CallCount("Reset"), 1);
}

// A device lost while a rebuild creates its device ---------------------------

struct LostRebuild
{
    const char* name;
    bool dialog; // dialog OK, else Alt+Enter to another adapter
};

void PrintTo(const LostRebuild& value, std::ostream* out)
{
    *out << value.name;
}

class IdleWorkLostRebuild : public IdleWork, public testing::WithParamInterface<LostRebuild>
{
};

TEST_P(IdleWorkLostRebuild, WaitsForTheDeviceAndFinishesTheRebuild)
{
    direct3d->AddWineLikeAdapter();
    ASSERT_EQ(MakeAndCreate(), S_OK);
    PointFullscreenHalfAt(1, D3DDEVTYPE_HAL);
    // The command's own creation takes the first result and the first idle turn the second, so the
    // second idle turn is the one that gets a device.
    createResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
    if (GetParam().dialog)
        OpenDialogAndAnswer(IDOK);
    else
        SendCommand(IDM_TOGGLEFULLSCREEN);

    EXPECT_TRUE(recordedBoxes.empty());
    ASSERT_NE(app->mainWindow, nullptr);
    // A null device with the window open and the program running is a valid state here: the
    // rebuild waits for a later idle turn.
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_TRUE(app->running);
    EXPECT_EQ(Only({"CreateDevice(REF)"}).size(), 0u) << "fell back to the reference device";
    // No frame while there is no device; the next try finds it lost again.
    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    IdleTurn();
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_EQ(Only({"Present", "RenderFrame"}).size(), 0u);

    IdleTurn();
    ASSERT_NE(app->renderDevice, nullptr);
    EXPECT_TRUE(app->resourcesMade);
    EXPECT_TRUE(app->resourcesLive);
    const FakeCreateDeviceCall& call = direct3d->createDeviceCalls.back();
    // Dialog OK rebuilds the windowed device on adapter 0; Alt+Enter asks for the fullscreen half
    // set to adapter 1 above.
    EXPECT_EQ(call.adapter, GetParam().dialog ? 0u : 1u);
    EXPECT_EQ(static_cast<bool>(call.presentParams.Windowed), GetParam().dialog);
    EXPECT_EQ(app->inWindow, GetParam().dialog);
    log.clear();
    EXPECT_EQ(NextFrame(), S_OK);
    EXPECT_EQ(Events(), (Log{"UpdateFrame", "RenderFrame", "UpdateFrameStats", "Present"}));
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_EQ(CurrentPauseDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, IdleWorkLostRebuild,
                         testing::Values(LostRebuild{"AltEnterToAnotherAdapter", false},
                                         LostRebuild{"DialogOk", true}),
                         [](const testing::TestParamInfo<LostRebuild>& info)
                         { return std::string(info.param.name); });

// The first frame after a lost device recovers, through the loop -------------

TEST_F(IdleWork, FirstFrameAfterRecoveryIsDrawnOnTheTurnOfTheReset)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    halDevice.presentResults.Queue(D3DERR_DEVICELOST);
    halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    // The third frame ends the loop.
    app->FailHook("RenderFrame", E_FAIL, -1, 2);
    // Run turns the loop by itself, so the clock has to move without the test: 0.001 at each
    // reading.
    AdvanceOnEveryReading(0.001);
    EXPECT_EQ(app->Run(), 0);

    // Turn 1 draws and loses the device in Present. Turn 2 tests, resets and draws. Turn 3 fails
    // in RenderFrame, so no Present follows it and the loop ends.
    const Log events = Only({"TestCooperativeLevel", "Reset", "RenderFrame", "Present"});
    EXPECT_EQ(events, (Log{"RenderFrame", "Present", "TestCooperativeLevel", "Reset", "RenderFrame",
                           "Present", "RenderFrame"}));
    EXPECT_TRUE(recordedBoxes.empty());
}

// Routes by which the idle turn ends the program -----------------------------

struct ClosingRoute
{
    const char* name;
    HRESULT shown;
    // A plain function pointer, so the lambdas in the table cannot capture and get the test, the
    // app and the device as arguments.
    void (*prepare)(ShellTest&, CRecordingApp&, CFakeDevice9&);
};

void PrintTo(const ClosingRoute& value, std::ostream* out)
{
    *out << value.name;
}

class IdleWorkClosingRoute : public IdleWork, public testing::WithParamInterface<ClosingRoute>
{
public:
    using ShellTest::createResults;
    using ShellTest::PointFullscreenHalfAt;
    using ShellTest::SendCommand;
};

IdleWorkClosingRoute& Route(ShellTest& test)
{
    return static_cast<IdleWorkClosingRoute&>(test);
}

// A size change of a sizing loop, applied on the next idle turn.
void ResizeWaitingForTheIdleTurn(CRecordingApp& app)
{
    // The size changes between the two messages, as when a frame is dragged. When this returns the
    // new size is only waiting; the first idle turn inside Run makes the Reset.
    SendMessageA(app.mainWindow, WM_ENTERSIZEMOVE, 0, 0);
    // A client area of 300 x 220 is turned into the outer size SetWindowPos needs. The left and
    // top edges come out negative, so width and height are taken as differences; TRUE counts the
    // menu bar in.
    RECT frame = {0, 0, 300, 220};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(app.mainWindow, GWL_STYLE)), TRUE);
    SetWindowPos(app.mainWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(app.mainWindow, WM_EXITSIZEMOVE, 0, 0);
}

TEST_P(IdleWorkClosingRoute, EndsWithOneMessageAndNoFrameAfterTheClose)
{
    direct3d->AddWineLikeAdapter();
    ASSERT_EQ(MakeAndCreate(), S_OK);
    GetParam().prepare(*this, *app, halDevice);
    AdvanceOnEveryReading(0.001);
    EXPECT_EQ(app->Run(), 0);

    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, TextWith(GetParam().shown, kExit));
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    const auto shutdown = std::find(log.begin(), log.end(), "ShutdownScene");
    // Without this check a missing entry would leave an empty range, and the count of 0 below
    // would pass for the wrong reason.
    ASSERT_NE(shutdown, log.end());
    EXPECT_EQ(std::count_if(shutdown, log.end(), IsFrameEntry), 0)
        << "a frame ran after the program closed";
    EXPECT_EQ(Only({"ShutdownScene"}).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, IdleWorkClosingRoute,
    testing::Values(ClosingRoute{"SizeResetFails", APP_E_DEVICE_RESET_FAILED,
                                 [](ShellTest&, CRecordingApp& app, CFakeDevice9& device)
                                 {
                                     // The default answers every Reset, unlike Queue, which
                                     // answers one. E_FAIL reaches the user as
                                     // APP_E_DEVICE_RESET_FAILED.
                                     device.resetResults.defaultResult = E_FAIL;
                                     ResizeWaitingForTheIdleTurn(app);
                                 }},
                    ClosingRoute{"SizeResetOutOfVideoMemory", D3DERR_OUTOFVIDEOMEMORY,
                                 [](ShellTest&, CRecordingApp& app, CFakeDevice9& device)
                                 {
                                     // This code is the exception: it is shown as it is and not
                                     // turned into the general reset failure.
                                     device.resetResults.defaultResult = D3DERR_OUTOFVIDEOMEMORY;
                                     ResizeWaitingForTheIdleTurn(app);
                                 }},
                    ClosingRoute{"SizeRestoreFails", APP_E_DEVICE_RESET_FAILED,
                                 [](ShellTest&, CRecordingApp& app, CFakeDevice9&)
                                 {
                                     // Reset succeeds here and the hook after it fails, yet the
                                     // message is the same as for a failed Reset.
                                     app.FailHook("RestoreDeviceResources", E_FAIL);
                                     ResizeWaitingForTheIdleTurn(app);
                                 }},
                    ClosingRoute{"WaitingAltEnterFails", APP_E_DEVICE_RESET_FAILED,
                                 [](ShellTest& test, CRecordingApp& app, CFakeDevice9& device)
                                 {
                                     // With the flag set the press waits instead of switching at
                                     // once. Run first finds the device usable, and then the idle
                                     // turn takes the press and meets the failing Reset.
                                     app.awaitingReset = true;
                                     Route(test).SendCommand(IDM_TOGGLEFULLSCREEN);
                                     device.resetResults.defaultResult = E_FAIL;
                                 }},
                    ClosingRoute{"AwaitedRebuildFails", APP_E_DEVICE_RESET_FAILED,
                                 [](ShellTest& test, CRecordingApp& app, CFakeDevice9&)
                                 {
                                     Route(test).PointFullscreenHalfAt(1, D3DDEVTYPE_HAL);
                                     // One lost result leaves the rebuild waiting when the command
                                     // returns. The retry inside Run gets a device, whose
                                     // resources then fail. The message is that of a failed reset,
                                     // not APP_E_MEDIA_MISSING.
                                     Route(test).createResults = {D3DERR_DEVICELOST};
                                     Route(test).SendCommand(IDM_TOGGLEFULLSCREEN);
                                     app.FailHook("CreateDeviceResources", APP_E_MEDIA_MISSING);
                                 }},
                    ClosingRoute{"UpdateShowsAFatalMessage", E_FAIL,
                                 [](ShellTest&, CRecordingApp& app, CFakeDevice9&)
                                 { app.ShowFatalInHook("UpdateFrame"); }},
                    ClosingRoute{"RenderShowsAFatalMessage", E_FAIL,
                                 [](ShellTest&, CRecordingApp& app, CFakeDevice9&)
                                 { app.ShowFatalInHook("RenderFrame"); }}),
    [](const testing::TestParamInfo<ClosingRoute>& info) { return std::string(info.param.name); });
} // namespace
