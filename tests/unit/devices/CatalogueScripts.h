// Small scripts for the fake Direct3D object shared by the catalogue tests.
#pragma once

#include <d3d9.h>

#include <initializer_list>
#include <tuple>
#include <vector>

#include "devices/DeviceEnumerator.h"
#include "tests/fakes/FakeDirect3D9.h"

constexpr DWORD kHardwareDevice = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
constexpr DWORD kImmediateAndOne = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;

// A device that accepts adapterFormat with each back buffer, windowed and
// fullscreen, with D16 and multisample NONE (quality count 1) everywhere.
inline void ScriptUsableDevice(FakeDeviceScript& device, D3DFORMAT adapterFormat,
                               std::initializer_list<D3DFORMAT> backBuffers,
                               DWORD presentationIntervals = kImmediateAndOne)
{
    device.SetCaps(kHardwareDevice, presentationIntervals);
    device.AcceptDepthStencil(D3DFMT_D16);
    // The depth format needs its own entry: a multisample type that the back buffer takes and the
    // depth format does not is recorded as a conflict.
    device.AcceptMultisample(D3DFMT_D16, D3DMULTISAMPLE_NONE, 1);
    for (D3DFORMAT backBuffer : backBuffers)
    {
        device.AcceptDeviceTypeBoth(adapterFormat, backBuffer);
        device.AcceptMultisample(backBuffer, D3DMULTISAMPLE_NONE, 1);
    }
}

typedef std::tuple<D3DFORMAT, D3DFORMAT, bool> Triple;

// Keeps the list's order, so comparing the result checks the order of the combinations as well as
// their content.
inline std::vector<Triple> TriplesOf(const DeviceRecord* device)
{
    std::vector<Triple> triples;
    for (UINT i = 0; i < device->combinations->ItemCount(); ++i)
    {
        const FormatCombination* c = device->combinations->PointerAt<FormatCombination>(i);
        triples.emplace_back(c->adapterFormat, c->backBufferFormat, c->windowed);
    }
    return triples;
}

// For lists read by value, such as formats and intervals; lists of records go through PointerAt
// instead.
template <class T> std::vector<T> ValuesOf(const CItemList* list)
{
    std::vector<T> values;
    for (UINT i = 0; i < list->ItemCount(); ++i)
        values.push_back(list->ValueAt<T>(i));
    return values;
}

// index counts the adapters that were kept and is not the Direct3D ordinal: with adapters 0 and 3
// kept, index 1 is ordinal 3. EnumerateAll must have succeeded first, since adapters is null until
// then.
inline AdapterRecord* AdapterAt(const CDeviceEnumerator& enumerator, UINT index)
{
    return enumerator.adapters->PointerAt<AdapterRecord>(index);
}

// device also counts kept records: when HAL and SW are dropped, index 0 is REF.
inline DeviceRecord* DeviceAt(const CDeviceEnumerator& enumerator, UINT adapter, UINT device)
{
    return AdapterAt(enumerator, adapter)->devices->PointerAt<DeviceRecord>(device);
}

// Where both halves of a pair are kept, fullscreen has the index just before windowed.
inline FormatCombination* CombinationAt(const CDeviceEnumerator& enumerator, UINT adapter,
                                        UINT device, UINT combination)
{
    return DeviceAt(enumerator, adapter, device)
        ->combinations->PointerAt<FormatCombination>(combination);
}
