// Writers of the PNG, JPEG and TGA files users' meshes name, for the tests
// of their decoding: PNG with zlib's stored blocks (no compression to get
// wrong), TGA field by field, JPEG through stb_image_write (UserJpeg.cpp).
#pragma once

#include "tests/unit/image/ImageWriter.h"

#include <cstdint>
#include <vector>

inline void PutBigEndian(Bytes& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

inline uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t k = 0; k < size; ++k)
    {
        crc ^= data[k];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

inline void PutChunk(Bytes& png, const char (&type)[5], const Bytes& data)
{
    PutBigEndian(png, static_cast<uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    PutBigEndian(png, Crc32(typed.data(), typed.size()));
}

// A PNG of 8-bit channels, 3 (RGB) or 4 (RGBA) a pixel, rows top first.
inline Bytes Png(uint32_t width, uint32_t height, uint32_t channels, const Bytes& pixels)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    PutChunk(png, "IHDR", header);

    Bytes raw; // each row behind its filter byte, 0: none
    for (uint32_t y = 0; y < height; ++y)
    {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + size_t(y) * width * channels,
                   pixels.begin() + size_t(y + 1) * width * channels);
    }
    Bytes zlib = {0x78, 0x01};
    for (size_t at = 0; at < raw.size(); at += 65535)
    {
        const size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
        zlib.push_back(at + length == raw.size() ? 1 : 0); // stored, final on the last
        PutWord(zlib, static_cast<uint16_t>(length));
        PutWord(zlib, static_cast<uint16_t>(~length));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + length);
    }
    uint32_t a = 1, b = 0; // Adler-32
    for (uint8_t byte : raw)
    {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, b << 16 | a);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

// An uncompressed true-colour TGA of 24 or 32 bits, B, G, R(, A) a pixel,
// rows in file order: bottom first unless topDown.
inline Bytes Tga(uint16_t width, uint16_t height, uint8_t bits, bool topDown, const Bytes& pixels)
{
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutWord(tga, width);
    PutWord(tga, height);
    tga.push_back(bits);
    tga.push_back(static_cast<uint8_t>((topDown ? 0x20 : 0) | (bits == 32 ? 8 : 0)));
    tga.insert(tga.end(), pixels.begin(), pixels.end());
    return tga;
}

// A baseline JPEG of R, G, B pixels, rows top first, at the best quality.
Bytes Jpeg(int width, int height, const Bytes& rgb);
