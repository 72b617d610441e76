// The choice of the initial settings from the device catalogue.
//
// PickWindowedSettings and PickFullscreenSettings fill one whole half of the
// settings and set windowed to match; they prefer a HAL device, an adapter
// format equal to the desktop's and a back buffer equal to the adapter
// format, and fullscreen keeps the desktop's resolution and refresh rate
// where the adapter lists it. With nothing fitting they return false and
// leave the settings untouched. The application shell wraps these.
#pragma once

#include <d3d9.h>

#include "devices/DeviceEnumerator.h"
#include "devices/DeviceSettings.h"

// requireHal / requireReference: consider only D3DDEVTYPE_HAL / _REF devices.
bool PickWindowedSettings(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                          DeviceSettings& settings, bool requireHal, bool requireReference);
// The same choice for a given desktop mode instead of the default adapter's
// current one (which a fullscreen device has changed).
bool PickWindowedSettingsOnDesktop(const CDeviceEnumerator& enumerator,
                                   const D3DDISPLAYMODE& desktop, DeviceSettings& settings,
                                   bool requireHal, bool requireReference);
bool PickFullscreenSettings(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                            DeviceSettings& settings, bool requireHal, bool requireReference);

// Fills both halves it can and starts windowed when a windowed choice exists
// and preferFullscreen is not set. S_OK when either half was filled,
// otherwise APP_E_NO_USABLE_DEVICE.
HRESULT ChooseStartupSettings(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                              bool preferFullscreen, DeviceSettings& settings);
