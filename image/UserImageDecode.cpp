// The one build of stb_image (Debian's libstb-dev, header only) in the
// program and in the native build, with its PNG, JPEG and TGA readers only,
// from memory only, its sides bounded as the image check bounds them; and
// the decode of a user's image through it, after our own bounds.
#include "image/ImageDecodeParts.h"
#include "image/ImageFileCheck.h"
#include "image/UserImage.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_THREAD_LOCALS
#define STBI_MAX_DIMENSIONS 16384
#include "stb_image.h"

static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide, "the decoder's bound is the check's");

namespace
{
const char* KindName(UserImageKind kind)
{
    static const char* const kNames[] = {"", "PNG", "JPEG", "TGA"};
    return kNames[static_cast<int>(kind)];
}
} // namespace

DecodeFailure DecodeUserImage(UserImageKind kind, const void* data, size_t size,
                              DecodedImage& image, char* fault, size_t faultSize)
{
    image = DecodedImage();
    uint32_t width = 0, height = 0;
    if (!CheckUserImage(kind, data, size, fault, faultSize, &width, &height))
        return DecodeFailure::Refused;
    CImageCursor out(data, size, fault, faultSize);
    int decodedWidth = 0, decodedHeight = 0, channels = 0;
    // The file view holds kMaxImageFileBytes at most, well inside an int.
    stbi_uc* pixels =
        size <= kMaxImageFileBytes
            ? stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size),
                                    &decodedWidth, &decodedHeight, &channels, 4)
            : nullptr;
    if (!pixels)
    {
        out.Fail(0, "a %s file the decoder cannot read (%s)", KindName(kind),
                 stbi_failure_reason() ? stbi_failure_reason() : "no reason given");
        return DecodeFailure::Refused;
    }
    // A TGA file's sides are its header's; PNG and JPEG readers take theirs
    // from the headers we read too.
    if (uint32_t(decodedWidth) != width || uint32_t(decodedHeight) != height)
    {
        stbi_image_free(pixels);
        out.Fail(0, "a %s file of %u x %u pixels that decodes to %d x %d", KindName(kind), width,
                 height, decodedWidth, decodedHeight);
        return DecodeFailure::Refused;
    }
    const bool alpha = channels == 2 || channels == 4;
    const uint32_t widths[1] = {width}, heights[1] = {height};
    const DecodeFailure sized =
        SizeDecodedImage(image, alpha ? kFormatA8R8G8B8 : kFormatX8R8G8B8, widths, heights, 1, out);
    if (sized != DecodeFailure::None)
    {
        stbi_image_free(pixels);
        return sized;
    }
    // RGBA bytes to B, G, R, A; without alpha the spare byte is 0, as the
    // BMP decoder leaves it.
    const size_t count = size_t(width) * height;
    for (size_t k = 0; k < count; ++k)
    {
        uint8_t* to = image.pixels.data() + 4 * k;
        const stbi_uc* from = pixels + 4 * k;
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = alpha ? from[3] : 0;
    }
    stbi_image_free(pixels);
    return DecodeFailure::None;
}
