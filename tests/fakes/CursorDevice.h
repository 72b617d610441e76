// Fakes for the device cursor. CCursorDevice is an IDirect3DDevice9 whose
// CreateOffscreenPlainSurface makes CCursorSurface memory surfaces and whose
// SetCursorProperties records the hot spot and a copy of the image; surface
// creation, LockRect and SetCursorProperties can each be told to fail. Every
// other method returns D3DERR_INVALIDCALL. The device lives in the test and is
// never deleted through Release; a surface is deleted at its last Release.
#pragma once

#include <d3d9.h>
#include <vector>

class CCursorSurface final : public IDirect3DSurface9
{
public:
    // Rows are kPitchPadding pixels wider than the image and one guard row
    // follows the last, so that code ignoring the pitch or the size shows up.
    static constexpr UINT kPitchPadding = 3;
    static constexpr DWORD kUnwritten = 0xDEADBEEF;

    CCursorSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, HRESULT lockResult);

    // Outstanding references, the creator's included.
    ULONG References() const { return references; }
    bool IsLocked() const { return locked; }
    UINT Width() const { return desc.Width; }
    UINT Height() const { return desc.Height; }
    // The image, top row first, Width() values a row.
    std::vector<DWORD> Image() const;
    // False when something was written past the end of a row or below the
    // last row.
    bool UntouchedOutsideImage() const;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetDesc(D3DSURFACE_DESC* description) override;
    STDMETHODIMP LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    STDMETHODIMP UnlockRect() override;

    STDMETHODIMP GetDevice(struct IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetPrivateData(REFGUID, const void*, DWORD, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP_(DWORD) SetPriority(DWORD) override { return 0; }
    STDMETHODIMP_(DWORD) GetPriority() override { return 0; }
    STDMETHODIMP_(void) PreLoad() override {}
    STDMETHODIMP_(D3DRESOURCETYPE) GetType() override { return D3DRTYPE_SURFACE; }
    STDMETHODIMP GetContainer(REFIID, void**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetDC(HDC*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP ReleaseDC(HDC) override { return D3DERR_INVALIDCALL; }

private:
    ULONG references = 1;
    D3DSURFACE_DESC desc = {};
    std::vector<DWORD> storage;
    HRESULT lockResult;
    bool locked = false;
};

// What one SetCursorProperties call received.
struct CursorImage
{
    UINT hotSpotX = 0;
    UINT hotSpotY = 0;
    UINT width = 0;
    UINT height = 0;
    bool surfaceLocked = false;
    std::vector<DWORD> pixels; // top row first
};

class CCursorDevice final : public IDirect3DDevice9
{
public:
    CCursorDevice() = default;
    ~CCursorDevice();
    CCursorDevice(const CCursorDevice&) = delete;
    CCursorDevice& operator=(const CCursorDevice&) = delete;

    // Scripted results.
    HRESULT createSurfaceResult = S_OK;
    HRESULT lockResult = S_OK;
    HRESULT setCursorResult = S_OK;

    // Observations.
    int surfacesMade = 0;
    D3DFORMAT requestedFormat = D3DFMT_UNKNOWN;
    D3DPOOL requestedPool = D3DPOOL_DEFAULT;
    UINT requestedWidth = 0;
    UINT requestedHeight = 0;
    bool sharedHandleRequested = false;
    int cursorCalls = 0;
    CursorImage cursor;
    // The last surface made; the device keeps a reference of its own.
    CCursorSurface* lastSurface = nullptr;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    STDMETHODIMP CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                             D3DPOOL pool, IDirect3DSurface9** surface,
                                             HANDLE* sharedHandle) override;
    STDMETHODIMP SetCursorProperties(UINT hotSpotX, UINT hotSpotY,
                                     IDirect3DSurface9* image) override;

    STDMETHODIMP TestCooperativeLevel() override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP_(UINT) GetAvailableTextureMem() override { return 0; }
    STDMETHODIMP EvictManagedResources() override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetDirect3D(IDirect3D9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetDeviceCaps(D3DCAPS9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP_(void) SetCursorPosition(int, int, DWORD) override {}
    STDMETHODIMP_(WINBOOL) ShowCursor(WINBOOL) override { return FALSE; }
    STDMETHODIMP CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain9**) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetSwapChain(UINT, IDirect3DSwapChain9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP_(UINT) GetNumberOfSwapChains() override { return 0; }
    STDMETHODIMP Reset(D3DPRESENT_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP Present(const RECT*, const RECT*, HWND, const RGNDATA*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9**) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetRasterStatus(UINT, D3DRASTER_STATUS*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetDialogBoxMode(WINBOOL) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP_(void) SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override {}
    STDMETHODIMP_(void) GetGammaRamp(UINT, D3DGAMMARAMP*) override {}
    STDMETHODIMP CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**,
                               HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                     IDirect3DVolumeTexture9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**,
                                   HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**,
                                    HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**,
                                   HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, WINBOOL,
                                    IDirect3DSurface9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD,
                                           WINBOOL, IDirect3DSurface9**, HANDLE*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*,
                               const POINT*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetFrontBufferData(UINT, IDirect3DSurface9*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*,
                             D3DTEXTUREFILTERTYPE) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetRenderTarget(DWORD, IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetRenderTarget(DWORD, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetDepthStencilSurface(IDirect3DSurface9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetDepthStencilSurface(IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP BeginScene() override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP EndScene() override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetViewport(const D3DVIEWPORT9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetViewport(D3DVIEWPORT9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetMaterial(const D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetMaterial(D3DMATERIAL9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetLight(DWORD, const D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetLight(DWORD, D3DLIGHT9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP LightEnable(DWORD, WINBOOL) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetLightEnable(DWORD, WINBOOL*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetClipPlane(DWORD, const float*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetClipPlane(DWORD, float*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP CreateStateBlock(D3DSTATEBLOCKTYPE, IDirect3DStateBlock9**) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP BeginStateBlock() override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP EndStateBlock(IDirect3DStateBlock9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetClipStatus(const D3DCLIPSTATUS9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetClipStatus(D3DCLIPSTATUS9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetTexture(DWORD, IDirect3DBaseTexture9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetTexture(DWORD, IDirect3DBaseTexture9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP ValidateDevice(DWORD*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetPaletteEntries(UINT, const PALETTEENTRY*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetPaletteEntries(UINT, PALETTEENTRY*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetCurrentTexturePalette(UINT) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetCurrentTexturePalette(UINT*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetScissorRect(const RECT*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetScissorRect(RECT*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetSoftwareVertexProcessing(WINBOOL) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP_(WINBOOL) GetSoftwareVertexProcessing() override { return FALSE; }
    STDMETHODIMP SetNPatchMode(float) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP_(float) GetNPatchMode() override { return 0.0f; }
    STDMETHODIMP DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT,
                                        const void*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*,
                                 IDirect3DVertexDeclaration9*, DWORD) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP CreateVertexDeclaration(const D3DVERTEXELEMENT9*,
                                         IDirect3DVertexDeclaration9**) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetVertexDeclaration(IDirect3DVertexDeclaration9*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetVertexDeclaration(IDirect3DVertexDeclaration9**) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetFVF(DWORD) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetFVF(DWORD*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetVertexShader(IDirect3DVertexShader9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetVertexShader(IDirect3DVertexShader9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetVertexShaderConstantF(UINT, const float*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetVertexShaderConstantF(UINT, float*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetVertexShaderConstantI(UINT, const int*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetVertexShaderConstantI(UINT, int*, UINT) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetVertexShaderConstantB(UINT, const WINBOOL*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetVertexShaderConstantB(UINT, WINBOOL*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetStreamSourceFreq(UINT, UINT) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetStreamSourceFreq(UINT, UINT*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetIndices(IDirect3DIndexBuffer9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetIndices(IDirect3DIndexBuffer9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP SetPixelShader(IDirect3DPixelShader9*) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP GetPixelShader(IDirect3DPixelShader9**) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetPixelShaderConstantF(UINT, const float*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetPixelShaderConstantF(UINT, float*, UINT) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetPixelShaderConstantI(UINT, const int*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetPixelShaderConstantI(UINT, int*, UINT) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP SetPixelShaderConstantB(UINT, const WINBOOL*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP GetPixelShaderConstantB(UINT, WINBOOL*, UINT) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) override
    {
        return D3DERR_INVALIDCALL;
    }
    STDMETHODIMP DeletePatch(UINT) override { return D3DERR_INVALIDCALL; }
    STDMETHODIMP CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) override
    {
        return D3DERR_INVALIDCALL;
    }

private:
    ULONG references = 1;
};
