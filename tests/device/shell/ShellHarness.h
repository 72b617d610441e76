// Test harness for the application shell: a recording application, a scripted
// Direct3D object with fake devices behind the shell's seams, a scripted
// clock and a recorded message box, so that whole lifecycles run without a
// real device and without a box waiting for a click.
//
// Every hook, Pause call, device creation, message box and the fake device's
// lifecycle calls go to one log in the order they happen.
//
// The recording application also checks the order of the resource hooks on
// every route, and every test fails on a fault in it: CreateDeviceResources
// and RestoreDeviceResources only with a device, Restore only between Create
// and Destroy and never twice without InvalidateDeviceResources between,
// Invalidate only after a Restore (or at once after a failed one), Destroy
// only after a Create (or at once after a failed one) and never while the
// resources are restored, ShutdownScene only with nothing made.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/GraphicsApp.h"
#include "tests/fakes/FakeDevice9.h"
#include "tests/fakes/FakeDirect3D9.h"

struct RecordedBox
{
    HWND owner;
    std::string text;
    std::string title;
    UINT type;
    // The application's state while the box stood.
    bool deviceOpen;    // a device existed
    bool windowedStyle; // the main window had its windowed style (a caption)
    bool menuOnWindow;  // the main window had its menu
};

// The boxes shown since the harness was set up.
extern std::vector<RecordedBox> recordedBoxes;
// Runs once, inside the next box, while it stands (as the platform's modal
// loop of a box delivers what the user does on the main window meanwhile).
extern std::function<void()> whileNextBoxStands;

class CRecordingApp : public CGraphicsApp
{
public:
    explicit CRecordingApp(std::vector<std::string>* log) : log(log) {}

    // The hook fails with the code on its next `times` calls (-1: always),
    // after `after` more calls that succeed.
    void FailHook(const std::string& hook, HRESULT code, int times = -1, int after = 0);
    // The hook shows a fatal message (which closes the program) on its next
    // call, then returns S_OK as if nothing had happened.
    void ShowFatalInHook(const std::string& hook) { fatalHook = hook; }
    // The hook shows a box of its own on its next call (titled "ERROR", no
    // owner, as the demo's effect loader does) and, once it is answered, goes
    // on with its work on the device.
    void ShowBoxInHook(const std::string& hook) { boxHook = hook; }
    // The hook runs the action on its next call.
    void RunInHook(const std::string& hook, std::function<void()> action)
    {
        actionHook = hook;
        hookAction = std::move(action);
    }

    HRESULT PrepareWindowForModeChange() override;
    void UpdateFrameStats() override;
    HRESULT ValidateDeviceCaps(const D3DCAPS9* caps, DWORD flags, D3DFORMAT format) override;
    HRESULT InitScene() override;
    HRESULT CreateDeviceResources() override;
    HRESULT RestoreDeviceResources() override;
    HRESULT UpdateFrame() override;
    HRESULT RenderFrame() override;
    HRESULT InvalidateDeviceResources() override;
    HRESULT DestroyDeviceResources() override;
    HRESULT ShutdownScene() override;
    void Pause(bool pause) override;

    // Faults found in the order of the resource hooks, in words.
    std::vector<std::string> hookOrderFaults;
    // rebuildKeepsDeviceKind as each DestroyDeviceResources found it.
    std::vector<bool> keepsKindAtDestroy;

private:
    struct Failure
    {
        HRESULT code;
        int remaining;
        int passing;
    };
    std::string fatalHook;
    std::string boxHook;
    std::string actionHook;
    std::function<void()> hookAction;
    HRESULT Record(const char* hook);
    void CheckHookOrder(const std::string& hook, HRESULT result);

    std::vector<std::string>* log;
    std::map<std::string, Failure> failures;
    // What the hooks have done so far, for the order check.
    bool made = false;
    bool live = false;
    std::string lastResourceHook;
    bool lastResourceHookFailed = false;
};

class ShellTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the application (after the test has scripted the fakes).
    CRecordingApp& MakeApp();
    // Builds the application and runs Create; the log then starts empty.
    HRESULT MakeAndCreate(bool clearLog = true);

    // Moves the scripted clock (the frame timer's and the millisecond clock),
    // now or by a step on every reading.
    void Advance(double seconds);
    void AdvanceOnEveryReading(double seconds);

    // The log reduced to the named entries, in order.
    std::vector<std::string> Only(const std::vector<std::string>& names) const;
    // The log without the enumeration's ValidateDeviceCaps entries and the
    // fake devices' GetDeviceCaps / GetBackBuffer reads.
    std::vector<std::string> Events() const;

    // Records of the catalogue, for pointing a half of the settings elsewhere.
    DeviceRecord* FindDevice(UINT ordinal, D3DDEVTYPE type) const;
    FormatCombination* FindCombination(DeviceRecord* device, bool windowed,
                                       D3DFORMAT backBufferFormat) const;
    // Points the fullscreen half at the given device (1024x768 X8R8G8B8, the
    // listed refresh rate 0), a complete half.
    void PointFullscreenHalfAt(UINT ordinal, D3DDEVTYPE type);

    void SendCommand(WORD command);

    // An idle turn of the loop before the frame: an awaited rebuild, a
    // waiting Alt+Enter and a waiting size change are taken if they can be.
    void IdleTurn();
    // An idle turn after the size has stood still long enough.
    void IdleTurnAfterSettling();
    // One frame, after the clock moved on.
    HRESULT NextFrame();

    // A frame whose outer size gives this client size.
    SIZE FrameSizeFor(int clientWidth, int clientHeight) const;
    // A resize inside a sizing loop (as Windows drags a frame), then an idle turn.
    void ResizeClientTo(int width, int height);
    // A resize without a sizing loop, as a window manager under Wine makes it.
    void ResizeClientByWindowManager(int width, int height);
    // A move inside a sizing loop, or without one as a window manager makes it.
    void MoveWindowBy(int dx, int dy);
    void MoveWindowByWindowManager(int dx, int dy);

    // Opens the settings dialog by F2 and answers it as soon as it is open
    // (IDOK or IDCANCEL), after clicking "&Fullscreen" when asked to.
    void OpenDialogAndAnswer(int answer, bool chooseFullscreen = false);
    // Every settings dialog that opens from now on is answered so, and
    // counted in dialogsOpened, until StopAnsweringDialogs.
    void AnswerDialogsWith(int answer);
    void StopAnsweringDialogs();
    int dialogsOpened = 0;

    CFakeDirect3D9* direct3d = nullptr; // the test's own reference
    CFakeDevice9 halDevice;
    CFakeDevice9 refDevice;
    CFakeDevice9 swDevice;
    std::map<D3DDEVTYPE, HRESULT> createFailures; // CreateDevice fails for these types
    std::deque<HRESULT> createResults;            // the next CreateDevice calls fail so, any type
    bool createReturnsNull = false;               // the Direct3D object cannot be made
    std::vector<std::string> log;
    std::unique_ptr<CRecordingApp> app;
};

// Message boxes whose text is the code's text followed by the suffix.
std::string TextWith(HRESULT code, const char* suffix);
