// PNG, JPEG and TGA textures, as users' meshes name them. The program's own
// media stay BMP and DDS; these come to it in users' meshes only, and are
// decoded by a well-kept decoder library (stb_image, from Debian's
// libstb-dev) rather than by the platform. Our bounds come first: the sides
// and pixel count read from each format's header against the image check's
// limits (image/ImageFileCheck.h), and the header inside the file; then the
// decoder, into A8R8G8B8 (the file has alpha) or X8R8G8B8 words. Plain C++.
#pragma once

#include "image/ImageDecode.h"

#include <cstddef>

enum class UserImageKind
{
    None,
    Png,  // by its signature
    Jpeg, // by its start-of-image marker
    Targa // a file named *.tga without another format's signature: TGA has none
};

// The kind of a user's image by its bytes, and for a TGA file its name
// (fileName may be null).
UserImageKind UserImageKindOf(const void* data, size_t size, const char* fileName);

// True when the header of a file of that kind lies inside it and names
// sides within the check's limits; else fault (faultSize bytes, always
// terminated; may be null) names the first fault and its byte.
bool CheckUserImage(UserImageKind kind, const void* data, size_t size, char* fault,
                    size_t faultSize, uint32_t* width = nullptr, uint32_t* height = nullptr);

// Checks, then decodes one level of pixels; on failure fault names why.
DecodeFailure DecodeUserImage(UserImageKind kind, const void* data, size_t size,
                              DecodedImage& image, char* fault, size_t faultSize);
