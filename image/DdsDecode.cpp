// DDS levels in the file's own format, named as the platform's file loader
// names it (its masks table, its swapped reading of the two 10-10-10-2
// layouts included); a format that table lacks is one the platform refuses.
// The program draws 2D textures only, so a cube map gives its first face
// with its levels, and a volume its top level's first slice: the platform's
// loader filters the rest of a volume's chain from that slice.
#include "image/ImageDecodeParts.h"

#include <cstring>

namespace
{
// The header's fields by their place in the file, and its flags by their
// names in the format.
constexpr uint32_t kFlagsAt = 8, kHeightAt = 12, kWidthAt = 16, kDepthAt = 24, kMipCountAt = 28;
constexpr uint32_t kFormatFlagsAt = 80, kFourCcAt = 84, kBitCountAt = 88, kMasksAt = 92;
constexpr uint32_t kCaps2At = 112, kDataAt = 128;
constexpr uint32_t DDSD_DEPTH = 0x800000, DDSCAPS2_VOLUME = 0x200000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000, DDPF_BUMPLUMINANCE = 0x40000, DDPF_BUMPDUDV = 0x80000;

struct MaskedFormat
{
    uint32_t kind; // the one pixel-format flag that names the kind of pixel
    uint32_t bitCount;
    uint32_t masks[4]; // red, green, blue, alpha; alpha 0 when the format has none
    uint32_t format;
};

// Measured on the platform's loader: the masks it names a format for.
const MaskedFormat kMaskedFormats[] = {
    {DDPF_RGB, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, kFormatA8R8G8B8},
    {DDPF_RGB, 32, {0xFF0000, 0xFF00, 0xFF, 0}, kFormatX8R8G8B8},
    {DDPF_RGB, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, kFormatA8B8G8R8},
    {DDPF_RGB, 32, {0xFF, 0xFF00, 0xFF0000, 0}, kFormatX8B8G8R8},
    // Swapped as the platform reads them.
    {DDPF_RGB, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, kFormatA2R10G10B10},
    {DDPF_RGB, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, kFormatA2B10G10R10},
    {DDPF_RGB, 32, {0xFFFF, 0xFFFF0000, 0, 0}, kFormatG16R16},
    {DDPF_RGB, 24, {0xFF0000, 0xFF00, 0xFF, 0}, kFormatR8G8B8},
    {DDPF_RGB, 16, {0xF800, 0x7E0, 0x1F, 0}, kFormatR5G6B5},
    {DDPF_RGB, 16, {0x7C00, 0x3E0, 0x1F, 0}, kFormatX1R5G5B5},
    {DDPF_RGB, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, kFormatA1R5G5B5},
    {DDPF_RGB, 16, {0xF00, 0xF0, 0xF, 0xF000}, kFormatA4R4G4B4},
    {DDPF_RGB, 16, {0xF00, 0xF0, 0xF, 0}, kFormatX4R4G4B4},
    {DDPF_RGB, 16, {0xE0, 0x1C, 0x3, 0xFF00}, kFormatA8R3G3B2},
    {DDPF_RGB, 8, {0xE0, 0x1C, 0x3, 0}, kFormatR3G3B2},
    {DDPF_LUMINANCE, 8, {0xFF, 0, 0, 0}, kFormatL8},
    {DDPF_LUMINANCE, 16, {0xFF, 0, 0, 0xFF00}, kFormatA8L8},
    {DDPF_LUMINANCE, 8, {0xF, 0, 0, 0xF0}, kFormatA4L4},
    {DDPF_LUMINANCE, 16, {0xFFFF, 0, 0, 0}, kFormatL16},
    {DDPF_ALPHA, 8, {0, 0, 0, 0xFF}, kFormatA8},
    {DDPF_BUMPDUDV, 16, {0xFF, 0xFF00, 0, 0}, kFormatV8U8},
    {DDPF_BUMPDUDV, 32, {0xFFFF, 0xFFFF0000, 0, 0}, kFormatV16U16},
    {DDPF_BUMPLUMINANCE, 32, {0xFF, 0xFF00, 0xFF0000, 0}, kFormatX8L8V8U8},
};

// FourCC codes the platform names a format for: the DXT blocks, the packed
// YUV pixels and the floating-point formats by their numbers.
const uint32_t kFourCcFormats[] = {
    kFormatDxt1,    kFormatDxt2,          kFormatDxt3, kFormatDxt4,    kFormatDxt5,
    kFormatUyvy,    kFormatYuy2,          kFormatRgbg, kFormatGrgb,    kFormatR16F,
    kFormatG16R16F, kFormatA16B16G16R16F, kFormatR32F, kFormatG32R32F, kFormatA32B32G32R32F,
};

uint32_t FormatOf(uint32_t flags, uint32_t fourCc, uint32_t bitCount, const uint32_t masks[4])
{
    if (flags & DDPF_FOURCC)
    {
        for (uint32_t format : kFourCcFormats)
            if (format == fourCc)
                return format;
        return kFormatUnknown;
    }
    const uint32_t alpha = flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA) ? masks[3] : 0;
    for (const MaskedFormat& entry : kMaskedFormats)
    {
        if (!(flags & entry.kind) || entry.bitCount != bitCount)
            continue;
        if (entry.kind == DDPF_ALPHA)
        {
            if (alpha == entry.masks[3])
                return entry.format;
            continue;
        }
        if (masks[0] == entry.masks[0] && masks[1] == entry.masks[1] &&
            masks[2] == entry.masks[2] && alpha == entry.masks[3])
            return entry.format;
    }
    return kFormatUnknown;
}

uint32_t Half(uint32_t side)
{
    return side > 1 ? side / 2 : 1;
}
} // namespace

DecodeFailure DecodeDds(const void* data, size_t size, DecodedImage& image, char* fault,
                        size_t faultSize)
{
    CImageCursor in(data, size, fault, faultSize);
    // The check has seen the whole header inside the file.
    const uint8_t* header = in.Span(0, kDataAt);
    if (!header)
    {
        in.Fail(4, "the DDS header runs past the end of the file");
        return DecodeFailure::Refused;
    }
    auto field = [header](uint32_t at)
    {
        return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 |
               uint32_t(header[at + 2]) << 16 | uint32_t(header[at + 3]) << 24;
    };
    const uint32_t flags = field(kFlagsAt), height = field(kHeightAt), width = field(kWidthAt);
    const uint32_t depth = field(kDepthAt), mipCount = field(kMipCountAt);
    const uint32_t formatFlags = field(kFormatFlagsAt), fourCc = field(kFourCcAt);
    const uint32_t bitCount = field(kBitCountAt), caps2 = field(kCaps2At);
    const uint32_t masks[4] = {field(kMasksAt), field(kMasksAt + 4), field(kMasksAt + 8),
                               field(kMasksAt + 12)};

    const uint32_t format = FormatOf(formatFlags, fourCc, bitCount, masks);
    PixelLayout layout;
    if (format == kFormatUnknown || !LayoutOfFormat(format, layout))
    {
        in.Fail(kFormatFlagsAt, "a pixel format the platform's loader names no format for");
        return DecodeFailure::UnsupportedFormat;
    }
    const bool volume = (flags & DDSD_DEPTH) || (caps2 & DDSCAPS2_VOLUME);
    const uint32_t slices = volume && depth > 1 ? depth : 1;
    uint32_t levelCount = mipCount > 0 ? mipCount : 1;
    if (volume)
        levelCount = 1;
    if (width == 0 || height == 0 || levelCount > kMaxDecodedLevels)
    {
        in.Fail(kHeightAt, "a surface of %u x %u pixels in %u levels", width, height, levelCount);
        return DecodeFailure::Refused;
    }

    uint32_t widths[kMaxDecodedLevels], heights[kMaxDecodedLevels];
    uint64_t offsets[kMaxDecodedLevels];
    uint64_t at = kDataAt;
    uint32_t w = width, h = height, d = slices;
    for (uint32_t level = 0; level < levelCount; ++level)
    {
        widths[level] = w;
        heights[level] = h;
        offsets[level] = at;
        const uint64_t across = (uint64_t(w) + layout.blockWidth - 1) / layout.blockWidth;
        const uint64_t down = (uint64_t(h) + layout.blockHeight - 1) / layout.blockHeight;
        at += across * down * layout.blockBytes * d;
        w = Half(w);
        h = Half(h);
        d = Half(d);
    }
    const DecodeFailure sized = SizeDecodedImage(image, format, widths, heights, levelCount, in);
    if (sized != DecodeFailure::None)
        return sized;
    for (uint32_t level = 0; level < levelCount; ++level)
    {
        const DecodedLevel& to = image.levels[level];
        const uint64_t bytes = uint64_t(to.rowBytes) * to.rows;
        const uint8_t* from = in.Span(offsets[level], bytes);
        if (!from)
        {
            in.Fail(offsets[level], "mip level %u runs past the end of the file", level);
            return DecodeFailure::Refused;
        }
        std::memcpy(image.pixels.data() + to.offset, from, static_cast<size_t>(bytes));
    }
    return DecodeFailure::None;
}
