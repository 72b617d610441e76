// Bounds-checking readers of the two image formats the program's own media
// use, BMP and DDS, run before our decoders (image/ImageDecode.h) read a file;
// no file reaches the platform's image readers.
//
// The platform's readers trust the sizes in an image's header: they compute
// row and level sizes in 32 bits (a large width wraps them), loop over a mip
// count as given (0xFFFFFFFF hangs them), read a palette the file does not
// hold and copy rows that end past the file. CheckImageFile reads the header
// through one bounded cursor, computes every size in 64 bits, and accepts a
// file only when everything the platform will read lies inside it and its
// sizes stay within the bounds below. It accepts the shapes real tools write
// (BMP: core, info, V2-V5 and OS/2 2.x headers, 1, 4, 8, 16, 24 and 32 bits,
// uncompressed, RLE4, RLE8 and bit fields, top-down or bottom-up; DDS: DXT1-5
// and the other formats the platform knows, RGB, luminance, alpha and bump
// formats by their masks, mip chains, cube maps and volumes) and reports the
// first fault otherwise. Plain C++ with no platform headers.
#pragma once

#include <cstddef>
#include <cstdint>

// A side above the largest texture any Direct3D 9 device offers (Wine's
// reports 16384) is no texture.
constexpr uint32_t kMaxImageSide = 16384;
// Pixels of one image (width x height x depth): 8192 x 8192 passes. Times the
// 16 bytes of the widest pixel the platform converts to, it stays below the
// 2^32 at which the platform's 32-bit sizes wrap.
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;
// Far above any texture the program loads (ours are 1.4 MB at most); the
// loader reads no bigger file.
constexpr uint64_t kMaxImageFileBytes = uint64_t(256) << 20;

enum class ImageFileKind
{
    Bitmap,
    DirectDrawSurface
};

// What an accepted file holds.
struct ImageFileShape
{
    ImageFileKind kind = ImageFileKind::Bitmap;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;    // slices of a volume
    uint32_t levels = 1;   // mip levels of each face
    uint32_t faces = 1;    // 6 for a cube map
    uint32_t bitCount = 0; // bits per pixel; 0 for a block-compressed DDS
    bool topDown = false;  // a BMP whose first row is the top one
};

// True when the size bytes at data form a BMP file that the platform can
// read safely. On false, fault (faultSize bytes, always terminated) holds the
// first fault, naming the byte at which it was found. fault and shape may be
// null.
bool CheckBitmapFile(const void* data, size_t size, char* fault, size_t faultSize,
                     ImageFileShape* shape = nullptr);

// The same for a DDS file.
bool CheckDdsFile(const void* data, size_t size, char* fault, size_t faultSize,
                  ImageFileShape* shape = nullptr);

// A BMP or DDS file by its signature; any other file is refused, so that no
// image reaches the platform's readers unchecked.
bool CheckImageFile(const void* data, size_t size, char* fault, size_t faultSize,
                    ImageFileShape* shape = nullptr);
