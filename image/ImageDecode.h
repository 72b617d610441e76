// The program's own decoders of the BMP and DDS files the image check
// accepts: the platform's image readers never see a file's bytes, only the
// pixels decoded here. A BMP becomes one level of 32-bit pixels (or its own
// 16-bit ones), a DDS keeps its format and the levels of its first face, or
// of its first slice for a volume, since the program draws 2D textures only.
// The pixels come out as the platform's file loader would have read them:
// rows top first, its format choice for each layout, its quirks where they
// are deterministic. Plain C++ with no platform headers: formats are the
// Direct3D 9 numbers, named here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Direct3D 9 format numbers (D3DFORMAT) of the pixels the decoders give.
enum : uint32_t
{
    kFormatUnknown = 0,
    kFormatR8G8B8 = 20,
    kFormatA8R8G8B8 = 21,
    kFormatX8R8G8B8 = 22,
    kFormatR5G6B5 = 23,
    kFormatX1R5G5B5 = 24,
    kFormatA1R5G5B5 = 25,
    kFormatA4R4G4B4 = 26,
    kFormatR3G3B2 = 27,
    kFormatA8 = 28,
    kFormatA8R3G3B2 = 29,
    kFormatX4R4G4B4 = 30,
    kFormatA2B10G10R10 = 31,
    kFormatA8B8G8R8 = 32,
    kFormatX8B8G8R8 = 33,
    kFormatG16R16 = 34,
    kFormatA2R10G10B10 = 35,
    kFormatL8 = 50,
    kFormatA8L8 = 51,
    kFormatA4L4 = 52,
    kFormatV8U8 = 60,
    kFormatX8L8V8U8 = 62,
    kFormatV16U16 = 64,
    kFormatL16 = 81,
    kFormatR16F = 111,
    kFormatG16R16F = 112,
    kFormatA16B16G16R16F = 113,
    kFormatR32F = 114,
    kFormatG32R32F = 115,
    kFormatA32B32G32R32F = 116,
};

constexpr uint32_t MakeFormatCode(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// The block and packed formats go by their FourCC, as in Direct3D 9.
constexpr uint32_t kFormatDxt1 = MakeFormatCode('D', 'X', 'T', '1');
constexpr uint32_t kFormatDxt2 = MakeFormatCode('D', 'X', 'T', '2');
constexpr uint32_t kFormatDxt3 = MakeFormatCode('D', 'X', 'T', '3');
constexpr uint32_t kFormatDxt4 = MakeFormatCode('D', 'X', 'T', '4');
constexpr uint32_t kFormatDxt5 = MakeFormatCode('D', 'X', 'T', '5');
constexpr uint32_t kFormatUyvy = MakeFormatCode('U', 'Y', 'V', 'Y');
constexpr uint32_t kFormatYuy2 = MakeFormatCode('Y', 'U', 'Y', '2');
constexpr uint32_t kFormatRgbg = MakeFormatCode('R', 'G', 'B', 'G');
constexpr uint32_t kFormatGrgb = MakeFormatCode('G', 'R', 'G', 'B');

// A side of at most 16384 pixels halves to 1 in 15 levels.
constexpr uint32_t kMaxDecodedLevels = 15;

// How a format stores its pixels: blocks of blockWidth x blockHeight pixels
// of blockBytes each (1 x 1 for plain pixels); and, for the plain ones the
// converters read, where each channel lies (masks of a little-endian pixel
// word; 0 where the format has no such channel).
struct PixelLayout
{
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    uint32_t blockBytes = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    bool luminance = false;           // masks[0] is a grey level for all three
};

// False for a format the decoders never give.
bool LayoutOfFormat(uint32_t format, PixelLayout& layout);

struct DecodedLevel
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowBytes = 0; // a row of pixels, or of blocks
    uint32_t rows = 0;     // rows of pixels, or of blocks
    size_t offset = 0;     // into DecodedImage::pixels
};

struct DecodedImage
{
    uint32_t format = kFormatUnknown;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levelCount = 0;
    DecodedLevel levels[kMaxDecodedLevels];
    std::vector<uint8_t> pixels;
};

// Why a decode failed: the file is damaged (the image check's fault), holds
// pixels of a kind the platform's loader gives no texture for, or memory ran
// out.
enum class DecodeFailure
{
    None,
    Refused,
    UnsupportedFormat,
    OutOfMemory
};

// Checks the size bytes at data with CheckImageFile and decodes them. On
// failure, fault (faultSize bytes, always terminated; may be null) names the
// cause, and image is left empty.
DecodeFailure DecodeImageFile(const void* data, size_t size, DecodedImage& image, char* fault,
                              size_t faultSize);
