// A picture of the frame in the device's back buffer, saved by D3DX to a file:
// the back buffer is copied into system memory first, as a render target
// cannot be locked.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// fileType: D3DXIFF_BMP or D3DXIFF_PNG. The failing call's code otherwise.
HRESULT SaveBackBufferPicture(IDirect3DDevice9* device, const wchar_t* path,
                              D3DXIMAGE_FILEFORMAT fileType);
