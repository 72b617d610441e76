/*
 * Copies the back buffer into a system-memory surface of its own size and format, as
 * GetRenderTargetData requires, and passes that copy to D3DX for writing. A failed step skips the
 * later ones, yet both surfaces are still released and the first failure code is returned.
 */
#include "demo/BackBufferPicture.h"

#include "util/Ownership.h"

HRESULT SaveBackBufferPicture(IDirect3DDevice9* device, const wchar_t* path,
                              D3DXIMAGE_FILEFORMAT fileType)
{
    if (!device || !path)
        return E_INVALIDARG;
    IDirect3DSurface9* backBuffer = nullptr;
    HRESULT hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (FAILED(hr))
        return hr;
    D3DSURFACE_DESC description = {};
    backBuffer->GetDesc(&description);
    IDirect3DSurface9* copy = nullptr;
    hr = device->CreateOffscreenPlainSurface(description.Width, description.Height,
                                             description.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (SUCCEEDED(hr))
        hr = device->GetRenderTargetData(backBuffer, copy);
    if (SUCCEEDED(hr))
        hr = D3DXSaveSurfaceToFileW(path, fileType, copy, nullptr, nullptr);
    ReleaseAndNull(copy);
    ReleaseAndNull(backBuffer);
    return hr;
}
