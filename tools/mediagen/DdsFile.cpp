/*
 * Builds a whole DDS file in memory, the header first and then the mip levels from full size down
 * to 1 x 1, and writes it in one go. SaveMipmappedDds checks the size and counts the levels, then
 * alternates PutLevel and HalfSize, so each smaller level is made from the one just stored. The
 * header fields are positional: adding, dropping or reordering a PutDword call shifts everything
 * behind it.
 */
#include "tools/mediagen/DdsFile.h"

#include <cstdio>
#include <vector>

namespace
{
// The DDS header's flags and caps, by their names in the format.
constexpr uint32_t kDdsMagic = 0x20534444; // "DDS "
// Does not include the four bytes of the magic number, so the pixels start at byte 128.
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_MIPMAP = 0x400000;

bool IsPowerOfTwo(int n)
{
    // A power of two has a single bit set, which n - 1 clears: 8 & 7 is 0, but 6 & 5 is 4. Zero
    // would pass the bit test, hence n > 0.
    return n > 0 && (n & (n - 1)) == 0;
}

// A side of one stays at one while the other goes on halving: 4 x 1 becomes 2 x 1, then 1 x 1.
CImage HalfSize(const CImage& image)
{
    const int width = image.Width() > 1 ? image.Width() / 2 : 1;
    const int height = image.Height() > 1 ? image.Height() / 2 : 1;
    CImage half(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // On a side of one texel the same texel is taken twice.
            const int x0 = x * 2 < image.Width() ? x * 2 : image.Width() - 1;
            const int y0 = y * 2 < image.Height() ? y * 2 : image.Height() - 1;
            const int x1 = x0 + 1 < image.Width() ? x0 + 1 : x0;
            const int y1 = y0 + 1 < image.Height() ? y0 + 1 : y0;
            const Rgb& a = image.At(x0, y0);
            const Rgb& b = image.At(x1, y0);
            const Rgb& c = image.At(x0, y1);
            const Rgb& d = image.At(x1, y1);
            Rgb& out = half.At(x, y);
            // The sum is an int, so it cannot overflow a byte. Adding 2 rounds to nearest: 0, 0,
            // 1, 1 gives 4 / 4 = 1 rather than 0.
            out.r = static_cast<uint8_t>((a.r + b.r + c.r + d.r + 2) / 4);
            out.g = static_cast<uint8_t>((a.g + b.g + c.g + d.g + 2) / 4);
            out.b = static_cast<uint8_t>((a.b + b.b + c.b + d.b + 2) / 4);
        }
    return half;
}

// Low byte first whatever the machine's order, so kDdsMagic comes out as the characters "DDS ".
void PutDword(std::vector<unsigned char>& bytes, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * k)));
}

void PutLevel(std::vector<unsigned char>& bytes, const CImage& level)
{
    for (int y = 0; y < level.Height(); ++y)
        for (int x = 0; x < level.Width(); ++x)
        {
            const Rgb& p = level.At(x, y);
            // Blue first matches the colour masks in the header when the four bytes are read as a
            // little-endian number. The fourth byte is filler. Rows go top down without padding.
            bytes.insert(bytes.end(), {p.b, p.g, p.r, 0xFF});
        }
}
} // namespace

HRESULT SaveMipmappedDds(const CImage& image, const char* path)
{
    if (!IsPowerOfTwo(image.Width()) || !IsPowerOfTwo(image.Height()))
    {
        std::fprintf(stderr, "mediagen: %s: %d x %d is not a power of two\n", path, image.Width(),
                     image.Height());
        return E_INVALIDARG;
    }
    // The longer side sets the count: 256 x 64 is halved eight times to reach 1, which makes nine
    // levels.
    uint32_t levels = 1;
    for (int side = image.Width() > image.Height() ? image.Width() : image.Height(); side > 1;
         side /= 2)
        ++levels;

    std::vector<unsigned char> bytes;
    PutDword(bytes, kDdsMagic);
    PutDword(bytes, kHeaderSize);
    PutDword(bytes, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT |
                        DDSD_MIPMAPCOUNT);
    PutDword(bytes, static_cast<uint32_t>(image.Height()));
    PutDword(bytes, static_cast<uint32_t>(image.Width()));
    PutDword(bytes, static_cast<uint32_t>(image.Width()) * 4); // pitch of the top level
    PutDword(bytes, 0);                                        // depth
    PutDword(bytes, levels);
    // Reserved fields, which must be present to keep the pixel format at its offset.
    for (int k = 0; k < 11; ++k)
        PutDword(bytes, 0);
    PutDword(bytes, kPixelFormatSize);
    PutDword(bytes, DDPF_RGB);
    PutDword(bytes, 0); // no FourCC
    // Bits per pixel, matching the four bytes PutLevel stores.
    PutDword(bytes, 32);
    PutDword(bytes, 0x00FF0000);
    PutDword(bytes, 0x0000FF00);
    PutDword(bytes, 0x000000FF);
    PutDword(bytes, 0); // no alpha: X8R8G8B8
    PutDword(bytes, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    // The remaining caps and a reserved field, which bring the header to its 124 bytes.
    for (int k = 0; k < 4; ++k)
        PutDword(bytes, 0);

    CImage level = image;
    for (uint32_t k = 0; k < levels; ++k)
    {
        PutLevel(bytes, level);
        // Halves only if another level follows.
        if (k + 1 < levels)
            level = HalfSize(level);
    }

    FILE* file = std::fopen(path, "wb");
    if (!file)
    {
        std::fprintf(stderr, "mediagen: cannot create %s\n", path);
        return E_FAIL;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed)
    {
        std::fprintf(stderr, "mediagen: cannot write %s\n", path);
        return E_FAIL;
    }
    return S_OK;
}
