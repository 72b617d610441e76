// DDS: the signature "DDS ", a 124-byte header with a 32-byte pixel format,
// then every mip level of every face (or every level of the volume, each
// level all its slices), largest first, with no padding.
#include "image/ImageCursor.h"
#include "image/ImageFileCheck.h"

namespace
{
constexpr uint32_t kSignature = 0x20534444; // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kDataAt = 4 + kHeaderSize;

// The header's flags, caps and pixel-format flags, by their names in the format.
constexpr uint32_t DDSD_DEPTH = 0x800000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_CUBEMAP_FACES = 0xFC00; // +X, -X, +Y, -Y, +Z, -Z
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_PALETTEINDEXED4 = 0x8;
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x20;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_YUV = 0x200;
constexpr uint32_t DDPF_PALETTEINDEXED1 = 0x800;
constexpr uint32_t DDPF_PALETTEINDEXED2 = 0x1000;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPLUMINANCE = 0x40000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;
constexpr uint32_t kPaletteFlags =
    DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8;
constexpr uint32_t kMaskedFlags =
    DDPF_RGB | DDPF_LUMINANCE | DDPF_ALPHA | DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE | DDPF_YUV;

// Fields by their place in the file.
constexpr uint32_t kHeightAt = 12;
constexpr uint32_t kWidthAt = 16;
constexpr uint32_t kDepthAt = 24;
constexpr uint32_t kMipCountAt = 28;
constexpr uint32_t kPixelFormatAt = 76;
constexpr uint32_t kFormatFlagsAt = 80;
constexpr uint32_t kFourCcAt = 84;
constexpr uint32_t kBitCountAt = 88;
constexpr uint32_t kMasksAt = 92;
constexpr uint32_t kCaps2At = 112;

constexpr uint32_t FourCc(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// How a format lays out its pixels: blocks of blockWidth x blockHeight
// pixels, blockBytes each (1 x 1 for plain pixels).
struct Layout
{
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    uint32_t blockBytes = 0;
};

// The FourCC codes the platform's reader knows: the block-compressed DXT
// formats, the packed YUV ones, and Direct3D format numbers used as codes
// (16- and 32-bit floats, 16-bit integers). "DX10" and newer codes (ATI1,
// ATI2, BC4, BC5) are Direct3D 10 formats, which no Direct3D 9 reader knows.
bool FourCcLayout(uint32_t code, Layout& layout)
{
    switch (code)
    {
    case FourCc('D', 'X', 'T', '1'):
        layout = {4, 4, 8};
        return true;
    case FourCc('D', 'X', 'T', '2'):
    case FourCc('D', 'X', 'T', '3'):
    case FourCc('D', 'X', 'T', '4'):
    case FourCc('D', 'X', 'T', '5'):
        layout = {4, 4, 16};
        return true;
    case FourCc('U', 'Y', 'V', 'Y'):
    case FourCc('Y', 'U', 'Y', '2'):
    case FourCc('R', 'G', 'B', 'G'):
    case FourCc('G', 'R', 'G', 'B'):
        layout = {2, 1, 4};
        return true;
    case 111: // D3DFMT_R16F
    case 117: // D3DFMT_CxV8U8
        layout = {1, 1, 2};
        return true;
    case 112: // D3DFMT_G16R16F
    case 114: // D3DFMT_R32F
        layout = {1, 1, 4};
        return true;
    case 36:  // D3DFMT_A16B16G16R16
    case 110: // D3DFMT_Q16W16V16U16
    case 113: // D3DFMT_A16B16G16R16F
    case 115: // D3DFMT_G32R32F
        layout = {1, 1, 8};
        return true;
    case 116: // D3DFMT_A32B32G32R32F
        layout = {1, 1, 16};
        return true;
    default:
        return false;
    }
}

void FourCcText(uint32_t code, char text[5])
{
    for (int k = 0; k < 4; ++k)
    {
        const char c = static_cast<char>((code >> (8 * k)) & 0xFF);
        text[k] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    text[4] = '\0';
}

uint32_t FullChain(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t side = width > height ? width : height;
    side = side > depth ? side : depth;
    uint32_t levels = 1;
    while (side > 1)
    {
        side /= 2;
        ++levels;
    }
    return levels;
}

uint32_t Half(uint32_t side)
{
    return side > 1 ? side / 2 : 1;
}
} // namespace

bool CheckDdsFile(const void* data, size_t size, char* fault, size_t faultSize,
                  ImageFileShape* shape)
{
    CImageCursor in(data, size, fault, faultSize);
    uint32_t signature = 0, headerSize = 0;
    if (!in.Dword(signature, "the DDS signature"))
        return false;
    if (signature != kSignature)
        return in.Fail(0, "not a DDS file: it does not start with \"DDS \"");
    if (!in.Dword(headerSize, "the DDS header"))
        return false;
    if (headerSize != kHeaderSize)
        return in.Fail(4, "a DDS header of %u bytes, not %u", headerSize, kHeaderSize);
    if (!in.Fits(4, kHeaderSize))
        return in.Fail(4, "the DDS header runs past the end of the file (%llu bytes)",
                       static_cast<unsigned long long>(size));

    uint32_t flags = 0, height = 0, width = 0, pitch = 0, depth = 0, mipCount = 0;
    in.Dword(flags, "the DDS header");
    in.Dword(height, "the DDS header");
    in.Dword(width, "the DDS header");
    in.Dword(pitch, "the DDS header"); // readers compute their own
    in.Dword(depth, "the DDS header");
    in.Dword(mipCount, "the DDS header");
    uint32_t formatSize = 0, formatFlags = 0, fourCc = 0, bitCount = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    in.Seek(kPixelFormatAt);
    in.Dword(formatSize, "the pixel format");
    in.Dword(formatFlags, "the pixel format");
    in.Dword(fourCc, "the pixel format");
    in.Dword(bitCount, "the pixel format");
    for (uint32_t& mask : masks)
        in.Dword(mask, "the pixel format");
    uint32_t caps = 0, caps2 = 0;
    in.Dword(caps, "the DDS header");
    in.Dword(caps2, "the DDS header");

    if (width == 0)
        return in.Fail(kWidthAt, "a width of 0 pixels");
    if (height == 0)
        return in.Fail(kHeightAt, "a height of 0 rows");

    // Readers tell a volume by either flag; the strictest reading decides,
    // and a depth of 0 is one slice.
    const bool volume = (flags & DDSD_DEPTH) || (caps2 & DDSCAPS2_VOLUME);
    const bool cube = (caps2 & DDSCAPS2_CUBEMAP) != 0;
    const uint32_t slices = volume && depth > 1 ? depth : 1;
    if (width > kMaxImageSide || height > kMaxImageSide || slices > kMaxImageSide)
        return in.Fail(width > kMaxImageSide    ? kWidthAt
                       : height > kMaxImageSide ? kHeightAt
                                                : kDepthAt,
                       "%u x %u x %u pixels, a side longer than the %u a texture can have", width,
                       height, slices, kMaxImageSide);
    const uint64_t pixels = static_cast<uint64_t>(width) * height * slices;
    if (pixels > kMaxImagePixels)
        return in.Fail(kWidthAt, "%u x %u x %u pixels, more than the %llu an image may have", width,
                       height, slices, static_cast<unsigned long long>(kMaxImagePixels));

    uint32_t faces = 1;
    if (cube)
    {
        if (volume)
            return in.Fail(kCaps2At, "both a cube map and a volume");
        uint32_t named = 0;
        for (uint32_t bit = DDSCAPS2_CUBEMAP_FACES & ~(DDSCAPS2_CUBEMAP_FACES - 1);
             bit & DDSCAPS2_CUBEMAP_FACES; bit <<= 1)
            named += (caps2 & bit) ? 1 : 0;
        // Direct3D 9 cube textures have all six faces; the platform's reader
        // refuses a partial one or, counting none, reads faces the file lacks.
        if (named != 6)
            return in.Fail(kCaps2At, "a cube map that names %u of its 6 faces", named);
        if (width != height)
            return in.Fail(kWidthAt, "cube map faces of %u x %u pixels, not square", width, height);
        faces = 6;
    }

    // Some readers take the count without its flag: it must suit either way.
    const uint32_t chain = FullChain(width, height, slices);
    if (mipCount > chain)
        return in.Fail(kMipCountAt, "%u mip levels, more than the %u of %u x %u x %u pixels",
                       mipCount, chain, width, height, slices);
    const uint32_t levels = mipCount > 0 ? mipCount : 1;

    if (formatSize != kPixelFormatSize)
        return in.Fail(kPixelFormatAt, "a pixel format of %u bytes, not %u", formatSize,
                       kPixelFormatSize);
    // The format has no place for a palette, and the platform's reader reads
    // one that is not there.
    if (formatFlags & kPaletteFlags)
        return in.Fail(kFormatFlagsAt, "a palette format, whose palette a DDS file cannot hold");
    Layout layout;
    uint32_t pixelBits = 0;
    if (formatFlags & DDPF_FOURCC)
    {
        char text[5];
        FourCcText(fourCc, text);
        if (!FourCcLayout(fourCc, layout))
            return in.Fail(kFourCcAt, "the FourCC \"%s\" (0x%08X), a format Direct3D 9 cannot read",
                           text, fourCc);
    }
    else if (formatFlags & kMaskedFlags)
    {
        if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            return in.Fail(kBitCountAt, "%u bits per pixel (the format's are 8, 16, 24 and 32)",
                           bitCount);
        for (uint32_t k = 0; k < 4; ++k)
            if (bitCount < 32 && (masks[k] >> bitCount) != 0)
                return in.Fail(kMasksAt + 4 * k, "a colour mask 0x%08X wider than %u bits",
                               masks[k], bitCount);
        layout = {1, 1, bitCount / 8};
        pixelBits = bitCount;
    }
    else
    {
        return in.Fail(kFormatFlagsAt, "a pixel format (flags 0x%08X) that names no kind of pixel",
                       formatFlags);
    }

    // Every level of every face inside the file, each size in 64 bits.
    uint64_t at = kDataAt;
    for (uint32_t face = 0; face < faces; ++face)
    {
        uint32_t w = width, h = height, d = slices;
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint64_t across =
                (static_cast<uint64_t>(w) + layout.blockWidth - 1) / layout.blockWidth;
            const uint64_t down =
                (static_cast<uint64_t>(h) + layout.blockHeight - 1) / layout.blockHeight;
            const uint64_t bytes = across * down * layout.blockBytes * d;
            if (!in.Fits(at, bytes))
            {
                if (faces > 1)
                    return in.Fail(at,
                                   "mip level %u of face %u (%u x %u pixels, %llu bytes) "
                                   "runs past the end of the file (%llu bytes)",
                                   level, face, w, h, static_cast<unsigned long long>(bytes),
                                   static_cast<unsigned long long>(size));
                return in.Fail(at,
                               "mip level %u (%u x %u x %u pixels, %llu bytes) runs past the "
                               "end of the file (%llu bytes)",
                               level, w, h, d, static_cast<unsigned long long>(bytes),
                               static_cast<unsigned long long>(size));
            }
            at += bytes;
            w = Half(w);
            h = Half(h);
            d = Half(d);
        }
    }

    if (shape)
    {
        *shape = ImageFileShape();
        shape->kind = ImageFileKind::DirectDrawSurface;
        shape->width = width;
        shape->height = height;
        shape->depth = slices;
        shape->levels = levels;
        shape->faces = faces;
        shape->bitCount = pixelBits;
    }
    return true;
}
