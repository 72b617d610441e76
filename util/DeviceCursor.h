// Hands a Windows cursor (or icon) to a Direct3D device as its cursor image.
// BuildDeviceCursor reads the handle's bitmaps into a 32-bit scratch surface:
// pixels under a clear AND-mask bit take the cursor's colour, fully opaque; all
// others are transparent (inverting pixels included). With addWatermark a small
// mark is stamped into the top-left 12 x 5 pixels. The hot spot is the cursor's.
//
// S_OK when the device took the cursor; the device's code when the surface
// cannot be made or locked or the device refuses the cursor; E_FAIL when the
// handle cannot be read or no GDI context can be made; E_OUTOFMEMORY when the
// pixel arrays cannot be allocated. On failure the device's cursor is unchanged.
#pragma once

#include <d3d9.h>

HRESULT BuildDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, BOOL addWatermark);
