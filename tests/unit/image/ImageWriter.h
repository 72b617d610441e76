// A small writer of BMP and DDS files for the image readers' tests: the shapes
// other tools write, field by field, so that a test can damage one field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Builds BMP and DDS files in memory as byte vectors, from plain structs of header values. Bitmap
// and Dds append each field in file order through PutWord and PutDword, so the order of their
// calls is the file's layout, and a call added or moved shifts everything after it. BitmapLayoutOf
// and MaskedDdsLayout fill a layout in one expression, while DdsLevelBytes tells Dds how much
// pixel data each level needs. SetWordAt and SetDwordAt overwrite a field in a finished file
// without changing its length.
inline void PutWord(Bytes& bytes, uint16_t value)
{
    // Low byte first, as both formats store their numbers: 0x4D42 goes out as 0x42, 0x4D, the
    // letters BM.
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutDword(Bytes& bytes, uint32_t value)
{
    PutWord(bytes, static_cast<uint16_t>(value));
    PutWord(bytes, static_cast<uint16_t>(value >> 16));
}

// Overwrites without growing the vector or checking the index, so at + 1 must already lie inside
// it; for SetDwordAt, at + 3.
inline void SetWordAt(Bytes& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void SetDwordAt(Bytes& bytes, size_t at, uint32_t value)
{
    SetWordAt(bytes, at, static_cast<uint16_t>(value));
    SetWordAt(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

// The defaults give an uncompressed 8 x 4 image of 24 bits with no palette. BitmapLayoutOf fills
// the fields by position, so a change in their order has to be made there too.
struct BitmapLayout
{
    uint32_t headerSize = 40;
    int32_t width = 8;
    int32_t height = 4; // negative: top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha: with compression 3
    Bytes runLengths;                 // the codes, with compression 1 or 2
};

// A layout by its header's size, sides, bits, compression and masks (red,
// green, blue, alpha).
inline BitmapLayout BitmapLayoutOf(uint32_t headerSize, int32_t width, int32_t height,
                                   uint16_t bits, uint32_t compression = 0,
                                   std::vector<uint32_t> masks = {}, uint32_t coloursUsed = 0)
{
    // A short list is filled up with zeros and a long one cut, so the four indexes below exist
    // even when no masks were given.
    masks.resize(4, 0);
    return {headerSize,
            width,
            height,
            bits,
            compression,
            coloursUsed,
            {masks[0], masks[1], masks[2], masks[3]},
            {}};
}

// File header, bitmap header, masks (after a 40-byte header), palette, rows.
inline Bytes Bitmap(const BitmapLayout& layout)
{
    const bool core = layout.headerSize == 12;
    // Only a 40-byte header has its masks behind it, three of them without alpha. Longer headers
    // hold the masks inside, where headerSize already counts them.
    const uint32_t maskBytes = layout.compression == 3 && layout.headerSize == 40 ? 12 : 0;
    uint32_t colours = layout.coloursUsed;
    // A count of 0 stands for the full palette at 8 bits or fewer: 256 colours at 8 bits, 16 at 4.
    // Above 8 bits it means no palette, though a count given outright still writes one.
    if (colours == 0 && layout.bitCount <= 8)
        colours = 1u << layout.bitCount;
    // The 12-byte header's palette entries have 3 bytes, the others' 4.
    const uint32_t paletteBytes = colours * (core ? 3 : 4);
    // With 40-byte headers this is 54 for plain 24-bit pixels and 14 + 40 + 1024 = 1078 for a full
    // 8-bit palette. It agrees with the bytes written below for a headerSize of 12, or of 40 and
    // more in steps of 4.
    const uint32_t offBits = 14 + layout.headerSize + maskBytes + paletteBytes;
    const uint32_t rows = static_cast<uint32_t>(layout.height < 0 ? -layout.height : layout.height);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 dwords, so 16 bytes for 15 of colour.
    const uint32_t stride = (static_cast<uint32_t>(layout.width) * layout.bitCount + 31) / 32 * 4;
    const bool runs = layout.compression == 1 || layout.compression == 2;
    // Run-length codes have no fixed row size, so their own length counts, whatever the sides say.
    const uint32_t pixelBytes =
        runs ? static_cast<uint32_t>(layout.runLengths.size()) : stride * rows;

    Bytes bytes;
    PutWord(bytes, 0x4D42);
    PutDword(bytes, offBits + pixelBytes);
    PutDword(bytes, 0);
    PutDword(bytes, offBits);
    PutDword(bytes, layout.headerSize);
    if (core)
    {
        PutWord(bytes, static_cast<uint16_t>(layout.width));
        PutWord(bytes, static_cast<uint16_t>(layout.height));
        PutWord(bytes, 1);
        PutWord(bytes, layout.bitCount);
    }
    else
    {
        PutDword(bytes, static_cast<uint32_t>(layout.width));
        PutDword(bytes, static_cast<uint32_t>(layout.height));
        PutWord(bytes, 1);
        PutWord(bytes, layout.bitCount);
        PutDword(bytes, layout.compression);
        PutDword(bytes, pixelBytes);
        PutDword(bytes, 2835);
        PutDword(bytes, 2835);
        PutDword(bytes, layout.coloursUsed);
        PutDword(bytes, 0);
        const size_t headerEnd = 14 + layout.headerSize;
        // The fields so far end at byte 54, so a 40-byte header skips this loop. A 52-byte header
        // has room for three masks, and one of 56 or more takes all four, as zeros unless
        // compression is 3.
        for (int k = 0; k < 4 && bytes.size() < headerEnd; ++k)
            PutDword(bytes,
                     layout.headerSize > 40 && layout.compression == 3 ? layout.masks[k] : 0);
        // Fills what is left of a longer header, so that the palette starts where offBits assumed:
        // 52 zeros for a header of 108 bytes.
        while (bytes.size() < headerEnd)
            bytes.push_back(0);
    }
    for (uint32_t k = 0; k < maskBytes / 4; ++k)
        PutDword(bytes, layout.masks[k]);
    // Multiplying by an odd number makes 256 successive bytes all differ, so a misplaced read
    // shows up in the colours. The pixels below use 13 for the same effect.
    for (uint32_t k = 0; k < paletteBytes; ++k)
        bytes.push_back(static_cast<uint8_t>(k * 7));
    if (runs)
        bytes.insert(bytes.end(), layout.runLengths.begin(), layout.runLengths.end());
    else
        for (uint32_t k = 0; k < pixelBytes; ++k)
            bytes.push_back(static_cast<uint8_t>(k * 13));
    return bytes;
}

// Takes exactly four characters and their terminator; a literal of another length does not
// compile. The first character lands in the low byte, so PutDword writes the code in reading
// order. Going through uint8_t keeps a negative char from spreading its sign over the higher
// bytes.
constexpr uint32_t MakeFourCc(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

struct DdsLayout
{
    uint32_t width = 16;
    uint32_t height = 16;
    uint32_t depth = 0;    // a volume when above 0
    uint32_t mipCount = 0; // with DDSD_MIPMAPCOUNT when above 0
    bool cube = false;
    // The pixel format: a FourCC, or flags with a bit count and masks.
    uint32_t fourCc = 0;
    uint32_t formatFlags = 0x40; // DDPF_RGB
    uint32_t bitCount = 32;
    uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
};

// A square surface of masked pixels: the pixel-format flags, bits and masks
// (red, green, blue, alpha), with mips levels when above 0.
inline DdsLayout MaskedDdsLayout(uint32_t flags, uint32_t bits, std::vector<uint32_t> masks,
                                 uint32_t side = 8, uint32_t mips = 0)
{
    masks.resize(4, 0);
    return {side, side, 0, mips, false, 0, flags, bits, {masks[0], masks[1], masks[2], masks[3]}};
}

// Block formats round each side up to whole 4 x 4 blocks, so a 1 x 1 level of DXT1 still takes 8
// bytes and a 16 x 16 one 4 * 4 * 8 = 128. Masked pixels are packed without row padding. The
// leading uint64_t keeps the products in 64 bits.
inline uint64_t DdsLevelBytes(const DdsLayout& layout, uint32_t w, uint32_t h, uint32_t d)
{
    if (layout.fourCc == MakeFourCc("DXT1"))
        return uint64_t((w + 3) / 4) * ((h + 3) / 4) * 8 * d;
    if (layout.fourCc != 0)
        return uint64_t((w + 3) / 4) * ((h + 3) / 4) * 16 * d; // DXT2-5
    return uint64_t(w) * h * (layout.bitCount / 8) * d;
}

// Header, then each face's levels, largest first.
inline Bytes Dds(const DdsLayout& layout)
{
    Bytes bytes;
    PutDword(bytes, MakeFourCc("DDS "));
    // The header's size without the four magic bytes; the pixels therefore start at byte 128.
    PutDword(bytes, 124);
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000; // caps, height, width, pixel format
    if (layout.mipCount > 0)
        flags |= 0x20000;
    if (layout.depth > 0)
        flags |= 0x800000;
    PutDword(bytes, flags);
    PutDword(bytes, layout.height);
    PutDword(bytes, layout.width);
    PutDword(bytes, 0);
    PutDword(bytes, layout.depth);
    PutDword(bytes, layout.mipCount);
    for (int k = 0; k < 11; ++k)
        PutDword(bytes, 0);
    PutDword(bytes, 32);
    // A FourCC takes over the pixel format: formatFlags, bitCount and masks are then ignored and
    // written as 0 or replaced.
    PutDword(bytes, layout.fourCc ? 0x4 : layout.formatFlags);
    PutDword(bytes, layout.fourCc);
    PutDword(bytes, layout.fourCc ? 0 : layout.bitCount);
    for (uint32_t mask : layout.masks)
        PutDword(bytes, layout.fourCc ? 0 : mask);
    uint32_t caps = 0x1000; // texture
    // A mipCount of 1 sets the header flag above but no mipmap caps, since the surface has no
    // smaller level.
    if (layout.mipCount > 1 || layout.cube || layout.depth > 0)
        caps |= 0x8; // complex
    if (layout.mipCount > 1)
        caps |= 0x400000; // mipmap
    PutDword(bytes, caps);
    uint32_t caps2 = 0;
    if (layout.cube)
        caps2 = 0x200 | 0xFC00;
    if (layout.depth > 0)
        caps2 = 0x200000;
    PutDword(bytes, caps2);
    for (int k = 0; k < 3; ++k)
        PutDword(bytes, 0);

    const uint32_t faces = layout.cube ? 6 : 1;
    const uint32_t levels = layout.mipCount > 0 ? layout.mipCount : 1;
    // Runs on across levels and faces instead of restarting: after a level of 128 bytes the next
    // one begins with 157, not 29. It wraps every 256 bytes, so a level of 1024 bytes does leave
    // the next one starting at 29.
    uint8_t next = 0;
    for (uint32_t face = 0; face < faces; ++face)
    {
        uint32_t w = layout.width, h = layout.height, d = layout.depth > 0 ? layout.depth : 1;
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint64_t size = DdsLevelBytes(layout, w, h, d);
            for (uint64_t k = 0; k < size; ++k)
            {
                next = static_cast<uint8_t>(next + 29);
                bytes.push_back(next);
            }
            // Each side halves on its own and stops at 1, so 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
            // Further levels stay at 1 x 1.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            d = d > 1 ? d / 2 : 1;
        }
    }
    return bytes;
}
