// CFakeDirect3D9: the scripted IDirect3D9 (see the header).
#include "tests/fakes/FakeDirect3D9.h"

#include <cstdio>
#include <cstring>

// Raises capsAvailable, without which GetDeviceCaps refuses this device type. Only two caps fields
// are written here, so shader versions or texture limits may be set on caps directly, before or
// after this call.
void FakeDeviceScript::SetCaps(DWORD devCaps, DWORD presentationIntervals)
{
    capsAvailable = true;
    caps.DevCaps = devCaps;
    caps.PresentationIntervals = presentationIntervals;
}

// Each entry is one exact triple. Accepting a windowed combination says nothing about the
// fullscreen one, because CheckDeviceType compares all three values.
void FakeDeviceScript::AcceptDeviceType(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                        bool windowed)
{
    acceptedDeviceTypes.push_back({adapterFormat, backBufferFormat, windowed});
}

void FakeDeviceScript::AcceptDeviceTypeBoth(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat)
{
    AcceptDeviceType(adapterFormat, backBufferFormat, false);
    AcceptDeviceType(adapterFormat, backBufferFormat, true);
}

// The format lands in a list read twice: CheckDeviceFormat uses it for depth/stencil surfaces, and
// CheckDepthStencilMatch uses it as its default acceptance.
void FakeDeviceScript::AcceptDepthStencil(D3DFORMAT depthStencilFormat)
{
    depthStencilFormats.push_back(depthStencilFormat);
}

// Carves an exception out of AcceptDepthStencil. A refusal matters only for a depth format that
// was accepted, since others fail the match anyway.
void FakeDeviceScript::RefuseDepthMatch(D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                        D3DFORMAT depthStencilFormat)
{
    refusedDepthMatches.push_back({adapterFormat, renderTargetFormat, depthStencilFormat});
}

// Stores two entries, one per windowed value, because CheckDeviceMultiSampleType matches that flag
// exactly. To script only one of the two, push to multisampleTypes directly.
void FakeDeviceScript::AcceptMultisample(D3DFORMAT surfaceFormat, D3DMULTISAMPLE_TYPE type,
                                         DWORD qualityLevels)
{
    multisampleTypes.push_back({surfaceFormat, false, type, qualityLevels});
    multisampleTypes.push_back({surfaceFormat, true, type, qualityLevels});
}

// Gives writable access for scripting. It has to return a reference, so a type other than REF or
// SW lands on the HAL script, whereas FindDevice answers null for an unknown type.
FakeDeviceScript& FakeAdapterScript::Device(D3DDEVTYPE type)
{
    switch (type)
    {
    case D3DDEVTYPE_REF:
        return ref;
    case D3DDEVTYPE_SW:
        return sw;
    default:
        return hal;
    }
}

// The lookup behind the IDirect3D9 queries. Null for an unknown type becomes D3DERR_INVALIDCALL in
// the callers, which differs from a known type with an empty script.
const FakeDeviceScript* FakeAdapterScript::FindDevice(D3DDEVTYPE type) const
{
    switch (type)
    {
    case D3DDEVTYPE_HAL:
        return &hal;
    case D3DDEVTYPE_REF:
        return &ref;
    case D3DDEVTYPE_SW:
        return &sw;
    default:
        return nullptr;
    }
}

// Order matters: EnumAdapterModes hands modes out in the order they were added, and duplicates are
// kept and counted.
void FakeAdapterScript::AddMode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format)
{
    modes.push_back({width, height, refreshRate, format});
}

CFakeDirect3D9::CFakeDirect3D9() = default;

// Builds the adapter on the stack and copies it into the vector. Its three device scripts start
// empty, so device queries fail until the caller fills them.
UINT CFakeDirect3D9::AddAdapter(const char* description, UINT width, UINT height, UINT refreshRate,
                                D3DFORMAT desktopFormat)
{
    FakeAdapterScript adapter;
    // snprintf cuts a description that is too long for the fixed array and still terminates it.
    snprintf(adapter.identifier.Description, sizeof(adapter.identifier.Description), "%s",
             description);
    snprintf(adapter.identifier.Driver, sizeof(adapter.identifier.Driver), "%s", "fake.dll");
    adapter.identifier.VendorId = 0x1234;
    // Taken before the push, so the size is the new ordinal: the first adapter gets 0x5678, the
    // second 0x5679. Tests can tell adapters apart by it.
    adapter.identifier.DeviceId = 0x5678 + static_cast<DWORD>(adapters.size());
    adapter.desktopMode = {width, height, refreshRate, desktopFormat};
    adapters.push_back(adapter);
    return static_cast<UINT>(adapters.size() - 1);
}

UINT CFakeDirect3D9::AddWineLikeAdapter()
{
    // As measured on Wine 8 in Xvfb at 1024x768x24: refresh rates read 0.
    const UINT ordinal = AddAdapter("Fake Wine adapter", 1024, 768, 0, D3DFMT_X8R8G8B8);
    // The reference stays valid only while no further adapter is added, since growing the vector
    // may move its elements. The same holds for what Adapter() returns.
    FakeAdapterScript& adapter = adapters[ordinal];
    adapter.AddMode(1024, 768, 0, D3DFMT_X8R8G8B8);
    adapter.AddMode(1024, 768, 0, D3DFMT_R5G6B5);
    const D3DFORMAT displayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    const D3DFORMAT windowedBackBuffers[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                             D3DFMT_R5G6B5, D3DFMT_X1R5G5B5};
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF})
    {
        FakeDeviceScript& device = adapter.Device(type);
        device.SetCaps(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE,
                       D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE);
        device.caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
        device.caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
        device.caps.MaxTextureWidth = 16384;
        device.caps.MaxTextureHeight = 16384;
        // Two display formats times five back buffers give ten windowed triples. With the three
        // fullscreen ones below, each device type ends up with thirteen.
        for (D3DFORMAT display : displayFormats)
            for (D3DFORMAT backBuffer : windowedBackBuffers)
                device.AcceptDeviceType(display, backBuffer, true);
        // Fullscreen pairs are listed by hand because they are narrower than the windowed set: the
        // back buffer keeps the display's layout, apart from an added alpha channel.
        device.AcceptDeviceType(D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false);
        device.AcceptDeviceType(D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false);
        device.AcceptDeviceType(D3DFMT_R5G6B5, D3DFMT_R5G6B5, false);
        for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8})
            device.AcceptDepthStencil(depth);
        // Depth formats are included along with colour formats, so a caller that checks
        // multisampling for both the back buffer and the depth surface succeeds. Eight formats
        // times three types, stored twice each, make 48 entries.
        for (D3DFORMAT surface :
             {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
              D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8})
        {
            device.AcceptMultisample(surface, D3DMULTISAMPLE_NONE, 1);
            device.AcceptMultisample(surface, D3DMULTISAMPLE_NONMASKABLE, 1);
            device.AcceptMultisample(surface, D3DMULTISAMPLE_4_SAMPLES, 1);
        }
    }
    return ordinal;
}

// Shared by the device queries. Null means a bad ordinal or an unknown device type, never merely
// an unscripted one.
const FakeDeviceScript* CFakeDirect3D9::FindScript(UINT adapter, D3DDEVTYPE deviceType) const
{
    if (adapter >= adapters.size())
        return nullptr;
    return adapters[adapter].FindDevice(deviceType);
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::QueryInterface(REFIID riid, void** object)
{
    // COM rules shape the order: a null output is rejected first, the output is cleared before the
    // interface is checked, and success hands the caller a reference of its own.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IDirect3D9))
        return E_NOINTERFACE;
    *object = static_cast<IDirect3D9*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CFakeDirect3D9::AddRef()
{
    return ++referenceCount;
}

ULONG STDMETHODCALLTYPE CFakeDirect3D9::Release()
{
    // The count is kept in a local because the member no longer exists after delete, yet the value
    // must still be returned.
    const ULONG remaining = --referenceCount;
    if (remaining == 0)
        delete this;
    return remaining;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::RegisterSoftwareDevice(void*)
{
    return E_NOTIMPL;
}

UINT STDMETHODCALLTYPE CFakeDirect3D9::GetAdapterCount()
{
    return static_cast<UINT>(adapters.size());
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::GetAdapterIdentifier(UINT adapter, DWORD,
                                                               D3DADAPTER_IDENTIFIER9* identifier)
{
    // The flags argument is ignored. A bad ordinal or a null output leaves the caller's memory
    // alone.
    if (adapter >= adapters.size() || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = adapters[adapter].identifier;
    return D3D_OK;
}

// Returns the exclusive upper bound for the modeIndex of EnumAdapterModes with the same format;
// both filter the same list by equal format.
UINT STDMETHODCALLTYPE CFakeDirect3D9::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    if (adapter >= adapters.size())
        return 0;
    UINT count = 0;
    for (const D3DDISPLAYMODE& mode : adapters[adapter].modes)
        if (mode.Format == format)
            ++count;
    return count;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::EnumAdapterModes(UINT adapter, D3DFORMAT format,
                                                           UINT modeIndex,
                                                           D3DDISPLAYMODE* displayMode)
{
    if (adapter >= adapters.size() || !displayMode)
        return D3DERR_INVALIDCALL;
    // Counts matching modes only, so modeIndex is relative to the format. With X8R8G8B8 scripted
    // first and R5G6B5 second, asking for R5G6B5 at index 0 skips the first mode and returns the
    // second; index 1 runs off the end and fails.
    UINT index = 0;
    for (const D3DDISPLAYMODE& mode : adapters[adapter].modes)
    {
        if (mode.Format != format)
            continue;
        if (index == modeIndex)
        {
            *displayMode = mode;
            return D3D_OK;
        }
        ++index;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::GetAdapterDisplayMode(UINT adapter,
                                                                D3DDISPLAYMODE* displayMode)
{
    // Counted before validation, so failed calls are counted too. The other counters work the same
    // way.
    ++getAdapterDisplayModeCalls;
    if (adapter >= adapters.size() || !displayMode)
        return D3DERR_INVALIDCALL;
    // Lets a test script a failing desktop query on an adapter that otherwise exists.
    if (FAILED(adapters[adapter].desktopModeResult))
        return adapters[adapter].desktopModeResult;
    *displayMode = adapters[adapter].desktopMode;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType,
                                                          D3DFORMAT displayFormat,
                                                          D3DFORMAT backBufferFormat,
                                                          WINBOOL windowed)
{
    ++checkDeviceTypeCalls;
    const FakeDeviceScript* script = FindScript(adapter, deviceType);
    if (!script)
        return D3DERR_INVALIDCALL;
    // WINBOOL is an integer, so it is reduced to true or false before the comparison; a windowed
    // value of 2 matches an entry stored as true.
    for (const FakeDeviceTypeEntry& entry : script->acceptedDeviceTypes)
        if (entry.adapterFormat == displayFormat && entry.backBufferFormat == backBufferFormat &&
            entry.windowed == (windowed != FALSE))
            return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType,
                                                            D3DFORMAT, DWORD usage,
                                                            D3DRESOURCETYPE resourceType,
                                                            D3DFORMAT checkFormat)
{
    ++checkDeviceFormatCalls;
    const FakeDeviceScript* script = FindScript(adapter, deviceType);
    if (!script)
        return D3DERR_INVALIDCALL;
    // Usage must equal D3DUSAGE_DEPTHSTENCIL exactly. With further usage bits, or when the format
    // is not listed, the answer comes from otherFormats below. The adapter format plays no part in
    // either list.
    if (usage == D3DUSAGE_DEPTHSTENCIL && resourceType == D3DRTYPE_SURFACE)
    {
        for (D3DFORMAT format : script->depthStencilFormats)
            if (format == checkFormat)
                return D3D_OK;
    }
    for (const FakeFormatEntry& entry : script->otherFormats)
        if (entry.usage == usage && entry.resourceType == resourceType &&
            entry.format == checkFormat)
            return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::CheckDeviceMultiSampleType(
    UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, WINBOOL windowed,
    D3DMULTISAMPLE_TYPE type, DWORD* qualityLevels)
{
    ++checkMultisampleCalls;
    const FakeDeviceScript* script = FindScript(adapter, deviceType);
    if (!script)
        return D3DERR_INVALIDCALL;
    // The first match wins, so of two entries for the same combination the later quality count is
    // never seen.
    for (const FakeMultisampleEntry& entry : script->multisampleTypes)
    {
        if (entry.surfaceFormat == surfaceFormat && entry.windowed == (windowed != FALSE) &&
            entry.type == type)
        {
            // The output is optional and is written only on success.
            if (qualityLevels)
                *qualityLevels = entry.qualityLevels;
            return D3D_OK;
        }
    }
    return D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::CheckDepthStencilMatch(UINT adapter,
                                                                 D3DDEVTYPE deviceType,
                                                                 D3DFORMAT adapterFormat,
                                                                 D3DFORMAT renderTargetFormat,
                                                                 D3DFORMAT depthStencilFormat)
{
    ++checkDepthStencilMatchCalls;
    const FakeDeviceScript* script = FindScript(adapter, deviceType);
    if (!script)
        return D3DERR_INVALIDCALL;
    // Refusals are searched first, so they override the general acceptance below. With D24S8
    // accepted and (X8R8G8B8, R5G6B5, D24S8) refused, that triple fails while D24S8 with an
    // X8R8G8B8 target still matches.
    for (const FakeDepthMatchEntry& entry : script->refusedDepthMatches)
        if (entry.adapterFormat == adapterFormat &&
            entry.renderTargetFormat == renderTargetFormat &&
            entry.depthStencilFormat == depthStencilFormat)
            return D3DERR_NOTAVAILABLE;
    // Only the depth format decides here; adapter and render target formats are not checked
    // against the accepted device types.
    for (D3DFORMAT format : script->depthStencilFormats)
        if (format == depthStencilFormat)
            return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::CheckDeviceFormatConversion(UINT, D3DDEVTYPE, D3DFORMAT,
                                                                      D3DFORMAT)
{
    return D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType,
                                                        D3DCAPS9* caps)
{
    ++getDeviceCapsCalls;
    const FakeDeviceScript* script = FindScript(adapter, deviceType);
    if (!script || !caps)
        return D3DERR_INVALIDCALL;
    // Separates a known type without caps, which is not available, from a bad ordinal, unknown
    // type or null output, which is an invalid call.
    if (!script->capsAvailable)
        return D3DERR_NOTAVAILABLE;
    *caps = script->caps;
    // SetCaps does not store these two, so they are filled in from the request on the caller's
    // copy.
    caps->DeviceType = deviceType;
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

HMONITOR STDMETHODCALLTYPE CFakeDirect3D9::GetAdapterMonitor(UINT adapter)
{
    if (adapter >= adapters.size())
        return nullptr;
    return adapters[adapter].monitor;
}

HRESULT STDMETHODCALLTYPE CFakeDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType,
                                                       HWND focusWindow, DWORD behaviorFlags,
                                                       D3DPRESENT_PARAMETERS* presentParams,
                                                       IDirect3DDevice9** device)
{
    // The parameters are copied at entry, so the record keeps what the caller asked for even if
    // onCreateDevice alters the structure. A null pointer is recorded as zeroed parameters.
    FakeCreateDeviceCall call = {adapter, deviceType, focusWindow, behaviorFlags, {}};
    if (presentParams)
        call.presentParams = *presentParams;
    // Recorded before any check, so attempts that fail show up as well. The adapter and device
    // type are not validated here.
    createDeviceCalls.push_back(call);
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // The callback takes precedence over deviceToCreate and createDeviceResult. It finds *device
    // already null and must set it itself on success.
    if (onCreateDevice)
        return onCreateDevice(adapter, deviceType, focusWindow, behaviorFlags, presentParams,
                              device);
    if (!deviceToCreate)
        return createDeviceResult;
    // The caller receives its own reference, so releasing the device leaves the script's pointer
    // usable for the next call.
    deviceToCreate->AddRef();
    *device = deviceToCreate;
    return D3D_OK;
}
