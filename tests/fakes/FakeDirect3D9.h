// CFakeDirect3D9: an IDirect3D9 with a scripted catalogue, for tests of the
// enumeration, the choice of settings and the device lifecycle.
//
// Adapters carry an identifier, a desktop mode and a list of modes in any
// formats (handed out per format in the order scripted, unsorted). Each
// adapter has one script per device type: caps (or a failing GetDeviceCaps),
// the (adapter format, back-buffer format, windowed) triples CheckDeviceType
// accepts, the depth/stencil formats CheckDeviceFormat accepts, refused
// depth/stencil matches and the multisample types with their quality counts.
// Whatever is not scripted is refused with D3DERR_NOTAVAILABLE.
// CreateDevice fails with createDeviceResult, or hands out deviceToCreate
// (AddRef'd), or defers to onCreateDevice when that is set.
//
// Reference counting is real: construct with new (count 1); the last Release
// deletes the object.
#pragma once

#include <d3d9.h>

#include <functional>
#include <vector>

struct FakeDeviceTypeEntry
{
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    bool windowed;
};

struct FakeMultisampleEntry
{
    D3DFORMAT surfaceFormat;
    bool windowed;
    D3DMULTISAMPLE_TYPE type;
    DWORD qualityLevels;
};

struct FakeDepthMatchEntry
{
    D3DFORMAT adapterFormat;
    D3DFORMAT renderTargetFormat;
    D3DFORMAT depthStencilFormat;
};

struct FakeFormatEntry
{
    DWORD usage;
    D3DRESOURCETYPE resourceType;
    D3DFORMAT format;
};

struct FakeDeviceScript
{
    bool capsAvailable = false; // false: GetDeviceCaps fails, the type is absent
    D3DCAPS9 caps = {};
    std::vector<FakeDeviceTypeEntry> acceptedDeviceTypes;
    std::vector<D3DFORMAT> depthStencilFormats; // CheckDeviceFormat with D3DUSAGE_DEPTHSTENCIL
    std::vector<FakeFormatEntry> otherFormats;  // any other CheckDeviceFormat that succeeds
    std::vector<FakeDepthMatchEntry> refusedDepthMatches;
    std::vector<FakeMultisampleEntry> multisampleTypes;

    // Makes GetDeviceCaps succeed with these caps (DeviceType/AdapterOrdinal filled in).
    void SetCaps(DWORD devCaps, DWORD presentationIntervals);
    void AcceptDeviceType(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, bool windowed);
    // Both windowed and fullscreen.
    void AcceptDeviceTypeBoth(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat);
    void AcceptDepthStencil(D3DFORMAT depthStencilFormat);
    void RefuseDepthMatch(D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                          D3DFORMAT depthStencilFormat);
    // For both windowed and fullscreen.
    void AcceptMultisample(D3DFORMAT surfaceFormat, D3DMULTISAMPLE_TYPE type, DWORD qualityLevels);
};

struct FakeAdapterScript
{
    D3DADAPTER_IDENTIFIER9 identifier = {};
    D3DDISPLAYMODE desktopMode = {};
    HRESULT desktopModeResult = D3D_OK; // on failure the output mode is left untouched
    std::vector<D3DDISPLAYMODE> modes;
    HMONITOR monitor = nullptr;
    FakeDeviceScript hal;
    FakeDeviceScript ref;
    FakeDeviceScript sw;

    FakeDeviceScript& Device(D3DDEVTYPE type);
    const FakeDeviceScript* FindDevice(D3DDEVTYPE type) const;
    void AddMode(UINT width, UINT height, UINT refreshRate, D3DFORMAT format);
};

struct FakeCreateDeviceCall
{
    UINT adapter;
    D3DDEVTYPE deviceType;
    HWND focusWindow;
    DWORD behaviorFlags;
    D3DPRESENT_PARAMETERS presentParams;
};

class CFakeDirect3D9 : public IDirect3D9
{
public:
    CFakeDirect3D9();

    // Adds an adapter with this description and desktop mode; returns its ordinal.
    UINT AddAdapter(const char* description, UINT width, UINT height, UINT refreshRate,
                    D3DFORMAT desktopFormat);
    FakeAdapterScript& Adapter(UINT ordinal) { return adapters[ordinal]; }

    // One adapter shaped like Wine 8's in a 1024x768x24 Xvfb: desktop
    // 1024x768 (refresh 0) X8R8G8B8, modes 1024x768 in X8R8G8B8 and R5G6B5;
    // HAL, SW and REF with hardware T&L, pure device, intervals IMMEDIATE and
    // ONE; fullscreen X8R8G8B8 with A8R8G8B8 or X8R8G8B8 and R5G6B5 with
    // R5G6B5 back buffers; windowed A8R8G8B8, X8R8G8B8, A2R10G10B10, R5G6B5
    // and X1R5G5B5 back buffers on either; D16, D24X8, D24S8; multisample
    // NONE, NONMASKABLE and 4_SAMPLES with one quality level.
    UINT AddWineLikeAdapter();

    ULONG ReferenceCount() const { return referenceCount; }

    std::vector<FakeAdapterScript> adapters;

    HRESULT createDeviceResult = D3DERR_NOTAVAILABLE; // used when no device to hand out
    IDirect3DDevice9* deviceToCreate = nullptr;       // not owned; AddRef'd when handed out
    std::function<HRESULT(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                          IDirect3DDevice9**)>
        onCreateDevice;

    // Calls recorded for tests.
    std::vector<FakeCreateDeviceCall> createDeviceCalls;
    UINT checkDeviceTypeCalls = 0;
    UINT checkDeviceFormatCalls = 0;
    UINT checkDepthStencilMatchCalls = 0;
    UINT checkMultisampleCalls = 0;
    UINT getDeviceCapsCalls = 0;
    UINT getAdapterDisplayModeCalls = 0;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDirect3D9
    HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* initializeFunction) override;
    UINT STDMETHODCALLTYPE GetAdapterCount() override;
    HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags,
                                                   D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                               D3DDISPLAYMODE* displayMode) override;
    HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter,
                                                    D3DDISPLAYMODE* displayMode) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType,
                                              D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                              WINBOOL windowed) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType,
                                                D3DFORMAT adapterFormat, DWORD usage,
                                                D3DRESOURCETYPE resourceType,
                                                D3DFORMAT checkFormat) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType,
                                                         D3DFORMAT surfaceFormat, WINBOOL windowed,
                                                         D3DMULTISAMPLE_TYPE type,
                                                         DWORD* qualityLevels) override;
    HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType,
                                                     D3DFORMAT adapterFormat,
                                                     D3DFORMAT renderTargetFormat,
                                                     D3DFORMAT depthStencilFormat) override;
    HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE deviceType,
                                                          D3DFORMAT sourceFormat,
                                                          D3DFORMAT targetFormat) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType,
                                            D3DCAPS9* caps) override;
    HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT adapter) override;
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                           DWORD behaviorFlags,
                                           D3DPRESENT_PARAMETERS* presentParams,
                                           IDirect3DDevice9** device) override;

protected:
    virtual ~CFakeDirect3D9() = default;

private:
    const FakeDeviceScript* FindScript(UINT adapter, D3DDEVTYPE deviceType) const;

    ULONG referenceCount = 1;
};
