// Whole halves of the chosen settings (see the header).
#include "devices/SettingsHalves.h"

#include "devices/SettingsDialog.h"
#include "devices/StartupSettings.h"
#include "shell/AppResults.h"

bool HalfIsComplete(const CDeviceEnumerator& enumerator, const DeviceSettings& settings,
                    bool windowedHalf)
{
    DeviceSettings half = settings;
    half.windowed = windowedHalf;
    return SettingsAreComplete(enumerator, half);
}

void CopyHalf(const DeviceSettings& source, bool windowedHalf, DeviceSettings& target)
{
    if (windowedHalf)
    {
        target.windowedAdapter = source.windowedAdapter;
        target.windowedDevice = source.windowedDevice;
        target.windowedCombination = source.windowedCombination;
        target.windowedMode = source.windowedMode;
        target.windowedDepthStencil = source.windowedDepthStencil;
        target.windowedMultisampleType = source.windowedMultisampleType;
        target.windowedMultisampleQuality = source.windowedMultisampleQuality;
        target.windowedVertexProcessing = source.windowedVertexProcessing;
        target.windowedPresentInterval = source.windowedPresentInterval;
    }
    else
    {
        target.fullscreenAdapter = source.fullscreenAdapter;
        target.fullscreenDevice = source.fullscreenDevice;
        target.fullscreenCombination = source.fullscreenCombination;
        target.fullscreenMode = source.fullscreenMode;
        target.fullscreenDepthStencil = source.fullscreenDepthStencil;
        target.fullscreenMultisampleType = source.fullscreenMultisampleType;
        target.fullscreenMultisampleQuality = source.fullscreenMultisampleQuality;
        target.fullscreenVertexProcessing = source.fullscreenVertexProcessing;
        target.fullscreenPresentInterval = source.fullscreenPresentInterval;
    }
}

HRESULT AcceptDialogSettings(const CDeviceEnumerator& enumerator, const DeviceSettings& received,
                             const DeviceSettings& edited, DeviceSettings& accepted)
{
    if (!SettingsAreComplete(enumerator, edited))
        return APP_E_SETTINGS_INCOMPLETE;
    DeviceSettings result = edited;
    const bool otherHalf = !edited.windowed;
    if (!HalfIsComplete(enumerator, edited, otherHalf))
        CopyHalf(received, otherHalf, result);
    accepted = result;
    return S_OK;
}

HRESULT CompleteHalfOnDemand(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                             DeviceSettings& settings, bool windowedHalf)
{
    if (HalfIsComplete(enumerator, settings, windowedHalf))
        return S_OK;

    // The start-up choice writes the half and the windowed flag; only the
    // half is wanted here.
    DeviceSettings chosen = settings;
    const bool found =
        direct3d &&
        (windowedHalf ? PickWindowedSettings(enumerator, direct3d, chosen, false, false)
                      : PickFullscreenSettings(enumerator, direct3d, chosen, false, false));
    if (!found || !HalfIsComplete(enumerator, chosen, windowedHalf))
        return windowedHalf ? APP_E_NO_WINDOWED_SETTINGS : APP_E_NO_FULLSCREEN_SETTINGS;
    CopyHalf(chosen, windowedHalf, settings);
    return S_OK;
}
