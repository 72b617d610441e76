// A device catalogue built by hand for the settings dialog's tests: records
// and lists made directly in a CDeviceEnumerator, no Direct3D object needed.
// The enumerator owns and frees everything, as after EnumerateAll.
#pragma once

#include <initializer_list>
#include <utility>

#include "devices/DeviceEnumerator.h"

struct CombinationRecipe
{
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    bool windowed;
    std::initializer_list<D3DFORMAT> depthStencilFormats;
    // Each type with its number of quality levels.
    std::initializer_list<std::pair<D3DMULTISAMPLE_TYPE, DWORD>> multisampleTypes;
    std::initializer_list<DepthMultisampleConflict> conflicts;
    std::initializer_list<VertexProcessingType> vertexProcessingTypes;
    std::initializer_list<DWORD> presentIntervals;
};

class CTestCatalogue
{
public:
    explicit CTestCatalogue(CDeviceEnumerator& enumerator);

    // The description is copied whole, up to the identifier's 512 characters
    // (without a terminator when it is that long).
    AdapterRecord* AddAdapter(UINT ordinal, const char* description);
    // Modes are kept in the order given; give them sorted.
    void AddMode(AdapterRecord* adapter, UINT width, UINT height, UINT refreshRate,
                 D3DFORMAT format);
    DeviceRecord* AddDevice(AdapterRecord* adapter, D3DDEVTYPE deviceType);
    FormatCombination* AddCombination(DeviceRecord* device, const CombinationRecipe& recipe);
    // One format for adapter and back buffer, and one of everything else: a
    // D16 depth buffer, no multisampling, software vertex processing and the
    // default present interval.
    FormatCombination* AddPlainCombination(DeviceRecord* device, D3DFORMAT format, bool windowed);

private:
    CDeviceEnumerator& enumerator;
};
