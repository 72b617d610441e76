// Fakes for the device cursor. CCursorDevice is a CFakeDevice9 whose
// CreateOffscreenPlainSurface makes CCursorSurface memory surfaces and whose
// SetCursorProperties records the hot spot and a copy of the image; surface
// creation, LockRect and SetCursorProperties can each be told to fail. Every
// other method answers as CFakeDevice9 does. The device lives in the test and
// is never deleted through Release; a surface is deleted at its last Release.
#pragma once

#include "tests/fakes/FakeDevice9.h"

#include <d3d9.h>
#include <vector>

class CCursorSurface final : public CFakeSurface9
{
public:
    // Rows are kPitchPadding pixels wider than the image and one guard row
    // follows the last, so that code ignoring the pitch or the size shows up.
    static constexpr UINT kPitchPadding = 3;
    static constexpr DWORD kUnwritten = 0xDEADBEEF;

    CCursorSurface(CFakeDevice9* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                   HRESULT lockResult);

    bool IsLocked() const { return locked; }
    UINT Width() const { return Desc().Width; }
    UINT Height() const { return Desc().Height; }
    // The image, top row first, Width() values a row.
    std::vector<DWORD> Image() const;
    // False when something was written past the end of a row or below the
    // last row.
    bool UntouchedOutsideImage() const;

    STDMETHODIMP LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
    STDMETHODIMP UnlockRect() override;

private:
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

class CCursorDevice final : public CFakeDevice9
{
public:
    CCursorDevice() = default;
    ~CCursorDevice() override;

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

    STDMETHODIMP CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                             D3DPOOL pool, IDirect3DSurface9** surface,
                                             HANDLE* sharedHandle) override;
    STDMETHODIMP SetCursorProperties(UINT hotSpotX, UINT hotSpotY,
                                     IDirect3DSurface9* image) override;
};
