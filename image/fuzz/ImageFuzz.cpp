// Fuzz target of the image readers: any bytes, as a BMP, as a DDS, and by
// their signature. A reader must answer without reading outside the bytes,
// and its verdict is judged: a refusal names a byte of the file; an accepted
// file is one whose sizes the platform can compute, and the harness's own
// walk of it (the rows of an uncompressed bitmap, every level of every face
// of a surface) stays inside it; and the bitmaps and surfaces the tests'
// writer makes from the fuzzer's bytes are accepted.
#include "image/ImageFileCheck.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/FuzzVerdict.h"
#include "tests/unit/image/ImageWriter.h"

#include <cstdlib>
#include <cstring>

namespace
{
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
    return 0;
}
