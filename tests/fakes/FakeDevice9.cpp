/*
 * Answers Direct3D 9 calls from data a test sets up, without a GPU or driver behind them. HandOut
 * and Reset store the present parameters, and GetBackBuffer, GetDisplayMode, GetCreationParameters
 * and CoverWindowIfFullscreen read them back, so HandOut comes before anything that depends on a
 * size or window. Scripted methods log their name first, then check arguments, then draw the next
 * queued result. Most others return a constant or go through NoObject, ZeroValue or ZeroValues; a
 * render state, texture or shader given to a setter is not kept. A surface points back at its
 * device without holding a reference, so the device must outlive it.
 */
#include "tests/fakes/FakeDevice9.h"

#include <algorithm>

namespace
{
// Clears an out-pointer and refuses: the fake makes no objects of its own.
template <typename T> HRESULT NoObject(T** object)
{
    // Nulling the pointer keeps a caller that ignores the failure from using a stale value. A null
    // out-pointer is tolerated and gets the same error, so callers need no check of their own.
    if (object)
        *object = nullptr;
    return D3DERR_INVALIDCALL;
}

// Fills a plain out-value with zeros.
template <typename T> HRESULT ZeroValue(T* value)
{
    // Null is an error here, while any other pointer gets a value-initialised T: 0 for a DWORD,
    // all members zero for a plain struct such as D3DVIEWPORT9.
    if (!value)
        return D3DERR_INVALIDCALL;
    *value = T();
    return D3D_OK;
}

// The count is in elements of T, neither bytes nor shader registers, so callers convert first. The
// array must have room for all of them.
template <typename T> HRESULT ZeroValues(T* values, UINT count)
{
    if (!values)
        return D3DERR_INVALIDCALL;
    // A count of 0 writes nothing and still succeeds, but a null array has already been refused
    // above, whatever the count.
    std::fill(values, values + count, T());
    return D3D_OK;
}
} // namespace

// Takes one result off the queue per call. With D3DERR_DEVICELOST and D3DERR_DEVICENOTRESET
// queued, the first two calls return those in that order and the third returns defaultResult. The
// default is not used up, and a test may change it or queue more between calls.
HRESULT FakeResultScript::Next()
{
    if (queued.empty())
        return defaultResult;
    // Copied before pop_front, which destroys the element that front() refers to.
    HRESULT result = queued.front();
    queued.pop_front();
    return result;
}

// CFakeSurface9 ---------------------------------------------------------------

CFakeSurface9::CFakeSurface9(CFakeDevice9* device, const D3DSURFACE_DESC& desc)
    : device(device), desc(desc)
{
    // Counts the surface on the device but takes no device reference, so ReferenceCount() there is
    // not raised by living surfaces. The matching decrement is in Release, and the surface's own
    // count starts at 1 for whoever created it.
    ++device->liveSurfaces;
}

HRESULT STDMETHODCALLTYPE CFakeSurface9::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Interfaces outside this list get E_NOINTERFACE, with the out-pointer already null. The
    // accepted ones all share the same IDirect3DSurface9 pointer.
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IDirect3DResource9) &&
        !IsEqualGUID(riid, IID_IDirect3DSurface9))
        return E_NOINTERFACE;
    *object = static_cast<IDirect3DSurface9*>(this);
    // The returned pointer carries its own reference, which the caller has to release.
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CFakeSurface9::AddRef()
{
    return ++referenceCount;
}

// Surfaces must come from new, since the last Release deletes the object. The destructor is
// virtual, so a derived surface is destroyed completely.
ULONG STDMETHODCALLTYPE CFakeSurface9::Release()
{
    // The count is kept in a local because the member is gone once the object is deleted, yet the
    // return below still needs the value.
    const ULONG remaining = --referenceCount;
    if (remaining == 0)
    {
        // Must come before the delete, as the device pointer is itself a member of the surface.
        --device->liveSurfaces;
        delete this;
    }
    return remaining;
}

HRESULT STDMETHODCALLTYPE CFakeSurface9::GetDevice(IDirect3DDevice9** result)
{
    if (!result)
        return D3DERR_INVALIDCALL;
    // The caller receives a counted device reference. Code that forgets to release it leaves
    // ReferenceCount() one too high, just as a real leak would.
    device->AddRef();
    *result = device;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CFakeSurface9::GetContainer(REFIID, void** container)
{
    return NoObject(container);
}

HRESULT STDMETHODCALLTYPE CFakeSurface9::GetDesc(D3DSURFACE_DESC* result)
{
    if (!result)
        return D3DERR_INVALIDCALL;
    *result = desc;
    return D3D_OK;
}

// CFakeDevice9: scripted and logged methods -----------------------------------

CFakeDevice9::CFakeDevice9() : presentParams() {}

// Both logs get the same name, so a test can count calls in this device's own list and check their
// order against other events in the shared one.
void CFakeDevice9::Log(const char* name)
{
    calls.push_back(name);
    if (sharedLog)
        sharedLog->push_back(name);
}

// Compares by text, not by pointer, because the entries are std::string. Only methods that call
// Log add names here: CallCount("Reset") follows the calls, while Clear or BeginScene is not
// logged and leaves the count at 0.
int CFakeDevice9::CallCount(const char* name) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

// A refused call changes nothing: the stored parameters, the reference count and the caller's
// pointer stay as they were. Each successful call adds one reference, so handing the device out
// twice needs two releases.
HRESULT CFakeDevice9::HandOut(const D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
{
    if (!params || !device)
        return D3DERR_INVALIDCALL;
    // Stored before the window is covered, because CoverWindowIfFullscreen reads the member and
    // not the argument.
    presentParams = *params;
    // When this moves a window of the calling thread, its window procedure runs inside the call,
    // before the reference is added and before the caller has its device pointer.
    CoverWindowIfFullscreen();
    AddRef();
    *device = this;
    return D3D_OK;
}

// Does nothing unless the test turned the flag on, the stored parameters are fullscreen and they
// name a device window. With 800 by 600 stored, the window ends up at 0,0 with an outer size of
// 800 by 600.
void CFakeDevice9::CoverWindowIfFullscreen()
{
    // As Direct3D does: the device window becomes a topmost window over the
    // whole display mode, which sends it WM_SIZE and WM_MOVE at once.
    if (coversWindowWhenFullscreen && !presentParams.Windowed && presentParams.hDeviceWindow)
        SetWindowPos(presentParams.hDeviceWindow, HWND_TOPMOST, 0, 0,
                     static_cast<int>(presentParams.BackBufferWidth),
                     static_cast<int>(presentParams.BackBufferHeight), SWP_SHOWWINDOW);
}

HRESULT STDMETHODCALLTYPE CFakeDevice9::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The surface interfaces and extended device interfaces such as IDirect3DDevice9Ex are
    // refused, so code that probes for them takes its plain Direct3D 9 path.
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IDirect3DDevice9))
        return E_NOINTERFACE;
    *object = static_cast<IDirect3DDevice9*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CFakeDevice9::AddRef()
{
    return ++referenceCount;
}

ULONG STDMETHODCALLTYPE CFakeDevice9::Release()
{
    // The count is unsigned, so decrementing it at 0 would wrap to a huge value. The mistake is
    // recorded instead, the flag stays set from then on, and onRelease is not called.
    if (referenceCount == 0)
    {
        overReleased = true;
        return 0;
    }
    // Reaching 0 deletes nothing here, and a later HandOut can raise the count again.
    const ULONG remaining = --referenceCount;
    // The count has already dropped, so ReferenceCount() inside the hook agrees with the argument.
    // The local keeps this call's return value unchanged even if the hook adds or drops references
    // itself.
    if (onRelease)
        onRelease(remaining);
    return remaining;
}

HRESULT STDMETHODCALLTYPE CFakeDevice9::TestCooperativeLevel()
{
    Log("TestCooperativeLevel");
    // Independent of Reset: a successful reset does not turn the answer into D3D_OK, so a test of
    // a lost device scripts both sequences.
    return cooperativeLevelResults.Next();
}

HRESULT STDMETHODCALLTYPE CFakeDevice9::GetDeviceCaps(D3DCAPS9* result)
{
    // Logged before the argument check, so a refused call still counts in CallCount. The caps are
    // all zero until the test fills them.
    Log("GetDeviceCaps");
    if (!result)
        return D3DERR_INVALIDCALL;
    *result = caps;
    return D3D_OK;
}

// The order matters: log, record the argument, run the hook, draw the result, then store the
// parameters on success. A null argument is logged but not recorded, so resetParams can be shorter
// than CallCount("Reset").
HRESULT STDMETHODCALLTYPE CFakeDevice9::Reset(D3DPRESENT_PARAMETERS* params)
{
    Log("Reset");
    if (!params)
        return D3DERR_INVALIDCALL;
    // Recorded before the result is known, so failed attempts show up as well. It is a copy, so
    // later changes to the caller's structure do not alter it.
    resetParams.push_back(*params);
    // Runs while presentParams still holds the previous values and before a result is drawn, so
    // the hook can still queue the result of this very Reset.
    if (onReset)
        onReset();
    HRESULT result = resetResults.Next();
    // A failure keeps the old parameters. After a failed reset from 800 by 600 to 1024 by 768,
    // resetParams ends with the new size while GetBackBuffer and GetDisplayMode go on reporting
    // the old one.
    if (SUCCEEDED(result))
    {
        presentParams = *params;
        CoverWindowIfFullscreen();
    }
    return result;
}

HRESULT STDMETHODCALLTYPE CFakeDevice9::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    Log("Present");
    // The rectangles, window and dirty region are ignored; the script alone decides the result.
    return presentResults.Next();
}

HRESULT STDMETHODCALLTYPE CFakeDevice9::GetBackBuffer(UINT swapChain, UINT backBuffer,
                                                      D3DBACKBUFFER_TYPE,
                                                      IDirect3DSurface9** surface)
{
    Log("GetBackBuffer");
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // A BackBufferCount of 0 is treated as 1, as Direct3D does. So index 0 works with a count of 0
    // or 1, index 1 is refused there, and a count of 2 allows 0 and 1. A refusal here does not use
    // up a queued result.
    if (swapChain != 0 || backBuffer >= std::max<UINT>(presentParams.BackBufferCount, 1))
        return D3DERR_INVALIDCALL;
    // Drawn once the arguments are valid. On a scripted failure the caller's pointer stays null
    // and no surface is made, so LiveSurfaces() does not change.
    HRESULT result = backBufferResults.Next();
    if (FAILED(result))
        return result;

    // The description is a snapshot: a surface kept across a Reset goes on reporting its old size.
    // Asking twice for the same index makes two separate surfaces, each with one reference for the
    // caller, and LiveSurfaces() rises by 2.
    D3DSURFACE_DESC desc = {};
    desc.Format = presentParams.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = presentParams.MultiSampleType;
    desc.MultiSampleQuality = presentParams.MultiSampleQuality;
    desc.Width = presentParams.BackBufferWidth;
    desc.Height = presentParams.BackBufferHeight;
    *surface = new CFakeSurface9(this, desc);
    return D3D_OK;
}

void STDMETHODCALLTYPE CFakeDevice9::SetCursorPosition(int x, int y, DWORD)
{
    Log("SetCursorPosition");
    // The flags argument is dropped; only the coordinates are recorded, in call order.
    cursorPositions.push_back({x, y});
}

WINBOOL STDMETHODCALLTYPE CFakeDevice9::ShowCursor(WINBOOL)
{
    Log("ShowCursor");
    // Direct3D returns the previous visibility here. The fake does not track it, so the cursor is
    // reported as hidden before, even after a call that showed it.
    return FALSE;
}

HRESULT STDMETHODCALLTYPE CFakeDevice9::SetCursorProperties(UINT, UINT, IDirect3DSurface9* bitmap)
{
    Log("SetCursorProperties");
    // Checks only that a bitmap was given; hot spot, size and format are not looked at.
    // CCursorDevice overrides this to record them.
    return bitmap ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT STDMETHODCALLTYPE CFakeDevice9::GetDirect3D(IDirect3D9** result)
{
    // Also covers a test that set no direct3d. NoObject copes with result being null, so both
    // cases can share this branch.
    if (!result || !direct3d)
        return NoObject(result);
    // The device itself holds no reference on direct3d, but the caller gets one and must release
    // it.
    direct3d->AddRef();
    *result = direct3d;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE
CFakeDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    if (!parameters)
        return D3DERR_INVALIDCALL;
    *parameters = {};
    // Device type and adapter come from the caps the test filled in, not from a real creation
    // call. The behaviour flags stay 0.
    parameters->DeviceType = caps.DeviceType;
    parameters->AdapterOrdinal = caps.AdapterOrdinal;
    // The focus window is taken to be the device window, so it follows HandOut and each successful
    // Reset.
    parameters->hFocusWindow = presentParams.hDeviceWindow;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE CFakeDevice9::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (!mode || swapChain != 0)
        return D3DERR_INVALIDCALL;
    *mode = {};
    // The mode mirrors the back buffer even for a windowed device, where a real one would report
    // the desktop mode.
    mode->Width = presentParams.BackBufferWidth;
    mode->Height = presentParams.BackBufferHeight;
    mode->RefreshRate = presentParams.FullScreen_RefreshRateInHz;
    mode->Format = presentParams.BackBufferFormat;
    return D3D_OK;
}

// CFakeDevice9: methods without a script --------------------------------------

UINT STDMETHODCALLTYPE CFakeDevice9::GetAvailableTextureMem()
{
    // A fixed 256 MiB, or 268,435,456 bytes, whatever the code under test has asked for.
    return 256u * 1024u * 1024u;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::EvictManagedResources()
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*,
                                                                  IDirect3DSwapChain9** swapChain)
{
    return NoObject(swapChain);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetSwapChain(UINT, IDirect3DSwapChain9** result)
{
    return NoObject(result);
}
UINT STDMETHODCALLTYPE CFakeDevice9::GetNumberOfSwapChains()
{
    // Counts the implicit swap chain, though GetSwapChain refuses to hand out an object for any
    // index.
    return 1;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetRasterStatus(UINT, D3DRASTER_STATUS* status)
{
    return ZeroValue(status);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetDialogBoxMode(WINBOOL)
{
    return D3D_OK;
}
void STDMETHODCALLTYPE CFakeDevice9::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) {}
void STDMETHODCALLTYPE CFakeDevice9::GetGammaRamp(UINT, D3DGAMMARAMP* ramp)
{
    // The method returns void, so the result is dropped: a null ramp is ignored and any other is
    // cleared.
    ZeroValue(ramp);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                      IDirect3DTexture9** texture, HANDLE*)
{
    return NoObject(texture);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD,
                                                            D3DFORMAT, D3DPOOL,
                                                            IDirect3DVolumeTexture9** texture,
                                                            HANDLE*)
{
    return NoObject(texture);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                          IDirect3DCubeTexture9** texture, HANDLE*)
{
    return NoObject(texture);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL,
                                                           IDirect3DVertexBuffer9** buffer, HANDLE*)
{
    return NoObject(buffer);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                          IDirect3DIndexBuffer9** buffer, HANDLE*)
{
    return NoObject(buffer);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateRenderTarget(UINT, UINT, D3DFORMAT,
                                                           D3DMULTISAMPLE_TYPE, DWORD, WINBOOL,
                                                           IDirect3DSurface9** surface, HANDLE*)
{
    return NoObject(surface);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateDepthStencilSurface(UINT, UINT, D3DFORMAT,
                                                                  D3DMULTISAMPLE_TYPE, DWORD,
                                                                  WINBOOL,
                                                                  IDirect3DSurface9** surface,
                                                                  HANDLE*)
{
    return NoObject(surface);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::UpdateSurface(IDirect3DSurface9*, const RECT*,
                                                      IDirect3DSurface9*, const POINT*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::UpdateTexture(IDirect3DBaseTexture9*,
                                                      IDirect3DBaseTexture9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*)
{
    // Refused because no pixels exist to copy; a success would make the caller read a destination
    // that was not filled.
    return D3DERR_INVALIDCALL;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetFrontBufferData(UINT, IDirect3DSurface9*)
{
    return D3DERR_INVALIDCALL;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::StretchRect(IDirect3DSurface9*, const RECT*,
                                                    IDirect3DSurface9*, const RECT*,
                                                    D3DTEXTUREFILTERTYPE)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL,
                                                                    IDirect3DSurface9** surface,
                                                                    HANDLE*)
{
    // The plain device makes no memory surfaces, which exercises the caller's failure path.
    // CCursorDevice overrides this to create them.
    return NoObject(surface);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetRenderTarget(DWORD, IDirect3DSurface9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetRenderTarget(DWORD, IDirect3DSurface9** renderTarget)
{
    // Fails even after a successful SetRenderTarget, which does not store its surface. Code that
    // saves and restores the target has to cope with a null pointer.
    return NoObject(renderTarget);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetDepthStencilSurface(IDirect3DSurface9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetDepthStencilSurface(IDirect3DSurface9** depthStencil)
{
    return NoObject(depthStencil);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::BeginScene()
{
    // Pairing is not checked: two BeginScene calls in a row both succeed, as does an EndScene on
    // its own.
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::EndScene()
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX* matrix)
{
    // Yields the zero matrix, not the identity, whatever SetTransform was given.
    return ZeroValue(matrix);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetViewport(const D3DVIEWPORT9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetViewport(D3DVIEWPORT9* viewport)
{
    // All zero, including width and height; it does not follow the back buffer size.
    return ZeroValue(viewport);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetMaterial(const D3DMATERIAL9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetMaterial(D3DMATERIAL9* material)
{
    return ZeroValue(material);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetLight(DWORD, const D3DLIGHT9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetLight(DWORD, D3DLIGHT9* light)
{
    return ZeroValue(light);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::LightEnable(DWORD, WINBOOL)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetLightEnable(DWORD, WINBOOL* enable)
{
    return ZeroValue(enable);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetClipPlane(DWORD, const float*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetClipPlane(DWORD, float* plane)
{
    // A clip plane has four coefficients, so the caller's array must hold 4 floats.
    return ZeroValues(plane, 4);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetRenderState(D3DRENDERSTATETYPE, DWORD)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetRenderState(D3DRENDERSTATETYPE, DWORD* value)
{
    // Reads as 0 for every state, so code that saves a state and puts it back will set 0, not the
    // Direct3D default.
    return ZeroValue(value);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateStateBlock(D3DSTATEBLOCKTYPE,
                                                         IDirect3DStateBlock9** block)
{
    return NoObject(block);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::BeginStateBlock()
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::EndStateBlock(IDirect3DStateBlock9** block)
{
    return NoObject(block);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetClipStatus(const D3DCLIPSTATUS9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetClipStatus(D3DCLIPSTATUS9* status)
{
    return ZeroValue(status);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetTexture(DWORD, IDirect3DBaseTexture9** texture)
{
    // No texture is bound: success with a null pointer, as a real device.
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Success, unlike the NoObject getters, because an empty stage is a normal answer and not an
    // error.
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetTexture(DWORD, IDirect3DBaseTexture9*)
{
    // Takes no reference on the texture, so its count is unaffected and binding does not keep it
    // alive.
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE,
                                                             DWORD* value)
{
    return ZeroValue(value);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD* value)
{
    return ZeroValue(value);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::ValidateDevice(DWORD* passes)
{
    if (!passes)
        return D3DERR_INVALIDCALL;
    *passes = 1;
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetPaletteEntries(UINT, const PALETTEENTRY*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetPaletteEntries(UINT, PALETTEENTRY* entries)
{
    // Clears a whole palette, so the caller must supply room for 256 entries.
    return ZeroValues(entries, 256);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetCurrentTexturePalette(UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetCurrentTexturePalette(UINT* palette)
{
    return ZeroValue(palette);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetScissorRect(const RECT*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetScissorRect(RECT* rect)
{
    return ZeroValue(rect);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetSoftwareVertexProcessing(WINBOOL)
{
    return D3D_OK;
}
WINBOOL STDMETHODCALLTYPE CFakeDevice9::GetSoftwareVertexProcessing()
{
    // Stays FALSE even after SetSoftwareVertexProcessing(TRUE).
    return FALSE;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetNPatchMode(float)
{
    return D3D_OK;
}
float STDMETHODCALLTYPE CFakeDevice9::GetNPatchMode()
{
    return 0.0f;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT)
{
    // Succeeds without looking at the primitive count, the bound buffers or whether a scene has
    // begun.
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT,
                                                             UINT, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT,
                                                               const void*, D3DFORMAT, const void*,
                                                               UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*,
                                                        IDirect3DVertexDeclaration9*, DWORD)
{
    // No vertices are transformed, so failing keeps the caller from trusting an unwritten
    // destination buffer.
    return D3DERR_INVALIDCALL;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateVertexDeclaration(
    const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9** declaration)
{
    return NoObject(declaration);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE
CFakeDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    return NoObject(declaration);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetFVF(DWORD)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetFVF(DWORD* fvf)
{
    return ZeroValue(fvf);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateVertexShader(const DWORD*,
                                                           IDirect3DVertexShader9** shader)
{
    return NoObject(shader);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetVertexShader(IDirect3DVertexShader9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetVertexShader(IDirect3DVertexShader9** shader)
{
    return NoObject(shader);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetVertexShaderConstantF(UINT, const float*, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetVertexShaderConstantF(UINT, float* data, UINT count)
{
    // The count is in registers of four floats, so a count of 3 clears 12 floats.
    return ZeroValues(data, count * 4);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetVertexShaderConstantI(UINT, const int*, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetVertexShaderConstantI(UINT, int* data, UINT count)
{
    return ZeroValues(data, count * 4);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetVertexShaderConstantB(UINT, const WINBOOL*, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetVertexShaderConstantB(UINT, WINBOOL* data, UINT count)
{
    // A boolean register is a single value, so the count is used as it is: 3 registers clear 3
    // values.
    return ZeroValues(data, count);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetStreamSource(UINT, IDirect3DVertexBuffer9** data,
                                                        UINT* offset, UINT* stride)
{
    // Offset and stride are optional and are zeroed even though the call then fails for lack of a
    // buffer.
    if (offset)
        *offset = 0;
    if (stride)
        *stride = 0;
    return NoObject(data);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetStreamSourceFreq(UINT, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetStreamSourceFreq(UINT, UINT* divider)
{
    // The divider is 1, the Direct3D default for a stream without instancing, so ZeroValue would
    // not do here.
    if (!divider)
        return D3DERR_INVALIDCALL;
    *divider = 1;
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetIndices(IDirect3DIndexBuffer9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetIndices(IDirect3DIndexBuffer9** indices)
{
    return NoObject(indices);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreatePixelShader(const DWORD*,
                                                          IDirect3DPixelShader9** shader)
{
    return NoObject(shader);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetPixelShader(IDirect3DPixelShader9*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetPixelShader(IDirect3DPixelShader9** shader)
{
    return NoObject(shader);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetPixelShaderConstantF(UINT, const float*, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetPixelShaderConstantF(UINT, float* data, UINT count)
{
    // Integer and float registers both hold four components, so the factor of 4 applies to
    // GetPixelShaderConstantI too, but not to the boolean getter.
    return ZeroValues(data, count * 4);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetPixelShaderConstantI(UINT, const int*, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetPixelShaderConstantI(UINT, int* data, UINT count)
{
    return ZeroValues(data, count * 4);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::SetPixelShaderConstantB(UINT, const WINBOOL*, UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::GetPixelShaderConstantB(UINT, WINBOOL* data, UINT count)
{
    return ZeroValues(data, count);
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::DeletePatch(UINT)
{
    return D3D_OK;
}
HRESULT STDMETHODCALLTYPE CFakeDevice9::CreateQuery(D3DQUERYTYPE, IDirect3DQuery9** query)
{
    // A null query pointer asks whether the type is supported.
    if (!query)
        return D3DERR_NOTAVAILABLE;
    // A caller that skips the support probe gets D3DERR_INVALIDCALL and a null query instead of
    // D3DERR_NOTAVAILABLE, so both routes end without a query object.
    return NoObject(query);
}
