// Rebuilding the device from the settings the user picks in the dialog.
#include "shell/GraphicsApp.h"

#include "devices/SettingsDialog.h"
#include "shell/Timer.h"

HRESULT CGraphicsApp::ChangeDeviceFromDialog()
{
    if (!inWindow)
    {
        HRESULT switched = SwitchDisplayMode();
        if (FAILED(switched))
        {
            ShowErrorMessage(APP_E_DEVICE_RESET_FAILED, Fatal);
            return E_FAIL;
        }
        // No windowed settings to return to: the dialog cannot run over the
        // fullscreen device, so nothing changes.
        if (switched == S_FALSE)
            return S_OK;
    }

    {
        CSettingsDialog dialog(&enumerator, chosenSettings);
        if (dialog.RunModal(mainWindow) != IDOK)
            return S_OK;
        // The dialog accepts OK even when the chosen half has no combination;
        // such settings cannot make a device, so the current one stays.
        if (!dialog.HasCompleteSettings())
        {
            ShowErrorMessage(APP_E_SETTINGS_INCOMPLETE, Notice);
            return S_OK;
        }
        dialog.TakeSettings(chosenSettings);
    }
    inWindow = chosenSettings.windowed;
    CloseDevice();
    HRESULT hr = OpenDevice();
    if (FAILED(hr))
    {
        hr = hr == D3DERR_OUTOFVIDEOMEMORY ? hr : APP_E_DEVICE_RESET_FAILED;
        ReturnToWindowAfterFailure();
        return ShowErrorMessage(hr, Fatal);
    }

    if (!animate)
    {
        stepOnce = true;
        QueryTimer(Resume);
        QueryTimer(Freeze);
    }
    return S_OK;
}
