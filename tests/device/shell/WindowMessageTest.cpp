// The window messages the shell answers itself, in a window and fullscreen:
// hit tests, system commands, the minimum tracking size, power broadcasts,
// the cursor and mouse moves. Where the shell passes a message on, the answer
// is the one DefWindowProc gives.
#include "tests/device/shell/ShellHarness.h"

#include "resources/resource.h"

namespace
{
class WindowMessage : public ShellTest
{
protected:
    // Creates the application, fullscreen when asked.
    void Start(bool fullscreen)
    {
        ASSERT_EQ(MakeAndCreate(), S_OK);
        if (fullscreen)
        {
            SendCommand(IDM_TOGGLEFULLSCREEN);
            ASSERT_FALSE(app->inWindow);
        }
        ASSERT_TRUE(app->running);
        log.clear();
    }

    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return SendMessageA(app->mainWindow, message, wParam, lParam);
    }

    // A point on the caption bar of the windowed frame, in screen coordinates.
    LPARAM CaptionPoint() const
    {
        RECT window = {};
        GetWindowRect(app->mainWindow, &window);
        const int y =
            window.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
        return MAKELPARAM((window.left + window.right) / 2, y);
    }
};

const char* ModeName(bool fullscreen)
{
    return fullscreen ? "Fullscreen" : "Windowed";
}

// WM_NCHITTEST ---------------------------------------------------------------

class HitTest : public WindowMessage, public testing::WithParamInterface<bool>
{
};

TEST_P(HitTest, FullscreenCountsEveryPointAsClientAreaAWindowHasItsFrame)
{
    Start(GetParam());
    const LPARAM point = CaptionPoint();
    // What the frame is at that point while windowed (the caption bar).
    const LRESULT frame = DefWindowProcA(app->mainWindow, WM_NCHITTEST, 0, point);
    const LRESULT answer = Send(WM_NCHITTEST, 0, point);
    if (GetParam())
    {
        EXPECT_EQ(answer, HTCLIENT);
    }
    else
    {
        EXPECT_EQ(frame, HTCAPTION);
        EXPECT_EQ(answer, frame);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HitTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return ModeName(info.param); });

// WM_SYSCOMMAND --------------------------------------------------------------

struct SystemCommand
{
    const char* name;
    WPARAM command;
};

void PrintTo(const SystemCommand& value, std::ostream* out)
{
    *out << value.name;
}

class SwallowedCommand : public WindowMessage, public testing::WithParamInterface<SystemCommand>
{
};

// Each of these would open a modal move, size or menu loop, maximise the
// window or switch the monitor off; fullscreen, the call returns at once.
TEST_P(SwallowedCommand, IsAnsweredWithOneWhileFullscreen)
{
    Start(true);
    const RECT before = app->windowRect;
    EXPECT_EQ(Send(WM_SYSCOMMAND, GetParam().command, 0), 1);
    EXPECT_FALSE(IsZoomed(app->mainWindow));
    EXPECT_FALSE(app->inWindow);
    EXPECT_TRUE(app->running);
    EXPECT_TRUE(EqualRect(&before, &app->windowRect));
    EXPECT_EQ(Only({"Pause(true)", "Reset"}).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SwallowedCommand,
    testing::Values(SystemCommand{"Move", SC_MOVE}, SystemCommand{"Size", SC_SIZE},
                    SystemCommand{"Maximise", SC_MAXIMIZE}, SystemCommand{"KeyMenu", SC_KEYMENU},
                    SystemCommand{"MonitorPower", SC_MONITORPOWER}),
    [](const testing::TestParamInfo<SystemCommand>& info) { return std::string(info.param.name); });

TEST_F(WindowMessage, MaximiseCommandMaximisesAWindow)
{
    Start(false);
    Send(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(app->mainWindow));
    EXPECT_TRUE(app->zoomed);
    // The new size reaches the device on the next idle turn.
    IdleTurn();
    RECT client = {};
    GetClientRect(app->mainWindow, &client);
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_EQ(halDevice.resetParams[0].BackBufferWidth, static_cast<UINT>(client.right));
    EXPECT_EQ(halDevice.resetParams[0].BackBufferHeight, static_cast<UINT>(client.bottom));
}

TEST_F(WindowMessage, CommandIsComparedWholeNotMasked)
{
    // SC_MAXIMIZE with a low bit set is no command of the list: DefWindowProc
    // masks it and maximises even a fullscreen window.
    Start(true);
    Send(WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0);
    EXPECT_TRUE(IsZoomed(app->mainWindow));
    // The fullscreen back buffer keeps the display mode's size.
    IdleTurnAfterSettling();
    EXPECT_EQ(halDevice.CallCount("Reset"), 1);
}

// WM_GETMINMAXINFO -----------------------------------------------------------

class MinimumSize : public WindowMessage, public testing::WithParamInterface<bool>
{
};

TEST_P(MinimumSize, IsAHundredByAHundred)
{
    Start(GetParam());
    MINMAXINFO info = {};
    info.ptMaxTrackSize = {2000, 1500};
    Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);
    EXPECT_EQ(info.ptMaxTrackSize.x, 2000);
    EXPECT_EQ(info.ptMaxTrackSize.y, 1500);
}

INSTANTIATE_TEST_SUITE_P(Modes, MinimumSize, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return ModeName(info.param); });

// WM_POWERBROADCAST ----------------------------------------------------------

struct PowerEvent
{
    const char* name;
    WPARAM event;
    bool answeredTrue; // else DefWindowProc's answer
};

void PrintTo(const PowerEvent& value, std::ostream* out)
{
    *out << value.name;
}

class PowerBroadcast : public WindowMessage, public testing::WithParamInterface<PowerEvent>
{
};

TEST_P(PowerBroadcast, AnswersSuspendQueryAndResume)
{
    Start(false);
    const LRESULT answer = Send(WM_POWERBROADCAST, GetParam().event, 0);
    if (GetParam().answeredTrue)
        EXPECT_EQ(answer, TRUE);
    else
        EXPECT_EQ(answer, DefWindowProcA(app->mainWindow, WM_POWERBROADCAST, GetParam().event, 0));
    EXPECT_TRUE(app->running);
}

INSTANTIATE_TEST_SUITE_P(Events, PowerBroadcast,
                         testing::Values(PowerEvent{"QuerySuspend", PBT_APMQUERYSUSPEND, true},
                                         PowerEvent{"ResumeSuspend", PBT_APMRESUMESUSPEND, true},
                                         PowerEvent{"Suspend", PBT_APMSUSPEND, false},
                                         PowerEvent{"PowerStatusChange", PBT_APMPOWERSTATUSCHANGE,
                                                    false}),
                         [](const testing::TestParamInfo<PowerEvent>& info)
                         { return std::string(info.param.name); });

// WM_SETCURSOR ---------------------------------------------------------------

struct CursorCase
{
    const char* name;
    bool fullscreen;
    bool paused;
    bool deviceCursor; // fullscreenCursor set
    bool systemCursor; // the class cursor stays (DefWindowProc's answer)
};

void PrintTo(const CursorCase& value, std::ostream* out)
{
    *out << value.name;
}

class SetCursorMessage : public WindowMessage, public testing::WithParamInterface<CursorCase>
{
};

TEST_P(SetCursorMessage, HidesTheSystemCursorOnlyWhileRunningFullscreen)
{
    const CursorCase& c = GetParam();
    Start(c.fullscreen);
    app->fullscreenCursor = c.deviceCursor;
    if (c.paused)
        app->Pause(true);
    // The cursor before is the other one than the case expects after.
    SetCursor(c.systemCursor ? nullptr : LoadCursorA(nullptr, IDC_ARROW));
    log.clear();

    const LRESULT answer = Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(app->mainWindow),
                                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    if (c.systemCursor)
    {
        EXPECT_NE(GetCursor(), nullptr);
    }
    else
    {
        EXPECT_EQ(answer, TRUE);
        EXPECT_EQ(GetCursor(), nullptr);
    }
    EXPECT_EQ(halDevice.CallCount("ShowCursor"), c.deviceCursor && !c.systemCursor ? 1 : 0);
    if (c.paused)
        app->Pause(false);
    app->fullscreenCursor = false;
}

INSTANTIATE_TEST_SUITE_P(Cases, SetCursorMessage,
                         testing::Values(CursorCase{"Windowed", false, false, false, true},
                                         CursorCase{"Fullscreen", true, false, false, false},
                                         CursorCase{"FullscreenWithDeviceCursor", true, false, true,
                                                    false},
                                         CursorCase{"FullscreenPaused", true, true, false, true}),
                         [](const testing::TestParamInfo<CursorCase>& info)
                         { return std::string(info.param.name); });

// WM_MOUSEMOVE ---------------------------------------------------------------

class MouseMove : public WindowMessage, public testing::WithParamInterface<bool>
{
};

TEST_P(MouseMove, MovesTheDeviceCursorToTheSystemCursor)
{
    Start(GetParam());
    POINT expected = {};
    GetCursorPos(&expected);
    // Fullscreen the device cursor is placed in client coordinates, in a
    // window in screen coordinates.
    if (GetParam())
        ScreenToClient(app->mainWindow, &expected);
    halDevice.cursorPositions.clear();
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_EQ(halDevice.cursorPositions.size(), 1u);
    EXPECT_EQ(halDevice.cursorPositions[0].x, expected.x);
    EXPECT_EQ(halDevice.cursorPositions[0].y, expected.y);
}

INSTANTIATE_TEST_SUITE_P(Modes, MouseMove, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info)
                         { return ModeName(info.param); });

TEST_F(WindowMessage, MouseMoveWhilePausedLeavesTheDeviceCursor)
{
    Start(false);
    halDevice.cursorPositions.clear();
    app->Pause(true);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    app->Pause(false);
    EXPECT_TRUE(halDevice.cursorPositions.empty());
}
} // namespace
