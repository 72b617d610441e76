/*
 * Picks the reader by the file's leading signature and returns that reader's verdict, fault and
 * shape unchanged.
 */
#include "image/ImageFileCheck.h"

#include "image/ImageCursor.h"

bool CheckImageFile(const void* data, size_t size, char* fault, size_t faultSize,
                    ImageFileShape* shape)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The size test comes first, so a 1-byte file never has its second byte read.
    if (bytes && size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return CheckBitmapFile(data, size, fault, faultSize, shape);
    if (bytes && size >= 4 && bytes[0] == 'D' && bytes[1] == 'D' && bytes[2] == 'S' &&
        bytes[3] == ' ')
        return CheckDdsFile(data, size, fault, faultSize, shape);
    CImageCursor in(data, size, fault, faultSize);
    // This is the caller's size, so null data with a nonzero size gets the message below.
    if (size == 0)
        return in.Fail(0, "an empty file");
    return in.Fail(0, "neither a BMP file (\"BM\") nor a DDS file (\"DDS \"), the two kinds "
                      "of image the program reads");
}
