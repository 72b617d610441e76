// Real GDI cursors for the device cursor tests, built from rules that say
// which pixels are set: black-and-white ones (one mask bitmap of twice the
// height, AND half on top) and colour ones (a 32-bit colour bitmap and a mask).
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

using PixelRule = std::function<bool(UINT x, UINT y)>;
using ColourRule = std::function<DWORD(UINT x, UINT y)>;

// Rows of a monochrome device-dependent bitmap, top row first, each padded to
// 16 bits.
inline std::vector<BYTE> MonochromeBits(UINT width, UINT height, const PixelRule& bit)
{
    const UINT rowBytes = (width + 15) / 16 * 2;
    std::vector<BYTE> bits(static_cast<size_t>(rowBytes) * height, 0);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            if (bit(x, y))
                bits[y * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    return bits;
}

// A GDI cursor built from its bitmaps; the cursor owns copies, so the bitmaps
// are deleted at once.
class CTestCursor
{
public:
    ~CTestCursor()
    {
        if (handle)
            DestroyCursor(handle);
    }

    // Black-and-white: one mask bitmap of twice the height, AND half on top.
    void MakeMonochrome(UINT width, UINT height, UINT hotX, UINT hotY, const PixelRule& andBit,
                        const PixelRule& xorBit)
    {
        std::vector<BYTE> bits = MonochromeBits(
            width, height * 2,
            [&](UINT x, UINT y) { return y < height ? andBit(x, y) : xorBit(x, y - height); });
        HBITMAP mask =
            CreateBitmap(static_cast<int>(width), static_cast<int>(height * 2), 1, 1, bits.data());
        Make(hotX, hotY, mask, nullptr);
    }

    void MakeColour(UINT width, UINT height, UINT hotX, UINT hotY, const PixelRule& andBit,
                    const ColourRule& colour)
    {
        std::vector<BYTE> maskBits = MonochromeBits(width, height, andBit);
        std::vector<DWORD> colourBits(static_cast<size_t>(width) * height);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                colourBits[y * width + x] = colour(x, y);
        HBITMAP mask =
            CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, maskBits.data());
        HBITMAP image = CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 32,
                                     colourBits.data());
        Make(hotX, hotY, mask, image);
    }

    HCURSOR handle = nullptr;

private:
    void Make(UINT hotX, UINT hotY, HBITMAP mask, HBITMAP colour)
    {
        ICONINFO info = {};
        info.fIcon = FALSE;
        info.xHotspot = hotX;
        info.yHotspot = hotY;
        info.hbmMask = mask;
        info.hbmColor = colour;
        handle = CreateIconIndirect(&info);
        DeleteObject(mask);
        if (colour)
            DeleteObject(colour);
    }
};
