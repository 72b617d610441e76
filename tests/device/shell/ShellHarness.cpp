/*
 * Runs the application shell in-process against fake devices, a fake clock and a recorded message
 * box, so that a test can drive it and read back the order of events. SetUp puts the fakes in the
 * shell's place, MakeApp and MakeAndCreate start the app, the drivers send it messages or advance
 * the clock, and TearDown closes the window and checks that references are given back. Hooks,
 * device creations and boxes write to one shared log, which Only and Events filter. The callbacks
 * are plain functions, so they reach the running test through file-level variables that SetUp, the
 * dialog helpers and TearDown set and clear.
 */
#include "tests/device/shell/ShellHarness.h"

#include <algorithm>

#include "devices/SettingsDialog.h"
#include "resources/resource.h"
#include "shell/ErrorMessages.h"
#include "shell/PlatformSeams.h"
#include "shell/Timer.h"

std::vector<RecordedBox> recordedBoxes;
// One-shot: RecordMessageBox takes it out and runs it before returning, as if the box were still
// open.
std::function<void()> whileNextBoxStands;

namespace
{
// One tick is a microsecond, which is why FakeMilliseconds divides by 1000.
constexpr LONGLONG kTicksPerSecond = 1000000;
LONGLONG clockTicks = 0;
// Added at each counter reading. While it is zero, time moves only through Advance.
LONGLONG ticksPerReading = 0;
std::vector<std::string>* boxLog = nullptr;
// Borrowed from the fixture, which holds the reference. Null makes the creation of Direct3D fail.
CFakeDirect3D9* direct3dToHandOut = nullptr;

BOOL WINAPI FakeFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = kTicksPerSecond;
    return TRUE;
}

BOOL WINAPI FakeCounter(LARGE_INTEGER* counter)
{
    // The step comes before the reading, so even the first reading has moved on by one step.
    clockTicks += ticksPerReading;
    counter->QuadPart = clockTicks;
    return TRUE;
}

DWORD WINAPI FakeMilliseconds()
{
    return static_cast<DWORD>(clockTicks / 1000);
}

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR title, UINT type)
{
    const CGraphicsApp* app = CGraphicsApp::currentApp;
    const HWND window = app ? app->mainWindow : nullptr;
    // WS_CAPTION is made of two style bits, one of them WS_BORDER. Both must be present, since a
    // test for nonzero would also accept a window with a mere border.
    const bool windowedStyle =
        window && (GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    // The state of the app is captured before the action below runs, so it shows the device, style
    // and menu as they were when the box came up.
    recordedBoxes.push_back({owner, text ? text : "", title ? title : "", type,
                             app && app->renderDevice, windowedStyle, window && GetMenu(window)});
    if (boxLog)
        boxLog->push_back("MessageBox");
    if (whileNextBoxStands)
    {
        // Emptied before the call, so a second box raised by the action does not run it again, and
        // the action may set a new one for that box.
        std::function<void()> action = std::move(whileNextBoxStands);
        whileNextBoxStands = nullptr;
        action();
    }
    return IDOK;
}

IDirect3D9* WINAPI CreateFakeDirect3D(UINT)
{
    if (!direct3dToHandOut)
        return nullptr;
    // The caller receives a reference of its own and must release it; TearDown expects only the
    // fixture's to be left.
    direct3dToHandOut->AddRef();
    return direct3dToHandOut;
}

const char* TypeName(D3DDEVTYPE type)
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
        return "?";
    }
}

// The answer the dialog gets from inside its modal loop.
int dialogAnswer = IDCANCEL;
bool dialogChoosesFullscreen = false;
int* dialogCount = nullptr;

// Timer callback for a single dialog, dispatched by the dialog's own modal loop. Until the dialog
// has a window it returns with the timer still running and tries again at the next tick.
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    CSettingsDialog* dialog = CSettingsDialog::activeDialog;
    if (!dialog || !dialog->dialogWindow)
        return;
    KillTimer(nullptr, timer);
    if (dialogCount)
        ++*dialogCount;
    // Sent, not posted, so the dialog has handled the switch to fullscreen before the answer
    // reaches it.
    if (dialogChoosesFullscreen)
        SendMessageA(GetDlgItem(dialog->dialogWindow, IDC_FULLSCREEN), BM_CLICK, 0, 0);
    // Posted, so the dialog's loop handles the answer after this callback has returned.
    PostMessageA(dialog->dialogWindow, WM_COMMAND, MAKEWPARAM(dialogAnswer, BN_CLICKED), 0);
}

bool answeringDialogs = false;
UINT_PTR answerTimer = 0;
// The dialog answered last, only compared and never dereferenced. It keeps later ticks from
// answering a dialog twice while it is still closing.
CSettingsDialog* answeredDialog = nullptr;

// Unlike AnswerDialog this keeps its timer running and answers one dialog after another until
// StopAnsweringDialogs. A tick without an active dialog forgets the last one.
void CALLBACK AnswerEveryDialog(HWND, UINT, UINT_PTR, DWORD)
{
    CSettingsDialog* dialog = CSettingsDialog::activeDialog;
    if (!dialog)
        answeredDialog = nullptr;
    if (!answeringDialogs || !dialog || !dialog->dialogWindow || dialog == answeredDialog)
        return;
    answeredDialog = dialog;
    if (dialogCount)
        ++*dialogCount;
    PostMessageA(dialog->dialogWindow, WM_COMMAND, MAKEWPARAM(dialogAnswer, BN_CLICKED), 0);
}

void DrainMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        // A quit message left by a closed window is dropped here; otherwise it would end the next
        // message loop on this thread.
        if (message.message != WM_QUIT)
            DispatchMessageA(&message);
    }
}
} // namespace

std::string TextWith(HRESULT code, const char* suffix)
{
    return std::string(ErrorMessageText(code)) + suffix;
}

// CRecordingApp --------------------------------------------------------------

void CRecordingApp::FailHook(const std::string& hook, HRESULT code, int times, int after)
{
    // Replaces an earlier entry for the same hook, including counts that were partly used up.
    failures[hook] = {code, times, after};
}

// Common body of the recorded hooks: log the name, settle the result, check the order, then run
// whatever the test attached to this hook. The result is fixed before the attached action runs, so
// the action cannot change it.
HRESULT CRecordingApp::Record(const char* hook)
{
    log->push_back(hook);
    HRESULT result = S_OK;
    auto failure = failures.find(hook);
    // Passing calls are used up before failing ones. With passing 1 and remaining 2, the first
    // call succeeds, the next two return the code, and the fourth succeeds again.
    if (failure != failures.end() && failure->second.passing > 0)
        --failure->second.passing;
    else if (failure != failures.end() && failure->second.remaining != 0)
    {
        // A negative count is never reduced, so the hook then fails on every call.
        if (failure->second.remaining > 0)
            --failure->second.remaining;
        result = failure->second.code;
    }
    // Checked before the attached action, because the action may set off further hooks, and their
    // checks need this one as their predecessor.
    CheckHookOrder(hook, result);
    if (actionHook == hook)
    {
        // Both the name and the action are cleared first, so the same hook can run again inside
        // the action without repeating it.
        actionHook.clear();
        std::function<void()> action = std::move(hookAction);
        hookAction = nullptr;
        action();
    }
    if (boxHook == hook)
    {
        boxHook.clear();
        RecordMessageBox(nullptr, "a box of the scene", "ERROR", MB_OK);
        // The hook goes on with the device it was called for.
        D3DCAPS9 caps = {};
        // The device is used without a null check, so a box may be attached only to hooks that run
        // while a device exists, InitScene excepted.
        if (hook != std::string("InitScene"))
            renderDevice->GetDeviceCaps(&caps);
    }
    if (fatalHook == hook)
    {
        fatalHook.clear();
        ShowErrorMessage(E_FAIL, Fatal);
    }
    return result;
}

// Follows the resource hooks with two flags: made between Create and Destroy, live between Restore
// and Invalidate. Violations are collected, not asserted, and TearDown reports them together.
void CRecordingApp::CheckHookOrder(const std::string& hook, HRESULT result)
{
    // The message names the preceding resource hook, so lastResourceHook may be updated only after
    // the checks.
    auto fault = [&](const char* what)
    { hookOrderFaults.push_back(hook + ": " + what + " (after " + lastResourceHook + ")"); };
    const bool succeeded = SUCCEEDED(result);
    // The undo hook that follows a failed Create or Restore at once.
    const bool undoOfFailure =
        lastResourceHookFailed &&
        ((hook == "InvalidateDeviceResources" && lastResourceHook == "RestoreDeviceResources") ||
         (hook == "DestroyDeviceResources" && lastResourceHook == "CreateDeviceResources"));

    if (hook == "CreateDeviceResources")
    {
        if (!renderDevice)
            fault("no device");
        if (made)
            fault("already made, no Destroy between");
        // A failed Create leaves this false, so the Destroy that follows passes only as its undo.
        // A second Destroy is a fault, because the preceding hook is then Destroy itself.
        made = succeeded;
    }
    else if (hook == "RestoreDeviceResources")
    {
        if (!renderDevice)
            fault("no device");
        if (!made)
            fault("Restore before Create");
        if (live)
            fault("Restore twice without Invalidate between");
        live = succeeded;
    }
    else if (hook == "InvalidateDeviceResources")
    {
        if (!live && !undoOfFailure)
            fault("Invalidate without Restore");
        // Cleared whatever the hook returned: a failed Invalidate still ends the restored state.
        live = false;
    }
    else if (hook == "DestroyDeviceResources")
    {
        if (live)
            fault("Destroy while restored");
        if (!made && !undoOfFailure)
            fault("Destroy without Create");
        made = false;
    }
    else if (hook == "ShutdownScene")
    {
        if (made || live)
            fault("resources still made");
    }
    else
    {
        // Other hooks leave the record alone, so one that runs between a failed Restore and its
        // Invalidate does not hide that the Invalidate is an undo.
        return;
    }
    lastResourceHook = hook;
    lastResourceHookFailed = !succeeded;
}

HRESULT CRecordingApp::PrepareWindowForModeChange()
{
    // The result of Record is not used: the base class decides the outcome, and FailHook has no
    // effect on it here.
    Record("PrepareWindowForModeChange");
    return CGraphicsApp::PrepareWindowForModeChange();
}

void CRecordingApp::UpdateFrameStats()
{
    log->push_back("UpdateFrameStats");
    CGraphicsApp::UpdateFrameStats();
}

HRESULT CRecordingApp::ValidateDeviceCaps(const D3DCAPS9*, DWORD, D3DFORMAT)
{
    return Record("ValidateDeviceCaps");
}

HRESULT CRecordingApp::InitScene()
{
    return Record("InitScene");
}
HRESULT CRecordingApp::CreateDeviceResources()
{
    return Record("CreateDeviceResources");
}
HRESULT CRecordingApp::RestoreDeviceResources()
{
    return Record("RestoreDeviceResources");
}
HRESULT CRecordingApp::UpdateFrame()
{
    return Record("UpdateFrame");
}
HRESULT CRecordingApp::RenderFrame()
{
    return Record("RenderFrame");
}
HRESULT CRecordingApp::InvalidateDeviceResources()
{
    return Record("InvalidateDeviceResources");
}
HRESULT CRecordingApp::DestroyDeviceResources()
{
    // Read before Record, whose attached action could change the flag.
    keepsKindAtDestroy.push_back(rebuildKeepsDeviceKind);
    return Record("DestroyDeviceResources");
}
HRESULT CRecordingApp::ShutdownScene()
{
    return Record("ShutdownScene");
}

void CRecordingApp::Pause(bool pause)
{
    // Logged ahead of the base call, so the entry precedes whatever pausing sets off.
    log->push_back(pause ? "Pause(true)" : "Pause(false)");
    CGraphicsApp::Pause(pause);
}

// ShellTest ------------------------------------------------------------------

void ShellTest::SetUp()
{
    // Messages left by an earlier test must not reach the app of this one.
    DrainMessages();
    recordedBoxes.clear();
    boxLog = &log;
    ReplaceMessageBoxFunction(RecordMessageBox);
    ResetFatalLatchForTesting();

    // Time starts at 1000 seconds, so the counter reads 1,000,000,000 and the millisecond clock
    // 1,000,000.
    clockTicks = 1000 * kTicksPerSecond;
    ticksPerReading = 0;
    // Both time sources are derived from clockTicks, so the timer and the tick count cannot drift
    // apart.
    InstallTimerClock({FakeFrequency, FakeCounter, FakeMilliseconds});
    ReplaceTickCountFunction(FakeMilliseconds);

    direct3d = new CFakeDirect3D9();
    direct3d->AddWineLikeAdapter();
    direct3dToHandOut = direct3d;
    ReplaceDirect3DCreateFunction(CreateFakeDirect3D);

    for (CFakeDevice9* device : {&halDevice, &refDevice, &swDevice})
    {
        // Device calls and hooks go to the same log, which lets a test compare their order.
        device->sharedLog = &log;
        device->direct3d = direct3d;
        device->coversWindowWhenFullscreen = true;
    }
    halDevice.caps.DeviceType = D3DDEVTYPE_HAL;
    refDevice.caps.DeviceType = D3DDEVTYPE_REF;
    swDevice.caps.DeviceType = D3DDEVTYPE_SW;

    direct3d->onCreateDevice = [this](UINT, D3DDEVTYPE type, HWND, DWORD,
                                      D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
    {
        log.push_back(std::string("CreateDevice(") + TypeName(type) + ")");
        if (!createResults.empty())
        {
            // Queued results are used first, one per creation. With E_FAIL and then S_OK queued,
            // the first creation fails and the second goes on to the checks below, where it can
            // still fail by type.
            const HRESULT queued = createResults.front();
            createResults.pop_front();
            if (FAILED(queued))
                return queued;
        }
        auto failure = createFailures.find(type);
        // An entry here is not used up: it fails each creation of that type that gets this far.
        if (failure != createFailures.end())
            return failure->second;
        CFakeDevice9* fake = type == D3DDEVTYPE_HAL   ? &halDevice
                             : type == D3DDEVTYPE_REF ? &refDevice
                                                      : &swDevice;
        // The same fake object serves each creation of its type, so its counts and recorded resets
        // run on across rebuilds.
        return fake->HandOut(params, device);
    };
}

void ShellTest::TearDown()
{
    // Closing the window below may raise a box, which must not run an action left over from the
    // test.
    whileNextBoxStands = nullptr;
    if (answeringDialogs)
        StopAnsweringDialogs();
    if (app)
    {
        // Closing through the window lets the app's own teardown hooks run before their faults are
        // read.
        if (app->mainWindow)
            SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
        std::string faults;
        for (const std::string& fault : app->hookOrderFaults)
            faults += "\n  " + fault;
        EXPECT_TRUE(app->hookOrderFaults.empty()) << "resource hooks out of order:" << faults;
        app.reset();
    }
    DrainMessages();
    ReplaceTickCountFunction(GetTickCount);
    // Nothing the shell was given may still be held.
    EXPECT_EQ(halDevice.ReferenceCount(), 0u);
    EXPECT_EQ(refDevice.ReferenceCount(), 0u);
    EXPECT_FALSE(halDevice.OverReleased());
    EXPECT_FALSE(refDevice.OverReleased());
    EXPECT_EQ(halDevice.LiveSurfaces(), 0);
    // The one left is the reference from new in SetUp, given back just below.
    EXPECT_EQ(direct3d->ReferenceCount(), 1u);
    direct3dToHandOut = nullptr;
    direct3d->Release();
    boxLog = nullptr;
}

CRecordingApp& ShellTest::MakeApp()
{
    if (createReturnsNull)
        direct3dToHandOut = nullptr;
    app = std::make_unique<CRecordingApp>(&log);
    // The pause count is process-wide: start every test from one pause, the
    // constructor's, however earlier tests in this process ended.
    while (CurrentPauseDepth() > 1)
        app->CGraphicsApp::Pause(false);
    // The qualified call bypasses the recording override, so these corrections leave nothing in
    // the log.
    while (CurrentPauseDepth() < 1)
        app->CGraphicsApp::Pause(true);
    return *app;
}

HRESULT ShellTest::MakeAndCreate(bool clearLog)
{
    // An app the test has already made is kept, so failures and enumerator options can be set
    // between MakeApp and this call.
    if (!app)
        MakeApp();
    HRESULT hr = app->Create(GetModuleHandleA(nullptr));
    if (clearLog)
        log.clear();
    return hr;
}

void ShellTest::Advance(double seconds)
{
    // Adding a half rounds to the nearest tick, where plain truncation could lose one: 0.02
    // seconds becomes 20000 ticks.
    clockTicks += static_cast<LONGLONG>(seconds * kTicksPerSecond + 0.5);
}

void ShellTest::AdvanceOnEveryReading(double seconds)
{
    ticksPerReading = static_cast<LONGLONG>(seconds * kTicksPerSecond + 0.5);
}

// Keeps the log's order and its repetitions; the order of the names given does not matter.
std::vector<std::string> ShellTest::Only(const std::vector<std::string>& names) const
{
    std::vector<std::string> result;
    for (const std::string& entry : log)
        if (std::find(names.begin(), names.end(), entry) != names.end())
            result.push_back(entry);
    return result;
}

std::vector<std::string> ShellTest::Events() const
{
    std::vector<std::string> result;
    for (const std::string& entry : log)
        if (entry != "ValidateDeviceCaps" && entry != "GetDeviceCaps" && entry != "GetBackBuffer")
            result.push_back(entry);
    return result;
}

DeviceRecord* ShellTest::FindDevice(UINT ordinal, D3DDEVTYPE type) const
{
    // The list may still be null before enumeration, and the search then finds nothing.
    const CItemList* adapters = app->enumerator.adapters;
    for (UINT a = 0; adapters && a < adapters->ItemCount(); ++a)
    {
        AdapterRecord* adapter = adapters->PointerAt<AdapterRecord>(a);
        if (adapter->ordinal != ordinal)
            continue;
        for (UINT d = 0; d < adapter->devices->ItemCount(); ++d)
        {
            DeviceRecord* device = adapter->devices->PointerAt<DeviceRecord>(d);
            if (device->deviceType == type)
                return device;
        }
    }
    return nullptr;
}

FormatCombination* ShellTest::FindCombination(DeviceRecord* device, bool windowed,
                                              D3DFORMAT backBufferFormat) const
{
    // A null device is accepted, so the result of FindDevice can be passed straight in.
    for (UINT c = 0; device && c < device->combinations->ItemCount(); ++c)
    {
        FormatCombination* combination = device->combinations->PointerAt<FormatCombination>(c);
        if (combination->windowed == windowed &&
            combination->backBufferFormat == backBufferFormat &&
            combination->adapterFormat == D3DFMT_X8R8G8B8)
            return combination;
    }
    return nullptr;
}

// Rewrites only the fullscreen half and leaves the windowed flag alone, so the device does not
// change until something switches modes. A failed assertion leaves just this method; the calling
// test goes on.
void ShellTest::PointFullscreenHalfAt(UINT ordinal, D3DDEVTYPE type)
{
    DeviceRecord* device = FindDevice(ordinal, type);
    ASSERT_NE(device, nullptr);
    FormatCombination* combination = FindCombination(device, false, D3DFMT_X8R8G8B8);
    ASSERT_NE(combination, nullptr);
    DeviceSettings& settings = app->chosenSettings;
    settings.fullscreenAdapter = app->enumerator.adapters->PointerAt<AdapterRecord>(ordinal);
    settings.fullscreenDevice = device;
    settings.fullscreenCombination = combination;
    // The mode as the adapter lists it (Wine reports refresh rates as 0): a
    // half with a mode the adapter lacks is incomplete and is not switched to.
    settings.fullscreenMode = {1024, 768, 0, D3DFMT_X8R8G8B8};
    settings.fullscreenDepthStencil = D3DFMT_UNKNOWN;
    settings.fullscreenMultisampleType = D3DMULTISAMPLE_NONE;
    settings.fullscreenMultisampleQuality = 0;
    settings.fullscreenVertexProcessing = SOFTWARE_VP;
    settings.fullscreenPresentInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
}

// Sent, so it returns only once the command is handled, including the whole life of a dialog that
// it opens.
void ShellTest::SendCommand(WORD command)
{
    SendMessageA(app->mainWindow, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void ShellTest::IdleTurn()
{
    app->RunIdleDeviceWork();
}

void ShellTest::IdleTurnAfterSettling()
{
    Advance(1.0);
    IdleTurn();
}

HRESULT ShellTest::NextFrame()
{
    Advance(0.02);
    return app->RenderNextFrame();
}

SIZE ShellTest::FrameSizeFor(int clientWidth, int clientHeight) const
{
    // AdjustWindowRect moves left and top below zero, so the size is the difference of the edges:
    // -8 to 808 gives 816. The current style and menu count, so the result holds only for the
    // present window mode.
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(app->mainWindow, GWL_STYLE)),
                     GetMenu(app->mainWindow) != nullptr);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// Acts like a user dragging the border: the size changes between the enter and exit messages, and
// the idle turn then does the pending device work.
void ShellTest::ResizeClientTo(int width, int height)
{
    SendMessageA(app->mainWindow, WM_ENTERSIZEMOVE, 0, 0);
    ResizeClientByWindowManager(width, height);
    SendMessageA(app->mainWindow, WM_EXITSIZEMOVE, 0, 0);
    IdleTurn();
}

// Changes the size without the enter and exit messages, and leaves the idle turn to the test.
void ShellTest::ResizeClientByWindowManager(int width, int height)
{
    const SIZE frame = FrameSizeFor(width, height);
    SetWindowPos(app->mainWindow, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER);
}

void ShellTest::MoveWindowBy(int dx, int dy)
{
    SendMessageA(app->mainWindow, WM_ENTERSIZEMOVE, 0, 0);
    MoveWindowByWindowManager(dx, dy);
    SendMessageA(app->mainWindow, WM_EXITSIZEMOVE, 0, 0);
    IdleTurn();
}

void ShellTest::MoveWindowByWindowManager(int dx, int dy)
{
    RECT window = {};
    GetWindowRect(app->mainWindow, &window);
    SetWindowPos(app->mainWindow, nullptr, window.left + dx, window.top + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

void ShellTest::AnswerDialogsWith(int answer)
{
    dialogAnswer = answer;
    dialogsOpened = 0;
    // Points into the fixture, so it must be cleared before the fixture goes away; TearDown sees
    // to that if the test does not stop the answering.
    dialogCount = &dialogsOpened;
    answeringDialogs = true;
    answeredDialog = nullptr;
    answerTimer = SetTimer(nullptr, 0, 10, AnswerEveryDialog);
}

void ShellTest::StopAnsweringDialogs()
{
    // KillTimer does not remove a timer message that is already queued, so the flag keeps a late
    // tick from answering.
    answeringDialogs = false;
    KillTimer(nullptr, answerTimer);
    dialogCount = nullptr;
}

void ShellTest::OpenDialogAndAnswer(int answer, bool chooseFullscreen)
{
    dialogAnswer = answer;
    dialogChoosesFullscreen = chooseFullscreen;
    dialogsOpened = 0;
    dialogCount = &dialogsOpened;
    // The timer must exist before the command, which does not return until the dialog has closed.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, AnswerDialog);
    SendCommand(IDM_CHANGEDEVICE);
    // Needed when no dialog opened, since AnswerDialog then never stopped the timer; dialogsOpened
    // stays 0 in that case.
    KillTimer(nullptr, timer);
    dialogCount = nullptr;
}
