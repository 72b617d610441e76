// BMP pixels, as the platform's file loader reads them from a file the check
// accepted: paletted rows become A8R8G8B8 with opaque colours; 24-bit rows
// X8R8G8B8 with 0 in the spare byte; 32-bit rows keep their fourth byte and
// are A8R8G8B8 when any pixel has one above 0, else X8R8G8B8; 5-5-5 and
// 5-6-5 pixels stay 16 bits. RLE codes paint into a black image with the
// palette entry's fourth byte as alpha, typed by the same rule. Layouts the
// platform has no reader for (colour masks other than the standard ones, the
// 52- and 56-byte headers) and the one that crashes it (red in the low byte,
// bottom-up) decode through their masks into 8-bit channels.
#include "image/ImageDecodeParts.h"

namespace
{
// The format's fields by their place in the file, and its compression codes.
constexpr uint32_t kOffBitsAt = 10, kHeaderSizeAt = 14, kWidthAt = 18, kMasksAt = 54;
constexpr uint32_t BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

uint32_t Field(const uint8_t* at, uint32_t bytes)
{
    uint32_t value = 0;
    for (uint32_t k = 0; k < bytes; ++k)
        value |= uint32_t(at[k]) << (8 * k);
    return value;
}

struct BitmapHeader
{
    uint32_t offBits = 0, headerSize = 0, compression = 0;
    uint32_t width = 0, rows = 0;
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t colours = 0;             // palette entries
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    uint32_t palette[256] = {};       // 0xAARRGGBB, AA the entry's fourth byte
};

// The header of a file the check accepted, read by the fields' places: the
// check has seen that the headers, masks and palette lie inside the file.
bool ReadHeader(CImageCursor& in, BitmapHeader& header)
{
    const uint8_t* top = in.Span(0, kHeaderSizeAt + 4);
    if (!top)
        return in.Fail(0, "the BMP file header runs past the end of the file");
    header.offBits = Field(top + kOffBitsAt, 4);
    header.headerSize = Field(top + kHeaderSizeAt, 4);
    const uint8_t* info = in.Span(kHeaderSizeAt, header.headerSize);
    const bool core = header.headerSize == 12;
    // The check knows the header sizes; the fields read below lie in them.
    if (!info || (!core && header.headerSize < 40))
        return in.Fail(kHeaderSizeAt, "a bitmap header of %u bytes", header.headerSize);
    uint32_t coloursUsed = 0;
    if (core)
    {
        header.width = Field(info + 4, 2);
        header.rows = Field(info + 6, 2);
        header.bitCount = static_cast<uint16_t>(Field(info + 10, 2));
    }
    else
    {
        const int32_t width = static_cast<int32_t>(Field(info + 4, 4));
        const int32_t height = static_cast<int32_t>(Field(info + 8, 4));
        header.bitCount = static_cast<uint16_t>(Field(info + 14, 2));
        header.compression = Field(info + 16, 4);
        coloursUsed = Field(info + 32, 4);
        // The check refused a width below 1 and the most negative height.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return in.Fail(kWidthAt, "a bitmap of %ld x %ld pixels", static_cast<long>(width),
                           static_cast<long>(height));
        header.width = static_cast<uint32_t>(width);
        header.topDown = height < 0;
        header.rows = static_cast<uint32_t>(header.topDown ? -height : height);
    }
    const bool fields = header.compression == BI_BITFIELDS;
    const uint32_t maskCount = header.headerSize >= 56 && header.headerSize != 64 ? 4 : 3;
    const uint8_t* masks = fields ? in.Span(kMasksAt, 4 * maskCount) : nullptr;
    if (fields && !masks)
        return in.Fail(kMasksAt, "the colour masks run past the end of the file");
    for (uint32_t k = 0; masks && k < maskCount; ++k)
        header.masks[k] = Field(masks + 4 * k, 4);

    const uint32_t maskBytes = fields && header.headerSize == 40 ? 12 : 0;
    if (header.bitCount <= 8)
    {
        const uint32_t indexable = 1u << header.bitCount;
        header.colours = coloursUsed > 0 && coloursUsed < indexable ? coloursUsed : indexable;
        const uint32_t entry = core ? 3 : 4;
        const uint64_t at = uint64_t(kHeaderSizeAt) + header.headerSize + maskBytes;
        const uint8_t* palette = in.Span(at, uint64_t(header.colours) * entry);
        if (!palette)
            return in.Fail(at, "a palette of %u colours that runs past the end of the file",
                           header.colours);
        for (uint32_t k = 0; k < header.colours; ++k)
            header.palette[k] = Field(palette + k * entry, 3) |
                                (core ? 0u : Field(palette + k * entry + 3, 1) << 24);
    }
    return true;
}

void StoreWord(uint8_t* p, uint32_t value, uint32_t bytes)
{
    for (uint32_t k = 0; k < bytes; ++k)
        p[k] = static_cast<uint8_t>(value >> (8 * k));
}

// A channel of a masked pixel scaled to 8 bits, rounded; 0 without a mask.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const uint64_t top = mask >> shift;
    const uint64_t value = (pixel & mask) >> shift;
    return static_cast<uint32_t>((value * 255 * 2 + top) / (2 * top));
}

uint32_t Unmasked(uint32_t pixel, const uint32_t masks[4])
{
    return Channel(pixel, masks[3]) << 24 | Channel(pixel, masks[0]) << 16 |
           Channel(pixel, masks[1]) << 8 | Channel(pixel, masks[2]);
}

// What a row of the file's pixels becomes.
enum class RowKind
{
    Indexed,   // palette entries, opaque
    Bgr,       // three bytes to X8R8G8B8, spare 0
    Word32,    // the file's own 32-bit pixel
    Swapped32, // red in the low byte: swapped, fourth byte kept
    Word16,    // the file's own 16-bit pixel
    Masked     // through the masks into 8-bit channels
};

bool MasksAre(const BitmapHeader& header, uint32_t r, uint32_t g, uint32_t b, bool anyAlpha)
{
    return header.masks[0] == r && header.masks[1] == g && header.masks[2] == b &&
           (anyAlpha || header.masks[3] == 0);
}

DecodeFailure DecodeRows(CImageCursor& in, const BitmapHeader& header, DecodedImage& image)
{
    RowKind kind = RowKind::Masked;
    uint32_t format = kFormatA8R8G8B8;
    const bool fields = header.compression == BI_BITFIELDS;
    switch (header.bitCount)
    {
    case 1:
    case 4:
    case 8:
        kind = RowKind::Indexed;
        break;
    case 24:
        kind = RowKind::Bgr;
        format = kFormatX8R8G8B8;
        break;
    case 32:
        if (!fields || MasksAre(header, 0xFF0000, 0xFF00, 0xFF, true))
            kind = RowKind::Word32;
        else if (MasksAre(header, 0xFF, 0xFF00, 0xFF0000, true))
            kind = RowKind::Swapped32;
        break;
    case 16:
        if (!fields || MasksAre(header, 0x7C00, 0x3E0, 0x1F, false))
        {
            kind = RowKind::Word16;
            format = kFormatX1R5G5B5;
        }
        else if (MasksAre(header, 0xF800, 0x7E0, 0x1F, false))
        {
            kind = RowKind::Word16;
            format = kFormatR5G6B5;
        }
        break;
    default:
        in.Fail(kWidthAt + 10, "%u bits per pixel", header.bitCount);
        return DecodeFailure::Refused;
    }

    const uint32_t widths[1] = {header.width};
    const uint32_t heights[1] = {header.rows};
    const DecodeFailure sized = SizeDecodedImage(image, format, widths, heights, 1, in);
    if (sized != DecodeFailure::None)
        return sized;

    const uint64_t stride = (uint64_t(header.width) * header.bitCount + 31) / 32 * 4;
    const uint8_t* rows = in.Span(header.offBits, stride * header.rows);
    if (!rows)
    {
        in.Fail(kOffBitsAt, "the rows run past the end of the file");
        return DecodeFailure::Refused;
    }
    const uint32_t outBytes = image.levels[0].rowBytes;
    bool anyAlpha = false;
    for (uint32_t y = 0; y < header.rows; ++y)
    {
        const uint8_t* from = rows + stride * (header.topDown ? y : header.rows - 1 - y);
        uint8_t* to = image.pixels.data() + size_t(outBytes) * y;
        for (uint32_t x = 0; x < header.width; ++x)
        {
            uint32_t pixel = 0;
            switch (kind)
            {
            case RowKind::Indexed:
            {
                const uint32_t bits = header.bitCount;
                const uint32_t bit = x * bits;
                const uint32_t index = (from[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // An index past the palette reads no colour: black.
                pixel = index < header.colours ? (header.palette[index] & 0xFFFFFF) | kOpaqueBlack
                                               : kOpaqueBlack;
                break;
            }
            case RowKind::Bgr:
                pixel = Field(from + 3 * x, 3);
                break;
            case RowKind::Word32:
                pixel = Field(from + 4 * x, 4);
                break;
            case RowKind::Swapped32:
            {
                const uint32_t word = Field(from + 4 * x, 4);
                pixel = (word & 0xFF00FF00) | (word & 0xFF) << 16 | (word >> 16 & 0xFF);
                break;
            }
            case RowKind::Word16:
                StoreWord(to + 2 * x, Field(from + 2 * x, 2), 2);
                continue;
            case RowKind::Masked:
                pixel = Unmasked(Field(from + header.bitCount / 8 * x, header.bitCount / 8),
                                 header.masks);
                break;
            }
            anyAlpha = anyAlpha || (pixel >> 24) != 0;
            StoreWord(to + 4 * x, pixel, 4);
        }
    }
    if (kind == RowKind::Word32 || kind == RowKind::Swapped32 || kind == RowKind::Masked)
        image.format = anyAlpha ? kFormatA8R8G8B8 : kFormatX8R8G8B8;
    return DecodeFailure::None;
}

// The RLE codes from offBits, walked as the check walked them: each run,
// delta and row end inside the bitmap; what they skip stays 0.
DecodeFailure DecodeRunLengths(CImageCursor& in, const BitmapHeader& header, DecodedImage& image)
{
    const uint32_t widths[1] = {header.width};
    const uint32_t heights[1] = {header.rows};
    const DecodeFailure sized = SizeDecodedImage(image, kFormatX8R8G8B8, widths, heights, 1, in);
    if (sized != DecodeFailure::None)
        return sized;
    const bool fourBits = header.compression == BI_RLE4;
    const uint32_t rowBytes = image.levels[0].rowBytes;
    bool anyAlpha = false;
    auto paint = [&](uint64_t x, uint64_t y, uint32_t index)
    {
        const uint32_t pixel = index < header.colours ? header.palette[index] : 0;
        anyAlpha = anyAlpha || (pixel >> 24) != 0;
        StoreWord(image.pixels.data() + size_t(rowBytes) * (header.rows - 1 - y) + 4 * x, pixel, 4);
    };

    in.Seek(header.offBits);
    uint64_t x = 0, y = 0;
    while (y < header.rows)
    {
        uint8_t count = 0, code = 0;
        if (!in.Byte(count, "the RLE data") || !in.Byte(code, "the RLE data"))
            return DecodeFailure::Refused;
        if (count > 0)
        {
            if (x + count > header.width)
            {
                in.Fail(in.Offset() - 2, "an RLE run past the end of its row");
                return DecodeFailure::Refused;
            }
            for (uint32_t k = 0; k < count; ++k)
                paint(x + k, y, fourBits ? (k % 2 ? code & 0xF : code >> 4) : code);
            x += count;
        }
        else if (code == 0)
        {
            x = 0;
            ++y;
        }
        else if (code == 1)
        {
            break;
        }
        else if (code == 2)
        {
            uint8_t dx = 0, dy = 0;
            if (!in.Byte(dx, "an RLE delta") || !in.Byte(dy, "an RLE delta"))
                return DecodeFailure::Refused;
            x += dx;
            y += dy;
            if (x > header.width || y >= header.rows)
            {
                in.Fail(in.Offset() - 4, "an RLE delta past the bitmap");
                return DecodeFailure::Refused;
            }
        }
        else
        {
            const uint32_t bytes = fourBits ? (code + 1u) / 2 : code;
            const uint8_t* run = in.Span(in.Offset(), (bytes + 1u) & ~1u);
            if (!run || x + code > header.width)
            {
                in.Fail(in.Offset() - 2, "an RLE run past the end of its row or file");
                return DecodeFailure::Refused;
            }
            for (uint32_t k = 0; k < code; ++k)
                paint(x + k, y, fourBits ? (k % 2 ? run[k / 2] & 0xF : run[k / 2] >> 4) : run[k]);
            x += code;
            in.Skip((bytes + 1u) & ~1u, "an RLE run");
        }
    }
    image.format = anyAlpha ? kFormatA8R8G8B8 : kFormatX8R8G8B8;
    return DecodeFailure::None;
}
} // namespace

DecodeFailure DecodeBitmap(const void* data, size_t size, DecodedImage& image, char* fault,
                           size_t faultSize)
{
    CImageCursor in(data, size, fault, faultSize);
    BitmapHeader header;
    if (!ReadHeader(in, header))
        return DecodeFailure::Refused;
    if (header.compression == BI_RLE8 || header.compression == BI_RLE4)
        return DecodeRunLengths(in, header, image);
    return DecodeRows(in, header, image);
}
