/*
 * Turns a cursor handle into an A8R8G8B8 surface and passes it to the device with its hot spot.
 * FillCursor fetches the bitmaps, reads them through GDI into plain arrays, and composes the
 * surface pixel by pixel with CursorPixel. Each handle, array and surface is stored in a
 * CursorParts as soon as it exists, so FillCursor can return at any step and the destructor
 * releases what was made. A null colour array is what tells CursorPixel that the cursor is black
 * and white.
 */
#include "util/DeviceCursor.h"

#include <new>

namespace
{
constexpr DWORD kOpaque = 0xFF000000;
constexpr DWORD kTransparent = 0x00000000;

// The mark in the top-left corner; bit 15 is column 0.
constexpr DWORD kWatermarkColour = 0xFF808080;
constexpr UINT kWatermarkWidth = 12;
constexpr UINT kWatermarkHeight = 5;
// With bit 15 as column 0, the 12 columns use bits 15 to 4; the low four bits are not looked at.
// 0xCCC0 sets columns 0, 1, 4, 5, 8 and 9.
const WORD kWatermarkRows[kWatermarkHeight] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};

// Everything the call makes, released in one place on every path.
struct CursorParts
{
    // GetIconInfo creates these bitmaps for the caller, who has to delete them.
    ICONINFO iconInfo = {};
    HDC screenContext = nullptr;
    HDC maskContext = nullptr;
    HDC colourContext = nullptr;
    DWORD* maskPixels = nullptr;
    DWORD* colourPixels = nullptr;
    IDirect3DSurface9* surface = nullptr;

    ~CursorParts()
    {
        if (iconInfo.hbmMask)
            DeleteObject(iconInfo.hbmMask);
        if (iconInfo.hbmColor)
            DeleteObject(iconInfo.hbmColor);
        if (screenContext)
            ReleaseDC(nullptr, screenContext);
        if (colourContext)
            DeleteDC(colourContext);
        if (maskContext)
            DeleteDC(maskContext);
        delete[] colourPixels;
        delete[] maskPixels;
        if (surface)
            surface->Release();
    }
};

// Reads rows of a bitmap, bottom row first, as 32-bit pixels.
void ReadBitmapRows(HDC context, HBITMAP bitmap, UINT rows, BITMAPINFO* info, DWORD* pixels)
{
    // The previous object goes back in because a bitmap still selected into a context cannot be
    // deleted, and the destructor deletes the bitmaps before the contexts.
    HGDIOBJ previous = SelectObject(context, bitmap);
    GetDIBits(context, bitmap, 0, rows, pixels, info, DIB_RGB_COLORS);
    SelectObject(context, previous);
}

// Combines mask and colour for one pixel, with y counted from the top while the arrays start at
// the bottom row. For a black-and-white cursor with a 32 x 64 mask bitmap, y = 0 takes the AND bit
// from array row 63, the bitmap's top row, and the colour from array row 31, the first row of its
// lower half.
DWORD CursorPixel(const CursorParts& parts, UINT width, UINT cursorHeight, UINT maskHeight, UINT x,
                  UINT y, BOOL addWatermark)
{
    const UINT flipped = cursorHeight - 1 - y;
    DWORD colour;
    DWORD mask;
    if (parts.colourPixels)
    {
        colour = parts.colourPixels[flipped * width + x];
        mask = parts.maskPixels[flipped * width + x];
    }
    else
    {
        // Black-and-white cursors keep the AND mask in the top half of the
        // mask bitmap and the XOR mask in the bottom half.
        colour = parts.maskPixels[flipped * width + x];
        mask = parts.maskPixels[(maskHeight - 1 - y) * width + x];
    }

    // The alpha byte is replaced by full opacity here, so alpha stored in the colour bitmap has no
    // effect.
    DWORD pixel = mask == 0 ? (colour | kOpaque) : kTransparent;
    // The mark is ORed in: a transparent pixel becomes opaque grey, while opaque red 0xFFFF0000
    // becomes 0xFFFF8080. The size tests come first and keep the row index and the shift in range.
    if (addWatermark && x < kWatermarkWidth && y < kWatermarkHeight &&
        (kWatermarkRows[y] & (1u << (15 - x))))
        pixel |= kWatermarkColour;
    return pixel;
}

HRESULT FillCursor(IDirect3DDevice9* device, HCURSOR cursor, BOOL addWatermark, CursorParts& parts)
{
    if (!GetIconInfo(cursor, &parts.iconInfo))
        return E_FAIL;

    BITMAP maskInfo = {};
    if (!GetObjectA(parts.iconInfo.hbmMask, sizeof(maskInfo), &maskInfo))
        return E_FAIL;
    const UINT width = static_cast<UINT>(maskInfo.bmWidth);
    const UINT maskHeight = static_cast<UINT>(maskInfo.bmHeight);
    const bool blackAndWhite = parts.iconInfo.hbmColor == nullptr;
    // Without a colour bitmap the mask holds two images stacked, so the cursor is half as high as
    // the mask: 64 mask rows give 32 cursor rows.
    const UINT cursorHeight = blackAndWhite ? maskHeight / 2 : maskHeight;

    HRESULT hr = device->CreateOffscreenPlainSurface(width, cursorHeight, D3DFMT_A8R8G8B8,
                                                     D3DPOOL_SCRATCH, &parts.surface, nullptr);
    if (FAILED(hr))
        return hr;

    parts.maskPixels = new (std::nothrow) DWORD[static_cast<size_t>(width) * maskHeight];
    if (!parts.maskPixels)
        return E_OUTOFMEMORY;

    BITMAPINFO bitmapInfo = {};
    bitmapInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bitmapInfo.bmiHeader.biWidth = static_cast<LONG>(width);
    // A positive height asks GDI for bottom-up rows, the order CursorPixel's flipped indices
    // expect.
    bitmapInfo.bmiHeader.biHeight = static_cast<LONG>(maskHeight);
    bitmapInfo.bmiHeader.biPlanes = 1;
    bitmapInfo.bmiHeader.biBitCount = 32;
    bitmapInfo.bmiHeader.biCompression = BI_RGB;

    parts.screenContext = GetDC(nullptr);
    if (!parts.screenContext)
        return E_FAIL;
    parts.maskContext = CreateCompatibleDC(parts.screenContext);
    if (!parts.maskContext)
        return E_FAIL;
    ReadBitmapRows(parts.maskContext, parts.iconInfo.hbmMask, maskHeight, &bitmapInfo,
                   parts.maskPixels);

    if (!blackAndWhite)
    {
        parts.colourPixels = new (std::nothrow) DWORD[static_cast<size_t>(width) * cursorHeight];
        if (!parts.colourPixels)
            return E_OUTOFMEMORY;
        parts.colourContext = CreateCompatibleDC(parts.screenContext);
        if (!parts.colourContext)
            return E_FAIL;
        // The header made for the mask serves here too, since a colour cursor's height equals its
        // mask height.
        ReadBitmapRows(parts.colourContext, parts.iconInfo.hbmColor, cursorHeight, &bitmapInfo,
                       parts.colourPixels);
    }

    D3DLOCKED_RECT locked = {};
    hr = parts.surface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    for (UINT y = 0; y < cursorHeight; ++y)
    {
        // Rows are Pitch bytes apart, which may be more than width * 4, so the step is made in
        // bytes before the cast.
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < width; ++x)
            row[x] = CursorPixel(parts, width, cursorHeight, maskHeight, x, y, addWatermark);
    }
    parts.surface->UnlockRect();

    hr = device->SetCursorProperties(parts.iconInfo.xHotspot, parts.iconInfo.yHotspot,
                                     parts.surface);
    return FAILED(hr) ? hr : S_OK;
}
} // namespace

HRESULT BuildDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, BOOL addWatermark)
{
    CursorParts parts;
    return FillCursor(device, cursor, addWatermark, parts);
}
