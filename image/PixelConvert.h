// Decoded pixels into a texture level: copied, or sampled to another size
// and converted to another format as the platform's file loader does when a
// texture cannot have the image's own size or format. Sizes go to the
// nearest pixel at or before (point sampling: destination x reads source
// x * sourceWidth / destinationWidth), channels are rescaled with rounding,
// bits no channel owns become 0, and a missing alpha is opaque. Plain C++.
#pragma once

#include "image/ImageDecode.h"

#include <cstddef>
#include <cstdint>

// A level of pixels in memory: rows of rowBytes, rows of pixels or blocks.
struct PixelRect
{
    uint32_t format = kFormatUnknown;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t pitch = 0;
};

// True when ConvertPixels can make `to` from `from`.
bool CanConvertPixels(const PixelRect& from, const PixelRect& to);

// Fills to (its pitch bytes a row, for its rows of pixels or blocks) from
// from; false, and nothing written, when CanConvertPixels is false.
bool ConvertPixels(const PixelRect& from, const uint8_t* source, const PixelRect& to,
                   uint8_t* destination);

// True for the DXT formats, which DecodeBlocks reads.
bool IsBlockFormat(uint32_t format);

// The pixels of a level of DXT blocks as A8R8G8B8 words, width x height,
// row after row; false for another format.
bool DecodeBlocks(const PixelRect& from, const uint8_t* source, uint32_t* argb);
