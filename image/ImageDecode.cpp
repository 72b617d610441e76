/*
 * Turns the bytes of a bitmap or DDS file into pixel levels held in one buffer. DecodeImageFile
 * checks the bytes first, and the shape the check reports picks the decoder. DecodeDds then comes
 * back here twice: LayoutOfFormat tells it how its format is stored, and SizeDecodedImage places
 * the levels and allocates the buffer, which must happen before any pixels are copied in. The
 * format table is the single source for both, so a format without a row there cannot be decoded.
 */
#include "image/ImageDecode.h"

#include "image/ImageCursor.h"
#include "image/ImageDecodeParts.h"
#include "image/ImageFileCheck.h"

#include <new>

namespace
{
struct FormatLayout
{
    uint32_t format;
    // The masks belong to the named format, not to the file: a DDS header with red 0x3FF is named
    // A2R10G10B10, whose row has red 0x3FF00000.
    PixelLayout layout;
};

// Every format a decoder gives, with its storage; masks only where the
// converters may read the pixels.
const FormatLayout kLayouts[] = {
    {kFormatR8G8B8, {1, 1, 3, {0xFF0000, 0xFF00, 0xFF, 0}, false}},
    {kFormatA8R8G8B8, {1, 1, 4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false}},
    {kFormatX8R8G8B8, {1, 1, 4, {0xFF0000, 0xFF00, 0xFF, 0}, false}},
    {kFormatR5G6B5, {1, 1, 2, {0xF800, 0x07E0, 0x001F, 0}, false}},
    {kFormatX1R5G5B5, {1, 1, 2, {0x7C00, 0x03E0, 0x001F, 0}, false}},
    {kFormatA1R5G5B5, {1, 1, 2, {0x7C00, 0x03E0, 0x001F, 0x8000}, false}},
    {kFormatA4R4G4B4, {1, 1, 2, {0x0F00, 0x00F0, 0x000F, 0xF000}, false}},
    {kFormatR3G3B2, {1, 1, 1, {0xE0, 0x1C, 0x03, 0}, false}},
    {kFormatA8, {1, 1, 1, {0, 0, 0, 0xFF}, false}},
    {kFormatA8R3G3B2, {1, 1, 2, {0xE0, 0x1C, 0x03, 0xFF00}, false}},
    {kFormatX4R4G4B4, {1, 1, 2, {0x0F00, 0x00F0, 0x000F, 0}, false}},
    {kFormatA2B10G10R10, {1, 1, 4, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, false}},
    {kFormatA8B8G8R8, {1, 1, 4, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, false}},
    {kFormatX8B8G8R8, {1, 1, 4, {0xFF, 0xFF00, 0xFF0000, 0}, false}},
    {kFormatG16R16, {1, 1, 4, {0xFFFF, 0xFFFF0000, 0, 0}, false}},
    {kFormatA2R10G10B10, {1, 1, 4, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, false}},
    {kFormatL8, {1, 1, 1, {0xFF, 0, 0, 0}, true}},
    {kFormatA8L8, {1, 1, 2, {0xFF, 0, 0, 0xFF00}, true}},
    {kFormatA4L4, {1, 1, 1, {0x0F, 0, 0, 0xF0}, true}},
    {kFormatL16, {1, 1, 2, {0xFFFF, 0, 0, 0}, true}},
    // Signed and floating-point pixels: copied, never converted.
    {kFormatV8U8, {1, 1, 2, {0, 0, 0, 0}, false}},
    {kFormatX8L8V8U8, {1, 1, 4, {0, 0, 0, 0}, false}},
    {kFormatV16U16, {1, 1, 4, {0, 0, 0, 0}, false}},
    {kFormatR16F, {1, 1, 2, {0, 0, 0, 0}, false}},
    {kFormatG16R16F, {1, 1, 4, {0, 0, 0, 0}, false}},
    {kFormatA16B16G16R16F, {1, 1, 8, {0, 0, 0, 0}, false}},
    {kFormatR32F, {1, 1, 4, {0, 0, 0, 0}, false}},
    {kFormatG32R32F, {1, 1, 8, {0, 0, 0, 0}, false}},
    {kFormatA32B32G32R32F, {1, 1, 16, {0, 0, 0, 0}, false}},
    {kFormatDxt1, {4, 4, 8, {0, 0, 0, 0}, false}},
    {kFormatDxt2, {4, 4, 16, {0, 0, 0, 0}, false}},
    {kFormatDxt3, {4, 4, 16, {0, 0, 0, 0}, false}},
    {kFormatDxt4, {4, 4, 16, {0, 0, 0, 0}, false}},
    {kFormatDxt5, {4, 4, 16, {0, 0, 0, 0}, false}},
    {kFormatUyvy, {2, 1, 4, {0, 0, 0, 0}, false}},
    {kFormatYuy2, {2, 1, 4, {0, 0, 0, 0}, false}},
    {kFormatRgbg, {2, 1, 4, {0, 0, 0, 0}, false}},
    {kFormatGrgb, {2, 1, 4, {0, 0, 0, 0}, false}},
};
} // namespace

// On false, layout keeps whatever it held, so the result must be tested before layout is used.
bool LayoutOfFormat(uint32_t format, PixelLayout& layout)
{
    for (const FormatLayout& entry : kLayouts)
        if (entry.format == format)
        {
            layout = entry.layout;
            return true;
        }
    return false;
}

// widths and heights must hold levelCount entries, largest level first. On failure the level
// records may already be overwritten, so the image must not be used.
DecodeFailure SizeDecodedImage(DecodedImage& image, uint32_t format, const uint32_t* widths,
                               const uint32_t* heights, uint32_t levelCount, CImageCursor& out)
{
    PixelLayout layout;
    // The count is tested before the loop because it indexes image.levels, and widths[0] is read
    // at the end.
    if (!LayoutOfFormat(format, layout) || levelCount == 0 || levelCount > kMaxDecodedLevels)
    {
        out.Fail(0, "no decoder for format %u", format);
        return DecodeFailure::UnsupportedFormat;
    }
    uint64_t total = 0;
    for (uint32_t k = 0; k < levelCount; ++k)
    {
        DecodedLevel& level = image.levels[k];
        level.width = widths[k];
        level.height = heights[k];
        // Rounds up to whole blocks: a DXT1 level of 10 x 5 pixels is 3 blocks across and 2 down,
        // so rowBytes is 24 and rows is 2, counting block rows.
        const uint64_t across = (uint64_t(widths[k]) + layout.blockWidth - 1) / layout.blockWidth;
        const uint64_t down = (uint64_t(heights[k]) + layout.blockHeight - 1) / layout.blockHeight;
        // The image check bounds every side and product well below these.
        level.rowBytes = static_cast<uint32_t>(across * layout.blockBytes);
        level.rows = static_cast<uint32_t>(down);
        // Levels lie end to end: DXT1 levels of 8 x 8 and 4 x 4 pixels get offsets 0 and 32, 40
        // bytes in total.
        level.offset = static_cast<size_t>(total);
        total += uint64_t(level.rowBytes) * level.rows;
    }
    try
    {
        // Tested before the cast, which could cut a larger total short where size_t has 32 bits.
        if (total > image.pixels.max_size())
            throw std::bad_alloc();
        image.pixels.assign(static_cast<size_t>(total), 0);
    }
    catch (const std::bad_alloc&)
    {
        out.Fail(0, "no memory for %llu bytes of pixels", static_cast<unsigned long long>(total));
        return DecodeFailure::OutOfMemory;
    }
    image.format = format;
    image.width = widths[0];
    image.height = heights[0];
    image.levelCount = levelCount;
    return DecodeFailure::None;
}

DecodeFailure DecodeImageFile(const void* data, size_t size, DecodedImage& image, char* fault,
                              size_t faultSize)
{
    // Clears an earlier result, so a refused file also leaves the image empty.
    image = DecodedImage();
    ImageFileShape shape;
    if (!CheckImageFile(data, size, fault, faultSize, &shape))
        return DecodeFailure::Refused;
    const DecodeFailure result = shape.kind == ImageFileKind::Bitmap
                                     ? DecodeBitmap(data, size, image, fault, faultSize)
                                     : DecodeDds(data, size, image, fault, faultSize);
    // A decoder can fail after sizing, as DecodeDds does when a level runs past the end; the
    // half-filled pixels are dropped.
    if (result != DecodeFailure::None)
        image = DecodedImage();
    return result;
}
