/*
 * Stands in for the part of a Direct3D 9 device that builds a hardware cursor, with surfaces held
 * in plain memory. A caller creates a surface, locks and fills it, unlocks it and passes it to
 * SetCursorProperties, which records what arrived. The device keeps a reference to the newest
 * surface so that a test can examine it after the caller's release. Preset results make creation,
 * locking or the cursor call fail.
 */
#include "tests/fakes/CursorDevice.h"

namespace
{
D3DSURFACE_DESC MemorySurfaceDesc(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool)
{
    D3DSURFACE_DESC desc = {};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Pool = pool;
    desc.Width = width;
    desc.Height = height;
    return desc;
}
} // namespace

// Rows are padded and one spare row follows the image, all filled with kUnwritten, so a write that
// ignores the pitch or runs past the end leaves a trace.
CCursorSurface::CCursorSurface(CFakeDevice9* device, UINT width, UINT height, D3DFORMAT format,
                               D3DPOOL pool, HRESULT lockResult)
    : CFakeSurface9(device, MemorySurfaceDesc(width, height, format, pool)),
      storage(static_cast<size_t>(width + kPitchPadding) * (height + 1), kUnwritten),
      lockResult(lockResult)
{
}

std::vector<DWORD> CCursorSurface::Image() const
{
    std::vector<DWORD> image;
    image.reserve(static_cast<size_t>(Width()) * Height());
    for (UINT y = 0; y < Height(); ++y)
    {
        const DWORD* row = &storage[static_cast<size_t>(y) * (Width() + kPitchPadding)];
        image.insert(image.end(), row, row + Width());
    }
    return image;
}

// With a width of 2, a padding of 1 and a height of 2, the pitch is 3: index 2 is padding, index 3
// starts row 1, and index 6 starts the spare row.
bool CCursorSurface::UntouchedOutsideImage() const
{
    const UINT pitch = Width() + kPitchPadding;
    for (size_t i = 0; i < storage.size(); ++i)
    {
        const bool inside = i / pitch < Height() && i % pitch < Width();
        if (!inside && storage[i] != kUnwritten)
            return false;
    }
    return true;
}

// Accepts only a lock of the whole surface, one at a time. A failed lock leaves the surface
// unlocked.
STDMETHODIMP CCursorSurface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD)
{
    if (!lockedRect || rect || locked)
        return D3DERR_INVALIDCALL;
    if (FAILED(lockResult))
        return lockResult;
    locked = true;
    // Pitch is in bytes, whereas storage is counted in DWORDs.
    lockedRect->Pitch = static_cast<INT>((Width() + kPitchPadding) * sizeof(DWORD));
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

STDMETHODIMP CCursorDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DPOOL pool, IDirect3DSurface9** surface,
                                                        HANDLE* sharedHandle)
{
    // Recorded before any check, so refused requests can be examined too.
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

    // The reference from new stays with the device, and AddRef below adds the caller's. The
    // previous surface loses only the device's reference.
    if (lastSurface)
        lastSurface->Release();
    lastSurface = new CCursorSurface(this, width, height, format, pool, lockResult);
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
    // A copy of the pixels, so later writes to the surface do not change the record. It is taken
    // even when setCursorResult is a failure.
    cursor.pixels = surface->Image();
    return setCursorResult;
}
