// JPEG files for the tests, written by stb_image_write (Debian's libstb-dev).
#include "tests/unit/image/UserImageWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

Bytes Jpeg(int width, int height, const Bytes& rgb)
{
    Bytes jpeg;
    // stb hands over the encoded file in pieces, calling the lambda repeatedly, so each call
    // appends to jpeg. With 3 components, rgb must hold width * height * 3 bytes without row
    // padding.
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size)
        {
            Bytes& out = *static_cast<Bytes*>(context);
            const uint8_t* bytes = static_cast<const uint8_t*>(data);
            out.insert(out.end(), bytes, bytes + size);
        },
        &jpeg, width, height, 3, rgb.data(), 100);
    return jpeg;
}
