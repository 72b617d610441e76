// Acts of the user that arrive while a device operation runs, or while a box
// that one shows stands (the box has no owner, so the main window stays
// live under it): each is held and taken once, after the operation, through
// the real loop. One table: where the act arrives x which act. Every case
// must end with exit code 0, with no call on a missing device (the hooks
// that show a box go on with the device after it), the resource hooks in
// order, the close sequence once, no frame after a close, no box beyond the
// one that stood, and frames going on after an act that does not close.
#include "tests/device/shell/ShellHarness.h"

#include <algorithm>

#include "resources/resource.h"
#include "shell/ErrorMessages.h"

namespace
{
using Log = std::vector<std::string>;

// Frames the loop draws before a failing one ends it, for the acts that do
// not close: enough for a size change to settle on the scripted clock.
constexpr int kFramesBeforeTheEnd = 300;
constexpr int kResizedWidth = 300;
constexpr int kResizedHeight = 220;

class HeldActs;

enum class ActKind
{
    Close,
    ChangeDevice,
    ToggleFullscreen,
    SizeChange,
    Minimise,
};

// The operation during which the act arrives: the start-up, or an Alt+Enter
// posted to the loop that resets the device or rebuilds it on another adapter.
enum class Operation
{
    StartUp,
    Reset,
    Rebuild,
};

struct Standing
{
    const char* name;
    // Arms the moment at which the act arrives; the act is `act`.
    void (*arrange)(HeldActs&, std::function<void()> act);
    bool showsBox;
    Operation operation;
    // The start-up ends with a fatal message after the box (a second box),
    // unless the act closed the program while the first one stood.
    bool startUpFails = false;
};

struct UserAct
{
    const char* name;
    ActKind kind;
};

class HeldActs : public ShellTest, public testing::WithParamInterface<std::tuple<Standing, UserAct>>
{
public:
    CRecordingApp& App() { return *app; }
    CFakeDevice9& Hal() { return halDevice; }
    CFakeDirect3D9& Direct3D() { return *direct3d; }
    std::deque<HRESULT>& CreateResults() { return createResults; }
    std::vector<std::string>& TheLog() { return log; }
    void Resize() { ResizeClientByWindowManager(kResizedWidth, kResizedHeight); }

    void RunAct(ActKind kind)
    {
        log.push_back("act");
        const HWND window = app->mainWindow;
        switch (kind)
        {
        case ActKind::Close:
            SendMessageA(window, WM_CLOSE, 0, 0);
            break;
        case ActKind::ChangeDevice:
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_CHANGEDEVICE, 0), 0);
            break;
        case ActKind::ToggleFullscreen:
            SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_TOGGLEFULLSCREEN, 0), 0);
            break;
        case ActKind::SizeChange:
            Resize();
            break;
        case ActKind::Minimise:
            SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
            // The restore comes later, through the loop.
            PostMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));
            break;
        }
    }
};

// Where the act arrives --------------------------------------------------------

void BoxInHook(HeldActs& test, const char* hook, std::function<void()> act)
{
    test.App().ShowBoxInHook(hook);
    whileNextBoxStands = std::move(act);
}

// The rebuild's second adapter must be in the catalogue before Create.
void RebuildToAnotherAdapter(HeldActs& test)
{
    test.Direct3D().AddWineLikeAdapter();
}

const Standing kStandings[] = {
    {"BoxInCreateDeviceResources",
     [](HeldActs& test, std::function<void()> act)
     { BoxInHook(test, "CreateDeviceResources", std::move(act)); },
     true, Operation::StartUp},
    {"BoxInRestoreDeviceResources",
     [](HeldActs& test, std::function<void()> act)
     { BoxInHook(test, "RestoreDeviceResources", std::move(act)); },
     true, Operation::StartUp},
    {"BoxInInvalidateDeviceResources",
     [](HeldActs& test, std::function<void()> act)
     {
         RebuildToAnotherAdapter(test);
         BoxInHook(test, "InvalidateDeviceResources", std::move(act));
     },
     true, Operation::Rebuild},
    {"BoxInDestroyDeviceResources",
     [](HeldActs& test, std::function<void()> act)
     {
         RebuildToAnotherAdapter(test);
         BoxInHook(test, "DestroyDeviceResources", std::move(act));
     },
     true, Operation::Rebuild},
    {"ReferenceDeviceNotice",
     [](HeldActs& test, std::function<void()> act)
     {
         test.Direct3D().Adapter(0).hal.caps.PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
         whileNextBoxStands = std::move(act);
     },
     true, Operation::StartUp},
    {"ReferenceDeviceFallback",
     [](HeldActs& test, std::function<void()> act)
     {
         test.CreateResults() = {E_FAIL};
         whileNextBoxStands = std::move(act);
     },
     true, Operation::StartUp},
    {"ReferenceDeviceFallbackThatFailsToo",
     [](HeldActs& test, std::function<void()> act)
     {
         test.App().FailHook("RestoreDeviceResources", E_FAIL);
         whileNextBoxStands = std::move(act);
     },
     true, Operation::StartUp, true},
    {"InsideReset",
     [](HeldActs& test, std::function<void()> act)
     {
         test.Hal().onReset = [&test, act]
         {
             const std::function<void()> once = act;
             test.Hal().onReset = nullptr;
             once();
         };
     },
     false, Operation::Reset},
    {"InsideRebuild",
     [](HeldActs& test, std::function<void()> act)
     {
         RebuildToAnotherAdapter(test);
         test.App().RunInHook("CreateDeviceResources", std::move(act));
     },
     false, Operation::Rebuild},
    {"LoadingText",
     [](HeldActs& test, std::function<void()> act)
     { test.App().RunInHook("InitScene", std::move(act)); },
     false, Operation::StartUp},
};

const UserAct kActs[] = {
    {"WmClose", ActKind::Close},         {"Exit", ActKind::Close},
    {"F2", ActKind::ChangeDevice},       {"AltEnter", ActKind::ToggleFullscreen},
    {"SizeChange", ActKind::SizeChange}, {"Minimise", ActKind::Minimise},
};

bool IsFrameEntry(const std::string& entry)
{
    return entry == "UpdateFrame" || entry == "RenderFrame" || entry == "UpdateFrameStats" ||
           entry == "Present";
}

TEST_P(HeldActs, AreTakenOnceAfterTheOperation)
{
    const Standing& standing = std::get<0>(GetParam());
    const UserAct& userAct = std::get<1>(GetParam());
    MakeApp();
    const bool exitCommand = std::string(userAct.name) == "Exit";
    const ActKind kind = userAct.kind;
    // The first frames pass; the loop ends on a failing one.
    app->FailHook("RenderFrame", E_FAIL, -1, kFramesBeforeTheEnd);
    if (kind == ActKind::ChangeDevice)
        AnswerDialogsWith(IDCANCEL);

    standing.arrange(*this,
                     [this, kind, exitCommand]
                     {
                         if (exitCommand)
                         {
                             log.push_back("act");
                             SendCommand(IDM_EXIT);
                         }
                         else
                         {
                             RunAct(kind);
                         }
                     });
    const HRESULT created = MakeAndCreate(false);
    const bool closes = kind == ActKind::Close;
    if (standing.startUpFails)
    {
        EXPECT_TRUE(FAILED(created));
        EXPECT_EQ(app->mainWindow, nullptr);
        const auto act = std::find(log.begin(), log.end(), "act");
        EXPECT_NE(act, log.end()) << "the act never arrived";
        EXPECT_EQ(recordedBoxes.size(), closes ? 1u : 2u);
        EXPECT_EQ(Only({"ShutdownScene"}).size(), 1u);
        EXPECT_EQ(app->CurrentDeviceState(), DeviceState::Closed);
        if (closes)
        {
            EXPECT_EQ(Only({"CreateDevice(REF)"}).size(), 0u) << "opened more after the close";
        }
        return;
    }
    if (FAILED(created))
    {
        // A close held behind the offer of the reference device: nothing
        // more is opened, and the program ends at once.
        EXPECT_TRUE(closes) << "the start-up failed";
        EXPECT_EQ(app->mainWindow, nullptr);
    }
    else
    {
        ASSERT_NE(app->mainWindow, nullptr) << "the program closed under its own start-up";
        if (standing.operation == Operation::Rebuild)
            PointFullscreenHalfAt(1, D3DDEVTYPE_HAL);
        if (standing.operation != Operation::StartUp)
            PostMessageA(app->mainWindow, WM_COMMAND, MAKEWPARAM(IDM_TOGGLEFULLSCREEN, 0), 0);
        AdvanceOnEveryReading(0.001);
        EXPECT_EQ(app->Run(), 0);
    }

    const auto act = std::find(log.begin(), log.end(), "act");
    ASSERT_NE(act, log.end()) << "the act never arrived";
    EXPECT_EQ(recordedBoxes.size(), standing.showsBox ? 1u : 0u) << "a box beyond the one standing";
    EXPECT_EQ(Only({"ShutdownScene"}).size(), 1u);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->renderDevice, nullptr);
    EXPECT_EQ(app->CurrentDeviceState(), DeviceState::Closed);
    EXPECT_EQ(app->HeldActCount(), 0);
    const long framesAfter = std::count_if(act, log.end(), IsFrameEntry);

    switch (kind)
    {
    case ActKind::Close:
        EXPECT_EQ(framesAfter, 0) << "a frame ran after the close";
        break;
    case ActKind::ChangeDevice:
        EXPECT_EQ(dialogsOpened, 1);
        EXPECT_GT(framesAfter, 0);
        break;
    case ActKind::ToggleFullscreen:
    {
        // The held press is taken after the operation's own switch.
        const bool switchedTwice = standing.operation != Operation::StartUp;
        EXPECT_EQ(app->inWindow, switchedTwice);
        EXPECT_GT(framesAfter, 0);
        break;
    }
    case ActKind::SizeChange:
        if (app->inWindow)
        {
            EXPECT_EQ(app->backBufferInfo.Width, static_cast<UINT>(kResizedWidth));
            EXPECT_EQ(app->backBufferInfo.Height, static_cast<UINT>(kResizedHeight));
        }
        EXPECT_GT(framesAfter, 0);
        break;
    case ActKind::Minimise:
        EXPECT_GT(framesAfter, 0) << "the loop did not resume after the restore";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, HeldActs,
                         testing::Combine(testing::ValuesIn(kStandings), testing::ValuesIn(kActs)),
                         [](const testing::TestParamInfo<std::tuple<Standing, UserAct>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });
} // namespace
