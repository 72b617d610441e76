// CFakeDevice9: an IDirect3DDevice9 for tests of the device lifecycle.
//
// Reset, Present, TestCooperativeLevel and GetBackBuffer give scripted
// results: each call takes the next queued result, or the default once the
// queue is empty. The back buffer is a fresh CFakeSurface9 whose GetDesc
// reports the size, format and multisampling of the present parameters the
// device was handed out with (HandOut) or last reset to. Every other method
// succeeds without effect, or returns D3DERR_INVALIDCALL where it would have
// to create or return an object.
//
// Reference counting is real, but the device lives in the test: the count
// holds the references of the code under test only (0 at construction), and
// the last Release does not delete it. KeepExtraReference simulates a leak.
// Lifecycle calls are logged by name ("Reset", "Present", ...), into
// sharedLog as well when it is set, so a test sees them among its own hooks.
#pragma once

#include <d3d9.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// A result a scripted method gives: the queued ones in order, then the default.
struct FakeResultScript
{
    HRESULT defaultResult = D3D_OK;
    std::deque<HRESULT> queued;

    void Queue(HRESULT result) { queued.push_back(result); }
    HRESULT Next();
};

class CFakeDevice9;

// The back buffer handed out by CFakeDevice9::GetBackBuffer. Deleted at its
// last Release; the device counts the surfaces still alive.
class CFakeSurface9 : public IDirect3DSurface9
{
public:
    CFakeSurface9(CFakeDevice9* device, const D3DSURFACE_DESC& desc);

    // Outstanding references, the creator's included.
    ULONG References() const { return referenceCount; }

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    STDMETHOD(GetDevice)(IDirect3DDevice9** device) override;
    STDMETHOD(SetPrivateData)(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
    STDMETHOD(GetPrivateData)(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
    STDMETHOD(FreePrivateData)(REFGUID) override { return D3DERR_NOTFOUND; }
    STDMETHOD_(DWORD, SetPriority)(DWORD) override { return 0; }
    STDMETHOD_(DWORD, GetPriority)() override { return 0; }
    STDMETHOD_(void, PreLoad)() override {}
    STDMETHOD_(D3DRESOURCETYPE, GetType)() override { return D3DRTYPE_SURFACE; }

    STDMETHOD(GetContainer)(REFIID, void** container) override;
    STDMETHOD(GetDesc)(D3DSURFACE_DESC* desc) override;
    STDMETHOD(LockRect)(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    STDMETHOD(UnlockRect)() override { return D3DERR_INVALIDCALL; }
    STDMETHOD(GetDC)(HDC*) override { return D3DERR_INVALIDCALL; }
    STDMETHOD(ReleaseDC)(HDC) override { return D3DERR_INVALIDCALL; }

protected:
    virtual ~CFakeSurface9() = default;
    const D3DSURFACE_DESC& Desc() const { return desc; }

private:
    CFakeDevice9* device;
    D3DSURFACE_DESC desc;
    ULONG referenceCount = 1;
};

class CFakeDevice9 : public IDirect3DDevice9
{
public:
    CFakeDevice9();
    virtual ~CFakeDevice9() = default;
    CFakeDevice9(const CFakeDevice9&) = delete;
    CFakeDevice9& operator=(const CFakeDevice9&) = delete;

    // Gives the device out as a creation would: takes the present parameters
    // and adds the caller's reference. For CFakeDirect3D9::onCreateDevice.
    HRESULT HandOut(const D3DPRESENT_PARAMETERS* presentParams, IDirect3DDevice9** device);

    // One more reference that nobody releases: the code under test sees a leak.
    void KeepExtraReference() { AddRef(); }

    ULONG ReferenceCount() const { return referenceCount; }
    // A Release without a matching reference happened.
    bool OverReleased() const { return overReleased; }
    int LiveSurfaces() const { return liveSurfaces; }
    // How many times the named method was called.
    int CallCount(const char* name) const;

    FakeResultScript resetResults;
    FakeResultScript presentResults;
    FakeResultScript cooperativeLevelResults;
    FakeResultScript backBufferResults;

    D3DCAPS9 caps = {};
    IDirect3D9* direct3d = nullptr;                 // for GetDirect3D; not owned
    D3DPRESENT_PARAMETERS presentParams;            // from HandOut or the last successful Reset
    std::vector<D3DPRESENT_PARAMETERS> resetParams; // every Reset's argument
    std::vector<std::string> calls;
    std::vector<std::string>* sharedLog = nullptr;
    std::vector<POINT> cursorPositions; // every SetCursorPosition's x and y
    // Called by every Release that had a reference to drop, with the count left.
    std::function<void(ULONG remaining)> onRelease;
    // Called by every Reset before it answers, as the platform's own message
    // traffic during a mode change would run.
    std::function<void()> onReset;
    // A creation or reset for fullscreen presentation moves the device window
    // over the display mode's area, topmost.
    bool coversWindowWhenFullscreen = false;

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IDirect3DDevice9, in slot order.
    STDMETHOD(TestCooperativeLevel)() override;
    STDMETHOD_(UINT, GetAvailableTextureMem)() override;
    STDMETHOD(EvictManagedResources)() override;
    STDMETHOD(GetDirect3D)(IDirect3D9** direct3d) override;
    STDMETHOD(GetDeviceCaps)(D3DCAPS9* caps) override;
    STDMETHOD(GetDisplayMode)(UINT swapChain, D3DDISPLAYMODE* mode) override;
    STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    STDMETHOD(SetCursorProperties)(UINT x, UINT y, IDirect3DSurface9* bitmap) override;
    STDMETHOD_(void, SetCursorPosition)(int x, int y, DWORD flags) override;
    STDMETHOD_(WINBOOL, ShowCursor)(WINBOOL show) override;
    STDMETHOD(CreateAdditionalSwapChain)
    (D3DPRESENT_PARAMETERS* params, IDirect3DSwapChain9** swapChain) override;
    STDMETHOD(GetSwapChain)(UINT swapChain, IDirect3DSwapChain9** result) override;
    STDMETHOD_(UINT, GetNumberOfSwapChains)() override;
    STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* params) override;
    STDMETHOD(Present)
    (const RECT* sourceRect, const RECT* destRect, HWND destWindow,
     const RGNDATA* dirtyRegion) override;
    STDMETHOD(GetBackBuffer)
    (UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
     IDirect3DSurface9** surface) override;
    STDMETHOD(GetRasterStatus)(UINT swapChain, D3DRASTER_STATUS* status) override;
    STDMETHOD(SetDialogBoxMode)(WINBOOL enable) override;
    STDMETHOD_(void, SetGammaRamp)(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    STDMETHOD_(void, GetGammaRamp)(UINT swapChain, D3DGAMMARAMP* ramp) override;
    STDMETHOD(CreateTexture)
    (UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
     IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    STDMETHOD(CreateVolumeTexture)
    (UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
     IDirect3DVolumeTexture9** texture, HANDLE* sharedHandle) override;
    STDMETHOD(CreateCubeTexture)
    (UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
     IDirect3DCubeTexture9** texture, HANDLE* sharedHandle) override;
    STDMETHOD(CreateVertexBuffer)
    (UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
     HANDLE* sharedHandle) override;
    STDMETHOD(CreateIndexBuffer)
    (UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
     HANDLE* sharedHandle) override;
    STDMETHOD(CreateRenderTarget)
    (UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample, DWORD quality,
     WINBOOL lockable, IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    STDMETHOD(CreateDepthStencilSurface)
    (UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample, DWORD quality,
     WINBOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    STDMETHOD(UpdateSurface)
    (IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
     const POINT* destPoint) override;
    STDMETHOD(UpdateTexture)(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
    STDMETHOD(GetRenderTargetData)
    (IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
    STDMETHOD(GetFrontBufferData)(UINT swapChain, IDirect3DSurface9* dest) override;
    STDMETHOD(StretchRect)
    (IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
     const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    STDMETHOD(ColorFill)(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
    STDMETHOD(CreateOffscreenPlainSurface)
    (UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
     HANDLE* sharedHandle) override;
    STDMETHOD(SetRenderTarget)(DWORD index, IDirect3DSurface9* renderTarget) override;
    STDMETHOD(GetRenderTarget)(DWORD index, IDirect3DSurface9** renderTarget) override;
    STDMETHOD(SetDepthStencilSurface)(IDirect3DSurface9* depthStencil) override;
    STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface9** depthStencil) override;
    STDMETHOD(BeginScene)() override;
    STDMETHOD(EndScene)() override;
    STDMETHOD(Clear)
    (DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
     DWORD stencil) override;
    STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    STDMETHOD(SetViewport)(const D3DVIEWPORT9* viewport) override;
    STDMETHOD(GetViewport)(D3DVIEWPORT9* viewport) override;
    STDMETHOD(SetMaterial)(const D3DMATERIAL9* material) override;
    STDMETHOD(GetMaterial)(D3DMATERIAL9* material) override;
    STDMETHOD(SetLight)(DWORD index, const D3DLIGHT9* light) override;
    STDMETHOD(GetLight)(DWORD index, D3DLIGHT9* light) override;
    STDMETHOD(LightEnable)(DWORD index, WINBOOL enable) override;
    STDMETHOD(GetLightEnable)(DWORD index, WINBOOL* enable) override;
    STDMETHOD(SetClipPlane)(DWORD index, const float* plane) override;
    STDMETHOD(GetClipPlane)(DWORD index, float* plane) override;
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE state, DWORD value) override;
    STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE state, DWORD* value) override;
    STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;
    STDMETHOD(BeginStateBlock)() override;
    STDMETHOD(EndStateBlock)(IDirect3DStateBlock9** block) override;
    STDMETHOD(SetClipStatus)(const D3DCLIPSTATUS9* status) override;
    STDMETHOD(GetClipStatus)(D3DCLIPSTATUS9* status) override;
    STDMETHOD(GetTexture)(DWORD stage, IDirect3DBaseTexture9** texture) override;
    STDMETHOD(SetTexture)(DWORD stage, IDirect3DBaseTexture9* texture) override;
    STDMETHOD(GetTextureStageState)
    (DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    STDMETHOD(SetTextureStageState)
    (DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    STDMETHOD(GetSamplerState)(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    STDMETHOD(SetSamplerState)(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    STDMETHOD(ValidateDevice)(DWORD* passes) override;
    STDMETHOD(SetPaletteEntries)(UINT palette, const PALETTEENTRY* entries) override;
    STDMETHOD(GetPaletteEntries)(UINT palette, PALETTEENTRY* entries) override;
    STDMETHOD(SetCurrentTexturePalette)(UINT palette) override;
    STDMETHOD(GetCurrentTexturePalette)(UINT* palette) override;
    STDMETHOD(SetScissorRect)(const RECT* rect) override;
    STDMETHOD(GetScissorRect)(RECT* rect) override;
    STDMETHOD(SetSoftwareVertexProcessing)(WINBOOL software) override;
    STDMETHOD_(WINBOOL, GetSoftwareVertexProcessing)() override;
    STDMETHOD(SetNPatchMode)(float segments) override;
    STDMETHOD_(float, GetNPatchMode)() override;
    STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override;
    STDMETHOD(DrawIndexedPrimitive)
    (D3DPRIMITIVETYPE type, INT baseVertex, UINT minVertex, UINT vertexCount, UINT startIndex,
     UINT count) override;
    STDMETHOD(DrawPrimitiveUP)
    (D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
    STDMETHOD(DrawIndexedPrimitiveUP)
    (D3DPRIMITIVETYPE type, UINT minVertex, UINT vertexCount, UINT count, const void* indices,
     D3DFORMAT indexFormat, const void* data, UINT stride) override;
    STDMETHOD(ProcessVertices)
    (UINT sourceStart, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer9* dest,
     IDirect3DVertexDeclaration9* declaration, DWORD flags) override;
    STDMETHOD(CreateVertexDeclaration)
    (const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) override;
    STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9* declaration) override;
    STDMETHOD(GetVertexDeclaration)(IDirect3DVertexDeclaration9** declaration) override;
    STDMETHOD(SetFVF)(DWORD fvf) override;
    STDMETHOD(GetFVF)(DWORD* fvf) override;
    STDMETHOD(CreateVertexShader)(const DWORD* byteCode, IDirect3DVertexShader9** shader) override;
    STDMETHOD(SetVertexShader)(IDirect3DVertexShader9* shader) override;
    STDMETHOD(GetVertexShader)(IDirect3DVertexShader9** shader) override;
    STDMETHOD(SetVertexShaderConstantF)(UINT start, const float* data, UINT count) override;
    STDMETHOD(GetVertexShaderConstantF)(UINT start, float* data, UINT count) override;
    STDMETHOD(SetVertexShaderConstantI)(UINT start, const int* data, UINT count) override;
    STDMETHOD(GetVertexShaderConstantI)(UINT start, int* data, UINT count) override;
    STDMETHOD(SetVertexShaderConstantB)(UINT start, const WINBOOL* data, UINT count) override;
    STDMETHOD(GetVertexShaderConstantB)(UINT start, WINBOOL* data, UINT count) override;
    STDMETHOD(SetStreamSource)
    (UINT stream, IDirect3DVertexBuffer9* data, UINT offset, UINT stride) override;
    STDMETHOD(GetStreamSource)
    (UINT stream, IDirect3DVertexBuffer9** data, UINT* offset, UINT* stride) override;
    STDMETHOD(SetStreamSourceFreq)(UINT stream, UINT divider) override;
    STDMETHOD(GetStreamSourceFreq)(UINT stream, UINT* divider) override;
    STDMETHOD(SetIndices)(IDirect3DIndexBuffer9* indices) override;
    STDMETHOD(GetIndices)(IDirect3DIndexBuffer9** indices) override;
    STDMETHOD(CreatePixelShader)(const DWORD* byteCode, IDirect3DPixelShader9** shader) override;
    STDMETHOD(SetPixelShader)(IDirect3DPixelShader9* shader) override;
    STDMETHOD(GetPixelShader)(IDirect3DPixelShader9** shader) override;
    STDMETHOD(SetPixelShaderConstantF)(UINT start, const float* data, UINT count) override;
    STDMETHOD(GetPixelShaderConstantF)(UINT start, float* data, UINT count) override;
    STDMETHOD(SetPixelShaderConstantI)(UINT start, const int* data, UINT count) override;
    STDMETHOD(GetPixelShaderConstantI)(UINT start, int* data, UINT count) override;
    STDMETHOD(SetPixelShaderConstantB)(UINT start, const WINBOOL* data, UINT count) override;
    STDMETHOD(GetPixelShaderConstantB)(UINT start, WINBOOL* data, UINT count) override;
    STDMETHOD(DrawRectPatch)
    (UINT handle, const float* segments, const D3DRECTPATCH_INFO* info) override;
    STDMETHOD(DrawTriPatch)
    (UINT handle, const float* segments, const D3DTRIPATCH_INFO* info) override;
    STDMETHOD(DeletePatch)(UINT handle) override;
    STDMETHOD(CreateQuery)(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

private:
    friend class CFakeSurface9;
    void Log(const char* name);
    void CoverWindowIfFullscreen();

    ULONG referenceCount = 0;
    bool overReleased = false;
    int liveSurfaces = 0;
};
