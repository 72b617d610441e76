// 24-bit RGB images and the uncompressed BMP file they are written as.
// Pixels are row-major from the top row down; the file stores them bottom-up,
// as BMP does, so a reader's texel (0, 0) is the top-left pixel here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct Rgb
{
    uint8_t r, g, b;
};

class CImage
{
public:
    CImage(int width, int height) : width(width), height(height), pixels(width * height) {}

    int Width() const { return width; }
    int Height() const { return height; }
    Rgb& At(int x, int y) { return pixels[y * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[y * width + x]; }

private:
    int width;
    int height;
    std::vector<Rgb> pixels;
};

// Writes BITMAPFILEHEADER, BITMAPINFOHEADER (BI_RGB, 24 bits) and the rows,
// each padded to four bytes. E_FAIL when the file cannot be written.
HRESULT SaveBitmap(const CImage& image, const char* path);

// A colour channel from [0, 1], rounded; values outside are clamped.
uint8_t ToByte(double value);
