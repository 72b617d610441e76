/*
 * Turns channel values into bytes and images into uncompressed 24-bit BMP files. SaveBitmap lays
 * out both headers and the rows in one buffer through PutU16 and PutU32, which write the low byte
 * first, and then writes that buffer with a single call.
 */
#include "tools/mediagen/Image.h"

#include <cstdio>

namespace
{
const int kFileHeaderBytes = 14;
const int kInfoHeaderBytes = 40;
const int kBitsPerPixel = 24;
const int32_t kPixelsPerMetre = 2835; // 72 dpi

void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}
} // namespace

uint8_t ToByte(double value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0 and never
    // reaches the cast.
    if (!(value > 0.0))
        return 0;
    if (value >= 1.0)
        return 255;
    // Adding 0.5 makes the truncating cast round: 0.5 becomes 128.
    return static_cast<uint8_t>(value * 255.0 + 0.5);
}

HRESULT SaveBitmap(const CImage& image, const char* path)
{
    // Rounds the row up to a multiple of four: a width of 5 needs 15 bytes and takes 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(image.Width()) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(image.Height());
    const uint32_t headerBytes = kFileHeaderBytes + kInfoHeaderBytes;

    std::vector<uint8_t> out;
    out.reserve(headerBytes + imageBytes);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, headerBytes + imageBytes);
    PutU32(out, 0); // reserved
    PutU32(out, headerBytes);

    PutU32(out, kInfoHeaderBytes);
    PutU32(out, static_cast<uint32_t>(image.Width()));
    PutU32(out, static_cast<uint32_t>(image.Height())); // positive: bottom-up rows
    PutU16(out, 1);                                     // planes
    PutU16(out, kBitsPerPixel);
    PutU32(out, BI_RGB);
    PutU32(out, imageBytes);
    PutU32(out, kPixelsPerMetre);
    PutU32(out, kPixelsPerMetre);
    PutU32(out, 0); // colours used
    PutU32(out, 0); // important colours

    for (int y = image.Height() - 1; y >= 0; --y)
    {
        size_t rowStart = out.size();
        for (int x = 0; x < image.Width(); ++x)
        {
            const Rgb& pixel = image.At(x, y);
            out.push_back(pixel.b);
            out.push_back(pixel.g);
            out.push_back(pixel.r);
        }
        // Padding is measured from the start of the row, because the 54 header bytes are not
        // themselves a multiple of four.
        while (out.size() - rowStart < rowBytes)
            out.push_back(0);
    }

    FILE* file = std::fopen(path, "wb");
    if (!file)
    {
        std::fprintf(stderr, "mediagen: cannot create %s\n", path);
        return E_FAIL;
    }
    size_t written = std::fwrite(out.data(), 1, out.size(), file);
    // Closed before either result is tested, so a short write still releases the file.
    bool closed = std::fclose(file) == 0;
    if (written != out.size() || !closed)
    {
        std::fprintf(stderr, "mediagen: cannot write %s\n", path);
        return E_FAIL;
    }
    return S_OK;
}
