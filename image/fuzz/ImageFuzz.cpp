// Fuzz target of the image readers: any bytes, as a BMP, as a DDS, and by
// their signature. A reader must answer without reading outside the bytes,
// and an accepted file must be one whose sizes the platform can compute.
#include "image/ImageFileCheck.h"

#include <cstdlib>
#include <cstring>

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(CheckBitmapFile, data, size);
    Run(CheckDdsFile, data, size);
    Run(CheckImageFile, data, size);
    return 0;
}
