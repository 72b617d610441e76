// Every route through the lifecycle, from start-up to the close, keeps the
// order of the resource hooks (the harness checks it on every hook call and
// fails the test on a fault) and ends with the device, the window and the
// pause count in the state the route promises.
#include "tests/device/shell/ShellHarness.h"

#include <functional>

#include "resources/resource.h"

namespace
{
// One row of the table below. The test body calls prepare, creates the app, calls drive and then
// compares the three expectations, so a row has to count everything that happens from start-up to
// the end of drive.
struct Route
{
    const char* name;
    // Runs before Create (an extra adapter, a fullscreen start).
    std::function<void(ShellTest&, CRecordingApp&)> prepare;
    // Drives the route after Create.
    std::function<void(ShellTest&, CRecordingApp&)> drive;
    // A Reset that fails still counts. A switch to another device makes no Reset but a creation,
    // so there and back costs 0 resets and 3 creations: start-up, out and back.
    int resets;        // Reset calls on the hardware device
    int creations;     // CreateDevice calls, start-up included
    // Still read after a route that closed the window: CloseWhileFullscreen expects false, the
    // presentation it had at the close.
    bool endsInWindow; // windowed presentation at the end
};

void PrintTo(const Route& route, std::ostream* out)
{
    *out << route.name;
}

// The test fixture's helpers are protected; routes reach them through this.
class HookOrder : public ShellTest, public testing::WithParamInterface<Route>
{
public:
    using ShellTest::direct3d;
    using ShellTest::halDevice;
    using ShellTest::IdleTurn;
    using ShellTest::IdleTurnAfterSettling;
    using ShellTest::MoveWindowBy;
    using ShellTest::MoveWindowByWindowManager;
    using ShellTest::NextFrame;
    using ShellTest::OpenDialogAndAnswer;
    using ShellTest::PointFullscreenHalfAt;
    using ShellTest::ResizeClientByWindowManager;
    using ShellTest::ResizeClientTo;
    using ShellTest::SendCommand;
};

// The cast is unchecked, so the argument has to be a HookOrder. It is one here since the test body
// passes *this to the callbacks.
HookOrder& Test(ShellTest& test)
{
    return static_cast<HookOrder&>(test);
}

void Nothing(ShellTest&, CRecordingApp&) {}

void AltEnter(ShellTest& test, CRecordingApp&)
{
    Test(test).SendCommand(IDM_TOGGLEFULLSCREEN);
}

void AltEnterTwice(ShellTest& test, CRecordingApp& app)
{
    AltEnter(test, app);
    AltEnter(test, app);
}

void SecondAdapter(ShellTest& test, CRecordingApp&)
{
    Test(test).direct3d->AddWineLikeAdapter();
}

void StartFullscreen(ShellTest&, CRecordingApp& app)
{
    app.preferFullscreen = true;
}

void LoseTheDeviceAndRecover(ShellTest& test, CRecordingApp& app)
{
    HookOrder& t = Test(test);
    // The first frame loses the device in Present. Of the four frames in the loop the first finds
    // it still lost, the second is told D3DERR_DEVICENOTRESET, resets and draws, and the last two
    // are ordinary frames. The route thus adds exactly one Reset.
    t.halDevice.presentResults.Queue(D3DERR_DEVICELOST);
    t.NextFrame();
    t.halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICELOST);
    t.halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    for (int frame = 0; frame < 4; ++frame)
        t.NextFrame();
    EXPECT_FALSE(app.awaitingReset);
}

// After a reset that the loss cut short: the device asks for its reset.
void FinishTheCutShortReset(ShellTest& test, CRecordingApp& app)
{
    HookOrder& t = Test(test);
    // The first frame makes the reset and draws, the second is an ordinary one. With the Reset
    // that failed before, the routes that end here count 2 resets.
    t.halDevice.cooperativeLevelResults.Queue(D3DERR_DEVICENOTRESET);
    for (int frame = 0; frame < 2; ++frame)
        t.NextFrame();
    EXPECT_FALSE(app.awaitingReset);
}

// The message carries the client size the window really has, so a route has to resize the window
// before it sends the kind. The window itself is not minimised or maximised by this.
void SendSize(CRecordingApp& app, WPARAM kind)
{
    RECT client = {};
    GetClientRect(app.mainWindow, &client);
    SendMessageA(app.mainWindow, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
}

const Route kRoutes[] = {
    {"StartUp", Nothing, Nothing, 0, 1, true},
    {"ResizeInSizingLoop", Nothing,
     [](ShellTest& test, CRecordingApp&) { Test(test).ResizeClientTo(300, 220); }, 1, 1, true},
    {"ResizeByWindowManagerDrag", Nothing,
     [](ShellTest& test, CRecordingApp&)
     {
         // The client grows from 420 x 310 to 520 x 360, with an idle turn after each step. Those
         // turns must not reset; the single expected Reset comes once the size has settled.
         for (int step = 1; step <= 6; ++step)
         {
             Test(test).ResizeClientByWindowManager(400 + 20 * step, 300 + 10 * step);
             Test(test).IdleTurn();
         }
         Test(test).IdleTurnAfterSettling();
     },
     1, 1, true},
    {"MaximiseThenRestore", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         Test(test).ResizeClientByWindowManager(800, 600);
         // SIZE_MAXIMIZED has to be applied by the plain idle turn that follows, with no settling.
         // Were 800 x 600 still waiting, the return to 400 x 300 would match the back buffer and
         // the count would be 0 rather than 2.
         SendSize(app, SIZE_MAXIMIZED);
         Test(test).IdleTurn();
         Test(test).ResizeClientByWindowManager(400, 300);
         SendSize(app, SIZE_RESTORED);
         Test(test).IdleTurnAfterSettling();
     },
     2, 1, true},
    {"MinimiseTwiceThenRestore", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         SendSize(app, SIZE_MINIMIZED);
         // The repeated message must not add a second pause, because one restore has to bring the
         // pause count back to 0.
         SendSize(app, SIZE_MINIMIZED);
         Test(test).IdleTurnAfterSettling();
         SendSize(app, SIZE_RESTORED);
         Test(test).IdleTurnAfterSettling();
     },
     0, 1, true},
    {"MoveBySizingLoopAndByWindowManager", Nothing,
     [](ShellTest& test, CRecordingApp&)
     {
         Test(test).MoveWindowBy(30, 20);
         Test(test).MoveWindowByWindowManager(-10, 15);
         Test(test).IdleTurnAfterSettling();
     },
     0, 1, true},
    {"AltEnterBothWaysOnTheSameDevice", Nothing, AltEnterTwice, 2, 1, true},
    {"AltEnterBothWaysOnAnotherAdapter", SecondAdapter,
     [](ShellTest& test, CRecordingApp& app)
     {
         Test(test).PointFullscreenHalfAt(1, D3DDEVTYPE_HAL);
         AltEnterTwice(test, app);
     },
     0, 3, true},
    {"AltEnterBothWaysOnAnotherDeviceType", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         Test(test).PointFullscreenHalfAt(0, D3DDEVTYPE_REF);
         AltEnterTwice(test, app);
     },
     0, 3, true},
    {"AltEnterFromAFullscreenStart", StartFullscreen, AltEnterTwice, 2, 1, false},
    {"DialogOk", Nothing,
     [](ShellTest& test, CRecordingApp&) { Test(test).OpenDialogAndAnswer(IDOK); }, 0, 2, true},
    {"DialogOkChoosingFullscreen", Nothing,
     [](ShellTest& test, CRecordingApp&) { Test(test).OpenDialogAndAnswer(IDOK, true); }, 0, 2,
     false},
    {"DialogOkFromFullscreen", StartFullscreen,
     [](ShellTest& test, CRecordingApp&) { Test(test).OpenDialogAndAnswer(IDOK); }, 1, 2, true},
    {"DialogCancelFromFullscreen", StartFullscreen,
     [](ShellTest& test, CRecordingApp&) { Test(test).OpenDialogAndAnswer(IDCANCEL); }, 1, 1, true},
    {"LostDeviceInWindow", Nothing, LoseTheDeviceAndRecover, 1, 1, true},
    {"LostDeviceFullscreen", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         AltEnter(test, app);
         LoseTheDeviceAndRecover(test, app);
     },
     2, 1, false},
    {"LostDuringTheResizeReset", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         Test(test).halDevice.resetResults.Queue(D3DERR_DEVICELOST);
         Test(test).ResizeClientTo(300, 220);
         EXPECT_TRUE(app.awaitingReset);
         FinishTheCutShortReset(test, app);
     },
     2, 1, true},
    {"LostDuringTheAltEnterReset", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         Test(test).halDevice.resetResults.Queue(D3DERR_DEVICELOST);
         AltEnter(test, app);
         EXPECT_TRUE(app.awaitingReset);
         FinishTheCutShortReset(test, app);
     },
     2, 1, false},
    {"LateSizeWhileFullscreen", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         AltEnter(test, app);
         // The window manager's report of another size comes after the switch and must cost
         // nothing: the one Reset is the switch to fullscreen.
         Test(test).ResizeClientByWindowManager(520, 558);
         SendSize(app, SIZE_RESTORED);
         Test(test).IdleTurnAfterSettling();
     },
     1, 1, false},
    {"LateSizeWhileFullscreenThenBackOnAnotherDeviceType", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         Test(test).PointFullscreenHalfAt(0, D3DDEVTYPE_REF);
         AltEnter(test, app);
         Test(test).ResizeClientByWindowManager(520, 558);
         SendSize(app, SIZE_RESTORED);
         Test(test).IdleTurnAfterSettling();
         AltEnter(test, app);
         Test(test).IdleTurnAfterSettling();
     },
     0, 3, true},
    {"CloseWhileFullscreen", Nothing,
     [](ShellTest& test, CRecordingApp& app)
     {
         AltEnter(test, app);
         // The close clears mainWindow, so the test body skips the checks of a running program for
         // this route.
         SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
     },
     1, 1, false},
};

TEST_P(HookOrder, KeepsTheResourceHooksInOrder)
{
    const Route& route = GetParam();
    // MakeApp comes first so that prepare can set up the app and the adapters; MakeAndCreate then
    // starts that same app.
    route.prepare(*this, MakeApp());
    ASSERT_EQ(MakeAndCreate(false), S_OK);
    route.drive(*this, *app);

    EXPECT_EQ(halDevice.CallCount("Reset"), route.resets);
    EXPECT_EQ(static_cast<int>(direct3d->createDeviceCalls.size()), route.creations);
    EXPECT_EQ(app->inWindow, route.endsInWindow);
    // The message operand is evaluated only when the check fails, so the first box is not read
    // from an empty list.
    EXPECT_TRUE(recordedBoxes.empty()) << recordedBoxes[0].text;
    if (app->mainWindow)
    {
        EXPECT_TRUE(app->running);
        EXPECT_EQ(CurrentPauseDepth(), 0);
        EXPECT_TRUE(app->resourcesMade);
        EXPECT_TRUE(app->resourcesLive);
    }
    // A route that closed the program has left mainWindow null, so this message reaches no window.
    // Exactly one ShutdownScene in the log then shows that the close ran once on either way.
    SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_FALSE(app->resourcesMade);
    EXPECT_EQ(Only({"ShutdownScene"}).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, HookOrder, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<Route>& info)
                         { return std::string(info.param.name); });
} // namespace
