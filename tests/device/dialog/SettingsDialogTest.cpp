// The Direct3D Settings dialog driven for real: opened on a hand-built
// catalogue, its posted cascade run through the message queue, then every
// list read back (items, item data, selection, enabled state).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestCatalogue.h"
#include "devices/SettingsDialog.h"
#include "resources/resource.h"
#include "tests/support/DialogDriving.h"

namespace
{

using Texts = std::vector<std::string>;

// Drives the settings dialog with real window messages on a made-up catalogue and compares what
// its lists show with what its working settings hold. The SettingsDialog fixture builds the
// catalogue and a starting DeviceSettings with a windowed and a fullscreen half. Tests either open
// the dialog modeless through CDialogUnderTest, pump the posted messages and look between steps,
// or run it modally through RunModalWith, which calls them back once the queue is idle. ReadList
// takes the snapshots kept in ListState, and EXPECT_SAME_HALF shows whether a half was changed.
struct ListState
{
    Texts texts;
    std::vector<LPARAM> data;
    // Zero-based index, or CB_ERR (-1) when no item is selected.
    int selected;
    bool enabled;
};

// Copies the combo box item by item, so the result stays as it was when the dialog refills the
// list later; a test has to read again after a change.
ListState ReadList(HWND dialog, int control)
{
    HWND list = GetDlgItem(dialog, control);
    ListState state{};
    const int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
    {
        // CB_GETLBTEXT is told no buffer size, so the buffer has to be larger than the longest
        // item. Adapter descriptions are the long ones, and they end at 511 characters.
        char text[1024] = {};
        SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        state.texts.push_back(text);
        state.data.push_back(SendMessageA(list, CB_GETITEMDATA, i, 0));
    }
    state.selected = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
    state.enabled = IsWindowEnabled(list) != FALSE;
    return state;
}

bool IsChecked(HWND dialog, int button)
{
    return IsDlgButtonChecked(dialog, button) == BST_CHECKED;
}

bool IsEnabled(HWND dialog, int control)
{
    return IsWindowEnabled(GetDlgItem(dialog, control)) != FALSE;
}

// Only the windowed (or only the fullscreen) button can be pressed, and it is
// the marked one: the disabled button is never the marked one.
void ExpectOnlyModeOffered(HWND dialog, bool windowed)
{
    const int offered = windowed ? IDC_WINDOWED : IDC_FULLSCREEN;
    const int refused = windowed ? IDC_FULLSCREEN : IDC_WINDOWED;
    EXPECT_TRUE(IsEnabled(dialog, offered)) << offered;
    EXPECT_FALSE(IsEnabled(dialog, refused)) << refused;
    EXPECT_TRUE(IsChecked(dialog, offered)) << offered;
    EXPECT_FALSE(IsChecked(dialog, refused)) << refused;
}

// The item data of a resolution holds the width in the low word and the height in the high word:
// 1024 by 768 gives 768 * 65536 + 1024 = 50332672, or 0x03000400.
LPARAM Packed(UINT width, UINT height)
{
    return static_cast<LPARAM>(MAKELONG(width, height));
}

// Pastes the half's name in front of the member names, so that "windowed" becomes windowedAdapter,
// windowedDevice and so on. As a macro it reports a failure at the line of the calling test, and
// the do/while makes it a single statement. A field added to the halves of DeviceSettings needs a
// line here, or its changes go unnoticed.
#define EXPECT_SAME_HALF(expected, actual, half)                                                   \
    do                                                                                             \
    {                                                                                              \
        EXPECT_EQ(expected.half##Adapter, actual.half##Adapter);                                   \
        EXPECT_EQ(expected.half##Device, actual.half##Device);                                     \
        EXPECT_EQ(expected.half##Combination, actual.half##Combination);                           \
        EXPECT_EQ(expected.half##Mode.Width, actual.half##Mode.Width);                             \
        EXPECT_EQ(expected.half##Mode.Height, actual.half##Mode.Height);                           \
        EXPECT_EQ(expected.half##Mode.RefreshRate, actual.half##Mode.RefreshRate);                 \
        EXPECT_EQ(expected.half##Mode.Format, actual.half##Mode.Format);                           \
        EXPECT_EQ(expected.half##DepthStencil, actual.half##DepthStencil);                         \
        EXPECT_EQ(expected.half##MultisampleType, actual.half##MultisampleType);                   \
        EXPECT_EQ(expected.half##MultisampleQuality, actual.half##MultisampleQuality);             \
        EXPECT_EQ(expected.half##VertexProcessing, actual.half##VertexProcessing);                 \
        EXPECT_EQ(expected.half##PresentInterval, actual.half##PresentInterval);                   \
    } while (0)

// Compares the mode flag and both halves, thus also the half that is not in use.
void ExpectSameSettings(const DeviceSettings& expected, const DeviceSettings& actual)
{
    EXPECT_EQ(expected.windowed, actual.windowed);
    EXPECT_SAME_HALF(expected, actual, windowed);
    EXPECT_SAME_HALF(expected, actual, fullscreen);
}

// Runs the dialog modally; once the opening cascade is over (a timer message
// is only made when no posted message waits), calls the action with the
// dialog's window.
std::function<void(HWND)> pendingAction;

// Runs the waiting action on the dialog's window from inside the modal message loop. The window is
// found through the static activeDialog, because a timer callback is handed no pointer of the
// test's.
void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Timers repeat, so this one is stopped before the action runs; otherwise it would fire again
    // whenever the action pumps messages.
    KillTimer(nullptr, timer);
    // The action is taken out of the global before it is called, so a tick that arrives meanwhile
    // finds nothing to do. The explicit null below is needed because a moved-from std::function is
    // left in an unspecified state.
    std::function<void(HWND)> action = std::move(pendingAction);
    pendingAction = nullptr;
    if (action && CSettingsDialog::activeDialog)
        action(CSettingsDialog::activeDialog->dialogWindow);
}

// Returns the value the dialog ended with. The action and the timer must be in place before
// RunModal, which does not return until the dialog is closed; so either the action closes it or
// something outside the test does.
INT_PTR RunModalWith(CSettingsDialog& dialog, std::function<void(HWND)> action)
{
    pendingAction = std::move(action);
    // With no window given, the timer belongs to the thread, and the dialog's own message loop
    // dispatches it to the callback.
    SetTimer(nullptr, 0, 10, RunPendingAction);
    return dialog.RunModal(nullptr);
}

// Opens the dialog modeless, so that a test can look at it between steps.
class CDialogUnderTest
{
public:
    CDialogUnderTest(CDeviceEnumerator& enumerator, const DeviceSettings& settings)
        : dialog(&enumerator, settings)
    {
        // WM_INITDIALOG arrives while this call is still running, so the dialog member has to be
        // constructed by now, which the initialiser list sees to. The notifications posted during
        // initialisation are still in the queue afterwards; whoever builds the object decides when
        // to pump them.
        window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SELECTDEVICE),
                                    nullptr, CSettingsDialog::ForwardDialogMessage, 0);
    }
    ~CDialogUnderTest()
    {
        // The destructor body runs before the members are destroyed, so the window goes while the
        // dialog object behind it still exists.
        if (window)
            DestroyWindow(window);
        // Empties the queue, so that no message of this dialog is left for the next test.
        RunPostedMessages();
    }

    CSettingsDialog dialog;
    HWND window = nullptr;
};

// Holds the made-up hardware and the starting settings. The primary adapter's HAL device has
// combinations for both modes and its reference device a fullscreen one only; the secondary
// adapter has a single HAL device. A test may add adapters or devices of its own before it opens
// the dialog, and it compares records by address through the pointers kept here.
class SettingsDialog : public ::testing::Test
{
protected:
    SettingsDialog()
    {
        enumerator.wantsDepthBuffer = true;

        primary = catalogue.AddAdapter(0, "Fake Primary Adapter");
        // The modes repeat sizes with other rates and other formats, so a list that fails to merge
        // sizes or to filter by format shows it. A rate of 0 is listed as "Default Rate".
        catalogue.AddMode(primary, 640, 480, 60, D3DFMT_X8R8G8B8);
        catalogue.AddMode(primary, 640, 480, 75, D3DFMT_X8R8G8B8);
        catalogue.AddMode(primary, 800, 600, 60, D3DFMT_X8R8G8B8);
        catalogue.AddMode(primary, 800, 600, 85, D3DFMT_X8R8G8B8);
        catalogue.AddMode(primary, 800, 600, 60, D3DFMT_R5G6B5);
        catalogue.AddMode(primary, 1024, 768, 0, D3DFMT_X8R8G8B8);
        catalogue.AddMode(primary, 1024, 768, 60, D3DFMT_X8R8G8B8);
        catalogue.AddMode(primary, 1024, 768, 60, D3DFMT_X1R5G5B5);

        hal = catalogue.AddDevice(primary, D3DDEVTYPE_HAL);
        // The recipe names the adapter format, the back buffer format, the windowed flag, the
        // depth formats, the multisample types with their number of quality levels, the depth and
        // multisample pairs that conflict, the vertex processing types and the present intervals.
        // The conflict of D24S8 with four samples is what makes the multisample list shrink in the
        // tests below.
        fullscreenArgb = catalogue.AddCombination(
            hal, {D3DFMT_X8R8G8B8,
                  D3DFMT_A8R8G8B8,
                  false,
                  {D3DFMT_D16, D3DFMT_D24S8},
                  {{D3DMULTISAMPLE_NONE, 1},
                   {D3DMULTISAMPLE_NONMASKABLE, 3},
                   {D3DMULTISAMPLE_4_SAMPLES, 3}},
                  {{D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES}},
                  {PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP},
                  {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                   D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_TWO}});
        // NONMASKABLE has 0 quality levels here, so choosing it in windowed mode gives an empty
        // quality list. The depth formats and vertex processing types differ from those of the
        // fullscreen twin, which tells the two apart in the lists.
        windowedArgb = catalogue.AddCombination(
            hal, {D3DFMT_X8R8G8B8,
                  D3DFMT_A8R8G8B8,
                  true,
                  {D3DFMT_D16, D3DFMT_D24X8},
                  {{D3DMULTISAMPLE_NONE, 1}, {D3DMULTISAMPLE_NONMASKABLE, 0}},
                  {},
                  {HARDWARE_VP, SOFTWARE_VP},
                  {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                   D3DPRESENT_INTERVAL_ONE}});
        // Shares the adapter format and the mode with fullscreenArgb and differs in the back
        // buffer, so the back buffer list has something to choose between.
        fullscreenXrgb = catalogue.AddCombination(hal, {D3DFMT_X8R8G8B8,
                                                        D3DFMT_X8R8G8B8,
                                                        false,
                                                        {D3DFMT_D16},
                                                        {{D3DMULTISAMPLE_NONE, 1}},
                                                        {},
                                                        {HARDWARE_VP, SOFTWARE_VP},
                                                        {D3DPRESENT_INTERVAL_DEFAULT}});
        windowedXrgb = catalogue.AddPlainCombination(hal, D3DFMT_X8R8G8B8, true);
        // Only a windowed combination uses this adapter format.
        windowedX1 = catalogue.AddPlainCombination(hal, D3DFMT_X1R5G5B5, true);
        fullscreenR5G6B5 = catalogue.AddPlainCombination(hal, D3DFMT_R5G6B5, false);

        reference = catalogue.AddDevice(primary, D3DDEVTYPE_REF);
        // With no windowed combination beside it, choosing this device forces the dialog out of
        // windowed mode.
        referenceFullscreen = catalogue.AddPlainCombination(reference, D3DFMT_X8R8G8B8, false);

        // Ordinal 1 was left out of the catalogue.
        secondary = catalogue.AddAdapter(2, "Fake Secondary Adapter");
        catalogue.AddMode(secondary, 1280, 1024, 60, D3DFMT_X8R8G8B8);
        secondaryHal = catalogue.AddDevice(secondary, D3DDEVTYPE_HAL);
        // The same choices in both modes.
        CombinationRecipe secondaryRecipe = {
            D3DFMT_X8R8G8B8,
            D3DFMT_X8R8G8B8,
            false,
            {D3DFMT_D24X8},
            {{D3DMULTISAMPLE_NONE, 1}},
            {},
            {HARDWARE_VP},
            {D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}};
        secondaryFullscreen = catalogue.AddCombination(secondaryHal, secondaryRecipe);
        secondaryRecipe.windowed = true;
        secondaryWindowed = catalogue.AddCombination(secondaryHal, secondaryRecipe);

        // Values that are not the first of their lists, so that a list that
        // only fell back to its first item shows.
        settings.windowed = true;
        settings.windowedAdapter = primary;
        settings.windowedDevice = hal;
        settings.windowedCombination = windowedArgb;
        settings.windowedMode = {1024, 768, 0, D3DFMT_X8R8G8B8};
        settings.windowedDepthStencil = D3DFMT_D24X8;
        settings.windowedMultisampleType = D3DMULTISAMPLE_NONE;
        settings.windowedMultisampleQuality = 0;
        settings.windowedVertexProcessing = SOFTWARE_VP;
        settings.windowedPresentInterval = D3DPRESENT_INTERVAL_ONE;

        settings.fullscreenAdapter = primary;
        settings.fullscreenDevice = hal;
        settings.fullscreenCombination = fullscreenArgb;
        // The second size of its format and the second rate of that size, so both lists have to
        // show index 1.
        settings.fullscreenMode = {800, 600, 85, D3DFMT_X8R8G8B8};
        settings.fullscreenDepthStencil = D3DFMT_D16;
        // Four samples go with D16, whereas D24S8 would conflict; quality 1 lies within the type's
        // three levels, 0 to 2. The half is therefore complete as it stands.
        settings.fullscreenMultisampleType = D3DMULTISAMPLE_4_SAMPLES;
        settings.fullscreenMultisampleQuality = 1;
        settings.fullscreenVertexProcessing = HARDWARE_VP;
        settings.fullscreenPresentInterval = D3DPRESENT_INTERVAL_ONE;
    }

    // Only the flag changes. The windowed half stays filled, so a test in fullscreen mode can also
    // check that the other half is left alone.
    DeviceSettings Fullscreen() const
    {
        DeviceSettings copy = settings;
        copy.windowed = false;
        return copy;
    }

    // Returns once the opening cascade is over: creating the window only posts the first
    // notification, and pumping the queue lets one list after the other fill. The heap object
    // keeps its address, so a reference to its working settings holds as long as the test keeps
    // the pointer.
    std::unique_ptr<CDialogUnderTest> Open(const DeviceSettings& start)
    {
        auto open = std::make_unique<CDialogUnderTest>(enumerator, start);
        EXPECT_NE(nullptr, open->window);
        RunPostedMessages();
        return open;
    }

    // Declared before the catalogue, which is constructed with a reference to it.
    CDeviceEnumerator enumerator;
    CTestCatalogue catalogue{enumerator};
    AdapterRecord* primary = nullptr;
    AdapterRecord* secondary = nullptr;
    DeviceRecord* hal = nullptr;
    DeviceRecord* reference = nullptr;
    DeviceRecord* secondaryHal = nullptr;
    FormatCombination* fullscreenArgb = nullptr;
    FormatCombination* windowedArgb = nullptr;
    FormatCombination* fullscreenXrgb = nullptr;
    FormatCombination* windowedXrgb = nullptr;
    FormatCombination* windowedX1 = nullptr;
    FormatCombination* fullscreenR5G6B5 = nullptr;
    FormatCombination* referenceFullscreen = nullptr;
    FormatCombination* secondaryFullscreen = nullptr;
    FormatCombination* secondaryWindowed = nullptr;
    DeviceSettings settings;
};

TEST_F(SettingsDialog, ConstructionMakesItTheActiveDialogUntilDestroyed)
{
    {
        CSettingsDialog first(&enumerator, settings);
        EXPECT_EQ(&first, CSettingsDialog::activeDialog);
        // The object constructed last takes over while the first one still lives. At the end of
        // the block the second is destroyed before the first, and after both the pointer has to be
        // null.
        CSettingsDialog second(&enumerator, settings);
        EXPECT_EQ(&second, CSettingsDialog::activeDialog);
    }
    EXPECT_EQ(nullptr, CSettingsDialog::activeDialog);
}

TEST_F(SettingsDialog, TakeSettingsCopiesTheWorkingCopyWhole)
{
    // No window is opened: the working copy is filled by the constructor alone.
    CSettingsDialog dialog(&enumerator, settings);
    DeviceSettings taken;
    dialog.TakeSettings(taken);
    ExpectSameSettings(settings, taken);
}

TEST_F(SettingsDialog, SignalsItsOwnSelectionsByPostingThem)
{
    // Built directly, because Open would pump the queue and hide the state between creation and
    // cascade.
    CDialogUnderTest open(enumerator, settings);
    ASSERT_NE(nullptr, open.window);

    // Initialisation has run; the adapter's notification waits in the queue.
    ListState adapters = ReadList(open.window, IDC_ADAPTER_LIST);
    EXPECT_EQ(0, adapters.selected);
    // The adapter is already selected and the device list still empty, which shows that the
    // notification was posted. Had it been sent, the devices would have been filled in during
    // creation.
    EXPECT_EQ(Texts{}, ReadList(open.window, IDC_DEVICE_LIST).texts);

    RunPostedMessages();
    EXPECT_EQ((Texts{"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}),
              ReadList(open.window, IDC_DEVICE_LIST).texts);
}

TEST_F(SettingsDialog, ListsAdaptersAndDevicesOfTheCurrentAdapter)
{
    struct Case
    {
        AdapterRecord* adapter;
        DeviceRecord* device;
        FormatCombination* combination;
        int adapterIndex;
        Texts devices;
    };
    const Case cases[] = {
        {primary, hal, windowedArgb, 0, {"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}},
        {secondary, secondaryHal, secondaryWindowed, 1, {"D3DDEVTYPE_HAL"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.adapter->identifier.Description);
        DeviceSettings start = settings;
        start.windowedAdapter = c.adapter;
        start.windowedDevice = c.device;
        start.windowedCombination = c.combination;
        auto open = Open(start);

        ListState adapters = ReadList(open->window, IDC_ADAPTER_LIST);
        EXPECT_EQ((Texts{"Fake Primary Adapter", "Fake Secondary Adapter"}), adapters.texts);
        // The item data is the address of the record, so a selection can be traced to its record
        // without comparing names.
        EXPECT_EQ((std::vector<LPARAM>{reinterpret_cast<LPARAM>(primary),
                                       reinterpret_cast<LPARAM>(secondary)}),
                  adapters.data);
        EXPECT_EQ(c.adapterIndex, adapters.selected);

        ListState devices = ReadList(open->window, IDC_DEVICE_LIST);
        EXPECT_EQ(c.devices, devices.texts);
        EXPECT_EQ(reinterpret_cast<LPARAM>(c.device), devices.data[0]);
        EXPECT_EQ(0, devices.selected);
        // Filling the lists must not lose the combination the dialog was opened with.
        EXPECT_EQ(c.combination, open->dialog.workingSettings.windowedCombination);
    }
}

TEST_F(SettingsDialog, OkWithoutChangesReturnsTheSettingsItGot)
{
    for (bool windowed : {true, false})
    {
        SCOPED_TRACE(windowed ? "windowed" : "fullscreen");
        DeviceSettings start = settings;
        start.windowed = windowed;
        CSettingsDialog dialog(&enumerator, start);

        bool complete = false;
        const INT_PTR result = RunModalWith(dialog,
                                            [&](HWND window)
                                            {
                                                // The action runs inside RunModal, with the cascade
                                                // finished and the window still open; the answer is
                                                // carried out through the captured variable.
                                                complete = dialog.HasCompleteSettings();
                                                Click(window, IDOK);
                                            });

        EXPECT_EQ(IDOK, result);
        EXPECT_TRUE(complete);
        DeviceSettings taken;
        dialog.TakeSettings(taken);
        // The dialog writes its working settings while it fills its lists, so equality here means
        // that the opening cascade chose again just what it was given, in both modes.
        ExpectSameSettings(start, taken);
    }
}

TEST_F(SettingsDialog, CancelAndClosingEndWithCancel)
{
    // Closing the window by WM_CLOSE has to give the same result as pressing Cancel.
    const std::function<void(HWND)> endings[] = {
        [](HWND window) { Click(window, IDCANCEL); },
        [](HWND window) { SendMessageA(window, WM_CLOSE, 0, 0); },
    };
    for (const auto& ending : endings)
    {
        CSettingsDialog dialog(&enumerator, settings);
        EXPECT_EQ(IDCANCEL, RunModalWith(dialog, ending));
    }
}

TEST_F(SettingsDialog, ChosenSettingsComeBackAfterOk)
{
    CSettingsDialog dialog(&enumerator, settings);
    const INT_PTR result =
        RunModalWith(dialog,
                     [](HWND window)
                     {
                         // The other back buffer format leads to windowedXrgb, and the lists below
                         // are filled from it. D24X8 gives way to D16 and interval ONE to DEFAULT,
                         // while software vertex processing is kept.
                         Choose(window, IDC_BACK_BUFFER_FORMAT_LIST, "D3DFMT_X8R8G8B8");
                         Click(window, IDOK);
                     });
    ASSERT_EQ(IDOK, result);
    DeviceSettings taken;
    dialog.TakeSettings(taken);
    EXPECT_EQ(windowedXrgb, taken.windowedCombination);
    EXPECT_EQ(D3DFMT_D16, taken.windowedDepthStencil);
    EXPECT_EQ(SOFTWARE_VP, taken.windowedVertexProcessing);
    EXPECT_EQ(static_cast<DWORD>(D3DPRESENT_INTERVAL_DEFAULT), taken.windowedPresentInterval);
    // A choice made in windowed mode must leave the fullscreen half alone.
    EXPECT_SAME_HALF(settings, taken, fullscreen);
}

TEST_F(SettingsDialog, WindowedModeShowsTheDesktopModeAsThreeDisabledItems)
{
    struct Case
    {
        UINT refreshRate;
        const char* rateText;
    };
    // The two rates cover both texts of the list: 0 has a name of its own, and 60 is written with
    // its unit.
    for (const Case& c : {Case{0, "Default Rate"}, Case{60, "60 Hz"}})
    {
        SCOPED_TRACE(c.rateText);
        DeviceSettings start = settings;
        start.windowedMode.RefreshRate = c.refreshRate;
        auto open = Open(start);

        EXPECT_TRUE(IsChecked(open->window, IDC_WINDOWED));
        EXPECT_FALSE(IsChecked(open->window, IDC_FULLSCREEN));
        EXPECT_TRUE(IsEnabled(open->window, IDC_WINDOWED));
        EXPECT_TRUE(IsEnabled(open->window, IDC_FULLSCREEN));

        ListState format = ReadList(open->window, IDC_ADAPTER_FORMAT_LIST);
        EXPECT_EQ(Texts{"D3DFMT_X8R8G8B8"}, format.texts);
        EXPECT_EQ(std::vector<LPARAM>{D3DFMT_X8R8G8B8}, format.data);
        ListState resolution = ReadList(open->window, IDC_RESOLUTION_LIST);
        EXPECT_EQ(Texts{"1024 by 768"}, resolution.texts);
        EXPECT_EQ(std::vector<LPARAM>{Packed(1024, 768)}, resolution.data);
        ListState rate = ReadList(open->window, IDC_REFRESH_RATE_LIST);
        EXPECT_EQ(Texts{c.rateText}, rate.texts);
        EXPECT_EQ(std::vector<LPARAM>{static_cast<LPARAM>(c.refreshRate)}, rate.data);
        for (const ListState& list : {format, resolution, rate})
        {
            EXPECT_EQ(0, list.selected);
            EXPECT_FALSE(list.enabled);
        }
        // The lists are disabled but still carry the desktop mode as their item data; showing them
        // must write nothing else into the settings.
        ExpectSameSettings(start, open->dialog.workingSettings);
    }
}

TEST_F(SettingsDialog, WindowedModeOffersTheWindowedCombinationsOfTheDesktopFormat)
{
    auto open = Open(settings);
    HWND window = open->window;

    ListState backBuffer = ReadList(window, IDC_BACK_BUFFER_FORMAT_LIST);
    EXPECT_EQ((Texts{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8"}), backBuffer.texts);
    EXPECT_EQ((std::vector<LPARAM>{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}), backBuffer.data);
    EXPECT_EQ(0, backBuffer.selected);

    ListState depth = ReadList(window, IDC_DEPTH_STENCIL_LIST);
    EXPECT_EQ((Texts{"D3DFMT_D16", "D3DFMT_D24X8"}), depth.texts);
    EXPECT_EQ((std::vector<LPARAM>{D3DFMT_D16, D3DFMT_D24X8}), depth.data);
    // D24X8 is the second depth format. Like SOFTWARE_VP at index 1 and interval ONE at index 2
    // below, it shows that the starting value was selected and not the first item.
    EXPECT_EQ(1, depth.selected);
    EXPECT_TRUE(depth.enabled);

    ListState multisample = ReadList(window, IDC_MULTISAMPLE_TYPE_LIST);
    EXPECT_EQ((Texts{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_NONMASKABLE"}), multisample.texts);
    EXPECT_EQ(0, multisample.selected);
    ListState quality = ReadList(window, IDC_MULTISAMPLE_QUALITY_LIST);
    // A type with one quality level offers the single level 0.
    EXPECT_EQ(Texts{"0"}, quality.texts);
    EXPECT_EQ(0, quality.selected);

    ListState vertexProcessing = ReadList(window, IDC_VERTEX_PROCESSING_LIST);
    EXPECT_EQ((Texts{"HARDWARE_VP", "SOFTWARE_VP"}), vertexProcessing.texts);
    EXPECT_EQ((std::vector<LPARAM>{HARDWARE_VP, SOFTWARE_VP}), vertexProcessing.data);
    EXPECT_EQ(1, vertexProcessing.selected);

    ListState interval = ReadList(window, IDC_PRESENT_INTERVAL_LIST);
    EXPECT_EQ((Texts{"D3DPRESENT_INTERVAL_IMMEDIATE", "D3DPRESENT_INTERVAL_DEFAULT",
                     "D3DPRESENT_INTERVAL_ONE"}),
              interval.texts);
    // IMMEDIATE is 0x80000000, which does not fit a signed 32-bit LPARAM; inside the braces the
    // conversion has to be written out.
    EXPECT_EQ((std::vector<LPARAM>{static_cast<LPARAM>(D3DPRESENT_INTERVAL_IMMEDIATE),
                                   D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE}),
              interval.data);
    EXPECT_EQ(2, interval.selected);

    for (int control :
         {IDC_BACK_BUFFER_FORMAT_LIST, IDC_MULTISAMPLE_TYPE_LIST, IDC_MULTISAMPLE_QUALITY_LIST,
          IDC_VERTEX_PROCESSING_LIST, IDC_PRESENT_INTERVAL_LIST, IDC_ADAPTER_LIST, IDC_DEVICE_LIST})
        EXPECT_TRUE(IsEnabled(window, control)) << control;
}

TEST_F(SettingsDialog, FullscreenAdapterFormatsComeFromEveryCombination)
{
    auto open = Open(Fullscreen());
    EXPECT_TRUE(IsChecked(open->window, IDC_FULLSCREEN));
    EXPECT_FALSE(IsChecked(open->window, IDC_WINDOWED));

    ListState format = ReadList(open->window, IDC_ADAPTER_FORMAT_LIST);
    // The formats stand in the order in which the device's combinations first use them, without
    // repeats: four X8R8G8B8 combinations give one item. X1R5G5B5 appears although its only
    // combination is a windowed one.
    EXPECT_EQ((Texts{"D3DFMT_X8R8G8B8", "D3DFMT_X1R5G5B5", "D3DFMT_R5G6B5"}), format.texts);
    EXPECT_EQ((std::vector<LPARAM>{D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5}), format.data);
    EXPECT_EQ(0, format.selected);
    for (int control : {IDC_ADAPTER_FORMAT_LIST, IDC_RESOLUTION_LIST, IDC_REFRESH_RATE_LIST})
        EXPECT_TRUE(IsEnabled(open->window, control)) << control;

    ListState backBuffer = ReadList(open->window, IDC_BACK_BUFFER_FORMAT_LIST);
    // Unlike the adapter formats, these come from the fullscreen combinations of the chosen
    // adapter format only: fullscreenArgb and fullscreenXrgb.
    EXPECT_EQ((Texts{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8"}), backBuffer.texts);
    EXPECT_EQ(0, backBuffer.selected);
}

TEST_F(SettingsDialog, FullscreenResolutionsHoldOneItemPerSizeAndRatesPerSize)
{
    auto open = Open(Fullscreen());
    HWND window = open->window;
    // A reference, not a copy, so the checks further down see what the dialog has written since.
    const DeviceSettings& working = open->dialog.workingSettings;

    ListState resolution = ReadList(window, IDC_RESOLUTION_LIST);
    // Six X8R8G8B8 modes shrink to three sizes, since each size is there with two rates. The 800
    // by 600 mode in R5G6B5 and the 1024 by 768 mode in X1R5G5B5 do not count here.
    EXPECT_EQ((Texts{"640 by 480", "800 by 600", "1024 by 768"}), resolution.texts);
    EXPECT_EQ((std::vector<LPARAM>{Packed(640, 480), Packed(800, 600), Packed(1024, 768)}),
              resolution.data);
    EXPECT_EQ(1, resolution.selected);
    ListState rate = ReadList(window, IDC_REFRESH_RATE_LIST);
    EXPECT_EQ((Texts{"60 Hz", "85 Hz"}), rate.texts);
    EXPECT_EQ((std::vector<LPARAM>{60, 85}), rate.data);
    EXPECT_EQ(1, rate.selected);

    // The wanted rate is not offered at the new size: the first rate is taken.
    Choose(window, IDC_RESOLUTION_LIST, "1024 by 768");
    rate = ReadList(window, IDC_REFRESH_RATE_LIST);
    EXPECT_EQ((Texts{"Default Rate", "60 Hz"}), rate.texts);
    EXPECT_EQ((std::vector<LPARAM>{0, 60}), rate.data);
    EXPECT_EQ(0, rate.selected);
    EXPECT_EQ(1024u, working.fullscreenMode.Width);
    EXPECT_EQ(768u, working.fullscreenMode.Height);
    // The 85 Hz held for 800 by 600 does not exist at 1024 by 768, and the first rate there is 0.
    EXPECT_EQ(0u, working.fullscreenMode.RefreshRate);

    Choose(window, IDC_REFRESH_RATE_LIST, "60 Hz");
    EXPECT_EQ(60u, working.fullscreenMode.RefreshRate);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());

    // Another adapter format offers only its own sizes.
    Choose(window, IDC_ADAPTER_FORMAT_LIST, "D3DFMT_R5G6B5");
    // The adapter has a single R5G6B5 mode, 800 by 600 at 60 Hz, so the size and the rate held
    // before are both replaced.
    EXPECT_EQ(Texts{"800 by 600"}, ReadList(window, IDC_RESOLUTION_LIST).texts);
    EXPECT_EQ(Texts{"60 Hz"}, ReadList(window, IDC_REFRESH_RATE_LIST).texts);
    EXPECT_EQ(Texts{"D3DFMT_R5G6B5"}, ReadList(window, IDC_BACK_BUFFER_FORMAT_LIST).texts);
    EXPECT_EQ(D3DFMT_R5G6B5, working.fullscreenMode.Format);
    EXPECT_EQ(800u, working.fullscreenMode.Width);
    EXPECT_EQ(fullscreenR5G6B5, working.fullscreenCombination);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());
}

TEST_F(SettingsDialog, FormatOnlyWindowedCombinationsUseLeavesTheBackBufferListEmpty)
{
    CSettingsDialog dialog(&enumerator, Fullscreen());
    // Starts with the value the test does not want, so an action that failed to run would show up
    // in the check below.
    bool complete = true;
    ListState backBuffer{}, depth{}, resolution{};
    const INT_PTR result =
        RunModalWith(dialog,
                     [&](HWND window)
                     {
                         Choose(window, IDC_ADAPTER_FORMAT_LIST, "D3DFMT_X1R5G5B5");
                         // The lists are read inside the action, because the window is gone once
                         // RunModal has returned.
                         resolution = ReadList(window, IDC_RESOLUTION_LIST);
                         backBuffer = ReadList(window, IDC_BACK_BUFFER_FORMAT_LIST);
                         depth = ReadList(window, IDC_DEPTH_STENCIL_LIST);
                         complete = dialog.HasCompleteSettings();
                         Click(window, IDOK);
                     });

    EXPECT_EQ(Texts{"1024 by 768"}, resolution.texts);
    EXPECT_EQ(Texts{}, backBuffer.texts);
    EXPECT_EQ(CB_ERR, backBuffer.selected);
    // The lists after it keep what they had; the half keeps no combination
    // of another mode, so it is plainly incomplete.
    EXPECT_EQ((Texts{"D3DFMT_D16", "D3DFMT_D24S8"}), depth.texts);
    EXPECT_EQ(nullptr, dialog.workingSettings.fullscreenCombination);
    EXPECT_EQ(D3DFMT_X1R5G5B5, dialog.workingSettings.fullscreenMode.Format);
    // OK is accepted, but the copy cannot make a device.
    EXPECT_EQ(IDOK, result);
    EXPECT_FALSE(complete);
    // The windowed half, which the user did not touch, is as received.
    EXPECT_SAME_HALF(settings, dialog.workingSettings, windowed);
}

TEST_F(SettingsDialog, ConflictingMultisampleTypeFollowsTheDepthFormat)
{
    auto open = Open(Fullscreen());
    HWND window = open->window;
    const DeviceSettings& working = open->dialog.workingSettings;
    const Texts allTypes = {"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_NONMASKABLE",
                            "D3DMULTISAMPLE_4_SAMPLES"};

    ListState multisample = ReadList(window, IDC_MULTISAMPLE_TYPE_LIST);
    EXPECT_EQ(allTypes, multisample.texts);
    EXPECT_EQ((std::vector<LPARAM>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONMASKABLE,
                                   D3DMULTISAMPLE_4_SAMPLES}),
              multisample.data);
    // Index 2 is the starting type of four samples; it is offered because D16 does not conflict
    // with it.
    EXPECT_EQ(2, multisample.selected);

    // D24S8 conflicts with four samples, so that item disappears and the selection falls to the
    // first one left, NONE. As NONE has one level, the quality drops from 1 to 0 as well.
    Choose(window, IDC_DEPTH_STENCIL_LIST, "D3DFMT_D24S8");
    multisample = ReadList(window, IDC_MULTISAMPLE_TYPE_LIST);
    EXPECT_EQ((Texts{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_NONMASKABLE"}), multisample.texts);
    EXPECT_EQ(0, multisample.selected);
    EXPECT_EQ(D3DFMT_D24S8, working.fullscreenDepthStencil);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, working.fullscreenMultisampleType);
    EXPECT_EQ(0u, working.fullscreenMultisampleQuality);

    Choose(window, IDC_DEPTH_STENCIL_LIST, "D3DFMT_D16");
    multisample = ReadList(window, IDC_MULTISAMPLE_TYPE_LIST);
    EXPECT_EQ(allTypes, multisample.texts);
    // The item for four samples is back, but the choice is not: NONE, taken during the conflict,
    // is now the working type and is offered here too.
    EXPECT_EQ(0, multisample.selected);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());
}

TEST_F(SettingsDialog, ConflictingStartingPairFallsBackToTheFirstOfferedType)
{
    DeviceSettings start = Fullscreen();
    // Together with the fixture's four samples and quality 1 this makes a pair the combination
    // forbids. The cascade settles it while the dialog opens: the depth format stays and the
    // multisample type gives way.
    start.fullscreenDepthStencil = D3DFMT_D24S8;
    auto open = Open(start);
    EXPECT_EQ(D3DFMT_D24S8, open->dialog.workingSettings.fullscreenDepthStencil);
    EXPECT_EQ(D3DMULTISAMPLE_NONE, open->dialog.workingSettings.fullscreenMultisampleType);
    EXPECT_EQ(0u, open->dialog.workingSettings.fullscreenMultisampleQuality);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());
}

TEST_F(SettingsDialog, QualityListCountsTheLevelsOfTheChosenType)
{
    struct Case
    {
        bool windowed;
        const char* type;
        Texts levels;
        int selected;
    };
    // Both fullscreen types with three levels keep the starting quality 1. NONE has level 0 only,
    // so the selection drops to it, and the windowed NONMASKABLE type has no level, hence an empty
    // list and CB_ERR.
    const Case cases[] = {
        {false, "D3DMULTISAMPLE_4_SAMPLES", {"0", "1", "2"}, 1},
        {false, "D3DMULTISAMPLE_NONMASKABLE", {"0", "1", "2"}, 1},
        {false, "D3DMULTISAMPLE_NONE", {"0"}, 0},
        {true, "D3DMULTISAMPLE_NONMASKABLE", {}, CB_ERR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        DeviceSettings start = settings;
        start.windowed = c.windowed;
        // A new dialog for each case, so that the quality starts from the fixture's value and not
        // from what the case before left behind.
        auto open = Open(start);
        Choose(open->window, IDC_MULTISAMPLE_TYPE_LIST, c.type);

        ListState quality = ReadList(open->window, IDC_MULTISAMPLE_QUALITY_LIST);
        EXPECT_EQ(c.levels, quality.texts);
        for (size_t i = 0; i < quality.data.size(); ++i)
            EXPECT_EQ(static_cast<LPARAM>(i), quality.data[i]);
        EXPECT_EQ(c.selected, quality.selected);
    }
}

TEST_F(SettingsDialog, TypeWithoutQualityLevelsKeepsTheWorkingQuality)
{
    auto open = Open(settings);
    Choose(open->window, IDC_MULTISAMPLE_TYPE_LIST, "D3DMULTISAMPLE_NONMASKABLE");
    EXPECT_EQ(D3DMULTISAMPLE_NONMASKABLE, open->dialog.workingSettings.windowedMultisampleType);
    EXPECT_EQ(0u, open->dialog.workingSettings.windowedMultisampleQuality);
    // The type's level count is 0, and not even quality 0 lies below that, so the settings do not
    // count as complete although the field holds a plain 0.
    EXPECT_FALSE(open->dialog.HasCompleteSettings());
}

TEST_F(SettingsDialog, DeviceWithFullscreenCombinationsOnlyMarksFullscreen)
{
    auto open = Open(settings);
    HWND window = open->window;
    // The reference device has no windowed combination, so this choice alone moves the dialog to
    // fullscreen mode, without a click on the radio button.
    Choose(window, IDC_DEVICE_LIST, "D3DDEVTYPE_REF");
    ExpectOnlyModeOffered(window, false);

    const DeviceSettings& working = open->dialog.workingSettings;
    EXPECT_FALSE(working.windowed);
    EXPECT_EQ(reference, working.fullscreenDevice);
    EXPECT_EQ(referenceFullscreen, working.fullscreenCombination);
    EXPECT_EQ(Texts{"D3DFMT_X8R8G8B8"}, ReadList(window, IDC_ADAPTER_FORMAT_LIST).texts);
    EXPECT_TRUE(ReadList(window, IDC_ADAPTER_FORMAT_LIST).enabled);
    EXPECT_EQ(Texts{"D3DFMT_X8R8G8B8"}, ReadList(window, IDC_BACK_BUFFER_FORMAT_LIST).texts);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());
    // The device went into the fullscreen half, where it is used; the
    // windowed half the user left is as received and still usable.
    EXPECT_SAME_HALF(settings, working, windowed);
    // Completeness is judged for the half the flag names, so turning the flag on a copy lets the
    // test ask about the half that is not in use.
    DeviceSettings windowedHalf = working;
    windowedHalf.windowed = true;
    EXPECT_TRUE(SettingsAreComplete(enumerator, windowedHalf));

    Choose(window, IDC_DEVICE_LIST, "D3DDEVTYPE_HAL");
    // The HAL device makes windowed mode available again, but the dialog stays in fullscreen until
    // the user clicks.
    EXPECT_TRUE(IsEnabled(window, IDC_WINDOWED));
    EXPECT_TRUE(IsChecked(window, IDC_FULLSCREEN));

    // Back in windowed operation on the HAL device, nothing of the detour
    // shows in the windowed half (the fullscreen half holds the user's
    // fullscreen choices).
    Click(window, IDC_WINDOWED);
    EXPECT_TRUE(working.windowed);
    EXPECT_SAME_HALF(settings, working, windowed);
    EXPECT_EQ(hal, working.fullscreenDevice);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());
}

TEST_F(SettingsDialog, DeviceWithWindowedCombinationsOnlyMarksWindowed)
{
    // Added before Open, because the device list is filled while the dialog opens.
    DeviceRecord* software = catalogue.AddDevice(primary, D3DDEVTYPE_SW);
    FormatCombination* softwareWindowed =
        catalogue.AddPlainCombination(software, D3DFMT_X8R8G8B8, true);
    auto open = Open(Fullscreen());
    HWND window = open->window;
    ASSERT_TRUE(IsChecked(window, IDC_FULLSCREEN));
    // The mirror of the test before: a device with a windowed combination only pulls the dialog
    // out of fullscreen mode.
    Choose(window, IDC_DEVICE_LIST, "D3DDEVTYPE_SW");
    ExpectOnlyModeOffered(window, true);

    const DeviceSettings& working = open->dialog.workingSettings;
    EXPECT_TRUE(working.windowed);
    EXPECT_EQ(software, working.windowedDevice);
    EXPECT_EQ(softwareWindowed, working.windowedCombination);
    EXPECT_FALSE(ReadList(window, IDC_ADAPTER_FORMAT_LIST).enabled);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());
    // The fullscreen half still names the HAL device, since the software device was written into
    // the windowed half alone.
    EXPECT_SAME_HALF(settings, working, fullscreen);
}

// An adapter whose windowed combinations do not use the desktop format: the
// windowed half names it with no combination, the fullscreen half is as
// received, and nothing mixes the two adapters.
TEST_F(SettingsDialog, AdapterWithoutCombinationForTheDesktopLeavesTheHalfIncomplete)
{
    AdapterRecord* third = catalogue.AddAdapter(3, "Fake Sixteen-Bit Adapter");
    catalogue.AddMode(third, 800, 600, 60, D3DFMT_R5G6B5);
    DeviceRecord* thirdHal = catalogue.AddDevice(third, D3DDEVTYPE_HAL);
    // The windowed half keeps the desktop format X8R8G8B8, and this single windowed combination is
    // in R5G6B5, so no back buffer format can be offered.
    catalogue.AddPlainCombination(thirdHal, D3DFMT_R5G6B5, true);
    auto open = Open(settings);
    HWND window = open->window;
    Choose(window, IDC_ADAPTER_LIST, "Fake Sixteen-Bit Adapter");

    EXPECT_TRUE(IsChecked(window, IDC_WINDOWED));
    EXPECT_EQ(Texts{}, ReadList(window, IDC_BACK_BUFFER_FORMAT_LIST).texts);
    const DeviceSettings& working = open->dialog.workingSettings;
    EXPECT_EQ(third, working.windowedAdapter);
    EXPECT_EQ(thirdHal, working.windowedDevice);
    EXPECT_EQ(nullptr, working.windowedCombination);
    EXPECT_FALSE(open->dialog.HasCompleteSettings());
    EXPECT_SAME_HALF(settings, working, fullscreen);

    // Going back to the first adapter makes the half whole again.
    Choose(window, IDC_ADAPTER_LIST, "Fake Primary Adapter");
    EXPECT_EQ(primary, working.windowedAdapter);
    EXPECT_EQ(hal, working.windowedDevice);
    // The half held no combination to look for, so the first item of the refilled list is taken,
    // and that is windowedArgb.
    EXPECT_EQ(windowedArgb, working.windowedCombination);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());
}

TEST_F(SettingsDialog, SwitchingModesKeepsEachHalf)
{
    auto open = Open(settings);
    HWND window = open->window;
    const DeviceSettings& working = open->dialog.workingSettings;

    Click(window, IDC_FULLSCREEN);
    EXPECT_FALSE(working.windowed);
    EXPECT_EQ((Texts{"640 by 480", "800 by 600", "1024 by 768"}),
              ReadList(window, IDC_RESOLUTION_LIST).texts);
    // The click turns the flag and fills the lists from the other half; neither half may change on
    // the way.
    EXPECT_SAME_HALF(settings, working, fullscreen);
    EXPECT_SAME_HALF(settings, working, windowed);

    Click(window, IDC_WINDOWED);
    // After the way there and back, the whole settings equal the start, flag included.
    ExpectSameSettings(settings, working);
    EXPECT_FALSE(ReadList(window, IDC_RESOLUTION_LIST).enabled);
}

TEST_F(SettingsDialog, ChoosingAnotherAdapterRefillsItsDevicesAndCombinations)
{
    auto open = Open(settings);
    HWND window = open->window;
    Choose(window, IDC_ADAPTER_LIST, "Fake Secondary Adapter");

    EXPECT_EQ(Texts{"D3DDEVTYPE_HAL"}, ReadList(window, IDC_DEVICE_LIST).texts);
    EXPECT_EQ(Texts{"D3DFMT_D24X8"}, ReadList(window, IDC_DEPTH_STENCIL_LIST).texts);
    const DeviceSettings& working = open->dialog.workingSettings;
    EXPECT_EQ(secondary, working.windowedAdapter);
    EXPECT_EQ(secondaryHal, working.windowedDevice);
    EXPECT_EQ(secondaryWindowed, working.windowedCombination);
    EXPECT_EQ(D3DFMT_D24X8, working.windowedDepthStencil);
    // SOFTWARE_VP is not offered on this adapter and gives way to HARDWARE_VP. D24X8 and interval
    // ONE are offered and stay, ONE even though it is the second item of its list.
    EXPECT_EQ(HARDWARE_VP, working.windowedVertexProcessing);
    EXPECT_EQ(static_cast<DWORD>(D3DPRESENT_INTERVAL_ONE), working.windowedPresentInterval);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());

    Click(window, IDC_FULLSCREEN);
    EXPECT_EQ(Texts{"1280 by 1024"}, ReadList(window, IDC_RESOLUTION_LIST).texts);
    // The adapter was chosen in windowed mode, yet the fullscreen half follows it once that mode
    // is entered: 800 by 600 at 85 Hz gives way to the adapter's only mode, 1280 by 1024 at 60 Hz.
    EXPECT_EQ(secondaryFullscreen, working.fullscreenCombination);
    EXPECT_EQ(1280u, working.fullscreenMode.Width);
    EXPECT_EQ(60u, working.fullscreenMode.RefreshRate);
    EXPECT_TRUE(open->dialog.HasCompleteSettings());
}

TEST_F(SettingsDialog, UnfilledWindowedHalfGivesNoCombinationAndNothingBreaks)
{
    DeviceSettings start = Fullscreen();
    start.windowedAdapter = nullptr;
    start.windowedDevice = nullptr;
    start.windowedCombination = nullptr;
    // An emptied mode has the format D3DFMT_UNKNOWN, the size 0 by 0 and the rate 0, which is what
    // the three desktop lists show further down.
    start.windowedMode = {};
    auto open = Open(start);
    HWND window = open->window;
    const DeviceSettings& working = open->dialog.workingSettings;
    ASSERT_TRUE(open->dialog.HasCompleteSettings());

    Click(window, IDC_WINDOWED);
    EXPECT_TRUE(working.windowed);
    EXPECT_EQ(Texts{"D3DFMT_UNKNOWN"}, ReadList(window, IDC_ADAPTER_FORMAT_LIST).texts);
    EXPECT_EQ(Texts{"0 by 0"}, ReadList(window, IDC_RESOLUTION_LIST).texts);
    EXPECT_EQ(Texts{"Default Rate"}, ReadList(window, IDC_REFRESH_RATE_LIST).texts);
    EXPECT_EQ(Texts{}, ReadList(window, IDC_BACK_BUFFER_FORMAT_LIST).texts);
    // The adapter and device lists still show the primary adapter and its HAL device, and entering
    // windowed mode writes both into the empty half. The unknown format matches no combination, so
    // that field stays null.
    EXPECT_EQ(primary, working.windowedAdapter);
    EXPECT_EQ(hal, working.windowedDevice);
    EXPECT_EQ(nullptr, working.windowedCombination);
    EXPECT_FALSE(open->dialog.HasCompleteSettings());

    // The lists below still hold the fullscreen items; choosing from them
    // must not reach for the missing combination.
    Choose(window, IDC_DEPTH_STENCIL_LIST, "D3DFMT_D24S8");
    Choose(window, IDC_MULTISAMPLE_TYPE_LIST, "D3DMULTISAMPLE_NONMASKABLE");
    Choose(window, IDC_VERTEX_PROCESSING_LIST, "SOFTWARE_VP");
    EXPECT_EQ(nullptr, working.windowedCombination);
    EXPECT_FALSE(open->dialog.HasCompleteSettings());
    // The choices above were made from items of the fullscreen half but belong to the windowed
    // mode, so the fullscreen half must not have taken them.
    EXPECT_SAME_HALF(start, working, fullscreen);
}

TEST_F(SettingsDialog, LongAdapterDescriptionIsCutTo511Characters)
{
    // Longer than the Description field of D3DADAPTER_IDENTIFIER9, which has room for 512
    // characters including the terminator.
    const std::string longName(600, 'x');
    catalogue.AddAdapter(3, longName.c_str());
    auto open = Open(settings);
    ListState adapters = ReadList(open->window, IDC_ADAPTER_LIST);
    ASSERT_EQ(3u, adapters.texts.size());
    EXPECT_EQ(std::string(511, 'x'), adapters.texts[2]);
}

TEST(SettingsDialogWithoutDepthBuffer, ShowsNotUsedAndNeverWritesTheDepthField)
{
    // An enumerator of its own, because the fixture's asks for a depth buffer and this one leaves
    // that setting at its default. The combination below accordingly lists no depth formats.
    CDeviceEnumerator enumerator;
    CTestCatalogue catalogue(enumerator);
    AdapterRecord* adapter = catalogue.AddAdapter(0, "Fake Adapter");
    catalogue.AddMode(adapter, 1024, 768, 60, D3DFMT_X8R8G8B8);
    DeviceRecord* device = catalogue.AddDevice(adapter, D3DDEVTYPE_HAL);
    FormatCombination* windowed = catalogue.AddCombination(device, {D3DFMT_X8R8G8B8,
                                                                    D3DFMT_X8R8G8B8,
                                                                    true,
                                                                    {},
                                                                    {{D3DMULTISAMPLE_NONE, 1}},
                                                                    {},
                                                                    {HARDWARE_VP},
                                                                    {D3DPRESENT_INTERVAL_DEFAULT}});

    DeviceSettings start;
    start.windowed = true;
    start.windowedAdapter = adapter;
    start.windowedDevice = device;
    start.windowedCombination = windowed;
    start.windowedMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    start.windowedDepthStencil = D3DFMT_D24S8; // never offered, never replaced
    start.windowedVertexProcessing = HARDWARE_VP;

    CDialogUnderTest open(enumerator, start);
    ASSERT_NE(nullptr, open.window);
    RunPostedMessages();

    ListState depth = ReadList(open.window, IDC_DEPTH_STENCIL_LIST);
    EXPECT_EQ(Texts{"(not used)"}, depth.texts);
    // The placeholder's item data is 0, a value that would replace the stored format if the dialog
    // took it for a choice.
    EXPECT_EQ(std::vector<LPARAM>{0}, depth.data);
    EXPECT_EQ(0, depth.selected);
    EXPECT_FALSE(depth.enabled);
    EXPECT_EQ(D3DFMT_D24S8, open.dialog.workingSettings.windowedDepthStencil);
    EXPECT_EQ(Texts{"D3DMULTISAMPLE_NONE"}, ReadList(open.window, IDC_MULTISAMPLE_TYPE_LIST).texts);
    EXPECT_TRUE(open.dialog.HasCompleteSettings());

    // Even a selection sent to the disabled list must leave the depth field as it was.
    Choose(open.window, IDC_DEPTH_STENCIL_LIST, "(not used)");
    EXPECT_EQ(D3DFMT_D24S8, open.dialog.workingSettings.windowedDepthStencil);
}

TEST_F(SettingsDialog, CompleteSettingsNeedAConsistentCurrentHalf)
{
    struct Case
    {
        const char* what;
        std::function<void(DeviceSettings&)> change;
        bool complete;
    };
    // Each change is applied to a complete fullscreen half and disturbs one rule. Quality 3 is
    // just past the levels 0 to 2; D24X8 belongs to the windowed combination only; D24S8 is
    // offered by itself but conflicts with the four samples already set. The last case empties the
    // windowed half and stays complete, because only the half in use is judged.
    const Case cases[] = {
        {"unchanged", [](DeviceSettings&) {}, true},
        {"no combination", [](DeviceSettings& s) { s.fullscreenCombination = nullptr; }, false},
        {"no device", [](DeviceSettings& s) { s.fullscreenDevice = nullptr; }, false},
        {"combination of another device",
         [this](DeviceSettings& s) { s.fullscreenDevice = reference; }, false},
        {"device of another adapter",
         [this](DeviceSettings& s) { s.fullscreenAdapter = secondary; }, false},
        {"windowed combination in the fullscreen half",
         [this](DeviceSettings& s) { s.fullscreenCombination = windowedArgb; }, false},
        {"mode in another format",
         [](DeviceSettings& s) { s.fullscreenMode.Format = D3DFMT_R5G6B5; }, false},
        {"mode the adapter lacks", [](DeviceSettings& s) { s.fullscreenMode.RefreshRate = 70; },
         false},
        {"depth format not offered",
         [](DeviceSettings& s) { s.fullscreenDepthStencil = D3DFMT_D24X8; }, false},
        {"conflicting depth and multisample pair",
         [](DeviceSettings& s) { s.fullscreenDepthStencil = D3DFMT_D24S8; }, false},
        {"quality beyond the type's levels",
         [](DeviceSettings& s) { s.fullscreenMultisampleQuality = 3; }, false},
        {"multisample type not offered",
         [](DeviceSettings& s) { s.fullscreenMultisampleType = D3DMULTISAMPLE_2_SAMPLES; }, false},
        {"vertex processing not offered",
         [](DeviceSettings& s) { s.fullscreenVertexProcessing = MIXED_VP; }, false},
        {"present interval not offered",
         [](DeviceSettings& s) { s.fullscreenPresentInterval = D3DPRESENT_INTERVAL_FOUR; }, false},
        {"other half broken", [](DeviceSettings& s) { s.windowedCombination = nullptr; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeviceSettings start = Fullscreen();
        c.change(start);
        // No window is created, so the answer comes from the settings and the catalogue, without a
        // cascade that could replace the broken value first.
        CSettingsDialog dialog(&enumerator, start);
        EXPECT_EQ(c.complete, dialog.HasCompleteSettings());
    }
}

TEST(SettingsDialogNames, NameEveryValueAndFallBackForOthers)
{
    struct Case
    {
        const char* actual;
        const char* expected;
    };
    // Values without a name have to give a fixed text instead of null. 17 and -1 lie just outside
    // the multisample types 0 to 16, and the interval 3 falls between the constants, which are 1,
    // 2, 4 and 8. NULLREF is a real device type that has no name here.
    const Case cases[] = {
        {DeviceTypeName(D3DDEVTYPE_HAL), "D3DDEVTYPE_HAL"},
        {DeviceTypeName(D3DDEVTYPE_REF), "D3DDEVTYPE_REF"},
        {DeviceTypeName(D3DDEVTYPE_SW), "D3DDEVTYPE_SW"},
        {DeviceTypeName(D3DDEVTYPE_NULLREF), "Unknown devType"},
        {MultisampleTypeName(D3DMULTISAMPLE_NONE), "D3DMULTISAMPLE_NONE"},
        {MultisampleTypeName(D3DMULTISAMPLE_NONMASKABLE), "D3DMULTISAMPLE_NONMASKABLE"},
        {MultisampleTypeName(D3DMULTISAMPLE_2_SAMPLES), "D3DMULTISAMPLE_2_SAMPLES"},
        {MultisampleTypeName(D3DMULTISAMPLE_9_SAMPLES), "D3DMULTISAMPLE_9_SAMPLES"},
        {MultisampleTypeName(D3DMULTISAMPLE_16_SAMPLES), "D3DMULTISAMPLE_16_SAMPLES"},
        {MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(17)), "Unknown Multisample Type"},
        {MultisampleTypeName(static_cast<D3DMULTISAMPLE_TYPE>(-1)), "Unknown Multisample Type"},
        {VertexProcessingName(SOFTWARE_VP), "SOFTWARE_VP"},
        {VertexProcessingName(MIXED_VP), "MIXED_VP"},
        {VertexProcessingName(HARDWARE_VP), "HARDWARE_VP"},
        {VertexProcessingName(PURE_HARDWARE_VP), "PURE_HARDWARE_VP"},
        {VertexProcessingName(static_cast<VertexProcessingType>(4)),
         "Unknown VertexProcessingType"},
        {PresentIntervalName(D3DPRESENT_INTERVAL_DEFAULT), "D3DPRESENT_INTERVAL_DEFAULT"},
        {PresentIntervalName(D3DPRESENT_INTERVAL_ONE), "D3DPRESENT_INTERVAL_ONE"},
        {PresentIntervalName(D3DPRESENT_INTERVAL_TWO), "D3DPRESENT_INTERVAL_TWO"},
        {PresentIntervalName(D3DPRESENT_INTERVAL_THREE), "D3DPRESENT_INTERVAL_THREE"},
        {PresentIntervalName(D3DPRESENT_INTERVAL_FOUR), "D3DPRESENT_INTERVAL_FOUR"},
        {PresentIntervalName(D3DPRESENT_INTERVAL_IMMEDIATE), "D3DPRESENT_INTERVAL_IMMEDIATE"},
        {PresentIntervalName(3), "Unknown PresentInterval"},
    };
    // Compares the characters, not the addresses of the strings.
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.actual);
}

// Shown on the real screen for the script that finds the window, takes a
// screenshot and answers with Escape; skipped when no script drives it.
TEST_F(SettingsDialog, OnScreenClosesOnEscape)
{
    const char* readyFile = getenv("PARALLAX_DIALOG_READY_FILE");
    if (!readyFile)
        GTEST_SKIP() << "driven by dialog-on-screen.sh";

    CSettingsDialog dialog(&enumerator, settings);
    const INT_PTR result =
        RunModalWith(dialog,
                     [readyFile](HWND window)
                     {
                         // The window has to be painted in full before the file appears, since the
                         // script may take its picture right after. GDI collects drawing calls,
                         // and GdiFlush sends them off.
                         RedrawWindow(window, nullptr, nullptr,
                                      RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                         GdiFlush();
                         // The file stays empty; its existence is the signal. The action leaves
                         // the dialog open, and the test waits in RunModal until the Escape key
                         // arrives.
                         if (FILE* ready = fopen(readyFile, "w"))
                             fclose(ready);
                     });
    // The dialog manager turns Escape into the Cancel command, and the settings must come back
    // unchanged.
    EXPECT_EQ(IDCANCEL, result);
    DeviceSettings taken;
    dialog.TakeSettings(taken);
    ExpectSameSettings(settings, taken);
}

} // namespace
