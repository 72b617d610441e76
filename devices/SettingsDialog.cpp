// The "Direct3D Settings" dialog: lists filled from the catalogue, each
// selection refilling the lists that depend on it through posted
// CBN_SELCHANGE notifications.
#include "devices/SettingsDialog.h"

#include <cstdio>

#include "resources/resource.h"
#include "util/FormatNames.h"
#include "util/MediaSearch.h"

namespace
{

// Lets the user pick a Direct3D configuration, writing the picks into workingSettings, a private
// copy that the caller fetches with TakeSettings. Filling the adapter list starts a chain of
// posted selection changes: adapter, device with window mode, adapter format, back-buffer format,
// then depth/stencil format, multisample type and quality. Resolution and refresh rate branch off
// the adapter format, vertex processing and present interval off the back-buffer format. List
// entries carry catalogue pointers or plain values as item data, so the catalogue must outlive the
// dialog. SettingsAreComplete works without the window and checks a set of choices against the
// catalogue.
constexpr int kShortTextSize = 50;
constexpr int kChoiceTextSize = 200;
// Equals the size of the Description array in D3DADAPTER_IDENTIFIER9, so a full-length description
// fits.
constexpr int kDescriptionSize = 512;

const char kDefaultRateText[] = "Default Rate";
const char kDepthNotUsedText[] = "(not used)";

// Puts the width in the low and the height in the high 16 bits, so one item data value holds both:
// 1024 by 768 becomes 0x03000400. Both sides must stay below 65536. OnResolutionSelected takes the
// value apart again.
LPARAM PackResolution(UINT width, UINT height)
{
    return static_cast<LPARAM>(MAKELONG(width, height));
}

// Taking the array by reference keeps sizeof text at 50; a plain pointer parameter would make it
// the size of a pointer. The text also serves as the key by which OnAdapterFormatSelected drops
// duplicates, so equal sizes must give equal text.
void FormatResolution(char (&text)[kShortTextSize], UINT width, UINT height)
{
    snprintf(text, sizeof text, "%d by %d", static_cast<int>(width), static_cast<int>(height));
}

void FormatRefreshRate(char (&text)[kShortTextSize], UINT rate)
{
    // Direct3D uses a refresh rate of 0 for the adapter's default, so it gets words instead of "0
    // Hz".
    if (rate == 0)
        snprintf(text, sizeof text, "%s", kDefaultRateText);
    else
        snprintf(text, sizeof text, "%d Hz", static_cast<int>(rate));
}

// Treats a null list as empty, which lets the loops below run over a list that was not made.
UINT CountOf(const CItemList* list)
{
    return list ? list->ItemCount() : 0;
}

// Compares addresses and does not follow the pointer, so it can be asked about a record before
// that record is known to belong to the catalogue.
bool ListHoldsPointer(const CItemList* list, const void* pointer)
{
    return list && list->IncludesItem(pointer);
}

template <class T> bool ListHoldsValue(const CItemList* list, const T& value)
{
    // The size test has to come first: IncludesItem compares itemSize bytes, and a list of larger
    // items would make it read beyond value. The comparison is bytewise, which suits the enums,
    // DWORDs and the padding-free D3DDISPLAYMODE passed here.
    return list && list->itemSize == static_cast<INT>(sizeof value) && list->IncludesItem(&value);
}

// Only the exact pair counts: a conflict of D3DFMT_D16 with 4 samples leaves D3DFMT_D16 with 2
// samples, and other depth formats with 4 samples, available.
bool IsConflict(const FormatCombination* combination, D3DFORMAT depthStencil,
                D3DMULTISAMPLE_TYPE type)
{
    for (UINT i = 0; i < CountOf(combination->conflicts); ++i)
    {
        const DepthMultisampleConflict& conflict =
            combination->conflicts->ValueAt<DepthMultisampleConflict>(i);
        if (conflict.depthStencilFormat == depthStencil && conflict.multisampleType == type)
            return true;
    }
    return false;
}

// Quality levels of a type: the count at the index of its first entry.
DWORD QualityLevelsOf(const FormatCombination* combination, D3DMULTISAMPLE_TYPE type)
{
    for (UINT i = 0; i < CountOf(combination->multisampleTypes); ++i)
    {
        if (combination->multisampleTypes->ValueAt<D3DMULTISAMPLE_TYPE>(i) == type)
        {
            // The two lists run in parallel; if the counts are shorter, the type gets 0 levels and
            // so offers no quality at all.
            if (i >= CountOf(combination->multisampleQualityCounts))
                return 0;
            return combination->multisampleQualityCounts->ValueAt<DWORD>(i);
        }
    }
    return 0;
}

} // namespace

// Walks from the adapter down to the single values and stops at the first mismatch. The order
// matters, because each step reads through a record that the step before has confirmed.
bool SettingsAreComplete(const CDeviceEnumerator& enumerator, const DeviceSettings& settings)
{
    const AdapterRecord* adapter = settings.CurrentAdapter();
    const DeviceRecord* device = settings.CurrentDevice();
    const FormatCombination* combination = settings.CurrentCombination();
    if (!adapter || !device || !combination)
        return false;
    // Each pointer is looked up in its owner's list before it is followed, so a record of another
    // adapter or catalogue is refused without being read.
    if (!ListHoldsPointer(enumerator.adapters, adapter))
        return false;
    if (!ListHoldsPointer(adapter->devices, device) ||
        !ListHoldsPointer(device->combinations, combination))
        return false;

    const D3DDISPLAYMODE mode = settings.CurrentMode();
    // The combination must be for the selected window mode and for the mode's own format; a
    // windowed combination in the fullscreen half fails here.
    if (combination->windowed != settings.windowed || combination->adapterFormat != mode.Format)
        return false;
    // A windowed mode is checked by its format alone, while a fullscreen mode must match a listed
    // one in size, format and refresh rate.
    if (!settings.windowed && !ListHoldsValue(adapter->displayModes, mode))
        return false;

    const D3DFORMAT depthStencil = settings.CurrentDepthStencil();
    // Without a depth buffer the stored format is not looked up, though it still takes part in the
    // conflict test below.
    if (enumerator.wantsDepthBuffer &&
        !ListHoldsValue(combination->depthStencilFormats, depthStencil))
        return false;

    const D3DMULTISAMPLE_TYPE type = settings.CurrentMultisampleType();
    // Levels are a count and quality starts at 0: with 3 levels, 2 passes and 3 fails. A type with
    // 0 levels fails for every quality.
    if (!ListHoldsValue(combination->multisampleTypes, type) ||
        IsConflict(combination, depthStencil, type) ||
        settings.CurrentMultisampleQuality() >= QualityLevelsOf(combination, type))
        return false;

    const VertexProcessingType vertexProcessing = settings.CurrentVertexProcessing();
    const DWORD interval = settings.CurrentPresentInterval();
    return ListHoldsValue(combination->vertexProcessingTypes, vertexProcessing) &&
           ListHoldsValue(combination->presentIntervals, interval);
}

// Without an enumerator there is no catalogue to check against, so the answer is false.
bool CSettingsDialog::HasCompleteSettings() const
{
    return enumerator && SettingsAreComplete(*enumerator, workingSettings);
}

// Returns a literal for unknown values too, so the result can go straight into a list entry and
// needs no freeing.
const char* DeviceTypeName(D3DDEVTYPE deviceType)
{
    switch (deviceType)
    {
    case D3DDEVTYPE_HAL:
        return "D3DDEVTYPE_HAL";
    case D3DDEVTYPE_REF:
        return "D3DDEVTYPE_REF";
    case D3DDEVTYPE_SW:
        return "D3DDEVTYPE_SW";
    default:
        return "Unknown devType";
    }
}

const char* MultisampleTypeName(D3DMULTISAMPLE_TYPE multisampleType)
{
    // Indexed by the enum's numeric value: 0 is NONE, 1 is NONMASKABLE, and 2 to 16 are the sample
    // counts. The order of the entries must therefore not change.
    static const char* const names[] = {
        "D3DMULTISAMPLE_NONE",       "D3DMULTISAMPLE_NONMASKABLE", "D3DMULTISAMPLE_2_SAMPLES",
        "D3DMULTISAMPLE_3_SAMPLES",  "D3DMULTISAMPLE_4_SAMPLES",   "D3DMULTISAMPLE_5_SAMPLES",
        "D3DMULTISAMPLE_6_SAMPLES",  "D3DMULTISAMPLE_7_SAMPLES",   "D3DMULTISAMPLE_8_SAMPLES",
        "D3DMULTISAMPLE_9_SAMPLES",  "D3DMULTISAMPLE_10_SAMPLES",  "D3DMULTISAMPLE_11_SAMPLES",
        "D3DMULTISAMPLE_12_SAMPLES", "D3DMULTISAMPLE_13_SAMPLES",  "D3DMULTISAMPLE_14_SAMPLES",
        "D3DMULTISAMPLE_15_SAMPLES", "D3DMULTISAMPLE_16_SAMPLES",
    };
    // The unsigned cast turns a negative value into a large one, so a single comparison covers
    // both ends of the table.
    const unsigned index = static_cast<unsigned>(multisampleType);
    if (index >= sizeof names / sizeof names[0])
        return "Unknown Multisample Type";
    return names[index];
}

const char* VertexProcessingName(VertexProcessingType vertexProcessing)
{
    switch (vertexProcessing)
    {
    case SOFTWARE_VP:
        return "SOFTWARE_VP";
    case MIXED_VP:
        return "MIXED_VP";
    case HARDWARE_VP:
        return "HARDWARE_VP";
    case PURE_HARDWARE_VP:
        return "PURE_HARDWARE_VP";
    default:
        return "Unknown VertexProcessingType";
    }
}

// Expects a single interval value. A mask such as ONE combined with TWO, which is 3, matches no
// case and comes out as unknown.
const char* PresentIntervalName(UINT presentInterval)
{
    switch (presentInterval)
    {
    case D3DPRESENT_INTERVAL_DEFAULT:
        return "D3DPRESENT_INTERVAL_DEFAULT";
    case D3DPRESENT_INTERVAL_ONE:
        return "D3DPRESENT_INTERVAL_ONE";
    case D3DPRESENT_INTERVAL_TWO:
        return "D3DPRESENT_INTERVAL_TWO";
    case D3DPRESENT_INTERVAL_THREE:
        return "D3DPRESENT_INTERVAL_THREE";
    case D3DPRESENT_INTERVAL_FOUR:
        return "D3DPRESENT_INTERVAL_FOUR";
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        return "D3DPRESENT_INTERVAL_IMMEDIATE";
    default:
        return "Unknown PresentInterval";
    }
}

// The dialog procedure is a static function without an object, so this pointer leads it to the
// instance that handles the messages.
CSettingsDialog* CSettingsDialog::activeDialog = nullptr;

// Copies the settings but keeps just the pointer to the enumerator, which must stay alive while
// the dialog is in use. The new object also becomes the receiver of dialog messages, replacing an
// earlier one that still exists.
CSettingsDialog::CSettingsDialog(CDeviceEnumerator* enumerator, const DeviceSettings& settings)
    : enumerator(enumerator), workingSettings(settings)
{
    activeDialog = this;
}

CSettingsDialog::~CSettingsDialog()
{
    // A message reaching the procedure after we are gone must not find us.
    if (activeDialog == this)
        activeDialog = nullptr;
}

// Blocks until a button ends the dialog, then returns IDOK or IDCANCEL; DialogBoxParam reports a
// failure to open as 0 or -1. The template is loaded from the executable's own module.
INT_PTR CSettingsDialog::RunModal(HWND parent)
{
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SELECTDEVICE), parent,
                           ForwardDialogMessage, 0);
}

// Copies the working settings out however the dialog ended, so the caller has to look at
// RunModal's result, and at HasCompleteSettings, before using them.
void CSettingsDialog::TakeSettings(DeviceSettings& settings) const
{
    settings = workingSettings;
}

INT_PTR CALLBACK CSettingsDialog::ForwardDialogMessage(HWND window, UINT message, WPARAM wParam,
                                                       LPARAM lParam)
{
    // FALSE tells Windows that the message was not handled, which leaves it to the default dialog
    // processing.
    if (!activeDialog)
        return FALSE;
    return activeDialog->HandleDialogMessage(window, message, wParam, lParam);
}

INT_PTR CSettingsDialog::HandleDialogMessage(HWND window, UINT message, WPARAM wParam,
                                             LPARAM /*lParam*/)
{
    if (message == WM_INITDIALOG)
    {
        // Must come before the lists are touched: the helpers below find their controls through
        // dialogWindow.
        dialogWindow = window;
        const CItemList* adapters = enumerator ? enumerator->adapters : nullptr;
        for (UINT i = 0; i < CountOf(adapters); ++i)
        {
            AdapterRecord* adapter = adapters->PointerAt<AdapterRecord>(i);
            char description[kDescriptionSize];
            CopyBoundedString(description, adapter->identifier.Description, sizeof description);
            AddChoice(IDC_ADAPTER_LIST, reinterpret_cast<LPARAM>(adapter), description);
            if (IsCurrentAdapter(adapter))
                SelectChoiceByData(IDC_ADAPTER_LIST, reinterpret_cast<LPARAM>(adapter));
        }
        // Selects the first adapter if none matched the settings. Either way a selection change is
        // posted, and that starts the filling of the other lists; with no adapters the chain does
        // not start.
        EnsureChoice(IDC_ADAPTER_LIST);
        // TRUE lets Windows give the keyboard focus to the first control.
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;

    const int control = LOWORD(wParam);
    // The high word is the notification code. Combo boxes send several kinds, and the list
    // handlers should run for a changed selection alone.
    const bool selectionChanged = HIWORD(wParam) == CBN_SELCHANGE;
    switch (control)
    {
    // The control identifier becomes RunModal's result, so the caller can tell OK from Cancel.
    case IDOK:
    case IDCANCEL:
        EndDialog(window, control);
        break;
    // These are buttons, not lists, so they are handled before the selection-change test that
    // would filter out their clicks.
    case IDC_WINDOWED:
    case IDC_FULLSCREEN:
        OnWindowModeSelected();
        break;
    default:
        if (!selectionChanged)
            break;
        switch (control)
        {
        case IDC_ADAPTER_LIST:
            OnAdapterSelected();
            break;
        case IDC_DEVICE_LIST:
            OnDeviceSelected();
            break;
        case IDC_ADAPTER_FORMAT_LIST:
            OnAdapterFormatSelected();
            break;
        case IDC_RESOLUTION_LIST:
            OnResolutionSelected();
            break;
        case IDC_REFRESH_RATE_LIST:
            OnRefreshRateSelected();
            break;
        case IDC_BACK_BUFFER_FORMAT_LIST:
            OnBackBufferFormatSelected();
            break;
        case IDC_DEPTH_STENCIL_LIST:
            OnDepthStencilSelected();
            break;
        case IDC_MULTISAMPLE_TYPE_LIST:
            OnMultisampleTypeSelected();
            break;
        case IDC_MULTISAMPLE_QUALITY_LIST:
            OnMultisampleQualitySelected();
            break;
        case IDC_VERTEX_PROCESSING_LIST:
            OnVertexProcessingSelected();
            break;
        case IDC_PRESENT_INTERVAL_LIST:
            OnPresentIntervalSelected();
            break;
        }
        break;
    }
    return TRUE;
}

// The ordinal and the device type are read through the half's combination; a
// half without one can still name its records.
bool CSettingsDialog::IsCurrentAdapter(const AdapterRecord* adapter) const
{
    if (!workingSettings.CurrentCombination())
        return adapter == workingSettings.CurrentAdapter();
    // Compares ordinals, not addresses, so the adapter is recognised by its number in Direct3D.
    return adapter->ordinal == workingSettings.CurrentAdapterOrdinal();
}

bool CSettingsDialog::IsCurrentDevice(const DeviceRecord* device) const
{
    if (!workingSettings.CurrentCombination())
        return device == workingSettings.CurrentDevice();
    // The type is enough because the list being filled belongs to one adapter. Moving from one
    // adapter's HAL device to another adapter thus preselects that adapter's HAL device.
    return device->deviceType == workingSettings.CurrentDeviceType();
}

// Refills the device list for the chosen adapter and preselects the device type of the half in
// use. The posted change then brings in OnDeviceSelected.
void CSettingsDialog::OnAdapterSelected()
{
    // The adapter and the device reach a half only once the window mode is
    // decided (OnWindowModeSelected): written here, they would land in the
    // half in use, which may not be the one they end up in.
    AdapterRecord* adapter = reinterpret_cast<AdapterRecord*>(SelectedChoiceData(IDC_ADAPTER_LIST));
    if (!adapter)
        return;

    ClearChoices(IDC_DEVICE_LIST);
    for (UINT i = 0; i < CountOf(adapter->devices); ++i)
    {
        DeviceRecord* device = adapter->devices->PointerAt<DeviceRecord>(i);
        AddChoice(IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(device),
                  DeviceTypeName(device->deviceType));
        if (IsCurrentDevice(device))
            SelectChoiceByData(IDC_DEVICE_LIST, reinterpret_cast<LPARAM>(device));
    }
    EnsureChoice(IDC_DEVICE_LIST);
}

// Works out which window modes the device supports, sets the two buttons to match, and then
// carries on as if the user had chosen the mode.
void CSettingsDialog::OnDeviceSelected()
{
    DeviceRecord* device = reinterpret_cast<DeviceRecord*>(SelectedChoiceData(IDC_DEVICE_LIST));
    if (!device)
        return;

    bool windowedPossible = false;
    bool fullscreenPossible = false;
    for (UINT i = 0; i < CountOf(device->combinations); ++i)
    {
        if (device->combinations->PointerAt<FormatCombination>(i)->windowed)
            windowedPossible = true;
        else
            fullscreenPossible = true;
    }

    EnableWindow(GetDlgItem(dialogWindow, IDC_WINDOWED), windowedPossible);
    EnableWindow(GetDlgItem(dialogWindow, IDC_FULLSCREEN), fullscreenPossible);
    // Never mark a disabled button: a device without fullscreen combinations
    // is windowed whatever the working settings say.
    const bool markWindowed = windowedPossible && (workingSettings.windowed || !fullscreenPossible);
    // Unmarks the buttons in the identifier range and marks one. With fullscreen stored but only
    // windowed combinations on the device, the windowed button is marked.
    CheckRadioButton(dialogWindow, IDC_WINDOWED, IDC_FULLSCREEN,
                     markWindowed ? IDC_WINDOWED : IDC_FULLSCREEN);
    // Setting the mark from code sends no click notification, so the mode handler is called
    // directly.
    OnWindowModeSelected();
}

// Takes the window mode from the button, not from workingSettings, then stores mode, adapter and
// device together. This is where a half receives its adapter and device. It runs on a click and at
// the end of OnDeviceSelected.
void CSettingsDialog::OnWindowModeSelected()
{
    AdapterRecord* adapter = reinterpret_cast<AdapterRecord*>(SelectedChoiceData(IDC_ADAPTER_LIST));
    DeviceRecord* device = reinterpret_cast<DeviceRecord*>(SelectedChoiceData(IDC_DEVICE_LIST));
    if (!adapter || !device)
        return;

    if (IsDlgButtonChecked(dialogWindow, IDC_WINDOWED) == BST_CHECKED)
    {
        workingSettings.windowed = true;
        workingSettings.windowedAdapter = adapter;
        workingSettings.windowedDevice = device;

        // The windowed mode is not the user's choice here: it is shown as the settings supplied
        // it, in three disabled lists of one entry.
        const D3DDISPLAYMODE& mode = workingSettings.windowedMode;
        // This entry's posted change is what refills the back-buffer list. The changes posted by
        // the other two lists find windowed set and return at once.
        ShowSingleChoice(IDC_ADAPTER_FORMAT_LIST, mode.Format, FormatToName(mode.Format, true));
        char text[kShortTextSize];
        FormatResolution(text, mode.Width, mode.Height);
        ShowSingleChoice(IDC_RESOLUTION_LIST, PackResolution(mode.Width, mode.Height), text);
        FormatRefreshRate(text, mode.RefreshRate);
        ShowSingleChoice(IDC_REFRESH_RATE_LIST, mode.RefreshRate, text);
        return;
    }

    // The handlers posted from here on use this flag to choose the half, so it must be set before
    // they run.
    workingSettings.windowed = false;
    workingSettings.fullscreenAdapter = adapter;
    workingSettings.fullscreenDevice = device;

    ClearChoices(IDC_ADAPTER_FORMAT_LIST);
    for (UINT i = 0; i < CountOf(device->combinations); ++i)
    {
        const FormatCombination* combination =
            device->combinations->PointerAt<FormatCombination>(i);
        const char* name = FormatToName(combination->adapterFormat, true);
        // Combinations that differ in back-buffer format repeat the adapter format, so two with
        // D3DFMT_X8R8G8B8 must give one entry.
        if (HasChoiceText(IDC_ADAPTER_FORMAT_LIST, name))
            continue;
        AddChoice(IDC_ADAPTER_FORMAT_LIST, combination->adapterFormat, name);
        if (combination->adapterFormat == workingSettings.fullscreenMode.Format)
            SelectChoiceByData(IDC_ADAPTER_FORMAT_LIST, combination->adapterFormat);
    }
    EnsureChoice(IDC_ADAPTER_FORMAT_LIST);
    // Undoes the disabling that ShowSingleChoice did if windowed mode was shown before.
    EnableWindow(GetDlgItem(dialogWindow, IDC_ADAPTER_FORMAT_LIST), TRUE);
    EnableWindow(GetDlgItem(dialogWindow, IDC_RESOLUTION_LIST), TRUE);
    EnableWindow(GetDlgItem(dialogWindow, IDC_REFRESH_RATE_LIST), TRUE);
}

// In fullscreen, stores the format and refills the resolutions; in both modes, refills the
// back-buffer formats that go with the format now in use.
void CSettingsDialog::OnAdapterFormatSelected()
{
    if (IsDlgButtonChecked(dialogWindow, IDC_WINDOWED) != BST_CHECKED)
    {
        const AdapterRecord* adapter =
            reinterpret_cast<AdapterRecord*>(SelectedChoiceData(IDC_ADAPTER_LIST));
        // Tests for a selection separately, because the item data alone cannot tell a missing
        // selection from an entry whose value is 0.
        if (!adapter || !HasSelectedChoice(IDC_ADAPTER_FORMAT_LIST))
            return;
        const D3DFORMAT adapterFormat =
            static_cast<D3DFORMAT>(SelectedChoiceData(IDC_ADAPTER_FORMAT_LIST));
        // A reference into the settings: the format is written now, while width and height keep
        // their earlier values to preselect the same resolution below.
        D3DDISPLAYMODE& wanted = workingSettings.fullscreenMode;
        wanted.Format = adapterFormat;

        ClearChoices(IDC_RESOLUTION_LIST);
        for (UINT i = 0; i < CountOf(adapter->displayModes); ++i)
        {
            const D3DDISPLAYMODE& mode = adapter->displayModes->ValueAt<D3DDISPLAYMODE>(i);
            if (mode.Format != adapterFormat)
                continue;
            char text[kShortTextSize];
            FormatResolution(text, mode.Width, mode.Height);
            // Modes that differ in refresh rate alone give the same text: 1024 by 768 at 60 Hz and
            // at 75 Hz becomes one entry here and two in the refresh rate list.
            if (HasChoiceText(IDC_RESOLUTION_LIST, text))
                continue;
            const LPARAM data = PackResolution(mode.Width, mode.Height);
            AddChoice(IDC_RESOLUTION_LIST, data, text);
            if (mode.Width == wanted.Width && mode.Height == wanted.Height)
                SelectChoiceByData(IDC_RESOLUTION_LIST, data);
        }
        EnsureChoice(IDC_RESOLUTION_LIST);
    }

    const DeviceRecord* device =
        reinterpret_cast<DeviceRecord*>(SelectedChoiceData(IDC_DEVICE_LIST));
    if (!device)
        return;

    // Read after the block above, so in fullscreen it is the format just stored and in windowed
    // mode the fixed one of the windowed half.
    const D3DFORMAT adapterFormat = workingSettings.CurrentMode().Format;
    // May still belong to the device chosen before. Its back-buffer format alone is read, to keep
    // the same format selected if the new device offers it too.
    const FormatCombination* current = workingSettings.CurrentCombination();
    ClearChoices(IDC_BACK_BUFFER_FORMAT_LIST);
    for (UINT i = 0; i < CountOf(device->combinations); ++i)
    {
        const FormatCombination* combination =
            device->combinations->PointerAt<FormatCombination>(i);
        if (combination->windowed != workingSettings.windowed ||
            combination->adapterFormat != adapterFormat)
            continue;
        const char* name = FormatToName(combination->backBufferFormat, true);
        if (HasChoiceText(IDC_BACK_BUFFER_FORMAT_LIST, name))
            continue;
        AddChoice(IDC_BACK_BUFFER_FORMAT_LIST, combination->backBufferFormat, name);
        if (current && combination->backBufferFormat == current->backBufferFormat)
            SelectChoiceByData(IDC_BACK_BUFFER_FORMAT_LIST, combination->backBufferFormat);
    }
    // Posts the change that leads to OnBackBufferFormatSelected, where the half gets its new
    // combination; until then it holds the old one.
    EnsureChoice(IDC_BACK_BUFFER_FORMAT_LIST);
    // No combination fits this device and mode: the half keeps no
    // combination of another device or mode, it is plainly incomplete.
    if (ChoiceCount(IDC_BACK_BUFFER_FORMAT_LIST) == 0)
        workingSettings.SetCurrentCombination(nullptr);
}

// Stores the chosen size and refills the refresh rates that the adapter lists for that size and
// format.
void CSettingsDialog::OnResolutionSelected()
{
    // The disabled windowed lists post changes too, and those must not overwrite the fullscreen
    // half.
    if (workingSettings.windowed)
        return;
    const AdapterRecord* adapter =
        reinterpret_cast<AdapterRecord*>(SelectedChoiceData(IDC_ADAPTER_LIST));
    if (!adapter || !HasSelectedChoice(IDC_RESOLUTION_LIST) ||
        !HasSelectedChoice(IDC_ADAPTER_FORMAT_LIST))
        return;

    const LPARAM resolution = SelectedChoiceData(IDC_RESOLUTION_LIST);
    D3DDISPLAYMODE& wanted = workingSettings.fullscreenMode;
    // Reverses PackResolution: 0x03000400 gives width 1024 and height 768. The loop below filters
    // by these new values, so they are stored first.
    wanted.Width = LOWORD(resolution);
    wanted.Height = HIWORD(resolution);
    const D3DFORMAT adapterFormat =
        static_cast<D3DFORMAT>(SelectedChoiceData(IDC_ADAPTER_FORMAT_LIST));

    ClearChoices(IDC_REFRESH_RATE_LIST);
    for (UINT i = 0; i < CountOf(adapter->displayModes); ++i)
    {
        const D3DDISPLAYMODE& mode = adapter->displayModes->ValueAt<D3DDISPLAYMODE>(i);
        if (mode.Format != adapterFormat || mode.Width != wanted.Width ||
            mode.Height != wanted.Height)
            continue;
        char text[kShortTextSize];
        FormatRefreshRate(text, mode.RefreshRate);
        if (HasChoiceText(IDC_REFRESH_RATE_LIST, text))
            continue;
        AddChoice(IDC_REFRESH_RATE_LIST, mode.RefreshRate, text);
        // The earlier rate stays selected if the new resolution offers it; otherwise EnsureChoice
        // falls back to the first entry.
        if (mode.RefreshRate == wanted.RefreshRate)
            SelectChoiceByData(IDC_REFRESH_RATE_LIST, mode.RefreshRate);
    }
    EnsureChoice(IDC_REFRESH_RATE_LIST);
}

void CSettingsDialog::OnRefreshRateSelected()
{
    // The selection test cannot be replaced by a test for 0, since 0 is the data of the default
    // rate.
    if (workingSettings.windowed || !HasSelectedChoice(IDC_REFRESH_RATE_LIST))
        return;
    workingSettings.fullscreenMode.RefreshRate =
        static_cast<UINT>(SelectedChoiceData(IDC_REFRESH_RATE_LIST));
}

// Finds the combination that fits window mode, adapter format and back-buffer format, stores it,
// and refills the three lists that depend on it directly. The multisample lists follow later,
// through the depth/stencil change.
void CSettingsDialog::OnBackBufferFormatSelected()
{
    const DeviceRecord* device =
        reinterpret_cast<DeviceRecord*>(SelectedChoiceData(IDC_DEVICE_LIST));
    if (!device || !HasSelectedChoice(IDC_ADAPTER_FORMAT_LIST) ||
        !HasSelectedChoice(IDC_BACK_BUFFER_FORMAT_LIST))
        return;
    const D3DFORMAT adapterFormat =
        static_cast<D3DFORMAT>(SelectedChoiceData(IDC_ADAPTER_FORMAT_LIST));
    const D3DFORMAT backBufferFormat =
        static_cast<D3DFORMAT>(SelectedChoiceData(IDC_BACK_BUFFER_FORMAT_LIST));

    FormatCombination* combination = nullptr;
    // The loop stops at the first match, so a later duplicate would be ignored.
    for (UINT i = 0; i < CountOf(device->combinations) && !combination; ++i)
    {
        FormatCombination* candidate = device->combinations->PointerAt<FormatCombination>(i);
        if (candidate->windowed == workingSettings.windowed &&
            candidate->adapterFormat == adapterFormat &&
            candidate->backBufferFormat == backBufferFormat)
            combination = candidate;
    }
    if (!combination)
        return;
    // Has to be stored before this handler returns, as the posted depth/stencil and multisample
    // handlers read their lists from the half's combination.
    workingSettings.SetCurrentCombination(combination);

    ClearChoices(IDC_DEPTH_STENCIL_LIST);
    if (enumerator->wantsDepthBuffer)
    {
        EnableWindow(GetDlgItem(dialogWindow, IDC_DEPTH_STENCIL_LIST), TRUE);
        for (UINT i = 0; i < CountOf(combination->depthStencilFormats); ++i)
        {
            const D3DFORMAT format = combination->depthStencilFormats->ValueAt<D3DFORMAT>(i);
            AddChoice(IDC_DEPTH_STENCIL_LIST, format, FormatToName(format, true));
            if (format == workingSettings.CurrentDepthStencil())
                SelectChoiceByData(IDC_DEPTH_STENCIL_LIST, format);
        }
        EnsureChoice(IDC_DEPTH_STENCIL_LIST);
    }
    else
    {
        // The disabled list still gets one selected entry. Selecting it posts the change that
        // makes OnDepthStencilSelected fill the multisample types; an empty list would break the
        // chain here.
        EnableWindow(GetDlgItem(dialogWindow, IDC_DEPTH_STENCIL_LIST), FALSE);
        AddChoice(IDC_DEPTH_STENCIL_LIST, 0, kDepthNotUsedText);
        SelectChoiceAt(IDC_DEPTH_STENCIL_LIST, 0);
    }

    ClearChoices(IDC_VERTEX_PROCESSING_LIST);
    for (UINT i = 0; i < CountOf(combination->vertexProcessingTypes); ++i)
    {
        const VertexProcessingType type =
            combination->vertexProcessingTypes->ValueAt<VertexProcessingType>(i);
        AddChoice(IDC_VERTEX_PROCESSING_LIST, type, VertexProcessingName(type));
        if (type == workingSettings.CurrentVertexProcessing())
            SelectChoiceByData(IDC_VERTEX_PROCESSING_LIST, type);
    }
    EnsureChoice(IDC_VERTEX_PROCESSING_LIST);

    ClearChoices(IDC_PRESENT_INTERVAL_LIST);
    for (UINT i = 0; i < CountOf(combination->presentIntervals); ++i)
    {
        const DWORD interval = combination->presentIntervals->ValueAt<DWORD>(i);
        AddChoice(IDC_PRESENT_INTERVAL_LIST, interval, PresentIntervalName(interval));
        // If the stored interval is not offered, nothing is selected in the loop, and EnsureChoice
        // takes the first entry and thereby changes the setting.
        if (interval == workingSettings.CurrentPresentInterval())
            SelectChoiceByData(IDC_PRESENT_INTERVAL_LIST, interval);
    }
    EnsureChoice(IDC_PRESENT_INTERVAL_LIST);
}

// Stores the depth/stencil format and refills the multisample types, leaving out those that
// conflict with it.
void CSettingsDialog::OnDepthStencilSelected()
{
    if (!HasSelectedChoice(IDC_DEPTH_STENCIL_LIST))
        return;
    const D3DFORMAT depthStencil =
        static_cast<D3DFORMAT>(SelectedChoiceData(IDC_DEPTH_STENCIL_LIST));
    // Without a depth buffer the entry is the placeholder with data 0, which must not replace the
    // format held in the settings.
    if (enumerator->wantsDepthBuffer)
        workingSettings.SetCurrentDepthStencil(depthStencil);

    // An emptied back-buffer list leaves the half without a combination.
    const FormatCombination* combination = workingSettings.CurrentCombination();
    if (!combination)
        return;

    ClearChoices(IDC_MULTISAMPLE_TYPE_LIST);
    for (UINT i = 0; i < CountOf(combination->multisampleTypes); ++i)
    {
        const D3DMULTISAMPLE_TYPE type =
            combination->multisampleTypes->ValueAt<D3DMULTISAMPLE_TYPE>(i);
        // Conflicting types are not offered at all. If the type selected so far is among them,
        // EnsureChoice moves the selection to the first remaining one.
        if (IsConflict(combination, depthStencil, type))
            continue;
        AddChoice(IDC_MULTISAMPLE_TYPE_LIST, type, MultisampleTypeName(type));
        if (type == workingSettings.CurrentMultisampleType())
            SelectChoiceByData(IDC_MULTISAMPLE_TYPE_LIST, type);
    }
    EnsureChoice(IDC_MULTISAMPLE_TYPE_LIST);
}

// Stores the type and lists its quality levels, numbered from 0: a count of 3 gives the entries 0,
// 1 and 2. With 0 levels the list stays empty and the old quality remains in the half, which
// SettingsAreComplete then refuses.
void CSettingsDialog::OnMultisampleTypeSelected()
{
    const FormatCombination* combination = workingSettings.CurrentCombination();
    if (!combination || !HasSelectedChoice(IDC_MULTISAMPLE_TYPE_LIST))
        return;
    const D3DMULTISAMPLE_TYPE type =
        static_cast<D3DMULTISAMPLE_TYPE>(SelectedChoiceData(IDC_MULTISAMPLE_TYPE_LIST));
    workingSettings.SetCurrentMultisampleType(type);

    const DWORD levels = QualityLevelsOf(combination, type);
    ClearChoices(IDC_MULTISAMPLE_QUALITY_LIST);
    for (DWORD quality = 0; quality < levels; ++quality)
    {
        char text[kShortTextSize];
        // wsprintfA takes no buffer size; a 32-bit number needs at most 11 characters and the
        // terminator, well within 50.
        wsprintfA(text, "%d", static_cast<int>(quality));
        AddChoice(IDC_MULTISAMPLE_QUALITY_LIST, quality, text);
        if (quality == workingSettings.CurrentMultisampleQuality())
            SelectChoiceByData(IDC_MULTISAMPLE_QUALITY_LIST, quality);
    }
    EnsureChoice(IDC_MULTISAMPLE_QUALITY_LIST);
}

// An end of the chain: it stores the value and refills nothing. The selection test keeps an empty
// list from being read as quality 0.
void CSettingsDialog::OnMultisampleQualitySelected()
{
    if (HasSelectedChoice(IDC_MULTISAMPLE_QUALITY_LIST))
        workingSettings.SetCurrentMultisampleQuality(
            static_cast<DWORD>(SelectedChoiceData(IDC_MULTISAMPLE_QUALITY_LIST)));
}

void CSettingsDialog::OnVertexProcessingSelected()
{
    // SOFTWARE_VP is 0, the same value SelectedChoiceData gives for no selection, so the selection
    // is tested first.
    if (HasSelectedChoice(IDC_VERTEX_PROCESSING_LIST))
        workingSettings.SetCurrentVertexProcessing(
            static_cast<VertexProcessingType>(SelectedChoiceData(IDC_VERTEX_PROCESSING_LIST)));
}

void CSettingsDialog::OnPresentIntervalSelected()
{
    // Data 0 is a real choice here, D3DPRESENT_INTERVAL_DEFAULT, hence the separate selection
    // test.
    if (HasSelectedChoice(IDC_PRESENT_INTERVAL_LIST))
        workingSettings.SetCurrentPresentInterval(
            static_cast<DWORD>(SelectedChoiceData(IDC_PRESENT_INTERVAL_LIST)));
}

void CSettingsDialog::AddChoice(int control, LPARAM data, const char* text)
{
    HWND list = GetDlgItem(dialogWindow, control);
    // The returned index is used for the data because a combo box that sorts its entries may not
    // put the new one last.
    const LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // CB_ERR and CB_ERRSPACE are negative; the data is then skipped, as there is no entry to
    // attach it to.
    if (index >= 0)
        SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

// Selects the first entry whose data matches, which also posts its change. Without a match the
// selection stays as it is and nothing is posted, leaving the fallback to EnsureChoice.
void CSettingsDialog::SelectChoiceByData(int control, LPARAM data)
{
    HWND list = GetDlgItem(dialogWindow, control);
    const int count = ChoiceCount(control);
    for (int i = 0; i < count; ++i)
    {
        if (SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data)
        {
            SelectChoiceAt(control, i);
            return;
        }
    }
}

void CSettingsDialog::SelectChoiceAt(int control, int index)
{
    // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so without the call below the dependent
    // lists would keep their old contents.
    SendMessageA(GetDlgItem(dialogWindow, control), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SignalChange(control);
}

// Posted rather than sent, so the selection's handler runs after the current
// one has returned, in the order the selections were made.
void CSettingsDialog::SignalChange(int control)
{
    // Built like a real combo box notification, with identifier and code in one word and the
    // control's handle beside it, so HandleDialogMessage treats user and program selections alike.
    PostMessageA(dialogWindow, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialogWindow, control)));
}

// Returns 0 when nothing is selected. For lists of pointers that reads as null; for lists in which
// 0 is a valid value, callers ask HasSelectedChoice first.
LPARAM CSettingsDialog::SelectedChoiceData(int control) const
{
    HWND list = GetDlgItem(dialogWindow, control);
    const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return 0;
    return SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

bool CSettingsDialog::HasSelectedChoice(int control) const
{
    return SendMessageA(GetDlgItem(dialogWindow, control), CB_GETCURSEL, 0, 0) != CB_ERR;
}

int CSettingsDialog::ChoiceCount(int control) const
{
    const LRESULT count = SendMessageA(GetDlgItem(dialogWindow, control), CB_GETCOUNT, 0, 0);
    // CB_ERR is negative and becomes 0, so loops over the entries simply do not run.
    return count > 0 ? static_cast<int>(count) : 0;
}

// Removes the entries together with the selection and posts nothing, so a refilled list starts
// unselected and EnsureChoice can tell whether a match was found.
void CSettingsDialog::ClearChoices(int control)
{
    SendMessageA(GetDlgItem(dialogWindow, control), CB_RESETCONTENT, 0, 0);
}

bool CSettingsDialog::HasChoiceText(int control, const char* text) const
{
    HWND list = GetDlgItem(dialogWindow, control);
    const int count = ChoiceCount(control);
    for (int i = 0; i < count; ++i)
    {
        const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The length excludes the terminator, so 199 characters just fit into the buffer of 200.
        // Longer entries are skipped, because CB_GETLBTEXT takes no buffer size.
        if (length < 0 || length >= kChoiceTextSize)
            continue;
        char itemText[kChoiceTextSize];
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(itemText));
        if (lstrcmpA(itemText, text) == 0)
            return true;
    }
    return false;
}

// Called after a list is refilled, to select the first entry if the earlier value was not found.
// An existing selection is left alone, as its change has already been posted; an empty list posts
// nothing.
void CSettingsDialog::EnsureChoice(int control)
{
    if (!HasSelectedChoice(control) && ChoiceCount(control) > 0)
        SelectChoiceAt(control, 0);
}

void CSettingsDialog::ShowSingleChoice(int control, LPARAM data, const char* text)
{
    ClearChoices(control);
    AddChoice(control, data, text);
    SelectChoiceAt(control, 0);
    // Disabling the list stops the user, not the change just posted: that message goes to the
    // dialog window, not to the control.
    EnableWindow(GetDlgItem(dialogWindow, control), FALSE);
}
