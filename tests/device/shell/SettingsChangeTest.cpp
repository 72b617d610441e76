// Settings changed through the dialog and Alt+Enter, checked where they end:
// the arguments of CreateDevice and Reset. Also the routes where a half of
// the settings is missing or incomplete: chosen on demand, or refused with a
// notice while the device stays.
#include "tests/device/shell/ShellHarness.h"
#include "tests/support/DialogDriving.h"

#include <functional>

#include "devices/SettingsDialog.h"
#include "devices/SettingsHalves.h"
#include "tests/support/SameHalf.h"
#include "resources/resource.h"
#include "shell/ErrorMessages.h"

namespace
{
using Log = std::vector<std::string>;

// The dialog's part of a test: run inside its modal loop once its opening
// cascade is over (a timer message comes only when nothing is posted).
std::function<void(HWND)> dialogAction;
int actedDialogs = 0;

void CALLBACK ActInDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    CSettingsDialog* dialog = CSettingsDialog::activeDialog;
    if (!dialog || !dialog->dialogWindow)
        return;
    KillTimer(nullptr, timer);
    ++actedDialogs;
    std::function<void(HWND)> action = std::move(dialogAction);
    dialogAction = nullptr;
    if (action)
        action(dialog->dialogWindow);
}

// Leaves only the windowed (or only the fullscreen) combinations in a device
// script, or in those of every device type of an adapter.
void KeepOnly(FakeDeviceScript& device, bool windowed)
{
    auto& accepted = device.acceptedDeviceTypes;
    for (size_t i = accepted.size(); i-- > 0;)
        if (accepted[i].windowed != windowed)
            accepted.erase(accepted.begin() + static_cast<std::ptrdiff_t>(i));
}

void KeepOnly(FakeAdapterScript& adapter, bool windowed)
{
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF})
        KeepOnly(adapter.Device(type), windowed);
}

class SettingsChange : public ShellTest
{
protected:
    // Opens the dialog with F2's command, lets the action act in it, and
    // returns once the command is done.
    void UseDialog(std::function<void(HWND)> action)
    {
        dialogAction = std::move(action);
        actedDialogs = 0;
        UINT_PTR timer = SetTimer(nullptr, 0, 20, ActInDialog);
        SendCommand(IDM_CHANGEDEVICE);
        KillTimer(nullptr, timer);
        dialogAction = nullptr;
    }

    const FakeCreateDeviceCall& LastCreation() const { return direct3d->createDeviceCalls.back(); }
};
} // namespace

// Changed choices reach CreateDevice -----------------------------------------

struct ChoiceCase
{
    const char* name;
    std::vector<std::pair<int, const char*>> choices;
    // The values of the creation that the choices change, and what they
    // must be afterwards.
    std::function<std::vector<DWORD>(const FakeCreateDeviceCall&)> read;
    std::vector<DWORD> expected;
};

void PrintTo(const ChoiceCase& choice, std::ostream* out)
{
    *out << choice.name;
}

class SettingsChangeChoice : public SettingsChange, public testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(SettingsChangeChoice, ReachesCreateDevice)
{
    // A depth buffer is wanted, and 4 samples offer three quality levels.
    for (FakeMultisampleEntry& entry : direct3d->Adapter(0).hal.multisampleTypes)
        if (entry.type == D3DMULTISAMPLE_4_SAMPLES)
            entry.qualityLevels = 3;
    MakeApp();
    app->enumerator.wantsDepthBuffer = true;
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ASSERT_EQ(direct3d->createDeviceCalls.size(), 1u);
    // The start-up choice differs, so what arrives is the dialog's doing.
    ASSERT_NE(GetParam().read(LastCreation()), GetParam().expected);

    UseDialog(
        [](HWND dialog)
        {
            for (const auto& choice : GetParam().choices)
                Choose(dialog, choice.first, choice.second);
            Click(dialog, IDOK);
        });
    EXPECT_EQ(actedDialogs, 1);
    EXPECT_TRUE(recordedBoxes.empty());
    ASSERT_EQ(direct3d->createDeviceCalls.size(), 2u);
    const FakeCreateDeviceCall& after = LastCreation();
    EXPECT_EQ(after.deviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(after.presentParams.Windowed);
    EXPECT_EQ(GetParam().read(after), GetParam().expected);
    EXPECT_TRUE(app->running);
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, SettingsChangeChoice,
    testing::Values(
        ChoiceCase{"BackBufferFormat",
                   {{IDC_BACK_BUFFER_FORMAT_LIST, "D3DFMT_R5G6B5"}},
                   [](const FakeCreateDeviceCall& call)
                   { return std::vector<DWORD>{call.presentParams.BackBufferFormat}; },
                   {D3DFMT_R5G6B5}},
        ChoiceCase{"DepthFormat",
                   {{IDC_DEPTH_STENCIL_LIST, "D3DFMT_D24S8"}},
                   [](const FakeCreateDeviceCall& call)
                   {
                       return std::vector<DWORD>{
                           static_cast<DWORD>(call.presentParams.EnableAutoDepthStencil),
                           call.presentParams.AutoDepthStencilFormat};
                   },
                   {TRUE, D3DFMT_D24S8}},
        ChoiceCase{"MultisampleTypeAndQuality",
                   {{IDC_MULTISAMPLE_TYPE_LIST, "D3DMULTISAMPLE_4_SAMPLES"},
                    {IDC_MULTISAMPLE_QUALITY_LIST, "2"}},
                   [](const FakeCreateDeviceCall& call)
                   {
                       return std::vector<DWORD>{
                           static_cast<DWORD>(call.presentParams.MultiSampleType),
                           call.presentParams.MultiSampleQuality};
                   },
                   {D3DMULTISAMPLE_4_SAMPLES, 2}},
        ChoiceCase{"VertexProcessing",
                   {{IDC_VERTEX_PROCESSING_LIST, "SOFTWARE_VP"}},
                   [](const FakeCreateDeviceCall& call)
                   { return std::vector<DWORD>{call.behaviorFlags}; },
                   {D3DCREATE_SOFTWARE_VERTEXPROCESSING}},
        ChoiceCase{"PresentInterval",
                   {{IDC_PRESENT_INTERVAL_LIST, "D3DPRESENT_INTERVAL_ONE"}},
                   [](const FakeCreateDeviceCall& call)
                   { return std::vector<DWORD>{call.presentParams.PresentationInterval}; },
                   {D3DPRESENT_INTERVAL_ONE}}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// What the demo may keep across a close ---------------------------------------

// Only OK on the same adapter and device type tells the resource teardown
// that the next device is of its kind; another device type, and the close
// at exit, do not.
TEST_F(SettingsChange, OnlyARebuildOnTheSameAdapterAndDeviceTypeSaysTheKindIsKept)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    UseDialog([](HWND dialog) { Click(dialog, IDOK); });
    ASSERT_EQ(direct3d->createDeviceCalls.size(), 2u);
    EXPECT_EQ(app->keepsKindAtDestroy, std::vector<bool>{true});
    EXPECT_FALSE(app->rebuildKeepsDeviceKind);

    UseDialog(
        [](HWND dialog)
        {
            Choose(dialog, IDC_DEVICE_LIST, "D3DDEVTYPE_REF");
            Click(dialog, IDOK);
        });
    ASSERT_EQ(direct3d->createDeviceCalls.size(), 3u);
    EXPECT_EQ(LastCreation().deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(app->keepsKindAtDestroy, (std::vector<bool>{true, false}));

    SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(app->keepsKindAtDestroy, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(recordedBoxes.empty());
}

// Alt+Enter after a dialog OK --------------------------------------------------

// A change to the windowed half survives the round trip through fullscreen,
// and the fullscreen half is the one the dialog received.
TEST_F(SettingsChange, AltEnterAfterOkSwitchesBetweenTheHalvesTheDialogLeft)
{
    ASSERT_EQ(MakeAndCreate(), S_OK);
    const DeviceSettings startup = app->chosenSettings;
    UseDialog(
        [](HWND dialog)
        {
            Choose(dialog, IDC_BACK_BUFFER_FORMAT_LIST, "D3DFMT_R5G6B5");
            Click(dialog, IDOK);
        });
    ASSERT_EQ(LastCreation().presentParams.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_TRUE(SameHalf(app->chosenSettings, startup, false));

    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_EQ(halDevice.resetParams.size(), 1u);
    EXPECT_FALSE(halDevice.resetParams.back().Windowed);
    EXPECT_EQ(halDevice.resetParams.back().BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(halDevice.resetParams.back().BackBufferWidth, 1024u);

    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_EQ(halDevice.resetParams.size(), 2u);
    EXPECT_TRUE(halDevice.resetParams.back().Windowed);
    EXPECT_EQ(halDevice.resetParams.back().BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(direct3d->createDeviceCalls.size(), 2u);
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_TRUE(app->inWindow);
    EXPECT_TRUE(app->running);
}

// A device with fullscreen combinations only: choosing it leaves the windowed
// half alone, so Alt+Enter goes back to the windowed HAL device with its own
// formats, and the label says so.
TEST_F(SettingsChange, FullscreenOnlyDeviceChosenInTheDialogLeavesTheWindowedHalfWhole)
{
    KeepOnly(direct3d->Adapter(0).ref, false);
    ASSERT_EQ(MakeAndCreate(), S_OK);
    const DeviceSettings startup = app->chosenSettings;

    UseDialog(
        [](HWND dialog)
        {
            Choose(dialog, IDC_DEVICE_LIST, "D3DDEVTYPE_REF");
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FULLSCREEN), BST_CHECKED);
            Click(dialog, IDOK);
        });
    ASSERT_EQ(direct3d->createDeviceCalls.size(), 2u);
    EXPECT_EQ(LastCreation().deviceType, D3DDEVTYPE_REF);
    EXPECT_FALSE(LastCreation().presentParams.Windowed);
    EXPECT_FALSE(app->inWindow);
    EXPECT_TRUE(SameHalf(app->chosenSettings, startup, true));

    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_EQ(direct3d->createDeviceCalls.size(), 3u);
    EXPECT_EQ(LastCreation().deviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(LastCreation().presentParams.Windowed);
    EXPECT_EQ(LastCreation().presentParams.BackBufferFormat,
              startup.windowedCombination->backBufferFormat);
    EXPECT_EQ(std::string(app->deviceLabel).rfind("HAL", 0), 0u) << app->deviceLabel;

    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_EQ(direct3d->createDeviceCalls.size(), 4u);
    EXPECT_EQ(LastCreation().deviceType, D3DDEVTYPE_REF);
    EXPECT_FALSE(LastCreation().presentParams.Windowed);
    EXPECT_EQ(std::string(app->deviceLabel).rfind("REF", 0), 0u) << app->deviceLabel;
    EXPECT_TRUE(recordedBoxes.empty());
    EXPECT_TRUE(app->running);
}

// Incomplete settings --------------------------------------------------------

// An adapter whose windowed combinations do not fit the desktop: OK with it
// chosen is refused with a notice, and the device and settings stay.
TEST_F(SettingsChange, OkWithAnIncompleteHalfShowsANoticeAndKeepsTheDevice)
{
    const UINT ordinal =
        direct3d->AddAdapter("Fake sixteen-bit adapter", 800, 600, 60, D3DFMT_R5G6B5);
    FakeAdapterScript& sixteen = direct3d->Adapter(ordinal);
    sixteen.AddMode(800, 600, 60, D3DFMT_R5G6B5);
    sixteen.hal.SetCaps(D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DPRESENT_INTERVAL_IMMEDIATE);
    sixteen.hal.AcceptDeviceType(D3DFMT_R5G6B5, D3DFMT_R5G6B5, true);
    sixteen.hal.AcceptMultisample(D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 1);
    ASSERT_EQ(MakeAndCreate(), S_OK);
    const DeviceSettings before = app->chosenSettings;

    bool backBuffersOffered = true;
    UseDialog(
        [&](HWND dialog)
        {
            Choose(dialog, IDC_ADAPTER_LIST, "Fake sixteen-bit adapter");
            backBuffersOffered =
                SendDlgItemMessageA(dialog, IDC_BACK_BUFFER_FORMAT_LIST, CB_GETCOUNT, 0, 0) > 0;
            Click(dialog, IDOK);
        });
    EXPECT_EQ(actedDialogs, 1);
    EXPECT_FALSE(backBuffersOffered);
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, ErrorMessageText(APP_E_SETTINGS_INCOMPLETE));
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_FALSE(FatalMessageShown());
    EXPECT_EQ(
        Only({"InvalidateDeviceResources", "DestroyDeviceResources", "Reset", "CreateDevice(HAL)"}),
        Log{});
    EXPECT_EQ(direct3d->createDeviceCalls.size(), 1u);
    EXPECT_EQ(app->renderDevice, &halDevice);
    EXPECT_TRUE(app->chosenSettings.windowed);
    EXPECT_TRUE(SameHalf(app->chosenSettings, before, true));
    EXPECT_TRUE(SameHalf(app->chosenSettings, before, false));
    EXPECT_TRUE(app->running);
    EXPECT_EQ(CurrentPauseDepth(), 0);
}

// Nothing to switch to: a notice says why, and the program stays as it is.
TEST_F(SettingsChange, AltEnterWithoutAnyFullscreenSettingSaysWhyAndStays)
{
    KeepOnly(direct3d->Adapter(0), true);
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ASSERT_TRUE(app->inWindow);
    ASSERT_EQ(app->chosenSettings.fullscreenCombination, nullptr);

    SendCommand(IDM_TOGGLEFULLSCREEN);
    ASSERT_EQ(recordedBoxes.size(), 1u);
    EXPECT_EQ(recordedBoxes[0].text, ErrorMessageText(APP_E_NO_FULLSCREEN_SETTINGS));
    EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(Events(), (Log{"Pause(true)", "MessageBox", "Pause(false)"}));
    EXPECT_TRUE(app->inWindow);
    EXPECT_TRUE(app->chosenSettings.windowed);
    EXPECT_EQ(app->renderDevice, &halDevice);
    EXPECT_TRUE(app->running);
    EXPECT_EQ(CurrentPauseDepth(), 0);
}

TEST_F(SettingsChange, LeavingFullscreenWithoutAnyWindowedSettingSaysWhyAndStays)
{
    KeepOnly(direct3d->Adapter(0), false);
    ASSERT_EQ(MakeAndCreate(), S_OK);
    ASSERT_FALSE(app->inWindow);
    ASSERT_EQ(app->chosenSettings.windowedCombination, nullptr);

    const std::function<void()> commands[] = {
        [this] { SendCommand(IDM_TOGGLEFULLSCREEN); },
        [this] { UseDialog([](HWND dialog) { Click(dialog, IDOK); }); },
    };
    for (const auto& command : commands)
    {
        recordedBoxes.clear();
        log.clear();
        actedDialogs = 0;
        command();
        EXPECT_EQ(actedDialogs, 0);
        ASSERT_EQ(recordedBoxes.size(), 1u);
        EXPECT_EQ(recordedBoxes[0].text, ErrorMessageText(APP_E_NO_WINDOWED_SETTINGS));
        // A notice over the fullscreen device, owned by its window so that
        // it stands above it to be read.
        EXPECT_EQ(recordedBoxes[0].owner, app->mainWindow);
        EXPECT_EQ(recordedBoxes[0].type, static_cast<UINT>(MB_ICONWARNING));
        EXPECT_EQ(Only({"Reset", "CreateDevice(HAL)", "InvalidateDeviceResources"}), Log{});
        EXPECT_FALSE(app->inWindow);
        EXPECT_FALSE(app->chosenSettings.windowed);
        EXPECT_EQ(app->renderDevice, &halDevice);
        EXPECT_TRUE(app->running);
        EXPECT_EQ(CurrentPauseDepth(), 0);
    }
}
