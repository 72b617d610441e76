/*
 * Wraps a real Direct3D 9 device so tests can see which draws, materials, textures and vertex
 * buffers a renderer used, and can make chosen calls fail. Vertex buffers are created as wrappers
 * that keep a copy of their bytes; binding one to stream 0 remembers it, and a later non-indexed
 * triangle-list draw copies the vertices it covers into the record. Wrappers are stripped again
 * before a buffer argument reaches the real device. Records pile up until ClearRecords. The device
 * must outlive its buffer wrappers' last Lock, as they point back to it without a reference.
 */
#include "tests/fakes/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace
{
// Answered only by CRecordingVertexBuffer, to tell it from a real buffer.
const GUID kRecordingVertexBufferId = {
    0x6b1f3c2e, 0x41d7, 0x4c1a, {0x9e, 0x53, 0x0d, 0x2a, 0x7c, 0x18, 0xb4, 0x61}};
} // namespace

// Hands out a shadow copy on Lock and writes it to the real buffer on Unlock,
// so the recorder can read what was drawn even from a write-only buffer.
class CRecordingVertexBuffer : public IDirect3DVertexBuffer9
{
public:
    // Takes over the reference that realBuffer already carries, so there is no AddRef here and the
    // destructor's Release is the matching one. The shadow starts zeroed, so bytes nobody wrote
    // read as 0. The owner is a plain pointer, used to ask for scripted lock failures.
    CRecordingVertexBuffer(CRecordingDevice* owner, IDirect3DVertexBuffer9* realBuffer, UINT length)
        : owner(owner), real(realBuffer), shadow(length, 0)
    {
    }
    virtual ~CRecordingVertexBuffer() { real->Release(); }

    // The pointer is borrowed and stays valid only as long as this wrapper lives.
    IDirect3DVertexBuffer9* Real() const { return real; }
    // Reflects writes as soon as the caller makes them through a locked pointer, even before
    // Unlock has copied them to the real buffer.
    const std::vector<BYTE>& Contents() const { return shadow; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // The private id is answered next to the normal interfaces; AsRecording depends on it. The
        // stored pointer has this class's own type, so casting the void pointer back to the class
        // is exact.
        if (riid == kRecordingVertexBufferId || riid == IID_IUnknown ||
            riid == __uuidof(IDirect3DResource9) || riid == __uuidof(IDirect3DVertexBuffer9))
        {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The local copy of the count survives the delete. Deleting the wrapper also releases the
        // real buffer.
        ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override
    {
        return real->GetDevice(device);
    }
    // Private data is kept by the real buffer, so the wrapper needs no storage for it.
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, const void* data, DWORD size,
                                             DWORD flags) override
    {
        return real->SetPrivateData(guid, data, size, flags);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, void* data, DWORD* size) override
    {
        return real->GetPrivateData(guid, data, size);
    }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID guid) override
    {
        return real->FreePrivateData(guid);
    }
    DWORD STDMETHODCALLTYPE SetPriority(DWORD priority) override
    {
        return real->SetPriority(priority);
    }
    DWORD STDMETHODCALLTYPE GetPriority() override { return real->GetPriority(); }
    void STDMETHODCALLTYPE PreLoad() override { real->PreLoad(); }
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return real->GetType(); }
    // Checks in a fixed order: scripted failure, range, real lock. Only when all pass does the
    // caller get a pointer, and that points into the shadow, not into the real buffer. The bytes
    // reach the real buffer in Unlock.
    HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        // Asked first, so that a scripted failure leaves the real buffer unlocked and no Unlock is
        // owed. It also means each Lock counts, including one refused further down.
        HRESULT hr = owner->NextVertexBufferLockResult();
        if (FAILED(hr))
            return hr;
        // Keeps the subtraction below from wrapping around. An offset equal to the length passes
        // and gives a range of zero bytes.
        if (offset > shadow.size())
            return D3DERR_INVALIDCALL;
        // The real buffer is locked at once, not at Unlock, so its own errors and flags take
        // effect at the moment the caller expects them. Its pointer is held back in realData.
        hr = real->Lock(offset, size, &realData, flags);
        if (FAILED(hr))
            return hr;
        lockOffset = offset;
        // Size 0 means everything from the offset on. For a 100-byte buffer locked at offset 40,
        // size 0 gives 60 bytes, size 16 gives 16, and size 80 is cut to 60. The cut keeps the
        // copy in Unlock inside the shadow.
        lockSize = size ? std::min<UINT>(size, shadow.size() - offset) : shadow.size() - offset;
        *data = shadow.data() + offset;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unlock() override
    {
        // A null realData means no lock is pending, so there is nothing to copy and the call is
        // merely forwarded.
        if (realData)
        {
            // Must run before the real Unlock, after which the mapped pointer is no longer valid.
            // The whole locked range is copied, whether or not the caller changed each byte;
            // untouched bytes carry their earlier shadow contents.
            std::memcpy(realData, shadow.data() + lockOffset, lockSize);
            realData = nullptr;
        }
        return real->Unlock();
    }
    HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* desc) override
    {
        return real->GetDesc(desc);
    }

private:
    // Not counted: a wrapper does not keep the device alive.
    CRecordingDevice* owner;
    IDirect3DVertexBuffer9* real;
    // Starts at 1 for the caller of CreateVertexBuffer. This count is separate from that of the
    // real buffer, on which the wrapper holds a single reference.
    ULONG references = 1;
    // Has the length requested at creation and is never resized, so pointers into it stay valid
    // for the wrapper's lifetime.
    std::vector<BYTE> shadow;
    // Mapped address of the real buffer between Lock and Unlock, otherwise null. The offset and
    // size below describe the same range and mean something only while this is set.
    void* realData = nullptr;
    UINT lockOffset = 0;
    UINT lockSize = 0;
};

namespace
{
// Tells a wrapper from a foreign buffer by asking for the private id, which avoids an unchecked
// cast. Null and buffers that do not know the id both give null.
CRecordingVertexBuffer* AsRecording(IDirect3DVertexBuffer9* buffer)
{
    void* recording = nullptr;
    if (buffer && SUCCEEDED(buffer->QueryInterface(kRecordingVertexBufferId, &recording)))
    {
        // QueryInterface added a reference; dropping it here makes the result a borrowed pointer.
        // The caller's own reference keeps the object alive, and whoever wants to store the result
        // must AddRef it, as SetStreamSource does.
        buffer->Release();
        return static_cast<CRecordingVertexBuffer*>(recording);
    }
    return nullptr;
}

// Gives the real device a buffer it created itself, since it cannot work with a wrapper. Null and
// unwrapped buffers come back unchanged, so callers need no test of their own.
IDirect3DVertexBuffer9* Unwrapped(IDirect3DVertexBuffer9* buffer)
{
    CRecordingVertexBuffer* recording = AsRecording(buffer);
    return recording ? recording->Real() : buffer;
}
} // namespace

CRecordingDevice::CRecordingDevice(IDirect3DDevice9* realDevice) : real(realDevice)
{
    // The recorder shares ownership of the real device; the creator keeps its own reference and
    // must release it separately.
    real->AddRef();
}

CRecordingDevice::~CRecordingDevice()
{
    // The recorder's reference to the bound wrapper may be the last one. Dropping it before the
    // device lets the wrapper free its real buffer while this object still holds the real device.
    if (stream0)
        stream0->Release();
    real->Release();
}

// Starts a new observation period. Only records are emptied: the stream 0 binding, the scripted
// failures and the device limits stay, so a draw straight afterwards still captures its vertices.
// Resetting the lock counter makes failVertexBufferLockNumber count from here.
void CRecordingDevice::ClearRecords()
{
    draws.clear();
    materialsSet.clear();
    stage0Textures.clear();
    vertexBufferRequests.clear();
    vertexBufferLocks = 0;
}

HRESULT CRecordingDevice::NextVertexBufferLockResult()
{
    // Incremented before the comparison, so numbering starts at 1. After ClearRecords, a
    // failVertexBufferLockNumber of 3 lets two locks through, fails the third and lets the fourth
    // succeed. The count runs over all wrapped buffers of this device together.
    ++vertexBufferLocks;
    return vertexBufferLocks == failVertexBufferLockNumber ? vertexBufferLockFailure : S_OK;
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    // Answers with the recorder, not the real device, so a caller that queries for the interface
    // again keeps being recorded.
    if (riid == IID_IUnknown || riid == __uuidof(IDirect3DDevice9))
    {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CRecordingDevice::AddRef()
{
    return ++references;
}

ULONG STDMETHODCALLTYPE CRecordingDevice::Release()
{
    // The count never drops below 1 and nothing is deleted here. The lifetime belongs to whoever
    // constructed the recorder, so a renderer may release its references without destroying the
    // records a test is about to read.
    return references > 1 ? --references : 1;
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetDeviceCaps(D3DCAPS9* pCaps)
{
    // Starts from the real caps and only narrows them, so a test cannot promise more than the
    // hardware path delivers. The structure is touched only after success.
    HRESULT hr = real->GetDeviceCaps(pCaps);
    // Zero means no limit. Taking the minimum keeps the claim truthful: with a limit of 2048, a
    // real 16384 is reported as 2048, while a real 1024 stays 1024.
    if (SUCCEEDED(hr) && maxTextureWidth)
        pCaps->MaxTextureWidth = std::min(pCaps->MaxTextureWidth, maxTextureWidth);
    // Belongs together with CreateVertexShader, which refuses under the same flag, so caps and
    // behaviour agree.
    if (SUCCEEDED(hr) && withoutVertexShaders)
        pCaps->VertexShaderVersion = D3DVS_VERSION(0, 0);
    return hr;
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateTexture(UINT Width, UINT Height, UINT Levels,
                                                          DWORD Usage, D3DFORMAT Format,
                                                          D3DPOOL Pool,
                                                          IDirect3DTexture9** ppTexture,
                                                          HANDLE* pSharedHandle)
{
    // The scripted failure returns before the real device is asked, and ppTexture is left as the
    // caller passed it.
    if (FAILED(textureCreationResult))
        return textureCreationResult;
    // Managed textures can be locked, while default-pool textures without dynamic usage cannot.
    // Swapping the pool makes a later texture lock fail on the real object itself, so no texture
    // wrapper is needed. Other pools pass unchanged.
    if (unlockableTextures && Pool == D3DPOOL_MANAGED)
        Pool = D3DPOOL_DEFAULT;
    return real->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture,
                               pSharedHandle);
}

HRESULT STDMETHODCALLTYPE
CRecordingDevice::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                     IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle)
{
    // Logged before validation and creation, so refused requests are recorded as well, with the
    // arguments exactly as the caller gave them.
    vertexBufferRequests.push_back({Length, Usage, FVF, Pool});
    if (!ppVertexBuffer)
        return D3DERR_INVALIDCALL;
    // The real buffer goes into a local, so the caller can only ever receive the wrapper. On
    // failure the caller's pointer is not written.
    IDirect3DVertexBuffer9* buffer = nullptr;
    HRESULT hr = real->CreateVertexBuffer(Length, Usage, FVF, Pool, &buffer, pSharedHandle);
    if (FAILED(hr))
        return hr;
    *ppVertexBuffer = new CRecordingVertexBuffer(this, buffer, Length);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetStreamSource(UINT StreamNumber,
                                                            IDirect3DVertexBuffer9* pStreamData,
                                                            UINT OffsetInBytes, UINT Stride)
{
    // Only stream 0 is followed, because that is where DrawPrimitive takes its captured vertices
    // from. Other streams are just unwrapped and forwarded.
    if (StreamNumber == 0)
    {
        CRecordingVertexBuffer* recording = AsRecording(pStreamData);
        // The new buffer is referenced before the old one is released. If the same wrapper is
        // bound again and the recorder holds its last reference, the opposite order would destroy
        // it in between.
        if (recording)
            recording->AddRef();
        if (stream0)
            stream0->Release();
        // Becomes null when the stream is unbound or the buffer is not one of ours; draws are then
        // recorded without vertices. Offset and stride are stored either way.
        stream0 = recording;
        stream0Offset = OffsetInBytes;
        stream0Stride = Stride;
    }
    return real->SetStreamSource(StreamNumber, Unwrapped(pStreamData), OffsetInBytes, Stride);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType,
                                                          UINT StartVertex, UINT PrimitiveCount)
{
    // The stride is captured with the draw, because stream 0 may be rebound before the test reads
    // the record and the vertex bytes cannot be split up without it.
    DrawCall call = {false, PrimitiveType, StartVertex, PrimitiveCount, stream0Stride, {}};
    // The byte count below assumes three vertices per primitive, which holds for triangle lists
    // only. Other primitive types are recorded with an empty vertex array.
    if (stream0 && PrimitiveType == D3DPT_TRIANGLELIST)
    {
        const std::vector<BYTE>& contents = stream0->Contents();
        // Widened to size_t before multiplying, so large vertex numbers do not wrap in 32 bits on
        // a 64-bit build. With offset 0, stride 24, start vertex 3 and two triangles, begin is 72
        // and end is 72 + 2 * 3 * 24 = 216.
        size_t begin = stream0Offset + static_cast<size_t>(StartVertex) * stream0Stride;
        size_t end = begin + static_cast<size_t>(PrimitiveCount) * 3 * stream0Stride;
        // Limits the copy to the buffer. If it holds 200 bytes, the example above yields 128 bytes
        // instead of 144; if begin lies at or past the end, the array stays empty.
        end = std::min(end, contents.size());
        if (begin < end)
            call.vertices.assign(contents.begin() + begin, contents.begin() + end);
    }
    // The bytes were copied, so later writes to the buffer do not change this record. It is kept
    // even if the real draw below fails.
    draws.push_back(call);
    return real->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE arg0,
                                                                 INT BaseVertexIndex,
                                                                 UINT MinVertexIndex,
                                                                 UINT NumVertices, UINT startIndex,
                                                                 UINT primCount)
{
    // Indexed draws keep only their arguments: stride 0 and no vertices, since resolving them
    // would need the index data. A negative base index is stored as its unsigned equivalent, so -1
    // reads as 4294967295 and must be cast back to INT.
    draws.push_back({true, arg0, static_cast<UINT>(BaseVertexIndex), primCount, 0, {}});
    return real->DrawIndexedPrimitive(arg0, BaseVertexIndex, MinVertexIndex, NumVertices,
                                      startIndex, primCount);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetMaterial(const D3DMATERIAL9* material)
{
    // A null pointer has nothing to copy; it is not recorded but still reaches the real device,
    // which decides the result.
    if (material)
        materialsSet.push_back(*material);
    return real->SetMaterial(material);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture)
{
    // Null is recorded too, so a test can see the texture being unbound. Repeated sets of one
    // texture give repeated entries, in call order.
    if (Stage == 0)
        stage0Textures.push_back(pTexture);
    return real->SetTexture(Stage, pTexture);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::ProcessVertices(
    UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer,
    IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags)
{
    // Needs the real buffer for the same reason as SetStreamSource: the destination may be one of
    // our wrappers.
    return real->ProcessVertices(SrcStartIndex, DestIndex, VertexCount, Unwrapped(pDestBuffer),
                                 pVertexDecl, Flags);
}

// Everything else is passed straight through.

HRESULT STDMETHODCALLTYPE CRecordingDevice::TestCooperativeLevel()
{
    // Device loss is not scripted here; the state reported is that of the real device.
    return real->TestCooperativeLevel();
}

UINT STDMETHODCALLTYPE CRecordingDevice::GetAvailableTextureMem()
{
    return real->GetAvailableTextureMem();
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::EvictManagedResources()
{
    return real->EvictManagedResources();
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetDirect3D(IDirect3D9** ppD3D9)
{
    // The object returned is the real device's parent. Devices created through it are not
    // recorded.
    return real->GetDirect3D(ppD3D9);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode)
{
    return real->GetDisplayMode(iSwapChain, pMode);
}

HRESULT STDMETHODCALLTYPE
CRecordingDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    return real->GetCreationParameters(pParameters);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                                                IDirect3DSurface9* pCursorBitmap)
{
    return real->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap);
}

void STDMETHODCALLTYPE CRecordingDevice::SetCursorPosition(int X, int Y, DWORD Flags)
{
    real->SetCursorPosition(X, Y, Flags);
}

WINBOOL STDMETHODCALLTYPE CRecordingDevice::ShowCursor(WINBOOL bShow)
{
    return real->ShowCursor(bShow);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateAdditionalSwapChain(
    D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain)
{
    // The swap chain comes back unwrapped. That loses no records, as the recorder does not log
    // presentation.
    return real->CreateAdditionalSwapChain(pPresentationParameters, pSwapChain);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetSwapChain(UINT iSwapChain,
                                                         IDirect3DSwapChain9** pSwapChain)
{
    return real->GetSwapChain(iSwapChain, pSwapChain);
}

UINT STDMETHODCALLTYPE CRecordingDevice::GetNumberOfSwapChains()
{
    return real->GetNumberOfSwapChains();
}

// Neither the records nor the stream 0 binding are cleared. Direct3D 9 requires default-pool
// resources to be released before a reset, and the recorder's stream 0 reference counts among the
// holders; binding null to stream 0 drops it.
HRESULT STDMETHODCALLTYPE CRecordingDevice::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    return real->Reset(pPresentationParameters);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::Present(const RECT* src_rect, const RECT* dst_rect,
                                                    HWND dst_window_override,
                                                    const RGNDATA* dirty_region)
{
    // A present does not mark a frame in the records. Draws of several frames follow one another
    // unless the test calls ClearRecords in between.
    return real->Present(src_rect, dst_rect, dst_window_override, dirty_region);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer,
                                                          D3DBACKBUFFER_TYPE Type,
                                                          IDirect3DSurface9** ppBackBuffer)
{
    return real->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetRasterStatus(UINT iSwapChain,
                                                            D3DRASTER_STATUS* pRasterStatus)
{
    return real->GetRasterStatus(iSwapChain, pRasterStatus);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetDialogBoxMode(WINBOOL bEnableDialogs)
{
    return real->SetDialogBoxMode(bEnableDialogs);
}

void STDMETHODCALLTYPE CRecordingDevice::SetGammaRamp(UINT swapchain_idx, DWORD flags,
                                                      const D3DGAMMARAMP* ramp)
{
    real->SetGammaRamp(swapchain_idx, flags, ramp);
}

void STDMETHODCALLTYPE CRecordingDevice::GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp)
{
    real->GetGammaRamp(iSwapChain, pRamp);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateVolumeTexture(
    UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
    IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle)
{
    // The scripted texture failure and the pool swap apply to CreateTexture only; volume and cube
    // textures are created as requested.
    return real->CreateVolumeTexture(Width, Height, Depth, Levels, Usage, Format, Pool,
                                     ppVolumeTexture, pSharedHandle);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateCubeTexture(UINT EdgeLength, UINT Levels,
                                                              DWORD Usage, D3DFORMAT Format,
                                                              D3DPOOL Pool,
                                                              IDirect3DCubeTexture9** ppCubeTexture,
                                                              HANDLE* pSharedHandle)
{
    return real->CreateCubeTexture(EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture,
                                   pSharedHandle);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateIndexBuffer(UINT Length, DWORD Usage,
                                                              D3DFORMAT Format, D3DPOOL Pool,
                                                              IDirect3DIndexBuffer9** ppIndexBuffer,
                                                              HANDLE* pSharedHandle)
{
    // Index buffers are not wrapped, so their locks are not counted and cannot be made to fail by
    // script.
    return real->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateRenderTarget(
    UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
    DWORD MultisampleQuality, WINBOOL Lockable, IDirect3DSurface9** ppSurface,
    HANDLE* pSharedHandle)
{
    return real->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality,
                                    Lockable, ppSurface, pSharedHandle);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateDepthStencilSurface(
    UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
    DWORD MultisampleQuality, WINBOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    return real->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality,
                                           Discard, ppSurface, pSharedHandle);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::UpdateSurface(IDirect3DSurface9* src_surface,
                                                          const RECT* src_rect,
                                                          IDirect3DSurface9* dst_surface,
                                                          const POINT* dst_point)
{
    // Surfaces and textures handed out by this device are the real objects, so they can be passed
    // on without the unwrapping that vertex buffers need.
    return real->UpdateSurface(src_surface, src_rect, dst_surface, dst_point);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::UpdateTexture(
    IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture)
{
    return real->UpdateTexture(pSourceTexture, pDestinationTexture);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetRenderTargetData(IDirect3DSurface9* pRenderTarget,
                                                                IDirect3DSurface9* pDestSurface)
{
    return real->GetRenderTargetData(pRenderTarget, pDestSurface);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetFrontBufferData(UINT iSwapChain,
                                                               IDirect3DSurface9* pDestSurface)
{
    return real->GetFrontBufferData(iSwapChain, pDestSurface);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::StretchRect(IDirect3DSurface9* src_surface,
                                                        const RECT* src_rect,
                                                        IDirect3DSurface9* dst_surface,
                                                        const RECT* dst_rect,
                                                        D3DTEXTUREFILTERTYPE filter)
{
    return real->StretchRect(src_surface, src_rect, dst_surface, dst_rect, filter);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect,
                                                      D3DCOLOR color)
{
    // Fills and clears are not draws in the sense of the records; their effect shows only in the
    // render target.
    return real->ColorFill(surface, rect, color);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateOffscreenPlainSurface(
    UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface,
    HANDLE* pSharedHandle)
{
    return real->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetRenderTarget(DWORD RenderTargetIndex,
                                                            IDirect3DSurface9* pRenderTarget)
{
    // Recorded draws do not say which target was bound, so a test that needs this has to ask
    // GetRenderTarget at the right time.
    return real->SetRenderTarget(RenderTargetIndex, pRenderTarget);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetRenderTarget(DWORD RenderTargetIndex,
                                                            IDirect3DSurface9** ppRenderTarget)
{
    return real->GetRenderTarget(RenderTargetIndex, ppRenderTarget);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil)
{
    return real->SetDepthStencilSurface(pNewZStencil);
}

HRESULT STDMETHODCALLTYPE
CRecordingDevice::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface)
{
    return real->GetDepthStencilSurface(ppZStencilSurface);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::BeginScene()
{
    // Scene boundaries leave no trace in the records; draws are listed purely in call order.
    return real->BeginScene();
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::EndScene()
{
    return real->EndScene();
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::Clear(DWORD rect_count, const D3DRECT* rects,
                                                  DWORD flags, D3DCOLOR color, float z,
                                                  DWORD stencil)
{
    return real->Clear(rect_count, rects, flags, color, z, stencil);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state,
                                                         const D3DMATRIX* matrix)
{
    // Captured vertices are the raw buffer bytes, before any transform set here is applied.
    return real->SetTransform(state, matrix);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE State,
                                                         D3DMATRIX* pMatrix)
{
    return real->GetTransform(State, pMatrix);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state,
                                                              const D3DMATRIX* matrix)
{
    return real->MultiplyTransform(state, matrix);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    return real->SetViewport(viewport);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetViewport(D3DVIEWPORT9* pViewport)
{
    return real->GetViewport(pViewport);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetMaterial(D3DMATERIAL9* pMaterial)
{
    // Reads the real device's current material, which is independent of materialsSet and so still
    // available after ClearRecords.
    return real->GetMaterial(pMaterial);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    return real->SetLight(index, light);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetLight(DWORD Index, D3DLIGHT9* arg1)
{
    return real->GetLight(Index, arg1);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::LightEnable(DWORD Index, WINBOOL Enable)
{
    return real->LightEnable(Index, Enable);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetLightEnable(DWORD Index, WINBOOL* pEnable)
{
    return real->GetLightEnable(Index, pEnable);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetClipPlane(DWORD index, const float* plane)
{
    return real->SetClipPlane(index, plane);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetClipPlane(DWORD Index, float* pPlane)
{
    return real->GetClipPlane(Index, pPlane);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    // Render states are not recorded. A test can read the current value back with GetRenderState,
    // but not the value at the time of an earlier draw.
    return real->SetRenderState(State, Value);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    return real->GetRenderState(State, pValue);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateStateBlock(D3DSTATEBLOCKTYPE Type,
                                                             IDirect3DStateBlock9** ppSB)
{
    return real->CreateStateBlock(Type, ppSB);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::BeginStateBlock()
{
    return real->BeginStateBlock();
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::EndStateBlock(IDirect3DStateBlock9** ppSB)
{
    return real->EndStateBlock(ppSB);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetClipStatus(const D3DCLIPSTATUS9* clip_status)
{
    return real->SetClipStatus(clip_status);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetClipStatus(D3DCLIPSTATUS9* pClipStatus)
{
    return real->GetClipStatus(pClipStatus);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetTexture(DWORD Stage,
                                                       IDirect3DBaseTexture9** ppTexture)
{
    // Textures are not wrapped, so the pointer returned is the same one that was given to
    // SetTexture and can be compared with the stage 0 records. The caller owes a Release for it,
    // as usual for this call.
    return real->GetTexture(Stage, ppTexture);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetTextureStageState(DWORD Stage,
                                                                 D3DTEXTURESTAGESTATETYPE Type,
                                                                 DWORD* pValue)
{
    return real->GetTextureStageState(Stage, Type, pValue);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetTextureStageState(DWORD Stage,
                                                                 D3DTEXTURESTAGESTATETYPE Type,
                                                                 DWORD Value)
{
    // Stage states are forwarded without a record, even for stage 0, where SetTexture does record.
    return real->SetTextureStageState(Stage, Type, Value);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type,
                                                            DWORD* pValue)
{
    return real->GetSamplerState(Sampler, Type, pValue);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type,
                                                            DWORD Value)
{
    return real->SetSamplerState(Sampler, Type, Value);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::ValidateDevice(DWORD* pNumPasses)
{
    return real->ValidateDevice(pNumPasses);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetPaletteEntries(UINT palette_idx,
                                                              const PALETTEENTRY* entries)
{
    return real->SetPaletteEntries(palette_idx, entries);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetPaletteEntries(UINT PaletteNumber,
                                                              PALETTEENTRY* pEntries)
{
    return real->GetPaletteEntries(PaletteNumber, pEntries);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetCurrentTexturePalette(UINT PaletteNumber)
{
    return real->SetCurrentTexturePalette(PaletteNumber);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetCurrentTexturePalette(UINT* PaletteNumber)
{
    return real->GetCurrentTexturePalette(PaletteNumber);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetScissorRect(const RECT* rect)
{
    return real->SetScissorRect(rect);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetScissorRect(RECT* pRect)
{
    return real->GetScissorRect(pRect);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetSoftwareVertexProcessing(WINBOOL bSoftware)
{
    return real->SetSoftwareVertexProcessing(bSoftware);
}

WINBOOL STDMETHODCALLTYPE CRecordingDevice::GetSoftwareVertexProcessing()
{
    return real->GetSoftwareVertexProcessing();
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetNPatchMode(float nSegments)
{
    return real->SetNPatchMode(nSegments);
}

float STDMETHODCALLTYPE CRecordingDevice::GetNPatchMode()
{
    return real->GetNPatchMode();
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE primitive_type,
                                                            UINT primitive_count, const void* data,
                                                            UINT stride)
{
    // Vertices passed from user memory bypass stream 0 and add nothing to draws. A test that
    // counts draw calls sees only those made through DrawPrimitive and DrawIndexedPrimitive.
    return real->DrawPrimitiveUP(primitive_type, primitive_count, data, stride);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::DrawIndexedPrimitiveUP(
    D3DPRIMITIVETYPE primitive_type, UINT min_vertex_idx, UINT vertex_count, UINT primitive_count,
    const void* index_data, D3DFORMAT index_format, const void* data, UINT stride)
{
    // Also unrecorded; the indexed entries in draws come from DrawIndexedPrimitive alone.
    return real->DrawIndexedPrimitiveUP(primitive_type, min_vertex_idx, vertex_count,
                                        primitive_count, index_data, index_format, data, stride);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateVertexDeclaration(
    const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    return real->CreateVertexDeclaration(elements, declaration);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl)
{
    return real->SetVertexDeclaration(pDecl);
}

HRESULT STDMETHODCALLTYPE
CRecordingDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl)
{
    return real->GetVertexDeclaration(ppDecl);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetFVF(DWORD FVF)
{
    // The vertex format set here is not part of a draw record, so a test must know the layout to
    // read the captured bytes.
    return real->SetFVF(FVF);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetFVF(DWORD* pFVF)
{
    return real->GetFVF(pFVF);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateVertexShader(const DWORD* byte_code,
                                                               IDirect3DVertexShader9** shader)
{
    // Imitates a device without vertex shader support, so a renderer's fallback path can be tested
    // on hardware that has it. Setting a shader is not blocked, so the flag should be on before
    // the code under test creates any.
    if (withoutVertexShaders)
    {
        // Clearing the output keeps a caller that ignores the error from using a stale pointer.
        if (shader)
            *shader = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return real->CreateVertexShader(byte_code, shader);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetVertexShader(IDirect3DVertexShader9* pShader)
{
    return real->SetVertexShader(pShader);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetVertexShader(IDirect3DVertexShader9** ppShader)
{
    return real->GetVertexShader(ppShader);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetVertexShaderConstantF(UINT reg_idx,
                                                                     const float* data, UINT count)
{
    // Constants are forwarded only. They are not tied to a draw record, and later calls overwrite
    // them on the real device.
    return real->SetVertexShaderConstantF(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetVertexShaderConstantF(UINT StartRegister,
                                                                     float* pConstantData,
                                                                     UINT Vector4fCount)
{
    return real->GetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetVertexShaderConstantI(UINT reg_idx, const int* data,
                                                                     UINT count)
{
    return real->SetVertexShaderConstantI(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetVertexShaderConstantI(UINT StartRegister,
                                                                     int* pConstantData,
                                                                     UINT Vector4iCount)
{
    return real->GetVertexShaderConstantI(StartRegister, pConstantData, Vector4iCount);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetVertexShaderConstantB(UINT reg_idx,
                                                                     const WINBOOL* data,
                                                                     UINT count)
{
    return real->SetVertexShaderConstantB(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetVertexShaderConstantB(UINT StartRegister,
                                                                     WINBOOL* pConstantData,
                                                                     UINT BoolCount)
{
    return real->GetVertexShaderConstantB(StartRegister, pConstantData, BoolCount);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetStreamSource(UINT StreamNumber,
                                                            IDirect3DVertexBuffer9** ppStreamData,
                                                            UINT* OffsetInBytes, UINT* pStride)
{
    return real->GetStreamSource(StreamNumber, ppStreamData, OffsetInBytes, pStride);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetStreamSourceFreq(UINT StreamNumber, UINT Divider)
{
    // The divider is not stored with a draw; the captured range is computed from start vertex,
    // primitive count and stride alone.
    return real->SetStreamSourceFreq(StreamNumber, Divider);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetStreamSourceFreq(UINT StreamNumber, UINT* Divider)
{
    return real->GetStreamSourceFreq(StreamNumber, Divider);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetIndices(IDirect3DIndexBuffer9* pIndexData)
{
    // No unwrapping is needed, in contrast to SetStreamSource, because CreateIndexBuffer returns
    // the real buffer.
    return real->SetIndices(pIndexData);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetIndices(IDirect3DIndexBuffer9** ppIndexData)
{
    return real->GetIndices(ppIndexData);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreatePixelShader(const DWORD* byte_code,
                                                              IDirect3DPixelShader9** shader)
{
    // The withoutVertexShaders switch does not reach pixel shaders: they are still created, and
    // GetDeviceCaps leaves their version as the real device reports it.
    return real->CreatePixelShader(byte_code, shader);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetPixelShader(IDirect3DPixelShader9* pShader)
{
    return real->SetPixelShader(pShader);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetPixelShader(IDirect3DPixelShader9** ppShader)
{
    return real->GetPixelShader(ppShader);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetPixelShaderConstantF(UINT reg_idx, const float* data,
                                                                    UINT count)
{
    return real->SetPixelShaderConstantF(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetPixelShaderConstantF(UINT StartRegister,
                                                                    float* pConstantData,
                                                                    UINT Vector4fCount)
{
    return real->GetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetPixelShaderConstantI(UINT reg_idx, const int* data,
                                                                    UINT count)
{
    return real->SetPixelShaderConstantI(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetPixelShaderConstantI(UINT StartRegister,
                                                                    int* pConstantData,
                                                                    UINT Vector4iCount)
{
    return real->GetPixelShaderConstantI(StartRegister, pConstantData, Vector4iCount);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::SetPixelShaderConstantB(UINT reg_idx,
                                                                    const WINBOOL* data, UINT count)
{
    return real->SetPixelShaderConstantB(reg_idx, data, count);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::GetPixelShaderConstantB(UINT StartRegister,
                                                                    WINBOOL* pConstantData,
                                                                    UINT BoolCount)
{
    return real->GetPixelShaderConstantB(StartRegister, pConstantData, BoolCount);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::DrawRectPatch(UINT handle, const float* segment_count,
                                                          const D3DRECTPATCH_INFO* patch_info)
{
    // Patches are drawn without a record, like the draws from user memory.
    return real->DrawRectPatch(handle, segment_count, patch_info);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::DrawTriPatch(UINT handle, const float* segment_count,
                                                         const D3DTRIPATCH_INFO* patch_info)
{
    return real->DrawTriPatch(handle, segment_count, patch_info);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::DeletePatch(UINT Handle)
{
    return real->DeletePatch(Handle);
}

HRESULT STDMETHODCALLTYPE CRecordingDevice::CreateQuery(D3DQUERYTYPE Type,
                                                        IDirect3DQuery9** ppQuery)
{
    // Queries measure the real device. Since recorded draws are forwarded too, their results
    // include those draws.
    return real->CreateQuery(Type, ppQuery);
}
