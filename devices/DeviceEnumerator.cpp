// CDeviceEnumerator: builds the device catalogue (see the header).
#include "devices/DeviceEnumerator.h"

#include <algorithm>
#include <new>

#include "util/Ownership.h"

namespace
{
// The adapter is asked for its modes one format at a time, so a display format outside this list
// never enters the catalogue.
const D3DFORMAT kAdapterFormatCandidates[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                              D3DFMT_A2R10G10B10};

// The alpha minimum narrows this list: a minimum of 1 leaves A8R8G8B8, A2R10G10B10 and A1R5G5B5, a
// minimum of 8 only A8R8G8B8.
const D3DFORMAT kBackBufferCandidates[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                           D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};

// With the constructor's minimums (15 depth bits, no stencil) all six pass the bit tests. A depth
// minimum of 16 drops D15S1, and a stencil minimum of 4 leaves D24S8 and D24X4S4.
const D3DFORMAT kDepthStencilCandidates[] = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D24X8,
                                             D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};

const DWORD kPresentIntervalCandidates[] = {
    D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_ONE,
    D3DPRESENT_INTERVAL_TWO,       D3DPRESENT_INTERVAL_THREE,   D3DPRESENT_INTERVAL_FOUR};

// Fullscreen is tried first, so for the same pair of formats the fullscreen combination stands
// before the windowed one.
const bool kWindowedOrder[] = {false, true};

// Inclusive upper end of the sample type loop, which starts at D3DMULTISAMPLE_NONE (0) and so also
// passes the non-maskable type (1).
constexpr UINT kLastMultisampleType = D3DMULTISAMPLE_16_SAMPLES;

// Deletes the records a pointer list owns, then the list itself.
template <class T> void DeleteOwnedList(CItemList*& list)
{
    // Records given up halfway through their setup still have null lists, and their destructors
    // come through here.
    if (!list)
        return;
    // The records go before the list, which holds the pointers to them. T must be the type that
    // was appended, since its destructor carries the deletion down to the next level: adapter,
    // device, combination.
    for (UINT index = 0; index < list->ItemCount(); ++index)
        delete list->PointerAt<T>(index);
    DeleteAndNull(list);
}

// Gives null when memory runs out; callers test for that and return E_OUTOFMEMORY.
CItemList* NewValueList(int itemSize)
{
    return new (std::nothrow) CItemList(VALUE_ITEMS, itemSize);
}

// For lists whose records belong to the list's holder, which must free them with DeleteOwnedList
// and not by deleting the list alone.
CItemList* NewPointerList()
{
    return new (std::nothrow) CItemList(POINTER_ITEMS, sizeof(void*));
}

// True for the intervals that CollectPresentIntervals leaves out of windowed combinations;
// Direct3D 9 accepts them only in fullscreen.
bool IsWindowedOnlyInterval(DWORD interval)
{
    return interval == D3DPRESENT_INTERVAL_TWO || interval == D3DPRESENT_INTERVAL_THREE ||
           interval == D3DPRESENT_INTERVAL_FOUR;
}
} // namespace

// Every list starts null so that a combination can be deleted even when only some of its lists
// could be allocated.
FormatCombination::FormatCombination()
    : adapterOrdinal(0), deviceType(D3DDEVTYPE_HAL), adapterFormat(D3DFMT_UNKNOWN),
      backBufferFormat(D3DFMT_UNKNOWN), windowed(false), depthStencilFormats(nullptr),
      multisampleTypes(nullptr), multisampleQualityCounts(nullptr), conflicts(nullptr),
      vertexProcessingTypes(nullptr), presentIntervals(nullptr)
{
}

// These lists hold plain values, so no item needs deleting before its list.
FormatCombination::~FormatCombination()
{
    DeleteAndNull(depthStencilFormats);
    DeleteAndNull(multisampleTypes);
    DeleteAndNull(multisampleQualityCounts);
    DeleteAndNull(conflicts);
    DeleteAndNull(vertexProcessingTypes);
    DeleteAndNull(presentIntervals);
}

DeviceRecord::DeviceRecord()
    : adapterOrdinal(0), deviceType(D3DDEVTYPE_HAL), caps(), combinations(nullptr)
{
}

DeviceRecord::~DeviceRecord()
{
    DeleteOwnedList<FormatCombination>(combinations);
}

AdapterRecord::AdapterRecord() : ordinal(0), identifier(), displayModes(nullptr), devices(nullptr)
{
}

// The modes are values and go with their list; the devices are owned pointers and must be deleted
// one by one.
AdapterRecord::~AdapterRecord()
{
    DeleteAndNull(displayModes);
    DeleteOwnedList<DeviceRecord>(devices);
}

// Starting requirements that the owner may change before EnumerateAll. The colour minimum counts
// bits per channel, so 5 lets 16-bit modes in. The depth and stencil minimums matter only while
// wantsDepthBuffer is set.
CDeviceEnumerator::CDeviceEnumerator()
    : direct3d(nullptr), adapters(nullptr), deviceCheck(nullptr), requiredModeWidth(640),
      requiredModeHeight(480), requiredColorBits(5), requiredAlphaBits(0), requiredDepthBits(15),
      requiredStencilBits(0), wantsDepthBuffer(false), allowsMixedProcessing(false),
      windowedOnly(false), fullscreenOnly(false), adapterFormats(nullptr)
{
}

// Frees the whole catalogue through the record destructors; the Direct3D object is not released
// here.
CDeviceEnumerator::~CDeviceEnumerator()
{
    DeleteOwnedList<AdapterRecord>(adapters);
    DeleteAndNull(adapterFormats);
}

// Walks adapters, then device types, then format combinations, and keeps a record only if
// something usable was found below it. direct3d must be set first. A failure returns at once and
// leaves the adapters finished so far in the list, to be freed by the next call or the destructor.
HRESULT CDeviceEnumerator::EnumerateAll()
{
    if (!direct3d)
        return E_FAIL;

    // Display formats with at least one accepted mode on the current adapter; they are the input
    // for the combinations.
    CItemList seenFormats(VALUE_ITEMS, sizeof(D3DFORMAT));

    // A second call would otherwise leak the first catalogue.
    DeleteOwnedList<AdapterRecord>(adapters);
    DeleteAndNull(adapterFormats);
    adapters = NewPointerList();
    adapterFormats = NewValueList(sizeof(D3DFORMAT));
    if (!adapters || !adapterFormats)
        return E_OUTOFMEMORY;
    for (D3DFORMAT format : kAdapterFormatCandidates)
    {
        HRESULT hr = adapterFormats->Append(&format);
        if (FAILED(hr))
            return hr;
    }

    const UINT adapterCount = direct3d->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal)
    {
        // The record belongs to this loop until it is appended, so each way out before that has to
        // delete it.
        AdapterRecord* adapter = new (std::nothrow) AdapterRecord;
        if (!adapter)
            return E_OUTOFMEMORY;
        adapter->displayModes = NewValueList(sizeof(D3DDISPLAYMODE));
        adapter->devices = NewPointerList();
        if (!adapter->displayModes || !adapter->devices)
        {
            delete adapter;
            return E_OUTOFMEMORY;
        }
        adapter->ordinal = ordinal;
        direct3d->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);

        // Formats left from the previous adapter would otherwise be combined with this one.
        seenFormats.ClearItems();
        for (UINT formatIndex = 0; formatIndex < adapterFormats->ItemCount(); ++formatIndex)
        {
            const D3DFORMAT format = adapterFormats->ValueAt<D3DFORMAT>(formatIndex);
            const UINT modeCount = direct3d->GetAdapterModeCount(ordinal, format);
            for (UINT modeIndex = 0; modeIndex < modeCount; ++modeIndex)
            {
                D3DDISPLAYMODE mode = {};
                direct3d->EnumAdapterModes(ordinal, format, modeIndex, &mode);
                // With the starting requirements 640x480 in R5G6B5 passes (5 bits in the weakest
                // channel), while 800x400 fails on its height.
                if (mode.Width < requiredModeWidth || mode.Height < requiredModeHeight ||
                    ColorBitsOf(mode.Format) < requiredColorBits)
                    continue;
                HRESULT hr = adapter->displayModes->Append(&mode);
                // A format comes back with many sizes and refresh rates but is noted once; a
                // repeat would duplicate all of its combinations.
                if (SUCCEEDED(hr) && !seenFormats.IncludesItem(&mode.Format))
                    hr = seenFormats.Append(&mode.Format);
                if (FAILED(hr))
                {
                    delete adapter;
                    return hr;
                }
            }
        }

        // Sorts the list's own storage in place, smallest mode first: 640x480 at 60 Hz, 640x480 at
        // 75 Hz, then 800x600 when the format is the same.
        D3DDISPLAYMODE* modes = static_cast<D3DDISPLAYMODE*>(adapter->displayModes->storage);
        std::sort(modes, modes + adapter->displayModes->ItemCount(),
                  [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
                  { return CompareDisplayModes(a, b) < 0; });

        HRESULT hr = EnumerateDeviceTypes(adapter, &seenFormats);
        if (SUCCEEDED(hr) && adapter->devices->ItemCount() > 0)
        {
            hr = adapters->Append(adapter);
            if (SUCCEEDED(hr))
                continue;
        }
        // Reached when no device was usable or the append failed. The first case is no error: the
        // adapter is dropped and the loop goes on. An adapter without accepted modes ends here
        // too, as it has no formats to combine.
        delete adapter;
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Adds the adapter's usable device types in the order HAL, SW, REF. A type that yields no
// combination is left out without an error.
HRESULT CDeviceEnumerator::EnumerateDeviceTypes(AdapterRecord* adapter, const CItemList* formats)
{
    const D3DDEVTYPE deviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
    for (D3DDEVTYPE deviceType : deviceTypes)
    {
        DeviceRecord* device = new (std::nothrow) DeviceRecord;
        if (!device)
            return E_OUTOFMEMORY;
        device->combinations = NewPointerList();
        if (!device->combinations)
        {
            delete device;
            return E_OUTOFMEMORY;
        }
        device->adapterOrdinal = adapter->ordinal;
        device->deviceType = deviceType;
        // A device type that cannot report its capabilities is treated as absent, not as a failure
        // of the enumeration.
        if (FAILED(direct3d->GetDeviceCaps(adapter->ordinal, deviceType, &device->caps)))
        {
            delete device;
            continue;
        }

        HRESULT hr = EnumerateCombinations(device, formats);
        if (SUCCEEDED(hr) && device->combinations->ItemCount() > 0)
        {
            hr = adapter->devices->Append(device);
            if (SUCCEEDED(hr))
                continue;
        }
        // Still owned here, because the device has no combinations or could not be appended.
        delete device;
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Tries each display format with six back buffer formats, fullscreen and windowed: two display
// formats give at most 24 combinations. The Collect steps then fill in the options, and a
// combination lacking a required one is dropped.
HRESULT CDeviceEnumerator::EnumerateCombinations(DeviceRecord* device, const CItemList* formats)
{
    for (UINT formatIndex = 0; formatIndex < formats->ItemCount(); ++formatIndex)
    {
        const D3DFORMAT adapterFormat = formats->ValueAt<D3DFORMAT>(formatIndex);
        for (D3DFORMAT backBufferFormat : kBackBufferCandidates)
        {
            if (AlphaBitsOf(backBufferFormat) < requiredAlphaBits)
                continue;
            for (bool windowed : kWindowedOrder)
            {
                // With both flags set neither mode is left, and the catalogue comes out empty.
                if ((!windowed && windowedOnly) || (windowed && fullscreenOnly))
                    continue;
                if (FAILED(direct3d->CheckDeviceType(device->adapterOrdinal, device->deviceType,
                                                     adapterFormat, backBufferFormat, windowed)))
                    continue;

                FormatCombination* combination = new (std::nothrow) FormatCombination;
                if (!combination)
                    return E_OUTOFMEMORY;
                combination->depthStencilFormats = NewValueList(sizeof(D3DFORMAT));
                combination->multisampleTypes = NewValueList(sizeof(D3DMULTISAMPLE_TYPE));
                combination->multisampleQualityCounts = NewValueList(sizeof(DWORD));
                combination->conflicts = NewValueList(sizeof(DepthMultisampleConflict));
                combination->vertexProcessingTypes = NewValueList(sizeof(VertexProcessingType));
                combination->presentIntervals = NewValueList(sizeof(DWORD));
                // One missing list is enough to give up; the destructor frees those that were
                // made.
                if (!combination->depthStencilFormats || !combination->multisampleTypes ||
                    !combination->multisampleQualityCounts || !combination->conflicts ||
                    !combination->vertexProcessingTypes || !combination->presentIntervals)
                {
                    delete combination;
                    return E_OUTOFMEMORY;
                }
                combination->adapterOrdinal = device->adapterOrdinal;
                combination->deviceType = device->deviceType;
                combination->adapterFormat = adapterFormat;
                combination->backBufferFormat = backBufferFormat;
                combination->windowed = windowed;

                HRESULT hr = S_OK;
                // Two outcomes are kept apart: a failed hr ends the enumeration, while usable
                // going false only discards this combination.
                bool usable = true;
                // Without a depth buffer the format list stays empty by design, so its emptiness
                // must not disqualify the combination; the conflict list then stays empty as well.
                if (wantsDepthBuffer)
                {
                    hr = CollectDepthStencilFormats(combination);
                    usable = combination->depthStencilFormats->ItemCount() > 0;
                }
                if (SUCCEEDED(hr) && usable)
                {
                    hr = CollectMultisampleTypes(combination);
                    usable = combination->multisampleTypes->ItemCount() > 0;
                }
                // Needs the depth formats and sample types already collected. An empty result
                // means that every pair works, so usable is left alone.
                if (SUCCEEDED(hr) && usable)
                    hr = CollectConflicts(combination);
                if (SUCCEEDED(hr) && usable)
                {
                    hr = CollectVertexProcessingTypes(device, combination);
                    usable = combination->vertexProcessingTypes->ItemCount() > 0;
                }
                // No emptiness test is needed, since the default interval is appended for every
                // device.
                if (SUCCEEDED(hr) && usable)
                    hr = CollectPresentIntervals(device, combination);
                if (SUCCEEDED(hr) && usable)
                {
                    // Once appended, the combination belongs to the device, and the continue skips
                    // the delete below.
                    hr = device->combinations->Append(combination);
                    if (SUCCEEDED(hr))
                        continue;
                }
                delete combination;
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    return S_OK;
}

HRESULT CDeviceEnumerator::CollectDepthStencilFormats(FormatCombination* combination)
{
    for (D3DFORMAT depthStencil : kDepthStencilCandidates)
    {
        if (DepthBitsOf(depthStencil) < requiredDepthBits)
            continue;
        if (StencilBitsOf(depthStencil) < requiredStencilBits)
            continue;
        // Two separate questions: this one asks whether the format can be a depth surface under
        // the display format, the next whether it works together with this back buffer format.
        if (FAILED(direct3d->CheckDeviceFormat(combination->adapterOrdinal, combination->deviceType,
                                               combination->adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                               D3DRTYPE_SURFACE, depthStencil)))
            continue;
        if (FAILED(direct3d->CheckDepthStencilMatch(
                combination->adapterOrdinal, combination->deviceType, combination->adapterFormat,
                combination->backBufferFormat, depthStencil)))
            continue;
        HRESULT hr = combination->depthStencilFormats->Append(&depthStencil);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Fills two parallel lists: entry i of the quality counts belongs to entry i of the types. If only
// NONE and 4 samples are supported, both lists have two entries, and 4 samples is at index 1.
HRESULT CDeviceEnumerator::CollectMultisampleTypes(FormatCombination* combination)
{
    for (UINT value = D3DMULTISAMPLE_NONE; value <= kLastMultisampleType; ++value)
    {
        const D3DMULTISAMPLE_TYPE type = static_cast<D3DMULTISAMPLE_TYPE>(value);
        DWORD qualityLevels = 0;
        if (FAILED(direct3d->CheckDeviceMultiSampleType(
                combination->adapterOrdinal, combination->deviceType, combination->backBufferFormat,
                combination->windowed, type, &qualityLevels)))
            continue;
        HRESULT hr = combination->multisampleTypes->Append(&type);
        if (SUCCEEDED(hr))
            hr = combination->multisampleQualityCounts->Append(&qualityLevels);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Sample types were checked against the back buffer format only. This repeats the check with each
// depth format and records the pairs that fail: two depth formats and three types mean six checks.
HRESULT CDeviceEnumerator::CollectConflicts(FormatCombination* combination)
{
    const CItemList* depthFormats = combination->depthStencilFormats;
    const CItemList* types = combination->multisampleTypes;
    for (UINT depthIndex = 0; depthIndex < depthFormats->ItemCount(); ++depthIndex)
    {
        for (UINT typeIndex = 0; typeIndex < types->ItemCount(); ++typeIndex)
        {
            DepthMultisampleConflict conflict = {};
            conflict.depthStencilFormat = depthFormats->ValueAt<D3DFORMAT>(depthIndex);
            conflict.multisampleType = types->ValueAt<D3DMULTISAMPLE_TYPE>(typeIndex);
            // Success means the pair can be used together, so only failures go on to be recorded.
            // The quality count is not needed, hence the null.
            if (SUCCEEDED(direct3d->CheckDeviceMultiSampleType(
                    combination->adapterOrdinal, combination->deviceType,
                    conflict.depthStencilFormat, combination->windowed, conflict.multisampleType,
                    nullptr)))
                continue;
            HRESULT hr = combination->conflicts->Append(&conflict);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

// Offers the kinds in the order pure hardware, hardware, mixed, software. If deviceCheck refuses
// them all, the list stays empty and the caller drops the combination.
HRESULT CDeviceEnumerator::CollectVertexProcessingTypes(const DeviceRecord* device,
                                                        FormatCombination* combination)
{
    const DWORD devCaps = device->caps.DevCaps;
    // Without a deviceCheck callback every kind is accepted.
    auto passes = [&](VertexProcessingType type)
    { return !deviceCheck || deviceCheck(&device->caps, type, combination->backBufferFormat); };

    CItemList* types = combination->vertexProcessingTypes;
    HRESULT hr = S_OK;
    // After a failed append the later offers do nothing, so the first error is the one returned.
    auto offer = [&](VertexProcessingType type)
    {
        if (SUCCEEDED(hr))
            hr = types->Append(&type);
    };

    if (devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
    {
        // A pure device needs its own capability bit on top of hardware transform and lighting.
        if ((devCaps & D3DDEVCAPS_PUREDEVICE) && passes(PURE_HARDWARE_VP))
            offer(PURE_HARDWARE_VP);
        if (passes(HARDWARE_VP))
            offer(HARDWARE_VP);
        if (allowsMixedProcessing && passes(MIXED_VP))
            offer(MIXED_VP);
    }
    // Outside the hardware test, so a device without hardware transform and lighting can still be
    // used.
    if (passes(SOFTWARE_VP))
        offer(SOFTWARE_VP);
    return hr;
}

HRESULT CDeviceEnumerator::CollectPresentIntervals(const DeviceRecord* device,
                                                   FormatCombination* combination)
{
    for (DWORD interval : kPresentIntervalCandidates)
    {
        if (combination->windowed && IsWindowedOnlyInterval(interval))
            continue;
        // The default interval is 0 and has no capability bit; the mask test would always reject
        // it, so it is let through by name.
        if (interval != D3DPRESENT_INTERVAL_DEFAULT &&
            !(device->caps.PresentationIntervals & interval))
            continue;
        HRESULT hr = combination->presentIntervals->Append(&interval);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Bits of the narrowest colour channel, not of the whole pixel: R5G6B5 counts as 5 and R3G3B2 as
// 2.
UINT ColorBitsOf(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return 5;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return 4;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8R3G3B2:
        return 2;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
        return 10;
    // An unlisted format counts as 0 and so fails any minimum above zero.
    default:
        return 0;
    }
}

// Formats with an X in place of alpha have unused bits there and fall to the default of 0.
UINT AlphaBitsOf(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8R3G3B2:
        return 8;
    case D3DFMT_A4R4G4B4:
        return 4;
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
        return 2;
    case D3DFMT_A1R5G5B5:
        return 1;
    default:
        return 0;
    }
}

// Counts the depth part alone: D24S8 gives 24 and D15S1 gives 15, though they take 32 and 16 bits
// per pixel.
UINT DepthBitsOf(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_D32:
        return 32;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
        return 24;
    case D3DFMT_D16:
        return 16;
    case D3DFMT_D15S1:
        return 15;
    default:
        return 0;
    }
}

// Unused X bits do not count: D24X4S4 gives 4, and D24X8 gives 0 through the default.
UINT StencilBitsOf(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_D24S8:
        return 8;
    case D3DFMT_D24X4S4:
        return 4;
    case D3DFMT_D15S1:
        return 1;
    default:
        return 0;
    }
}

// Orders by width, then height, format and refresh rate, each deciding only when those before it
// are equal. 800x600 comes after 640x480 whatever their formats and rates.
int CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    if (a.Width != b.Width)
        return a.Width > b.Width ? 1 : -1;
    if (a.Height != b.Height)
        return a.Height > b.Height ? 1 : -1;
    // Compares the enumeration's numeric values, which keeps modes of one format together within a
    // size; it is no ranking by quality.
    if (a.Format != b.Format)
        return static_cast<INT>(a.Format) > static_cast<INT>(b.Format) ? 1 : -1;
    if (a.RefreshRate != b.RefreshRate)
        return a.RefreshRate > b.RefreshRate ? 1 : -1;
    // Identical modes must give 0, so that neither sorts before the other, as std::sort requires
    // of its comparison.
    return 0;
}
