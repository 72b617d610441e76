// BMP: a 14-byte file header ("BM", the file size, which readers ignore and
// writers get wrong, and the offset of the pixels), a bitmap header of one of
// the sizes below, the colour masks, the palette, then the rows, each padded
// to 4 bytes, or the RLE codes.
#include "image/ImageCursor.h"
#include "image/ImageFileCheck.h"

namespace
{
// The file stores values low byte first, so the 'B' (0x42) is the low half of the word.
constexpr uint16_t kSignature = 0x4D42; // "BM"
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12; // BITMAPCOREHEADER
constexpr uint32_t kInfoHeaderSize = 40; // BITMAPINFOHEADER
constexpr uint32_t kV2HeaderSize = 52;   // with the colour masks
constexpr uint32_t kV3HeaderSize = 56;   // with the alpha mask
constexpr uint32_t kOs2HeaderSize = 64;  // OS/2 2.x BITMAPCOREHEADER2
constexpr uint32_t kV4HeaderSize = 108;  // BITMAPV4HEADER
constexpr uint32_t kV5HeaderSize = 124;  // BITMAPV5HEADER
constexpr uint32_t kMasksAfterInfo = 12; // red, green, blue after a 40-byte header

// The Windows headers define these names as macros, so including wingdi.h ahead of this point
// would break the declarations.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

// Fields by their place in the file.
constexpr uint32_t kOffBitsAt = 10;
// The bitmap header starts at byte 14 with its own 4-byte size, so its fields begin at 18. A core
// header goes on with a 2-byte width and height, the others with 4-byte ones, which is why the
// later fields have two sets of places.
constexpr uint32_t kWidthAt = 18;
constexpr uint32_t kCoreHeightAt = 20;
constexpr uint32_t kCorePlanesAt = 22;
constexpr uint32_t kCoreBitCountAt = 24;
constexpr uint32_t kHeightAt = 22;
constexpr uint32_t kPlanesAt = 26;
constexpr uint32_t kBitCountAt = 28;
constexpr uint32_t kCompressionAt = 30;
constexpr uint32_t kColoursUsedAt = 46;
// Byte 54 is both the end of a 40-byte header and the place of the masks inside the larger ones,
// so one offset serves both.
constexpr uint32_t kMasksAt = 54;

bool KnownHeaderSize(uint32_t size)
{
    return size == kCoreHeaderSize || size == kInfoHeaderSize || size == kV2HeaderSize ||
           size == kV3HeaderSize || size == kOs2HeaderSize || size == kV4HeaderSize ||
           size == kV5HeaderSize;
}

// Desktop Windows has no 2-bit bitmaps (only Windows CE wrote them) and the
// platform's loader has no texture format for them.
bool KnownBitCount(uint16_t bits, bool core)
{
    if (core)
        return bits == 1 || bits == 4 || bits == 8 || bits == 24;
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Whether the mask lies within the low bits of a pixel. Shifting a 32-bit value by 32 is
// undefined, so that depth is accepted before the shift. For 16 bits, 0xF800 >> 16 is 0 and fits,
// while 0x1F0000 >> 16 is 0x1F and does not.
bool MaskFits(uint32_t mask, uint16_t bits)
{
    return bits >= 32 || (mask >> bits) == 0;
}

// Walks the RLE codes from the cursor: every run and every delta inside the
// bitmap, every code inside the file, to the end-of-bitmap code or the end of
// the last row. Each turn reads at least two bytes, so the walk is linear.
bool CheckRunLengths(CImageCursor& in, uint32_t width, uint32_t rows, bool fourBits)
{
    // The place of the next pixel. An x equal to width means a full row and is still valid, but
    // any further run is refused until an end-of-row code sets x back to 0.
    uint64_t x = 0, y = 0;
    while (y < rows)
    {
        const size_t at = in.Offset();
        uint8_t count = 0, code = 0;
        if (!in.Byte(count, "the RLE data") || !in.Byte(code, "the RLE data"))
            return in.Fail(at, "the RLE data ends in row %llu of %u",
                           static_cast<unsigned long long>(y), rows);
        // An encoded run, whose second byte holds the colour and moves nothing. With a width of 10
        // and x at 8, a count of 2 passes and 3 is refused.
        if (count > 0)
        {
            if (x + count > width)
                return in.Fail(at, "an RLE run of %u pixels past the end of row %llu (%u wide)",
                               count, static_cast<unsigned long long>(y), width);
            x += count;
            continue;
        }
        if (code == 0) // end of row
        {
            x = 0;
            ++y;
        }
        else if (code == 1) // end of bitmap
        {
            // Ending early is accepted, so the remaining rows may have no codes at all.
            return true;
        }
        else if (code == 2) // delta
        {
            uint8_t dx = 0, dy = 0;
            if (!in.Byte(dx, "an RLE delta") || !in.Byte(dy, "an RLE delta"))
                return false;
            // A delta moves right and on by whole rows. It may land on the end of a row, but the
            // row itself has to exist.
            x += dx;
            y += dy;
            if (x > width || y >= rows)
                return in.Fail(at, "an RLE delta that moves past the bitmap's %u x %u pixels",
                               width, rows);
        }
        else // absolute run of code pixels, padded to a whole word
        {
            if (x + code > width)
                return in.Fail(at, "an RLE run of %u pixels past the end of row %llu (%u wide)",
                               code, static_cast<unsigned long long>(y), width);
            x += code;
            // Two 4-bit pixels share a byte: five of them take 3 bytes, padded to 4, while five
            // 8-bit pixels take 5, padded to 6.
            const uint32_t bytes = fourBits ? (code + 1u) / 2 : code;
            if (!in.Skip((bytes + 1u) & ~1u, "an RLE run"))
                return false;
        }
    }
    return true;
}
} // namespace

// Checks a BMP in memory in the order of its parts: file header, bitmap header, masks, dimensions,
// palette and pixels. Each step relies on the ones before it: the header size selects the field
// layout, the masks shift the palette, and the dimensions and bit count decide how much pixel data
// there must be. shape may be null; it is written only after every check has passed, so a failure
// leaves the caller's values in it.
bool CheckBitmapFile(const void* data, size_t size, char* fault, size_t faultSize,
                     ImageFileShape* shape)
{
    CImageCursor in(data, size, fault, faultSize);
    uint16_t signature = 0;
    uint32_t fileSize = 0, reserved = 0, offBits = 0, headerSize = 0;
    if (!in.Word(signature, "the BMP file header"))
        return false;
    if (signature != kSignature)
        return in.Fail(0, "not a BMP file: it does not start with \"BM\"");
    // The file size and the reserved field are read only to move the cursor on; the bounds below
    // use the size passed in.
    if (!in.Dword(fileSize, "the BMP file header") || !in.Dword(reserved, "the BMP file header") ||
        !in.Dword(offBits, "the BMP file header") || !in.Dword(headerSize, "the bitmap header"))
        return false;
    if (!KnownHeaderSize(headerSize))
        return in.Fail(kFileHeaderSize,
                       "a bitmap header of %u bytes (the format's are 12, 40, 52, 56, 64, 108 "
                       "and 124)",
                       headerSize);
    // Once the whole header is known to fit, the reads of its fields below cannot run short, which
    // is why their results are not tested.
    if (!in.Fits(kFileHeaderSize, headerSize))
        return in.Fail(kFileHeaderSize,
                       "the bitmap header of %u bytes runs past the end of the "
                       "file (%llu bytes)",
                       headerSize, static_cast<unsigned long long>(size));

    const bool core = headerSize == kCoreHeaderSize;
    uint32_t width = 0, rows = 0, compression = BI_RGB, coloursUsed = 0;
    uint16_t planes = 0, bitCount = 0;
    bool topDown = false;
    uint32_t masks[4] = {0, 0, 0, 0};
    // Stays 0 when the masks are part of the header, because headerSize already counts them.
    uint32_t maskBytes = 0;
    if (core)
    {
        uint16_t coreWidth = 0, coreHeight = 0;
        in.Word(coreWidth, "the bitmap header");
        in.Word(coreHeight, "the bitmap header");
        in.Word(planes, "the bitmap header");
        in.Word(bitCount, "the bitmap header");
        width = coreWidth;
        rows = coreHeight;
        if (width == 0)
            return in.Fail(kWidthAt, "a width of 0 pixels");
        if (rows == 0)
            return in.Fail(kCoreHeightAt, "a height of 0 rows");
        if (planes != 1)
            return in.Fail(kCorePlanesAt, "%u colour planes, not 1", planes);
        if (!KnownBitCount(bitCount, true))
            return in.Fail(kCoreBitCountAt,
                           "%u bits per pixel (a core header's are 1, 4, 8 and "
                           "24)",
                           bitCount);
    }
    else
    {
        int32_t signedWidth = 0, signedHeight = 0;
        uint32_t imageSize = 0, xResolution = 0, yResolution = 0;
        in.Long(signedWidth, "the bitmap header");
        in.Long(signedHeight, "the bitmap header");
        in.Word(planes, "the bitmap header");
        in.Word(bitCount, "the bitmap header");
        in.Dword(compression, "the bitmap header");
        in.Dword(imageSize, "the bitmap header");
        in.Dword(xResolution, "the bitmap header");
        in.Dword(yResolution, "the bitmap header");
        in.Dword(coloursUsed, "the bitmap header");
        if (signedWidth <= 0)
            return in.Fail(kWidthAt, "a width of %ld pixels", static_cast<long>(signedWidth));
        // A negative height is a top-down bitmap; the most negative one has
        // no positive counterpart.
        if (signedHeight == INT32_MIN)
            return in.Fail(kHeightAt, "a height of %ld rows", static_cast<long>(signedHeight));
        if (signedHeight == 0)
            return in.Fail(kHeightAt, "a height of 0 rows");
        topDown = signedHeight < 0;
        width = static_cast<uint32_t>(signedWidth);
        // INT32_MIN was refused above, so the negation cannot overflow: a height of -480 becomes
        // 480 rows with topDown set.
        rows = static_cast<uint32_t>(topDown ? -signedHeight : signedHeight);
        if (planes != 1)
            return in.Fail(kPlanesAt, "%u colour planes, not 1", planes);
        if (!KnownBitCount(bitCount, false))
            return in.Fail(kBitCountAt,
                           "%u bits per pixel (the format's are 1, 4, 8, 16, 24 and "
                           "32)",
                           bitCount);

        if (compression == BI_RLE8 || compression == BI_RLE4)
        {
            const uint16_t wanted = compression == BI_RLE8 ? 8 : 4;
            if (bitCount != wanted)
                return in.Fail(kBitCountAt, "RLE%u compression of %u-bit pixels", wanted, bitCount);
            if (topDown)
                return in.Fail(kHeightAt, "a top-down bitmap with RLE compression, which the "
                                          "format does not allow");
        }
        else if (compression == BI_BITFIELDS)
        {
            // In an OS/2 2.x header the same number means Huffman coding,
            // which the platform's reader cannot decode.
            if (headerSize == kOs2HeaderSize)
                return in.Fail(kCompressionAt, "an OS/2 bitmap with Huffman compression");
            if (bitCount != 16 && bitCount != 32)
                return in.Fail(kBitCountAt,
                               "colour masks for %u-bit pixels (only 16 and 32 "
                               "have them)",
                               bitCount);
            if (headerSize == kInfoHeaderSize)
            {
                // Masks behind a 40-byte header are not counted in its size; they move the start
                // of the palette from byte 54 to 66.
                maskBytes = kMasksAfterInfo;
                if (!in.Fits(kMasksAt, maskBytes))
                    return in.Fail(kMasksAt, "the colour masks run past the end of the file");
            }
            // Headers of 56, 108 and 124 bytes carry an alpha mask after the three colours; those
            // of 40 and 52 do not.
            const int maskCount =
                headerSize >= kV3HeaderSize && headerSize != kOs2HeaderSize ? 4 : 3;
            // The cursor stands at byte 50, after the colours used, with one more 4-byte header
            // field before the masks.
            in.Seek(kMasksAt);
            for (int k = 0; k < maskCount; ++k)
                in.Dword(masks[k], "the colour masks");
            uint32_t seen = 0;
            for (int k = 0; k < maskCount; ++k)
            {
                const uint32_t at = kMasksAt + 4 * static_cast<uint32_t>(k);
                // Only the three colours need bits; an alpha mask of 0 is accepted as a bitmap
                // without alpha.
                if (k < 3 && masks[k] == 0)
                    return in.Fail(at, "an empty colour mask");
                if (!MaskFits(masks[k], bitCount))
                    return in.Fail(at, "a colour mask 0x%08X wider than %u bits", masks[k],
                                   bitCount);
                // seen gathers the bits already given to a channel. The 16-bit masks 0xF800,
                // 0x07E0 and 0x001F share none, while an alpha mask of 0x8000 beside them would
                // collide with the first.
                if (masks[k] & seen)
                    return in.Fail(at, "colour masks that overlap");
                seen |= masks[k];
            }
        }
        else if (compression != BI_RGB)
        {
            // 4 and 5 are JPEG and PNG pixels (for printers; 4 is RLE24 in
            // OS/2 files), 6 Windows CE's alpha masks: the platform's reader
            // decodes none of them.
            return in.Fail(kCompressionAt,
                           "compression %u, which the platform's reader cannot "
                           "decode",
                           compression);
        }
    }

    if (width > kMaxImageSide || rows > kMaxImageSide)
        return in.Fail(width > kMaxImageSide ? kWidthAt : (core ? kCoreHeightAt : kHeightAt),
                       "%u x %u pixels, a side longer than the %u a texture can have", width, rows,
                       kMaxImageSide);
    // Widened before the multiplication, so the product of two 32-bit values cannot wrap and slip
    // under the limit.
    const uint64_t pixels = static_cast<uint64_t>(width) * rows;
    if (pixels > kMaxImagePixels)
        return in.Fail(kWidthAt, "%u x %u pixels, more than the %llu an image may have", width,
                       rows, static_cast<unsigned long long>(kMaxImagePixels));

    // The palette follows the header and the masks: 2^bits colours, or as
    // many as the header says it uses; an optional one for deeper pixels.
    const uint64_t paletteAt = static_cast<uint64_t>(kFileHeaderSize) + headerSize + maskBytes;
    // A core header has no such field, so the count is 0 there and the palette is taken as full:
    // 16 colours for 4 bits, 256 for 8. Above 8 bits, 0 means that there is no palette.
    uint64_t colours = coloursUsed;
    if (bitCount <= 8)
    {
        const uint32_t indexable = 1u << bitCount;
        if (coloursUsed > indexable)
            return in.Fail(kColoursUsedAt, "%u colours used, more than %u bits can index",
                           coloursUsed, bitCount);
        if (coloursUsed == 0)
            colours = indexable;
    }
    // Palette entries take 3 bytes after a core header and 4 after the others, so 256 colours are
    // 768 or 1024 bytes.
    const uint64_t paletteBytes = colours * (core ? 3 : 4);
    if (!in.Fits(paletteAt, paletteBytes))
        return in.Fail(paletteAt,
                       "a palette of %llu colours that runs past the end of the file "
                       "(%llu bytes)",
                       static_cast<unsigned long long>(colours),
                       static_cast<unsigned long long>(size));

    // The lowest offset accepted is 26 with a core header, 54 with a 40-byte one and 66 when masks
    // follow that.
    if (offBits < paletteAt)
        return in.Fail(kOffBitsAt, "pixels at byte %u, inside the headers", offBits);
    if (offBits >= size)
        return in.Fail(kOffBitsAt, "pixels at byte %u, past the end of the file (%llu bytes)",
                       offBits, static_cast<unsigned long long>(size));

    // The length of RLE data does not follow from the dimensions, so the codes have to be walked;
    // plain rows need just one comparison.
    if (compression == BI_RLE8 || compression == BI_RLE4)
    {
        in.Seek(offBits);
        if (!CheckRunLengths(in, width, rows, compression == BI_RLE4))
            return false;
    }
    else
    {
        // Rounds a row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
        // is 3, and 3 * 4 gives 12 bytes.
        const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
        const uint64_t total = stride * rows;
        if (!in.Fits(offBits, total))
            return in.Fail(kOffBitsAt,
                           "%u rows of %llu bytes from byte %u, past the end of the "
                           "file (%llu bytes)",
                           rows, static_cast<unsigned long long>(stride), offBits,
                           static_cast<unsigned long long>(size));
    }

    if (shape)
    {
        *shape = ImageFileShape();
        shape->kind = ImageFileKind::Bitmap;
        shape->width = width;
        // The row count is positive for both directions; topDown alone tells which row comes
        // first.
        shape->height = rows;
        shape->bitCount = bitCount;
        shape->topDown = topDown;
    }
    return true;
}
