// DeviceSettings: the chosen settings, one half for windowed and one for
// fullscreen operation, with windowed selecting the half in use.
//
// A plain value, copied whole. Record pointers point into the enumerator's
// catalogue and are not owned; a filled half's adapter, device and
// combination belong together. The Current... accessors read and write the
// half selected by windowed; the three that go through the combination
// (ordinal, device type, back-buffer format) need a complete half.
#pragma once

#include <d3d9.h>

#include "devices/DeviceEnumerator.h"

// Holds two complete sets of choices side by side, so flipping windowed redirects the accessors to
// the other set while the first keeps its values. The settings dialog relies on this when the user
// switches mode and back. A set is filled piece by piece, and between steps its combination may be
// null or still come from the device chosen before. Nothing here checks that the pieces fit
// together; SettingsAreComplete does that against the catalogue.
struct DeviceSettings
{
    // Set this before calling a Current or SetCurrent accessor, since it decides which half they
    // touch; a fresh value addresses the fullscreen half.
    bool windowed = false;

    AdapterRecord* windowedAdapter = nullptr;
    DeviceRecord* windowedDevice = nullptr;
    FormatCombination* windowedCombination = nullptr;
    D3DDISPLAYMODE windowedMode = {};
    D3DFORMAT windowedDepthStencil = D3DFMT_UNKNOWN;
    D3DMULTISAMPLE_TYPE windowedMultisampleType = D3DMULTISAMPLE_NONE;
    // Zero-based: with 4 quality levels the valid values are 0 to 3.
    DWORD windowedMultisampleQuality = 0;
    VertexProcessingType windowedVertexProcessing = SOFTWARE_VP;
    DWORD windowedPresentInterval = 0;

    AdapterRecord* fullscreenAdapter = nullptr;
    DeviceRecord* fullscreenDevice = nullptr;
    FormatCombination* fullscreenCombination = nullptr;
    // Has to equal one of the adapter's listed modes in all four fields, refresh rate included,
    // before the half counts as complete.
    D3DDISPLAYMODE fullscreenMode = {};
    D3DFORMAT fullscreenDepthStencil = D3DFMT_UNKNOWN;
    D3DMULTISAMPLE_TYPE fullscreenMultisampleType = D3DMULTISAMPLE_NONE;
    DWORD fullscreenMultisampleQuality = 0;
    VertexProcessingType fullscreenVertexProcessing = SOFTWARE_VP;
    DWORD fullscreenPresentInterval = 0;

    AdapterRecord* CurrentAdapter() const { return windowed ? windowedAdapter : fullscreenAdapter; }
    DeviceRecord* CurrentDevice() const { return windowed ? windowedDevice : fullscreenDevice; }
    FormatCombination* CurrentCombination() const
    {
        return windowed ? windowedCombination : fullscreenCombination;
    }
    // Follows the combination without a null test, so callers check CurrentCombination() first, as
    // the dialog's IsCurrentAdapter does.
    UINT CurrentAdapterOrdinal() const { return CurrentCombination()->adapterOrdinal; }
    D3DDEVTYPE CurrentDeviceType() const { return CurrentCombination()->deviceType; }
    D3DFORMAT CurrentBackBufferFormat() const { return CurrentCombination()->backBufferFormat; }
    // Returns a copy, so changing the result leaves the settings alone; a mode is changed through
    // windowedMode or fullscreenMode directly.
    D3DDISPLAYMODE CurrentMode() const { return windowed ? windowedMode : fullscreenMode; }
    D3DFORMAT CurrentDepthStencil() const
    {
        return windowed ? windowedDepthStencil : fullscreenDepthStencil;
    }
    D3DMULTISAMPLE_TYPE CurrentMultisampleType() const
    {
        return windowed ? windowedMultisampleType : fullscreenMultisampleType;
    }
    DWORD CurrentMultisampleQuality() const
    {
        return windowed ? windowedMultisampleQuality : fullscreenMultisampleQuality;
    }
    VertexProcessingType CurrentVertexProcessing() const
    {
        return windowed ? windowedVertexProcessing : fullscreenVertexProcessing;
    }
    DWORD CurrentPresentInterval() const
    {
        return windowed ? windowedPresentInterval : fullscreenPresentInterval;
    }

    // Both operands are members of the same type, so the conditional yields the member itself and
    // the assignment lands in the chosen half.
    void SetCurrentAdapter(AdapterRecord* adapter)
    {
        (windowed ? windowedAdapter : fullscreenAdapter) = adapter;
    }
    void SetCurrentDevice(DeviceRecord* device)
    {
        (windowed ? windowedDevice : fullscreenDevice) = device;
    }
    // Null is accepted and marks the half as incomplete.
    void SetCurrentCombination(FormatCombination* combination)
    {
        (windowed ? windowedCombination : fullscreenCombination) = combination;
    }
    void SetCurrentDepthStencil(D3DFORMAT format)
    {
        (windowed ? windowedDepthStencil : fullscreenDepthStencil) = format;
    }
    void SetCurrentMultisampleType(D3DMULTISAMPLE_TYPE type)
    {
        (windowed ? windowedMultisampleType : fullscreenMultisampleType) = type;
    }
    void SetCurrentMultisampleQuality(DWORD quality)
    {
        (windowed ? windowedMultisampleQuality : fullscreenMultisampleQuality) = quality;
    }
    void SetCurrentVertexProcessing(VertexProcessingType vertexProcessing)
    {
        (windowed ? windowedVertexProcessing : fullscreenVertexProcessing) = vertexProcessing;
    }
    void SetCurrentPresentInterval(DWORD interval)
    {
        (windowed ? windowedPresentInterval : fullscreenPresentInterval) = interval;
    }
};
