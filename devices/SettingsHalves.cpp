// Whole halves of the chosen settings (see the header).
#include "devices/SettingsHalves.h"

#include "devices/SettingsDialog.h"
#include "devices/StartupSettings.h"
#include "shell/AppResults.h"

// Tests, copies and completes one half of a DeviceSettings while the other half stays as it is.
// The test runs on a copy whose windowed flag is turned to the half in question, because
// SettingsAreComplete looks only at the half that flag selects. AcceptDialogSettings and
// CompleteHalfOnDemand both prepare a local copy and write to the caller's object only once the
// wanted half has proved complete.
bool HalfIsComplete(const CDeviceEnumerator& enumerator, const DeviceSettings& settings,
                    bool windowedHalf)
{
    DeviceSettings half = settings;
    half.windowed = windowedHalf;
    return SettingsAreComplete(enumerator, half);
}

void CopyHalf(const DeviceSettings& source, bool windowedHalf, DeviceSettings& target)
{
    ForEachHalfField(
        [&](auto windowedField, auto fullscreenField)
        {
            const auto field = windowedHalf ? windowedField : fullscreenField;
            target.*field = source.*field;
        });
}

HRESULT AcceptDialogSettings(const CDeviceEnumerator& enumerator, const DeviceSettings& received,
                             const DeviceSettings& edited, DeviceSettings& accepted)
{
    if (!SettingsAreComplete(enumerator, edited))
        return APP_E_SETTINGS_INCOMPLETE;
    // `accepted` may be the same object as `received`, so the result is built apart and `received`
    // is still intact when CopyHalf reads it.
    DeviceSettings result = edited;
    const bool otherHalf = !edited.windowed;
    if (!HalfIsComplete(enumerator, edited, otherHalf))
        CopyHalf(received, otherHalf, result);
    accepted = result;
    return S_OK;
}

HRESULT CompleteHalfOnDemand(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                             DeviceSettings& settings, bool windowedHalf,
                             const D3DDISPLAYMODE* desktop)
{
    if (HalfIsComplete(enumerator, settings, windowedHalf))
        return S_OK;

    // The start-up choice writes the half and the windowed flag; only the
    // half is wanted here.
    DeviceSettings chosen = settings;
    bool found = false;
    // `desktop` matters only to the windowed half. Where the current mode has to be asked for
    // instead, a null direct3d leaves found false.
    if (windowedHalf && desktop)
        found = PickWindowedSettingsOnDesktop(enumerator, *desktop, chosen, false, false);
    else if (direct3d)
        found = windowedHalf ? PickWindowedSettings(enumerator, direct3d, chosen, false, false)
                             : PickFullscreenSettings(enumerator, direct3d, chosen, false, false);
    if (!found || !HalfIsComplete(enumerator, chosen, windowedHalf))
        return windowedHalf ? APP_E_NO_WINDOWED_SETTINGS : APP_E_NO_FULLSCREEN_SETTINGS;
    CopyHalf(chosen, windowedHalf, settings);
    return S_OK;
}
