// The headers of PNG, JPEG and TGA files, read through the bounded cursor:
// PNG's signature and IHDR chunk (sides big-endian at bytes 16 and 20);
// JPEG's markers through the whole file (the frame header's SOFn height
// and width big-endian after the precision byte, every Huffman table within
// the 256 symbols the decoder's arrays hold), each segment skipped by its
// length and the image data to its next marker, so the walk is linear; TGA's 18-byte header, its
// identifier and colour map, and for an uncompressed image its pixels.
#include "image/ImageCursor.h"
#include "image/ImageFileCheck.h"
#include "image/UserImage.h"

namespace
{
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kPngHeaderChunkSize = 13;
constexpr uint32_t kTargaHeaderSize = 18;

uint32_t BigEndian(const uint8_t* at, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t k = 0; k < bytes; ++k)
        value = value << 8 | at[k];
    return value;
}

bool CheckSides(CImageCursor& in, uint64_t at, uint32_t width, uint32_t height)
{
    if (width == 0)
        return in.Fail(at, "a width of 0 pixels");
    if (height == 0)
        return in.Fail(at, "a height of 0 rows");
    if (width > kMaxImageSide || height > kMaxImageSide)
        return in.Fail(at, "%u x %u pixels, a side longer than the %u a texture can have", width,
                       height, kMaxImageSide);
    if (uint64_t(width) * height > kMaxImagePixels)
        return in.Fail(at, "%u x %u pixels, more than the %llu an image may have", width, height,
                       static_cast<unsigned long long>(kMaxImagePixels));
    return true;
}

bool CheckPng(CImageCursor& in, uint32_t& width, uint32_t& height)
{
    const uint8_t* header = in.Span(0, 8 + 8 + kPngHeaderChunkSize);
    if (!header)
        return in.Fail(0, "the PNG header runs past the end of the file (%llu bytes)",
                       static_cast<unsigned long long>(in.Size()));
    if (BigEndian(header + 8, 4) != kPngHeaderChunkSize || header[12] != 'I' || header[13] != 'H' ||
        header[14] != 'D' || header[15] != 'R')
        return in.Fail(8, "a PNG file whose first chunk is not its 13-byte header");
    width = BigEndian(header + 16, 4);
    height = BigEndian(header + 20, 4);
    return CheckSides(in, 16, width, height);
}

// SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool IsFrameMarker(uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A table has this many symbols at most: the decoder fills fixed arrays of
// that size by its counts.
constexpr unsigned kHuffmanSymbols = 256;

// The Huffman tables of a DHT segment of bytes from at: each a class and
// slot byte, 16 code counts and that many symbols.
bool CheckHuffmanTables(CImageCursor& in, uint64_t at, uint32_t bytes)
{
    const uint64_t end = at + bytes;
    while (at < end)
    {
        const uint8_t* counts = in.Span(at + 1, 16);
        if (!counts || at + 17 > end)
            return in.Fail(at, "a JPEG Huffman table that runs past its segment");
        uint32_t codes = 0;
        for (int k = 0; k < 16; ++k)
            codes += counts[k];
        if (codes > kHuffmanSymbols)
            return in.Fail(at + 1, "a JPEG Huffman table of %u codes, more than the %u a table has",
                           codes, kHuffmanSymbols);
        if (at + 17 + codes > end)
            return in.Fail(at, "a JPEG Huffman table that runs past its segment");
        at += 17 + codes;
    }
    return true;
}

// Every marker of the file to its end: segments skipped by their lengths,
// the image data after each scan header skipped to its next marker, each
// Huffman table checked, the frame header's sides kept. Each turn moves on
// by at least one byte.
bool CheckJpeg(CImageCursor& in, uint32_t& width, uint32_t& height)
{
    uint64_t at = 2;
    bool framed = false;
    for (;;)
    {
        const uint8_t* marker = in.Span(at, 2);
        if (!marker)
        {
            if (!framed)
                return in.Fail(at, "a JPEG file that ends before its frame header");
            return true; // the decoder stops at the end as at its end marker
        }
        if (marker[0] != 0xFF)
            return in.Fail(at, "a JPEG segment that does not start with a marker");
        if (marker[1] == 0xFF) // fill byte
        {
            ++at;
            continue;
        }
        // Markers without a length: RST0-RST7 and TEM; the end of the image.
        if ((marker[1] >= 0xD0 && marker[1] <= 0xD7) || marker[1] == 0x01)
        {
            at += 2;
            continue;
        }
        if (marker[1] == 0xD9)
            return framed || in.Fail(at, "a JPEG file that ends before its frame header");
        if (marker[1] == 0xDA && !framed)
            return in.Fail(at, "a JPEG file whose image data comes before its frame header");
        const uint8_t* length = in.Span(at + 2, 2);
        if (!length)
            return in.Fail(at + 2, "a JPEG segment length that runs past the end of the file");
        const uint32_t bytes = BigEndian(length, 2);
        if (bytes < 2)
            return in.Fail(at + 2, "a JPEG segment of %u bytes", bytes);
        if (!in.Fits(at + 2, bytes))
            return in.Fail(at + 2, "a JPEG segment of %u bytes that runs past the end of the file",
                           bytes);
        if (IsFrameMarker(marker[1]))
        {
            if (framed)
                return in.Fail(at, "a JPEG file with a second frame header");
            if (bytes < 8)
                return in.Fail(at + 2, "a JPEG frame header of %u bytes", bytes);
            const uint8_t* frame = in.Span(at + 4, 5);
            height = BigEndian(frame + 1, 2);
            width = BigEndian(frame + 3, 2);
            if (!CheckSides(in, at + 5, width, height))
                return false;
            framed = true;
        }
        if (marker[1] == 0xC4 && !CheckHuffmanTables(in, at + 4, bytes - 2))
            return false;
        at += 2 + bytes;
        if (marker[1] != 0xDA)
            continue;
        // The image data: to the next marker that is not a stuffed 0 or a
        // restart.
        for (;;)
        {
            const uint8_t* next = in.Span(at, 2);
            if (!next)
                return true;
            if (next[0] == 0xFF && next[1] != 0 && !(next[1] >= 0xD0 && next[1] <= 0xD7) &&
                next[1] != 0xFF)
                break;
            ++at;
        }
    }
}

bool CheckTarga(CImageCursor& in, uint32_t& width, uint32_t& height)
{
    const uint8_t* header = in.Span(0, kTargaHeaderSize);
    if (!header)
        return in.Fail(0, "the TGA header runs past the end of the file (%llu bytes)",
                       static_cast<unsigned long long>(in.Size()));
    const uint32_t idLength = header[0], mapType = header[1], type = header[2];
    const uint32_t mapLength = header[5] | header[6] << 8, mapBits = header[7];
    const uint32_t bits = header[16];
    width = header[12] | header[13] << 8;
    height = header[14] | header[15] << 8;
    const bool paletted = type == 1 || type == 9;
    if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
        return in.Fail(2, "a TGA image of type %u (the format's are 1, 2, 3, 9, 10 and 11)", type);
    if (mapType > 1 || (paletted && mapType != 1))
        return in.Fail(1, "a TGA colour map of type %u for an image of type %u", mapType, type);
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return in.Fail(16, "%u bits per pixel (the format's are 8, 15, 16, 24 and 32)", bits);
    if (!CheckSides(in, 12, width, height))
        return false;
    const uint64_t mapBytes = mapType ? uint64_t(mapLength) * ((mapBits + 7) / 8) : 0;
    const uint64_t dataAt = kTargaHeaderSize + idLength + mapBytes;
    if (!in.Fits(0, dataAt))
        return in.Fail(kTargaHeaderSize,
                       "a TGA identifier and colour map that run past the end of the file");
    if (type <= 3 && !in.Fits(dataAt, uint64_t(width) * height * ((bits + 7) / 8)))
        return in.Fail(dataAt, "%u rows of %u pixels that run past the end of the file", height,
                       width);
    return true;
}
} // namespace

UserImageKind UserImageKindOf(const void* data, size_t size, const char* fileName)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (bytes && size >= sizeof(kPngSignature))
    {
        bool png = true;
        for (size_t k = 0; k < sizeof(kPngSignature); ++k)
            png = png && bytes[k] == kPngSignature[k];
        if (png)
            return UserImageKind::Png;
    }
    if (bytes && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return UserImageKind::Jpeg;
    // A BMP or DDS file by its signature goes to its own reader whatever its name.
    if (bytes && size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return UserImageKind::None;
    if (bytes && size >= 4 && bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' &&
        bytes[3] == ' ')
        return UserImageKind::None;
    size_t length = 0;
    while (fileName && fileName[length])
        ++length;
    if (length >= 4 && fileName[length - 4] == '.')
    {
        const char* tail = fileName + length - 3;
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(tail[0]) == 't' && lower(tail[1]) == 'g' && lower(tail[2]) == 'a')
            return UserImageKind::Targa;
    }
    return UserImageKind::None;
}

bool CheckUserImage(UserImageKind kind, const void* data, size_t size, char* fault,
                    size_t faultSize, uint32_t* width, uint32_t* height)
{
    CImageCursor in(data, size, fault, faultSize);
    uint32_t w = 0, h = 0;
    bool accepted = false;
    switch (kind)
    {
    case UserImageKind::Png:
        accepted = CheckPng(in, w, h);
        break;
    case UserImageKind::Jpeg:
        accepted = CheckJpeg(in, w, h);
        break;
    case UserImageKind::Targa:
        accepted = CheckTarga(in, w, h);
        break;
    case UserImageKind::None:
        accepted = in.Fail(0, "not a PNG, JPEG or TGA file");
        break;
    }
    if (accepted && width)
        *width = w;
    if (accepted && height)
        *height = h;
    return accepted;
}
