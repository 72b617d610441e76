// Fuzz target of the image readers: any bytes, as a BMP, as a DDS, and by
// their signature. A reader must answer without reading outside the bytes,
// and an accepted file must be one whose sizes the platform can compute.
// Then the whole road to a texture: the bytes decoded (as a BMP or DDS, and
// as a user's PNG, JPEG and TGA), every level where the
// decoder says and of the size its format and sides make, and each level
// sampled and converted into the texture the platform's loader would ask
// for (sides rounded up to powers of two, its own format or A8R8G8B8), into
// buffers of exactly that size.
#include "image/ImageDecode.h"
#include "image/ImageFileCheck.h"
#include "image/PixelConvert.h"
#include "image/UserImage.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckAccepted(const ImageFileShape& shape)
{
    Expect(shape.width >= 1 && shape.width <= kMaxImageSide);
    Expect(shape.height >= 1 && shape.height <= kMaxImageSide);
    Expect(static_cast<uint64_t>(shape.width) * shape.height * shape.depth <= kMaxImagePixels);
    Expect(shape.levels >= 1 && shape.levels <= 32);
    Expect(shape.faces == 1 || shape.faces == 6);
}

void Run(bool (*check)(const void*, size_t, char*, size_t, ImageFileShape*), const uint8_t* data,
         size_t size)
{
    char fault[160];
    ImageFileShape shape;
    if (check(data, size, fault, sizeof(fault), &shape))
        CheckAccepted(shape);
    else
        Expect(std::strlen(fault) > 0 && std::strlen(fault) < sizeof(fault));
}
// An image this large decodes by the same paths as a small one, only for
// longer: a few bytes of RLE codes can name 2^26 pixels.
constexpr uint64_t kMaxFuzzedPixels = uint64_t(1) << 20;

uint32_t PowerOfTwoAtLeast(uint32_t side)
{
    uint32_t power = 1;
    while (power < side)
        power <<= 1;
    return power;
}

// The level's pixels into a buffer of exactly the level's size, as the
// texture fill writes a locked level.
void Fill(const PixelRect& from, const uint8_t* source, uint32_t format, uint32_t width,
          uint32_t height)
{
    PixelLayout layout;
    Expect(LayoutOfFormat(format, layout));
    const uint64_t rows = (uint64_t(height) + layout.blockHeight - 1) / layout.blockHeight;
    const uint64_t pitch =
        (uint64_t(width) + layout.blockWidth - 1) / layout.blockWidth * layout.blockBytes;
    const PixelRect to = {format, width, height, static_cast<size_t>(pitch)};
    if (!CanConvertPixels(from, to))
        return;
    std::unique_ptr<uint8_t[]> level(new uint8_t[static_cast<size_t>(pitch * rows)]);
    Expect(ConvertPixels(from, source, to, level.get()));
}

void FillEveryLevel(const DecodedImage& image);

// A user's image: one level of 32-bit words, the header's size.
void DecodeUser(UserImageKind kind, const uint8_t* data, size_t size)
{
    uint32_t width = 0, height = 0;
    char fault[160];
    if (!CheckUserImage(kind, data, size, fault, sizeof(fault), &width, &height))
    {
        Expect(std::strlen(fault) > 0 && std::strlen(fault) < sizeof(fault));
        return;
    }
    if (uint64_t(width) * height > kMaxFuzzedPixels)
        return;
    DecodedImage image;
    if (DecodeUserImage(kind, data, size, image, fault, sizeof(fault)) != DecodeFailure::None)
    {
        Expect(std::strlen(fault) > 0 && image.pixels.empty());
        return;
    }
    Expect(image.format == kFormatA8R8G8B8 || image.format == kFormatX8R8G8B8);
    Expect(image.width == width && image.height == height && image.levelCount == 1);
    Expect(image.levels[0].rowBytes == width * 4 && image.levels[0].rows == height);
    Expect(image.pixels.size() == size_t(width) * height * 4);
    FillEveryLevel(image);
}

void Decode(const uint8_t* data, size_t size)
{
    ImageFileShape shape;
    if (!CheckImageFile(data, size, nullptr, 0, &shape) ||
        uint64_t(shape.width) * shape.height > kMaxFuzzedPixels)
        return;
    DecodedImage image;
    char fault[160];
    if (DecodeImageFile(data, size, image, fault, sizeof(fault)) != DecodeFailure::None)
    {
        Expect(std::strlen(fault) > 0 && image.pixels.empty());
        return;
    }
    PixelLayout layout;
    Expect(LayoutOfFormat(image.format, layout));
    Expect(image.width == shape.width && image.height == shape.height);
    Expect(image.levelCount >= 1 && image.levelCount <= shape.levels);
    uint64_t next = 0;
    uint32_t w = image.width, h = image.height;
    for (uint32_t k = 0; k < image.levelCount; ++k)
    {
        const DecodedLevel& level = image.levels[k];
        Expect(level.width == w && level.height == h);
        Expect(level.rowBytes ==
               (uint64_t(w) + layout.blockWidth - 1) / layout.blockWidth * layout.blockBytes);
        Expect(level.rows == (uint64_t(h) + layout.blockHeight - 1) / layout.blockHeight);
        Expect(level.offset == next);
        next += uint64_t(level.rowBytes) * level.rows;
        Expect(next <= image.pixels.size());
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    Expect(next == image.pixels.size());
    FillEveryLevel(image);
}

void FillEveryLevel(const DecodedImage& image)
{
    for (uint32_t k = 0; k < image.levelCount; ++k)
    {
        const DecodedLevel& level = image.levels[k];
        const PixelRect from = {image.format, level.width, level.height, level.rowBytes};
        const uint8_t* source = image.pixels.data() + level.offset;
        const uint32_t width = PowerOfTwoAtLeast(level.width);
        const uint32_t height = PowerOfTwoAtLeast(level.height);
        Fill(from, source, image.format, width, height);
        Fill(from, source, kFormatA8R8G8B8, width, height);
        if (IsBlockFormat(image.format))
        {
            std::unique_ptr<uint32_t[]> argb(new uint32_t[size_t(level.width) * level.height]);
            Expect(DecodeBlocks(from, source, argb.get()));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(CheckBitmapFile, data, size);
    Run(CheckDdsFile, data, size);
    Run(CheckImageFile, data, size);
    Decode(data, size);
    DecodeUser(UserImageKind::Png, data, size);
    DecodeUser(UserImageKind::Jpeg, data, size);
    DecodeUser(UserImageKind::Targa, data, size);
    return 0;
}
