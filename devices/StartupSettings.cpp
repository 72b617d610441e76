// Choice of the initial settings from the device catalogue (see the header).
#include "devices/StartupSettings.h"

#include "shell/AppResults.h"

namespace
{
// With both flags false any device type passes. With both true none does, since a device cannot be
// HAL and reference at once.
bool DeviceIsWanted(const DeviceRecord* device, bool requireHal, bool requireReference)
{
    if (requireHal && device->deviceType != D3DDEVTYPE_HAL)
        return false;
    if (requireReference && device->deviceType != D3DDEVTYPE_REF)
        return false;
    return true;
}

// The formats must be equal: an X8R8G8B8 display with an A8R8G8B8 back buffer does not match. A
// match on a HAL device ends the windowed search at once, and the fullscreen one if it is also in
// the desktop's format.
bool IsMatching(const FormatCombination* combination)
{
    return combination->backBufferFormat == combination->adapterFormat;
}

// The desktop's own mode when listed in the format; else the last listed mode
// of the desktop's width; else the first listed mode in the format.
D3DDISPLAYMODE ChooseFullscreenMode(const AdapterRecord* adapter, D3DFORMAT format,
                                    const D3DDISPLAYMODE& desktop)
{
    D3DDISPLAYMODE chosen = {};
    const CItemList* modes = adapter->displayModes;
    for (UINT index = 0; index < modes->ItemCount(); ++index)
    {
        const D3DDISPLAYMODE& mode = modes->ValueAt<D3DDISPLAYMODE>(index);
        // The combination has already fixed the display format, so a mode in another format is
        // skipped even if its size and rate equal the desktop's. If no listed mode has the format,
        // the zeroed mode is returned.
        if (mode.Format != format)
            continue;
        // An exact match must end the loop, or a later entry of the same width would overwrite it.
        if (mode.Width == desktop.Width && mode.Height == desktop.Height &&
            mode.RefreshRate == desktop.RefreshRate)
        {
            chosen = mode;
            break;
        }
        // Take a desktop of 1280x1024 and listed modes of 800x600, 1024x768, 1280x720 and
        // 1280x960. The first is taken because chosen.Width is still 0, 1024x768 is passed over,
        // and each 1280-wide mode replaces the one before, so 1280x960 is returned.
        if (mode.Width == desktop.Width && mode.Height == desktop.Height &&
            mode.RefreshRate > chosen.RefreshRate)
            chosen = mode;
        else if (mode.Width == desktop.Width)
            chosen = mode;
        else if (chosen.Width == 0)
            chosen = mode;
    }
    return chosen;
}
} // namespace

bool PickWindowedSettings(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                          DeviceSettings& settings, bool requireHal, bool requireReference)
{
    D3DDISPLAYMODE desktop = {};
    direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
    return PickWindowedSettingsOnDesktop(enumerator, desktop, settings, requireHal,
                                         requireReference);
}

// Walks adapters, devices and combinations in catalogue order and keeps the best so far. The
// settings are written only after the search has succeeded, so a false result leaves them
// untouched, the windowed flag included.
bool PickWindowedSettingsOnDesktop(const CDeviceEnumerator& enumerator,
                                   const D3DDISPLAYMODE& desktop, DeviceSettings& settings,
                                   bool requireHal, bool requireReference)
{

    AdapterRecord* bestAdapter = nullptr;
    DeviceRecord* bestDevice = nullptr;
    FormatCombination* best = nullptr;
    const CItemList* adapters = enumerator.adapters;
    // A null adapter list counts as an empty one, and the search then returns false.
    const UINT adapterCount = adapters ? adapters->ItemCount() : 0;
    bool done = false;
    for (UINT adapterIndex = 0; adapterIndex < adapterCount && !done; ++adapterIndex)
    {
        AdapterRecord* adapter = adapters->PointerAt<AdapterRecord>(adapterIndex);
        for (UINT deviceIndex = 0; deviceIndex < adapter->devices->ItemCount() && !done;
             ++deviceIndex)
        {
            DeviceRecord* device = adapter->devices->PointerAt<DeviceRecord>(deviceIndex);
            if (!DeviceIsWanted(device, requireHal, requireReference))
                continue;
            const bool hal = device->deviceType == D3DDEVTYPE_HAL;
            for (UINT index = 0; index < device->combinations->ItemCount(); ++index)
            {
                FormatCombination* combination =
                    device->combinations->PointerAt<FormatCombination>(index);
                // A window is shown in the desktop's current mode, so only combinations for that
                // display format qualify.
                if (!combination->windowed || combination->adapterFormat != desktop.Format)
                    continue;
                // Say a reference combination comes first and is taken. A HAL one with unequal
                // formats replaces it, a second such HAL one does not, and a HAL one with equal
                // formats does and ends the search.
                if (!best || (best->deviceType != D3DDEVTYPE_HAL && hal) ||
                    (hal && IsMatching(combination)))
                {
                    bestAdapter = adapter;
                    bestDevice = device;
                    best = combination;
                    if (hal && IsMatching(combination))
                    {
                        // The break leaves only the innermost loop; done stops the two outer ones.
                        done = true;
                        break;
                    }
                }
            }
        }
    }
    if (!best)
        return false;

    settings.windowedAdapter = bestAdapter;
    settings.windowedDevice = bestDevice;
    settings.windowedCombination = best;
    settings.windowed = true;
    settings.windowedMode = desktop;
    // When no depth buffer is wanted, the field keeps the value it had. The values read at index 0
    // here and below need lists with at least one entry.
    if (enumerator.wantsDepthBuffer)
        settings.windowedDepthStencil = best->depthStencilFormats->ValueAt<D3DFORMAT>(0);
    settings.windowedMultisampleType = best->multisampleTypes->ValueAt<D3DMULTISAMPLE_TYPE>(0);
    settings.windowedMultisampleQuality = 0;
    settings.windowedVertexProcessing =
        best->vertexProcessingTypes->ValueAt<VertexProcessingType>(0);
    settings.windowedPresentInterval = best->presentIntervals->ValueAt<DWORD>(0);
    return true;
}

// Same walk as the windowed search, but each adapter is measured against its own current mode, and
// the desktop's format is a preference here, not a condition.
bool PickFullscreenSettings(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                            DeviceSettings& settings, bool requireHal, bool requireReference)
{
    AdapterRecord* bestAdapter = nullptr;
    DeviceRecord* bestDevice = nullptr;
    FormatCombination* best = nullptr;
    D3DDISPLAYMODE bestDesktop = {};
    const CItemList* adapters = enumerator.adapters;
    const UINT adapterCount = adapters ? adapters->ItemCount() : 0;
    bool done = false;
    for (UINT adapterIndex = 0; adapterIndex < adapterCount && !done; ++adapterIndex)
    {
        AdapterRecord* adapter = adapters->PointerAt<AdapterRecord>(adapterIndex);
        D3DDISPLAYMODE desktop = {};
        direct3d->GetAdapterDisplayMode(adapter->ordinal, &desktop);
        for (UINT deviceIndex = 0; deviceIndex < adapter->devices->ItemCount() && !done;
             ++deviceIndex)
        {
            DeviceRecord* device = adapter->devices->PointerAt<DeviceRecord>(deviceIndex);
            if (!DeviceIsWanted(device, requireHal, requireReference))
                continue;
            const bool hal = device->deviceType == D3DDEVTYPE_HAL;
            for (UINT index = 0; index < device->combinations->ItemCount(); ++index)
            {
                FormatCombination* combination =
                    device->combinations->PointerAt<FormatCombination>(index);
                if (combination->windowed)
                    continue;
                const bool onDesktop = combination->adapterFormat == desktop.Format;
                const bool matching = IsMatching(combination);
                // On an X8R8G8B8 desktop, a HAL device's R5G6B5 combination may be taken first.
                // One with an X8R8G8B8 display and an A8R8G8B8 back buffer replaces it for being
                // in the desktop's format, and one with X8R8G8B8 for both replaces that and ends
                // the search.
                if (!best || (best->deviceType != D3DDEVTYPE_HAL && hal) ||
                    (hal && best->adapterFormat != desktop.Format && onDesktop) ||
                    (hal && onDesktop && matching))
                {
                    bestAdapter = adapter;
                    bestDevice = device;
                    best = combination;
                    // `desktop` is read anew for each adapter, so the winner's mode is kept for
                    // ChooseFullscreenMode.
                    bestDesktop = desktop;
                    if (hal && onDesktop && matching)
                    {
                        done = true;
                        break;
                    }
                }
            }
        }
    }
    if (!best)
        return false;

    settings.fullscreenAdapter = bestAdapter;
    settings.fullscreenDevice = bestDevice;
    settings.fullscreenCombination = best;
    settings.windowed = false;
    settings.fullscreenMode = ChooseFullscreenMode(bestAdapter, best->adapterFormat, bestDesktop);
    if (enumerator.wantsDepthBuffer)
        settings.fullscreenDepthStencil = best->depthStencilFormats->ValueAt<D3DFORMAT>(0);
    settings.fullscreenMultisampleType = best->multisampleTypes->ValueAt<D3DMULTISAMPLE_TYPE>(0);
    settings.fullscreenMultisampleQuality = 0;
    settings.fullscreenVertexProcessing =
        best->vertexProcessingTypes->ValueAt<VertexProcessingType>(0);
    // A fixed constant, where the windowed half takes the first entry of the combination's list.
    settings.fullscreenPresentInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return true;
}

// Fills both halves where it can, so that a later switch finds the other one ready. Each
// successful pick also sets the windowed flag, so the windowed pick has to run second: with both
// found and no preference, the program starts in a window.
HRESULT ChooseStartupSettings(const CDeviceEnumerator& enumerator, IDirect3D9* direct3d,
                              bool preferFullscreen, DeviceSettings& settings)
{
    const bool fullscreenFound =
        PickFullscreenSettings(enumerator, direct3d, settings, false, false);
    const bool windowedFound = PickWindowedSettings(enumerator, direct3d, settings, false, false);
    if (preferFullscreen && fullscreenFound)
        settings.windowed = false;
    if (!windowedFound && fullscreenFound)
        settings.windowed = false;
    // One usable half is enough. A fullscreen preference that cannot be met falls back to the
    // windowed half and still gives S_OK.
    return fullscreenFound || windowedFound ? S_OK : APP_E_NO_USABLE_DEVICE;
}
