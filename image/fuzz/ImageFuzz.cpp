// Fuzz target of the image readers: any bytes, as a BMP, as a DDS, and by
// their signature. A reader must answer without reading outside the bytes,
// and its verdict is judged: a refusal names a byte of the file; an accepted
// file is one whose sizes the platform can compute, and the harness's own
// walk of it (the rows of an uncompressed bitmap, every level of every face
// of a surface) stays inside it; and the bitmaps and surfaces the tests'
// writer makes from the fuzzer's bytes are accepted. Then the whole road to a texture: the bytes
// decoded (as a BMP or DDS, and as a user's PNG, JPEG and TGA), every level where the decoder says
// and of the size its format and sides make, and each level sampled and converted into the texture
// the platform's loader would ask for (sides rounded up to powers of two, its own format or
// A8R8G8B8), into buffers of exactly that size.
#include "image/ImageDecode.h"
#include "image/ImageFileCheck.h"
#include "image/PixelConvert.h"
#include "image/UserImage.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/FuzzVerdict.h"
#include "tests/unit/image/ImageWriter.h"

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

uint32_t DwordAt(const uint8_t* data, size_t at)
{
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

void CheckShape(const ImageFileShape& shape)
{
    Require(shape.width >= 1 && shape.width <= kMaxImageSide, "an accepted width out of bounds");
    Require(shape.height >= 1 && shape.height <= kMaxImageSide, "an accepted height out of bounds");
    Require(static_cast<uint64_t>(shape.width) * shape.height * shape.depth <= kMaxImagePixels,
            "accepted pixels out of bounds");
    Require(shape.levels >= 1 && shape.levels <= 32, "an accepted mip count out of bounds");
    Require(shape.faces == 1 || shape.faces == 6, "an accepted face count out of bounds");
}

// The rows of an uncompressed bitmap lie between its pixel offset and its end.
void WalkBitmap(const ImageFileShape& shape, const uint8_t* data, size_t size)
{
    Require(size >= 18, "an accepted bitmap shorter than its headers");
    const uint32_t headerSize = DwordAt(data, 14);
    Require(size >= 14 + uint64_t(headerSize), "an accepted bitmap shorter than its headers");
    const uint32_t compression = headerSize == 12 ? 0 : DwordAt(data, 30);
    if (compression == 1 || compression == 2)
        return;
    const uint64_t stride = (uint64_t(shape.width) * shape.bitCount + 31) / 32 * 4;
    const uint64_t offBits = DwordAt(data, 10);
    Require(offBits <= size && stride * shape.height <= size - offBits,
            "an accepted bitmap whose rows run past its end");
}

// Every level of every face, in the pixel format's blocks, lies in the file.
void WalkSurface(const ImageFileShape& shape, const uint8_t* data, size_t size)
{
    Require(size >= 128, "an accepted surface shorter than its header");
    uint64_t blockSide = 1, blockBytes = shape.bitCount / 8;
    if (shape.bitCount == 0)
    {
        const uint32_t fourCc = DwordAt(data, 84);
        if (fourCc == MakeFourCc("DXT1"))
            blockSide = 4, blockBytes = 8;
        else if ((fourCc & 0xFFFFFF) == (MakeFourCc("DXT1") & 0xFFFFFF))
            blockSide = 4, blockBytes = 16;
        else
            return; // the other FourCC formats: the unit tests lay them out
    }
    uint64_t bytes = 0;
    for (uint32_t level = 0; level < shape.levels; ++level)
    {
        const uint64_t w = shape.width >> level ? shape.width >> level : 1;
        const uint64_t h = shape.height >> level ? shape.height >> level : 1;
        const uint64_t d = shape.depth >> level ? shape.depth >> level : 1;
        bytes +=
            (w + blockSide - 1) / blockSide * ((h + blockSide - 1) / blockSide) * blockBytes * d;
    }
    Require(bytes * shape.faces <= size - 128, "an accepted surface whose levels run past its end");
}

void Run(bool (*check)(const void*, size_t, char*, size_t, ImageFileShape*), const uint8_t* data,
         size_t size)
{
    char fault[160];
    ImageFileShape shape;
    if (!check(data, size, fault, sizeof(fault), &shape))
    {
        Require(std::strlen(fault) > 0 && std::strlen(fault) < sizeof(fault), "an empty fault");
        RequireFaultInside(fault, size);
        return;
    }
    CheckShape(shape);
    if (shape.kind == ImageFileKind::Bitmap)
        WalkBitmap(shape, data, size);
    else
        WalkSurface(shape, data, size);
}

// A bitmap and a surface of small sizes, layouts and mip chains from the
// fuzzer's bytes, as the tests' writer makes them.
void RunWritten(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
    static const uint16_t kBits[] = {1, 4, 8, 16, 24, 32};
    BitmapLayout bitmap;
    bitmap.width = 1 + static_cast<int32_t>(next() % 8);
    bitmap.height = (1 + static_cast<int32_t>(next() % 8)) * (next() & 1 ? -1 : 1);
    bitmap.bitCount = kBits[next() % 6];
    bitmap.headerSize = next() & 1 ? 40 : 124;
    if (bitmap.bitCount <= 8)
        bitmap.coloursUsed = next() % ((1u << bitmap.bitCount) + 1);
    char fault[160];
    const CExactCopy bmp(Bitmap(bitmap));
    Require(CheckBitmapFile(bmp.Data(), bmp.Size(), fault, sizeof(fault), nullptr),
            "a well-formed bitmap refused", fault);

    DdsLayout surface;
    surface.width = 1 + next() % 8;
    surface.height = 1 + next() % 8;
    uint32_t chain = 1;
    for (uint32_t side = surface.width > surface.height ? surface.width : surface.height; side > 1;
         side /= 2)
        ++chain;
    surface.mipCount = next() % (chain + 1);
    const uint32_t format = next() % 4;
    if (format == 1)
        surface.fourCc = MakeFourCc("DXT1");
    else if (format == 2)
        surface.fourCc = MakeFourCc("DXT5");
    const CExactCopy dds(Dds(surface));
    Require(CheckDdsFile(dds.Data(), dds.Size(), fault, sizeof(fault), nullptr),
            "a well-formed surface refused", fault);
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
    // Writing costs more than reading: one input in 32, so that the
    // harness keeps its pace.
    if (OneIn(32, data, size))
        RunWritten(data, size);
    Decode(data, size);
    DecodeUser(UserImageKind::Png, data, size);
    DecodeUser(UserImageKind::Jpeg, data, size);
    DecodeUser(UserImageKind::Targa, data, size);
    return 0;
}
