#include "tests/fakes/CursorDevice.h"

#include <cstring>

CCursorSurface::CCursorSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                               HRESULT lockResult)
    : storage(static_cast<size_t>(width + kPitchPadding) * (height + 1), kUnwritten),
      lockResult(lockResult)
{
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Pool = pool;
    desc.Width = width;
    desc.Height = height;
}

std::vector<DWORD> CCursorSurface::Image() const
{
    std::vector<DWORD> image;
    image.reserve(static_cast<size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
    {
        const DWORD* row = &storage[static_cast<size_t>(y) * (desc.Width + kPitchPadding)];
        image.insert(image.end(), row, row + desc.Width);
    }
    return image;
}

bool CCursorSurface::UntouchedOutsideImage() const
{
    const UINT pitch = desc.Width + kPitchPadding;
    for (size_t i = 0; i < storage.size(); ++i)
    {
        const bool inside = i / pitch < desc.Height && i % pitch < desc.Width;
        if (!inside && storage[i] != kUnwritten)
            return false;
    }
    return true;
}

STDMETHODIMP CCursorSurface::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDirect3DResource9) ||
        riid == __uuidof(IDirect3DSurface9))
    {
        *object = static_cast<IDirect3DSurface9*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CCursorSurface::AddRef()
{
    return ++references;
}

STDMETHODIMP_(ULONG) CCursorSurface::Release()
{
    ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

STDMETHODIMP CCursorSurface::GetDesc(D3DSURFACE_DESC* description)
{
    if (!description)
        return D3DERR_INVALIDCALL;
    *description = desc;
    return S_OK;
}

STDMETHODIMP CCursorSurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD)
{
    if (!lockedRect || rect || locked)
        return D3DERR_INVALIDCALL;
    if (FAILED(lockResult))
        return lockResult;
    locked = true;
    lockedRect->Pitch = static_cast<INT>((desc.Width + kPitchPadding) * sizeof(DWORD));
    lockedRect->pBits = storage.data();
    return S_OK;
}

STDMETHODIMP CCursorSurface::UnlockRect()
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    locked = false;
    return S_OK;
}

CCursorDevice::~CCursorDevice()
{
    if (lastSurface)
        lastSurface->Release();
}

STDMETHODIMP CCursorDevice::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDirect3DDevice9))
    {
        *object = static_cast<IDirect3DDevice9*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CCursorDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DPOOL pool, IDirect3DSurface9** surface,
                                                        HANDLE* sharedHandle)
{
    requestedWidth = width;
    requestedHeight = height;
    requestedFormat = format;
    requestedPool = pool;
    sharedHandleRequested = sharedHandle != nullptr;
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(createSurfaceResult))
        return createSurfaceResult;
    if (width == 0 || height == 0)
        return D3DERR_INVALIDCALL;

    if (lastSurface)
        lastSurface->Release();
    lastSurface = new CCursorSurface(width, height, format, pool, lockResult);
    ++surfacesMade;
    lastSurface->AddRef();
    *surface = lastSurface;
    return S_OK;
}

STDMETHODIMP CCursorDevice::SetCursorProperties(UINT hotSpotX, UINT hotSpotY,
                                                IDirect3DSurface9* image)
{
    ++cursorCalls;
    if (!image)
        return D3DERR_INVALIDCALL;
    // Only our own surfaces reach this fake.
    CCursorSurface* surface = static_cast<CCursorSurface*>(image);
    cursor.hotSpotX = hotSpotX;
    cursor.hotSpotY = hotSpotY;
    cursor.width = surface->Width();
    cursor.height = surface->Height();
    cursor.surfaceLocked = surface->IsLocked();
    cursor.pixels = surface->Image();
    return setCursorResult;
}
