// The pieces the image decoders share (image/ImageDecode.h): one decoder per
// format, each reading an accepted file through its own bounded cursor, and
// the sizing of the decoded levels.
#pragma once

#include "image/ImageCursor.h"
#include "image/ImageDecode.h"

DecodeFailure DecodeBitmap(const void* data, size_t size, DecodedImage& image, char* fault,
                           size_t faultSize);
DecodeFailure DecodeDds(const void* data, size_t size, DecodedImage& image, char* fault,
                        size_t faultSize);

// Lays out levelCount levels of format, the sizes given, one after the other
// in image.pixels (zeroed), and sets the image's format and size; the fault
// goes through out.
DecodeFailure SizeDecodedImage(DecodedImage& image, uint32_t format, const uint32_t* widths,
                               const uint32_t* heights, uint32_t levelCount, CImageCursor& out);
