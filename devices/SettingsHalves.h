// Whole halves of the chosen settings.
//
// A half of DeviceSettings is usable only when its adapter, device and
// combination belong together and every other value comes from the
// combination's lists. These operations keep it so where settings change
// hands: the dialog's OK takes only complete halves, and a switch between
// windowed and fullscreen operation goes only to a complete half, choosing
// one on demand, as at start-up, when the half was never filled.
#pragma once

#include <d3d9.h>

#include "devices/DeviceEnumerator.h"
#include "devices/DeviceSettings.h"

// Whether the windowed (or the fullscreen) half is complete, whatever half
// the windowed flag selects.
bool HalfIsComplete(const CDeviceEnumerator& enumerator, const DeviceSettings& settings,
                    bool windowedHalf);

// The fields of a half, each beside its twin in the other half: the one list
// of them, read by CopyHalf and by the tests that compare halves. Calls
// visit(windowedField, fullscreenField) with two pointers to members of the
// same type, for every field of a half.
template <typename Visit> void ForEachHalfField(Visit&& visit)
{
    visit(&DeviceSettings::windowedAdapter, &DeviceSettings::fullscreenAdapter);
    visit(&DeviceSettings::windowedDevice, &DeviceSettings::fullscreenDevice);
    visit(&DeviceSettings::windowedCombination, &DeviceSettings::fullscreenCombination);
    visit(&DeviceSettings::windowedMode, &DeviceSettings::fullscreenMode);
    visit(&DeviceSettings::windowedDepthStencil, &DeviceSettings::fullscreenDepthStencil);
    visit(&DeviceSettings::windowedMultisampleType, &DeviceSettings::fullscreenMultisampleType);
    visit(&DeviceSettings::windowedMultisampleQuality,
          &DeviceSettings::fullscreenMultisampleQuality);
    visit(&DeviceSettings::windowedVertexProcessing, &DeviceSettings::fullscreenVertexProcessing);
    visit(&DeviceSettings::windowedPresentInterval, &DeviceSettings::fullscreenPresentInterval);
}

// Copies one half, record pointers and values, leaving the other half and the
// windowed flag of the target alone.
void CopyHalf(const DeviceSettings& source, bool windowedHalf, DeviceSettings& target);

// The settings an OK of the dialog hands on. The half the edited settings
// use must be complete, or the result is APP_E_SETTINGS_INCOMPLETE and
// `accepted` is left as it was. The other half is taken when complete and
// otherwise kept as the dialog received it. `accepted` may be `received`.
HRESULT AcceptDialogSettings(const CDeviceEnumerator& enumerator, const DeviceSettings& received,
                             const DeviceSettings& edited, DeviceSettings& accepted);

// Makes the windowed (or the fullscreen) half ready to be switched to: a
// complete half is kept; otherwise the half is chosen from the catalogue as
// at start-up (any device type). The windowed flag is left alone. S_OK when
// the half is complete; APP_E_NO_WINDOWED_SETTINGS or
// APP_E_NO_FULLSCREEN_SETTINGS, with the settings untouched, when the
// catalogue offers nothing for that half. A windowed half is chosen for
// `desktop`, the mode the window will show on, when given (while a
// fullscreen device holds the screen, the adapter's current mode is its
// mode, not the desktop's); otherwise for the default adapter's current mode.
HRESULT CompleteHalfOnDemand(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                             DeviceSettings& settings, bool windowedHalf,
                             const D3DDISPLAYMODE* desktop = nullptr);
