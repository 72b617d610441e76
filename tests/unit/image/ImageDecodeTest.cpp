// The image decoders on small files of each layout, every expected pixel
// written out by hand: the rows turned top first, palettes, masks, RLE runs,
// deltas and row ends, the format each layout gets, the levels of a DDS; and
// the sampling, conversion and DXT block decoding that fill a texture of
// another size or format. Every file is handed over in a heap buffer of
// exactly its size, so that a read past its end is caught.
#include "image/ImageDecode.h"
#include "image/ImageDecodeParts.h"
#include "image/PixelConvert.h"
#include "tests/unit/image/ImageWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct Decoded
{
    DecodeFailure failure = DecodeFailure::None;
    DecodedImage image;
    std::string fault;
};

Decoded Decode(const Bytes& file)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() ? file.size() : 1]);
    std::copy(file.begin(), file.end(), exact.get());
    Decoded decoded;
    char fault[200] = "unchanged";
    decoded.failure = DecodeImageFile(exact.get(), file.size(), decoded.image, fault, sizeof fault);
    decoded.fault = decoded.failure == DecodeFailure::None ? "" : fault;
    return decoded;
}

uint32_t Dword(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The file with its pixel bytes (everything from the pixel offset on) and,
// from the palette's start, its palette entries replaced.
Bytes WithPixels(Bytes bmp, const Bytes& pixels, const std::vector<uint32_t>& palette = {},
                 size_t entryBytes = 4)
{
    const size_t offBits = Dword(bmp, 10);
    const size_t paletteAt = 14 + Dword(bmp, 14);
    for (size_t k = 0; k < palette.size(); ++k)
        for (size_t b = 0; b < entryBytes; ++b)
            bmp[paletteAt + k * entryBytes + b] = static_cast<uint8_t>(palette[k] >> (8 * b));
    bmp.resize(offBits);
    bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    return bmp;
}

BitmapLayout Bmp(uint32_t headerSize, int32_t width, int32_t height, uint16_t bits,
                 uint32_t compression = 0, std::vector<uint32_t> masks = {},
                 uint32_t coloursUsed = 0)
{
    return BitmapLayoutOf(headerSize, width, height, bits, compression, std::move(masks),
                          coloursUsed);
}

// A level's pixels as little-endian words of its format's size.
std::vector<uint32_t> Words(const DecodedImage& image, uint32_t level, uint32_t bytes)
{
    std::vector<uint32_t> words;
    const DecodedLevel& at = image.levels[level];
    for (uint32_t y = 0; y < at.rows; ++y)
        for (uint32_t x = 0; x + bytes <= at.rowBytes; x += bytes)
        {
            uint32_t word = 0;
            for (uint32_t b = 0; b < bytes; ++b)
                word |= uint32_t(image.pixels[at.offset + size_t(at.rowBytes) * y + x + b])
                        << (8 * b);
            words.push_back(word);
        }
    return words;
}

using Pixels = std::vector<uint32_t>;

// What a decoded bitmap holds.
struct DecodedShape
{
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t pixelBytes;
};

struct BitmapCase
{
    const char* name;
    Bytes file;
    DecodedShape shape;
    Pixels pixels; // top row first
};

void PrintTo(const BitmapCase& entry, std::ostream* out)
{
    *out << entry.name;
}

class BitmapDecode : public testing::TestWithParam<BitmapCase>
{
};

TEST_P(BitmapDecode, GivesThePixelsOfItsLayout)
{
    const BitmapCase& entry = GetParam();
    const DecodedShape& shape = entry.shape;
    const Decoded decoded = Decode(entry.file);
    ASSERT_EQ(decoded.failure, DecodeFailure::None) << decoded.fault;
    EXPECT_EQ(decoded.image.format, shape.format);
    EXPECT_EQ(decoded.image.width, shape.width);
    EXPECT_EQ(decoded.image.height, shape.height);
    EXPECT_EQ(decoded.image.levelCount, 1u);
    EXPECT_EQ(decoded.image.levels[0].rowBytes, shape.width * shape.pixelBytes);
    EXPECT_EQ(decoded.image.pixels.size(), size_t(shape.width) * shape.height * shape.pixelBytes);
    EXPECT_EQ(Words(decoded.image, 0, shape.pixelBytes), entry.pixels);
}

// An 8 x 2 RLE bitmap with a palette of known entries: index k is
// 0x00k0k0k0 with k in every nibble of red, green and blue, and index 5's
// fourth byte 0x40.
Bytes RunLengthFile(uint32_t compression, Bytes codes)
{
    BitmapLayout layout = Bmp(40, 8, 2, compression == 1 ? 8 : 4, compression);
    layout.runLengths = codes;
    std::vector<uint32_t> palette;
    for (uint32_t k = 0; k < 16; ++k)
        palette.push_back(k * 0x111111 | (k == 5 ? 0x40000000 : 0));
    return WithPixels(Bitmap(layout), codes, palette);
}

// 2 x 2 pixels of three bytes, each row padded to 8; the file's first row
// is the bottom one unless the height is negative.
const Bytes kBgrRows = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0,
                        0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0};

std::vector<BitmapCase> BitmapCases()
{
    return {
        {"Rgb24BottomUp",
         WithPixels(Bitmap(Bmp(40, 2, 2, 24)), kBgrRows),
         {kFormatX8R8G8B8, 2, 2, 4},
         {0x00131211, 0x00161514, 0x00030201, 0x00060504}},
        {"Rgb24TopDown",
         WithPixels(Bitmap(Bmp(40, 2, -2, 24)), kBgrRows),
         {kFormatX8R8G8B8, 2, 2, 4},
         {0x00030201, 0x00060504, 0x00131211, 0x00161514}},
        {"Rgb24CoreHeader",
         WithPixels(Bitmap(Bmp(12, 2, 2, 24)), kBgrRows),
         {kFormatX8R8G8B8, 2, 2, 4},
         {0x00131211, 0x00161514, 0x00030201, 0x00060504}},
        {"Rgb24Os2Header",
         WithPixels(Bitmap(Bmp(64, 2, 2, 24)), kBgrRows),
         {kFormatX8R8G8B8, 2, 2, 4},
         {0x00131211, 0x00161514, 0x00030201, 0x00060504}},
        // Entries past the 3 colours used read as opaque black; the
        // entries' fourth bytes are not alpha.
        {"Palette8WithIndexPastTheColoursUsed",
         WithPixels(Bitmap(Bmp(40, 4, 1, 8, 0, {}, 3)), {0, 1, 2, 3},
                    {0x77102030, 0x00405060, 0x00708090}),
         {kFormatA8R8G8B8, 4, 1, 4},
         {0xFF102030, 0xFF405060, 0xFF708090, 0xFF000000}},
        {"Palette8CoreHeaderThreeByteEntries",
         WithPixels(Bitmap(Bmp(12, 2, 1, 8)), {1, 0, 0, 0}, {0xAABBCC, 0x112233}, 3),
         {kFormatA8R8G8B8, 2, 1, 4},
         {0xFF112233, 0xFFAABBCC}},
        {"Palette4HighNibbleFirst",
         WithPixels(Bitmap(Bmp(40, 3, 1, 4)), {0x12, 0x30, 0, 0},
                    {0x000000, 0x0000FF, 0x00FF00, 0xFF0000}),
         {kFormatA8R8G8B8, 3, 1, 4},
         {0xFF0000FF, 0xFF00FF00, 0xFFFF0000}},
        {"Palette1HighBitFirst",
         WithPixels(Bitmap(Bmp(40, 3, 2, 1)), {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, {0x000000, 0xFFFFFF}),
         {kFormatA8R8G8B8, 3, 2, 4},
         {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        // 16-bit pixels stay as they are: 5-5-5 without masks, 5-6-5 by them.
        {"Rgb16",
         WithPixels(Bitmap(Bmp(40, 2, 1, 16)), {0x1F, 0x80, 0xE0, 0x03}),
         {kFormatX1R5G5B5, 2, 1, 2},
         {0x801F, 0x03E0}},
        {"Fields565",
         WithPixels(Bitmap(Bmp(40, 2, 1, 16, 3, {0xF800, 0x7E0, 0x1F})), {0x00, 0xF8, 0x1F, 0x00}),
         {kFormatR5G6B5, 2, 1, 2},
         {0xF800, 0x001F}},
        {"Fields555V4",
         WithPixels(Bitmap(Bmp(108, 2, 1, 16, 3, {0x7C00, 0x3E0, 0x1F})), {0x00, 0x7C, 0xFF, 0xFF}),
         {kFormatX1R5G5B5, 2, 1, 2},
         {0x7C00, 0xFFFF}},
        // 32-bit pixels keep their fourth byte; with every one 0 the image
        // has no alpha.
        {"Rgb32WithoutAlpha",
         WithPixels(Bitmap(Bmp(40, 2, 1, 32)), {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0}),
         {kFormatX8R8G8B8, 2, 1, 4},
         {0x00030201, 0x00060504}},
        {"Rgb32WithOneAlpha",
         WithPixels(Bitmap(Bmp(40, 2, 1, 32)), {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0x80}),
         {kFormatA8R8G8B8, 2, 1, 4},
         {0x00030201, 0x80060504}},
        {"Fields32StandardMasksV5",
         WithPixels(Bitmap(Bmp(124, 1, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000})),
                    {0x10, 0x20, 0x30, 0x40}),
         {kFormatA8R8G8B8, 1, 1, 4},
         {0x40302010}},
        // The layout that crashes the platform's reader: bottom-up, red in
        // the low byte.
        {"Fields32RedInTheLowByteBottomUp",
         WithPixels(Bitmap(Bmp(40, 1, 2, 32, 3, {0xFF, 0xFF00, 0xFF0000})),
                    {0x10, 0x20, 0x30, 0x00, 0xA0, 0xB0, 0xC0, 0x00}),
         {kFormatX8R8G8B8, 1, 2, 4},
         {0x00A0B0C0, 0x00102030}},
        {"Fields32RedInTheLowByteV4WithAlpha",
         WithPixels(Bitmap(Bmp(108, 1, 1, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000})),
                    {0x10, 0x20, 0x30, 0x40}),
         {kFormatA8R8G8B8, 1, 1, 4},
         {0x40102030}},
        // Masks the platform has no reader for, in 8-bit channels.
        {"Fields4444V3",
         WithPixels(Bitmap(Bmp(56, 2, 1, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000})),
                    {0x5A, 0xF3, 0x00, 0x00}),
         {kFormatA8R8G8B8, 2, 1, 4},
         {0xFF3355AA, 0x00000000}},
        {"Fields1555V2WithoutAlphaMask",
         WithPixels(Bitmap(Bmp(52, 1, 1, 16, 3, {0x7C00, 0x03E0, 0x001F})), {0x1F, 0x7C, 0, 0}),
         {kFormatX1R5G5B5, 1, 1, 2},
         {0x7C1F}},
        {"Fields1010102",
         WithPixels(Bitmap(Bmp(124, 1, 1, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000})),
                    // red 1023, green 0, blue 341, alpha 2
                    {0x55, 0x01, 0xF0, 0xBF}),
         {kFormatA8R8G8B8, 1, 1, 4},
         {0xAAFF0055}},
        // Bottom row: 3 of index 1, a delta of 2 across, 3 absolute (2, 3, 1)
        // padded to a word, row end; top row: 8 of index 4, the end. What
        // the delta skips stays black.
        {"Rle8RunsDeltaAndAbsoluteRun",
         RunLengthFile(1, {3, 1, 0, 2, 2, 0, 0, 3, 2, 3, 1, 0, 0, 0, 8, 4, 0, 1}),
         {kFormatX8R8G8B8, 8, 2, 4},
         {0x444444, 0x444444, 0x444444, 0x444444, 0x444444, 0x444444, 0x444444, 0x444444, 0x111111,
          0x111111, 0x111111, 0, 0, 0x222222, 0x333333, 0x111111}},
        // Bottom row: 2 of index 5 (fourth byte 0x40), the end: alpha from
        // the palette, the rest black.
        {"Rle8EndOfBitmapAndAlphaFromThePalette",
         RunLengthFile(1, {2, 5, 0, 1}),
         {kFormatA8R8G8B8, 8, 2, 4},
         {0, 0, 0, 0, 0, 0, 0, 0, 0x40555555, 0x40555555, 0, 0, 0, 0, 0, 0}},
        // Bottom row: a run of 3 of (1, 2), an absolute run of 5 (3, 4, 6,
        // 7, 8) padded to a word; top row: 8 of (9, 10).
        {"Rle4RunsAlternateTheirTwoIndices",
         RunLengthFile(2, {3, 0x12, 0, 5, 0x34, 0x67, 0x80, 0, 0, 0, 8, 0x9A, 0, 1}),
         {kFormatX8R8G8B8, 8, 2, 4},
         {0x999999, 0xAAAAAA, 0x999999, 0xAAAAAA, 0x999999, 0xAAAAAA, 0x999999, 0xAAAAAA, 0x111111,
          0x222222, 0x111111, 0x333333, 0x444444, 0x666666, 0x777777, 0x888888}},
    };
}

std::string CaseName(const testing::TestParamInfo<BitmapCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, BitmapDecode, testing::ValuesIn(BitmapCases()), CaseName);

// The decoders' own bounds, behind the check: each decoder handed a file the
// check would refuse, in a buffer of exactly its size, refuses it itself at
// its first refused value and takes the largest accepted one.
struct DecoderEdge
{
    const char* name;
    bool dds;
    Bytes file;
    const char* fault; // "" where the file is taken
};

void PrintTo(const DecoderEdge& edge, std::ostream* out)
{
    *out << edge.name;
}

Bytes CutBy(Bytes bytes, size_t count)
{
    bytes.resize(bytes.size() - count);
    return bytes;
}

DdsLayout ArgbLevels(uint32_t side, uint32_t mipCount)
{
    DdsLayout layout = MaskedDdsLayout(0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000});
    layout.width = layout.height = side;
    layout.mipCount = mipCount;
    return layout;
}

std::vector<DecoderEdge> DecoderEdges()
{
    return {
        // 2 x 2 of 24 bits: rows of 8 bytes from byte 54, 70 bytes in all.
        {"RowsWhole", false, WithPixels(Bitmap(Bmp(40, 2, 2, 24)), kBgrRows), ""},
        {"RowsOneByteShort", false, CutBy(WithPixels(Bitmap(Bmp(40, 2, 2, 24)), kBgrRows), 1),
         "the rows run past the end of the file (at byte 10)"},
        // 8 x 2 of RLE8 after 256 palette entries: the codes from byte 1078.
        {"Rle8RunToTheRowsEnd", false, RunLengthFile(1, {8, 1, 0, 0, 8, 2, 0, 1}), ""},
        {"Rle8RunOnePastTheRowsEnd", false, RunLengthFile(1, {9, 1, 0, 1}),
         "an RLE run past the end of its row (at byte 1078)"},
        {"Rle8DeltaToTheLastRow", false, RunLengthFile(1, {0, 2, 0, 1, 0, 1}), ""},
        {"Rle8DeltaOnePastTheLastRow", false, RunLengthFile(1, {0, 2, 0, 2, 0, 1}),
         "an RLE delta past the bitmap (at byte 1078)"},
        // 257 colours used of an 8-bit bitmap: 256 are read, the rest left.
        {"PaletteOfMoreColoursThanIndices", false, Bitmap(Bmp(40, 1, 1, 8, 0, {}, 257)), ""},
        // The levels of 4 x 4 A8R8G8B8 from byte 128: 64, 16 and 4 bytes.
        {"LevelsWhole", true, Dds(ArgbLevels(4, 3)), ""},
        {"LastLevelOneByteShort", true, CutBy(Dds(ArgbLevels(4, 3)), 1),
         "mip level 2 runs past the end of the file (at byte 208)"},
        {"FifteenLevels", true, Dds(ArgbLevels(4, 15)), ""},
        {"SixteenLevels", true, Dds(ArgbLevels(4, 16)),
         "a surface of 4 x 4 pixels in 16 levels (at byte 12)"},
    };
}

class DecoderEdgeTest : public testing::TestWithParam<DecoderEdge>
{
};

TEST_P(DecoderEdgeTest, RefusesTheFirstValuePastItsBoundAndTakesTheLast)
{
    const DecoderEdge& edge = GetParam();
    std::unique_ptr<uint8_t[]> exact(new uint8_t[edge.file.size()]);
    std::copy(edge.file.begin(), edge.file.end(), exact.get());
    DecodedImage image;
    char fault[200] = "";
    const DecodeFailure failure =
        edge.dds ? DecodeDds(exact.get(), edge.file.size(), image, fault, sizeof fault)
                 : DecodeBitmap(exact.get(), edge.file.size(), image, fault, sizeof fault);
    if (*edge.fault)
    {
        EXPECT_EQ(failure, DecodeFailure::Refused);
        EXPECT_STREQ(fault, edge.fault);
    }
    else
    {
        EXPECT_EQ(failure, DecodeFailure::None) << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, DecoderEdgeTest, testing::ValuesIn(DecoderEdges()),
                         [](const testing::TestParamInfo<DecoderEdge>& info)
                         { return std::string(info.param.name); });

// The first palette entry of 257 (bytes 0, 7, 14, 21 from byte 54): the
// pixel's index 0 gives its colour.
TEST(DecoderEdge, ReadsTheFirst256ColoursOfALongerPalette)
{
    const Bytes file = Bitmap(Bmp(40, 1, 1, 8, 0, {}, 257));
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size()]);
    std::copy(file.begin(), file.end(), exact.get());
    DecodedImage image;
    char fault[200] = "";
    ASSERT_EQ(DecodeBitmap(exact.get(), file.size(), image, fault, sizeof fault),
              DecodeFailure::None)
        << fault;
    ASSERT_EQ(image.pixels.size(), 4u);
    EXPECT_EQ(image.pixels[0], 0x00);
    EXPECT_EQ(image.pixels[1], 0x07);
    EXPECT_EQ(image.pixels[2], 0x0E);
}

DdsLayout Masked(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return MaskedDdsLayout(flags, bits, {r, g, b, a});
}

// The Dds writer fills the levels with bytes 29, 58, 87, ... (mod 256).
uint8_t WrittenByte(size_t index)
{
    return static_cast<uint8_t>(29 * (index + 1));
}

TEST(DdsDecode, KeepsTheFormatAndEveryLevel)
{
    DdsLayout layout = Masked(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    layout.width = 4;
    layout.height = 2;
    layout.mipCount = 3;
    const Decoded decoded = Decode(Dds(layout));
    ASSERT_EQ(decoded.failure, DecodeFailure::None) << decoded.fault;
    EXPECT_EQ(decoded.image.format, kFormatA8R8G8B8);
    ASSERT_EQ(decoded.image.levelCount, 3u);
    const uint32_t widths[] = {4, 2, 1}, heights[] = {2, 1, 1}, offsets[] = {0, 32, 40};
    for (uint32_t level = 0; level < 3; ++level)
    {
        const DecodedLevel& at = decoded.image.levels[level];
        EXPECT_EQ(at.width, widths[level]);
        EXPECT_EQ(at.height, heights[level]);
        EXPECT_EQ(at.rowBytes, widths[level] * 4);
        EXPECT_EQ(at.offset, offsets[level]);
    }
    ASSERT_EQ(decoded.image.pixels.size(), 44u);
    for (size_t k = 0; k < 44; ++k)
        EXPECT_EQ(decoded.image.pixels[k], WrittenByte(k)) << k;
}

TEST(DdsDecode, GivesTheFirstFaceOfACubeAndTheFirstSliceOfAVolume)
{
    DdsLayout cube = Masked(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    cube.width = cube.height = 2;
    cube.mipCount = 2;
    cube.cube = true;
    const Decoded faces = Decode(Dds(cube));
    ASSERT_EQ(faces.failure, DecodeFailure::None) << faces.fault;
    ASSERT_EQ(faces.image.levelCount, 2u);
    ASSERT_EQ(faces.image.pixels.size(), 20u); // 2 x 2 and 1 x 1 of the first face
    EXPECT_EQ(faces.image.pixels[19], WrittenByte(19));

    DdsLayout volume = cube;
    volume.cube = false;
    volume.depth = 3;
    const Decoded slices = Decode(Dds(volume));
    ASSERT_EQ(slices.failure, DecodeFailure::None) << slices.fault;
    EXPECT_EQ(slices.image.levelCount, 1u);
    ASSERT_EQ(slices.image.pixels.size(), 16u); // the top level's first slice
    EXPECT_EQ(slices.image.pixels[15], WrittenByte(15));
}

TEST(DdsDecode, CountsBlockRowsOfADxtLevel)
{
    DdsLayout layout;
    layout.fourCc = MakeFourCc("DXT5");
    layout.width = 6;
    layout.height = 10;
    const Decoded decoded = Decode(Dds(layout));
    ASSERT_EQ(decoded.failure, DecodeFailure::None) << decoded.fault;
    EXPECT_EQ(decoded.image.format, kFormatDxt5);
    EXPECT_EQ(decoded.image.levels[0].rowBytes, 32u); // 2 blocks of 16 bytes
    EXPECT_EQ(decoded.image.levels[0].rows, 3u);
    EXPECT_EQ(decoded.image.pixels.size(), 96u);
}

TEST(DdsDecode, RefusesMasksThePlatformNamesNoFormatFor)
{
    // Blue in the high byte of a 24-bit pixel.
    const Decoded decoded = Decode(Dds(Masked(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0)));
    EXPECT_EQ(decoded.failure, DecodeFailure::UnsupportedFormat);
    EXPECT_EQ(decoded.fault,
              "a pixel format the platform's loader names no format for (at byte 80)");
    EXPECT_TRUE(decoded.image.pixels.empty());
}

TEST(ImageDecode, RefusesWhatTheCheckRefusesWithItsFault)
{
    Bytes file = Bitmap(Bmp(40, 2, 2, 24));
    file.resize(file.size() - 1);
    const Decoded decoded = Decode(file);
    EXPECT_EQ(decoded.failure, DecodeFailure::Refused);
    EXPECT_EQ(decoded.fault,
              "2 rows of 8 bytes from byte 54, past the end of the file (69 bytes) (at byte 10)");
    EXPECT_EQ(decoded.image.levelCount, 0u);
}

TEST(PixelConvert, SamplesToTheNearestPixelAtOrBefore)
{
    const uint32_t row[5] = {10, 11, 12, 13, 14};
    uint32_t wide[8] = {};
    ASSERT_TRUE(ConvertPixels({kFormatA8R8G8B8, 5, 1, 20}, reinterpret_cast<const uint8_t*>(row),
                              {kFormatA8R8G8B8, 8, 1, 32}, reinterpret_cast<uint8_t*>(wide)));
    EXPECT_EQ(Pixels(wide, wide + 8), (Pixels{10, 10, 11, 11, 12, 13, 13, 14}));

    const uint32_t column[3] = {1, 2, 3};
    uint32_t tall[4] = {};
    ASSERT_TRUE(ConvertPixels({kFormatA8R8G8B8, 1, 3, 4}, reinterpret_cast<const uint8_t*>(column),
                              {kFormatA8R8G8B8, 1, 4, 4}, reinterpret_cast<uint8_t*>(tall)));
    EXPECT_EQ(Pixels(tall, tall + 4), (Pixels{1, 1, 2, 3}));
}

TEST(PixelConvert, RescalesChannelsToTheNearestStepAndZeroesUnownedBits)
{
    // Red 5 of 7, green 3 of 7, blue 1 of 3: 11, 6 and 5 of 15.
    const uint8_t r3g3b2 = 0xAD;
    uint16_t x4r4g4b4 = 0xFFFF;
    ASSERT_TRUE(ConvertPixels({kFormatR3G3B2, 1, 1, 1}, &r3g3b2, {kFormatX4R4G4B4, 1, 1, 2},
                              reinterpret_cast<uint8_t*>(&x4r4g4b4)));
    EXPECT_EQ(x4r4g4b4, 0x0B65);

    // Without an alpha of its own, a pixel is opaque; grey spreads to all three.
    const uint8_t a4l4 = 0x3C;
    uint16_t a4r4g4b4 = 0;
    ASSERT_TRUE(ConvertPixels({kFormatA4L4, 1, 1, 1}, &a4l4, {kFormatA4R4G4B4, 1, 1, 2},
                              reinterpret_cast<uint8_t*>(&a4r4g4b4)));
    EXPECT_EQ(a4r4g4b4, 0x3CCC);
    const uint8_t rgb[3] = {0x01, 0x02, 0x03};
    uint32_t argb = 0;
    ASSERT_TRUE(ConvertPixels({kFormatR8G8B8, 1, 1, 3}, rgb, {kFormatA8R8G8B8, 1, 1, 4},
                              reinterpret_cast<uint8_t*>(&argb)));
    EXPECT_EQ(argb, 0xFF030201u);

    // Sampled X8R8G8B8 loses what its spare byte held, as the platform's does.
    const uint32_t spare[2] = {0x7F112233, 0x80445566};
    uint32_t sampled[4] = {};
    ASSERT_TRUE(ConvertPixels({kFormatX8R8G8B8, 2, 1, 8}, reinterpret_cast<const uint8_t*>(spare),
                              {kFormatX8R8G8B8, 4, 1, 16}, reinterpret_cast<uint8_t*>(sampled)));
    EXPECT_EQ(Pixels(sampled, sampled + 4), (Pixels{0x112233, 0x112233, 0x445566, 0x445566}));
}

TEST(PixelConvert, ConvertsNeitherSignedPixelsNorBlocksToAnotherFormat)
{
    EXPECT_FALSE(CanConvertPixels({kFormatV8U8, 4, 4, 8}, {kFormatA8R8G8B8, 4, 4, 16}));
    EXPECT_FALSE(CanConvertPixels({kFormatDxt1, 4, 4, 8}, {kFormatA8R8G8B8, 4, 4, 16}));
    EXPECT_FALSE(CanConvertPixels({kFormatA8R8G8B8, 4, 4, 16}, {kFormatL8, 4, 4, 4}));
    EXPECT_TRUE(CanConvertPixels({kFormatV8U8, 2, 2, 4}, {kFormatV8U8, 4, 4, 8}));
    EXPECT_TRUE(CanConvertPixels({kFormatDxt1, 8, 8, 16}, {kFormatDxt1, 8, 8, 16}));
}

TEST(PixelConvert, DecodesDxtBlocks)
{
    // Red and blue end points, indices 0, 1, 2, 3 in the first row.
    const uint8_t fourColours[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    uint32_t pixels[16] = {};
    ASSERT_TRUE(DecodeBlocks({kFormatDxt1, 4, 4, 8}, fourColours, pixels));
    EXPECT_EQ(Pixels(pixels, pixels + 4), (Pixels{0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}));
    EXPECT_EQ(pixels[15], 0xFFFF0000u);

    // The end points the other way round: three colours and transparent black.
    const uint8_t threeColours[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    ASSERT_TRUE(DecodeBlocks({kFormatDxt1, 4, 4, 8}, threeColours, pixels));
    EXPECT_EQ(Pixels(pixels, pixels + 4), (Pixels{0xFF0000FF, 0xFFFF0000, 0xFF7F007F, 0}));

    // DXT5: alpha 255 and 0 interpolated in sevenths; white colour.
    const uint8_t dxt5[16] = {255, 0, 0x88, 0x0E, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(DecodeBlocks({kFormatDxt5, 4, 4, 16}, dxt5, pixels));
    EXPECT_EQ(Pixels(pixels, pixels + 4), (Pixels{0xFFFFFFFF, 0x00FFFFFF, 0xDAFFFFFF, 0x24FFFFFF}));

    // DXT3: four bits of alpha per pixel, low nibble first; a partial block
    // fills only the pixels inside the level.
    const uint8_t dxt3[16] = {0x1F, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    uint32_t two[2] = {};
    ASSERT_TRUE(DecodeBlocks({kFormatDxt3, 2, 1, 16}, dxt3, two));
    EXPECT_EQ(Pixels(two, two + 2), (Pixels{0xFFFF0000, 0x11FF0000}));
}
} // namespace
