// The "Direct3D Settings" dialog (template IDD_SELECTDEVICE).
//
// Edits a copy of the application's DeviceSettings against the enumerator's
// catalogue: every list offers only what the catalogue holds, and a choice in
// one list refills the lists below it. Selections made by the dialog itself
// are posted as CBN_SELCHANGE notifications, so they cascade exactly like the
// user's own, one handler after the other. The adapter and device chosen go
// only into the half the window-mode buttons select, so the half the user
// leaves keeps what it held. The caller takes the copy back with
// TakeSettings after RunModal returned IDOK; the dialog never validates it,
// HasCompleteSettings tells whether it can be used to create a device (and
// AcceptDialogSettings, SettingsHalves.h, what of it the caller may keep).
#pragma once

#include <windows.h>

#include "devices/DeviceEnumerator.h"
#include "devices/DeviceSettings.h"

// Whether the current half of the settings names a catalogued adapter, a
// device of it and a combination of that device that fits the half's display
// mode, with every other value taken from the combination's lists: what a
// device can be created from.
bool SettingsAreComplete(const CDeviceEnumerator& enumerator, const DeviceSettings& settings);

const char* DeviceTypeName(D3DDEVTYPE deviceType);
const char* MultisampleTypeName(D3DMULTISAMPLE_TYPE multisampleType);
const char* VertexProcessingName(VertexProcessingType vertexProcessing);
const char* PresentIntervalName(UINT presentInterval);

class CSettingsDialog
{
public:
    // Makes the new dialog activeDialog; only one exists at a time.
    CSettingsDialog(CDeviceEnumerator* enumerator, const DeviceSettings& settings);
    ~CSettingsDialog();
    CSettingsDialog(const CSettingsDialog&) = delete;
    CSettingsDialog& operator=(const CSettingsDialog&) = delete;

    // IDOK after OK, IDCANCEL after Cancel or closing (-1 when the dialog
    // could not be opened).
    INT_PTR RunModal(HWND parent);
    void TakeSettings(DeviceSettings& settings) const;

    // SettingsAreComplete for the working copy.
    bool HasCompleteSettings() const;

    static INT_PTR CALLBACK ForwardDialogMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam);
    INT_PTR HandleDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    static CSettingsDialog* activeDialog;

    HWND dialogWindow = nullptr;
    CDeviceEnumerator* enumerator = nullptr;
    DeviceSettings workingSettings;

private:
    void OnAdapterSelected();
    void OnDeviceSelected();
    void OnWindowModeSelected();
    void OnAdapterFormatSelected();
    void OnResolutionSelected();
    void OnRefreshRateSelected();
    void OnBackBufferFormatSelected();
    void OnDepthStencilSelected();
    void OnMultisampleTypeSelected();
    void OnMultisampleQualitySelected();
    void OnVertexProcessingSelected();
    void OnPresentIntervalSelected();

    void AddChoice(int control, LPARAM data, const char* text);
    void SelectChoiceByData(int control, LPARAM data);
    void SelectChoiceAt(int control, int index);
    LPARAM SelectedChoiceData(int control) const;
    bool HasSelectedChoice(int control) const;
    int ChoiceCount(int control) const;
    void ClearChoices(int control);
    bool HasChoiceText(int control, const char* text) const;
    void EnsureChoice(int control);
    void SignalChange(int control);

    bool IsCurrentAdapter(const AdapterRecord* adapter) const;
    bool IsCurrentDevice(const DeviceRecord* device) const;

    // One disabled item, selected and signalled: the windowed display mode.
    void ShowSingleChoice(int control, LPARAM data, const char* text);
};
