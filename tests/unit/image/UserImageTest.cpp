// Users' PNG, JPEG and TGA textures: our bounds on each format's header, one
// fault and its byte per damage, then stb_image's pixels turned into the
// words a texture takes, every expected value written out by hand. Each
// file is handed over in a heap buffer of exactly its size.
#include "image/UserImage.h"
#include "tests/unit/image/UserImageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace
{
// Feeds small image files, intact and damaged, to UserImageKindOf, DecodeUserImage and
// CheckUserImage and compares kind, pixels or fault text with literal values. Decode runs one file
// through the decoder and gathers failure, image and fault into one value, and Words turns the
// image's bytes into 32-bit words for comparison. The refusals are a table: Damages builds each
// file from a good one with SetAt or Cut, or byte by byte, and one parameterised test runs them
// all. The JPEG rows depend on fixed byte offsets, which the last test checks.
struct Decoded
{
    DecodeFailure failure = DecodeFailure::None;
    DecodedImage image;
    std::string fault;
};

Decoded Decode(UserImageKind kind, const Bytes& file)
{
    // With no spare bytes behind the file, a read past its end leaves the allocation, where a tool
    // such as AddressSanitizer reports it. An empty file gets one byte, but the size passed on is
    // still 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() ? file.size() : 1]);
    std::copy(file.begin(), file.end(), exact.get());
    Decoded decoded;
    // If a refusal leaves the buffer alone, the comparison shows this word instead of an empty or
    // random text.
    char fault[200] = "unchanged";
    decoded.failure =
        DecodeUserImage(kind, exact.get(), file.size(), decoded.image, fault, sizeof fault);
    // On success the buffer's contents are dropped, whatever they are.
    decoded.fault = decoded.failure == DecodeFailure::None ? "" : fault;
    return decoded;
}

// Puts the first byte lowest, so bytes stored as blue, green, red, alpha read as 0xAARRGGBB: 30,
// 20, 10, 40 become 0x280A141E. One to three bytes left over at the end are ignored, so a test
// that cares about the exact size must check it itself.
std::vector<uint32_t> Words(const DecodedImage& image)
{
    std::vector<uint32_t> words;
    for (size_t k = 0; k + 4 <= image.pixels.size(); k += 4)
        words.push_back(uint32_t(image.pixels[k]) | uint32_t(image.pixels[k + 1]) << 8 |
                        uint32_t(image.pixels[k + 2]) << 16 | uint32_t(image.pixels[k + 3]) << 24);
    return words;
}

TEST(UserImageKind, GoesBySignatureAndForTgaByName)
{
    const Bytes png = Png(1, 1, 3, {1, 2, 3});
    // The PNG signature wins over a name that says TGA.
    EXPECT_EQ(UserImageKindOf(png.data(), png.size(), "picture.tga"), UserImageKind::Png);
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    EXPECT_EQ(UserImageKindOf(jpeg.data(), jpeg.size(), nullptr), UserImageKind::Jpeg);
    const Bytes tga = Tga(1, 1, 24, false, {1, 2, 3});
    // A TGA goes by its extension, in either case. The same bytes under another extension are no
    // kind at all.
    EXPECT_EQ(UserImageKindOf(tga.data(), tga.size(), "Bricks.TGA"), UserImageKind::Targa);
    EXPECT_EQ(UserImageKindOf(tga.data(), tga.size(), "bricks.bmp"), UserImageKind::None);
    const Bytes bmp = Bitmap(BitmapLayout());
    EXPECT_EQ(UserImageKindOf(bmp.data(), bmp.size(), "named.png"), UserImageKind::None);
    // The extension alone is not enough either: BMP and DDS contents named .tga are expected to be
    // turned down.
    EXPECT_EQ(UserImageKindOf(bmp.data(), bmp.size(), "named.tga"), UserImageKind::None);
    const Bytes dds = Dds(DdsLayout());
    EXPECT_EQ(UserImageKindOf(dds.data(), dds.size(), "named.tga"), UserImageKind::None);
}

TEST(UserImageDecode, GivesAPngsPixelsWithAlphaOrWithout)
{
    const Decoded rgba =
        Decode(UserImageKind::Png, Png(2, 1, 4, {10, 20, 30, 40, 50, 60, 70, 255}));
    ASSERT_EQ(rgba.failure, DecodeFailure::None) << rgba.fault;
    EXPECT_EQ(rgba.image.format, kFormatA8R8G8B8);
    EXPECT_EQ(rgba.image.width, 2u);
    EXPECT_EQ(rgba.image.height, 1u);
    // The file holds red, green, blue, alpha, and the words show red and blue swapped in memory:
    // 10, 20, 30, 40 is alpha 0x28 over 0x0A141E.
    EXPECT_EQ(Words(rgba.image), (std::vector<uint32_t>{0x280A141E, 0xFF323C46}));

    const Decoded rgb = Decode(UserImageKind::Png, Png(1, 2, 3, {1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(rgb.failure, DecodeFailure::None) << rgb.fault;
    EXPECT_EQ(rgb.image.format, kFormatX8R8G8B8);
    // Without alpha the top byte is 0, not 0xFF, and the format says X8 so that it is not taken
    // for transparency.
    EXPECT_EQ(Words(rgb.image), (std::vector<uint32_t>{0x00010203, 0x00040506}));
}

TEST(UserImageDecode, TurnsABottomUpTgaTopFirst)
{
    // The first stored row is 0x102030. Bottom-up it is the lower row and must come out second;
    // top-down it stays first. One pixel per row keeps the flip apart from any left-right order.
    const Bytes rows = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40}; // B, G, R of two rows
    const Decoded bottomUp = Decode(UserImageKind::Targa, Tga(1, 2, 24, false, rows));
    ASSERT_EQ(bottomUp.failure, DecodeFailure::None) << bottomUp.fault;
    EXPECT_EQ(bottomUp.image.format, kFormatX8R8G8B8);
    EXPECT_EQ(Words(bottomUp.image), (std::vector<uint32_t>{0x00405060, 0x00102030}));
    const Decoded topDown = Decode(UserImageKind::Targa, Tga(1, 2, 24, true, rows));
    ASSERT_EQ(topDown.failure, DecodeFailure::None) << topDown.fault;
    EXPECT_EQ(Words(topDown.image), (std::vector<uint32_t>{0x00102030, 0x00405060}));
    // TGA already stores blue, green, red, alpha, so 1, 2, 3, 4 keeps its order and reads as
    // 0x04030201.
    const Decoded alpha = Decode(UserImageKind::Targa, Tga(1, 1, 32, true, {1, 2, 3, 4}));
    ASSERT_EQ(alpha.failure, DecodeFailure::None) << alpha.fault;
    EXPECT_EQ(alpha.image.format, kFormatA8R8G8B8);
    EXPECT_EQ(Words(alpha.image), (std::vector<uint32_t>{0x04030201}));
}

TEST(UserImageDecode, GivesAJpegsColourWithinItsQuantisation)
{
    // One 8 x 8 block of a single colour, so the loss comes from rounding and not from detail.
    Bytes rgb;
    for (int k = 0; k < 64; ++k)
        rgb.insert(rgb.end(), {200, 100, 50});
    const Decoded decoded = Decode(UserImageKind::Jpeg, Jpeg(8, 8, rgb));
    ASSERT_EQ(decoded.failure, DecodeFailure::None) << decoded.fault;
    EXPECT_EQ(decoded.image.format, kFormatX8R8G8B8);
    // 64 pixels of 4 bytes. This has to stop the test on a mismatch, because the loop below
    // indexes up to 255.
    ASSERT_EQ(decoded.image.pixels.size(), 256u);
    for (size_t k = 0; k < 256; k += 4)
    {
        // Blue comes first in memory, so the 50 given last is looked for at k and the red 200 at k
        // + 2. The fourth byte takes no part in the loss and must be exactly 0.
        EXPECT_LE(std::abs(int(decoded.image.pixels[k]) - 50), 3) << k;
        EXPECT_LE(std::abs(int(decoded.image.pixels[k + 1]) - 100), 3) << k;
        EXPECT_LE(std::abs(int(decoded.image.pixels[k + 2]) - 200), 3) << k;
        EXPECT_EQ(decoded.image.pixels[k + 3], 0) << k;
    }
}

// Works on its own copy, so the shared kPng and kTga stay intact for the next row. The index is
// not checked: the values must fit inside the file. Checksums are not renewed, so a changed PNG
// header keeps its old CRC.
Bytes SetAt(Bytes bytes, size_t at, std::initializer_list<uint8_t> values)
{
    for (uint8_t value : values)
        bytes[at++] = value;
    return bytes;
}

// Meant for a size below the file's; a larger one would append zeros instead of cutting.
Bytes Cut(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// One row of the refusal table. The name becomes part of the test's name, so it must be unique and
// made of letters and digits. The fault is the full expected text, with the byte it points at.
struct Damage
{
    const char* name;
    UserImageKind kind;
    Bytes file;
    const char* fault;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside Damage. Without
// it a failing row would be printed as raw object bytes.
void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

// In this file the width is at byte 16 and the height at 20, both high byte first. The header
// chunk ends at 33, and 8 more bytes of length and type put the zlib header at 41 and 42.
const Bytes kPng = Png(2, 2, 3, Bytes(12, 7));
// After an 18-byte header come 12 bytes of rows. The width at byte 12 is stored low byte first, so
// 20000 is written 0x20, 0x4E here but 0x4E, 0x20 in the PNG and JPEG rows.
const Bytes kTga = Tga(2, 2, 24, false, Bytes(12, 7));

// The stb writer's file: start of image, its JFIF segment (bytes 2-19), its
// quantisation tables (20-153), then the frame header at byte 154, whose
// height is at 159 and width at 161.
Bytes StbJpeg()
{
    return Jpeg(8, 8, Bytes(192, 128));
}

// A DHT segment right after the start of the image, one table whose 16
// counts (255, 2, then 0) name 257 codes, with its 257 symbols.
Bytes HuffmanTableOf257Codes()
{
    // The segment length 0x0114 is 276: 2 for itself, 1 for the table's number, 16 counts and 257
    // symbols. The segment is thus complete, and only the sum 255 + 2 is wrong. The counts start
    // at byte 7, which the fault names.
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x14, 0x00, 255, 2};
    jpeg.resize(jpeg.size() + 14, 0);
    jpeg.resize(jpeg.size() + 257, 1);
    return jpeg;
}

std::vector<Damage> Damages()
{
    // Limits are tried just past their edge as well as far past it: a height of 0x4001 is 16385,
    // one over the side. The colour map row sets 16 entries of 24 bits, 48 bytes where only 12
    // follow the header. Cutting one byte from the TGA is enough to leave its last row incomplete.
    // A change in a fault's wording or byte has to be repeated here.
    return {
        {"PngSideLongerThanATextureHas", UserImageKind::Png, SetAt(kPng, 16, {0, 0, 0x4E, 0x20}),
         "20000 x 2 pixels, a side longer than the 16384 a texture can have (at byte 16)"},
        {"PngPixelCountPastTheLimit", UserImageKind::Png,
         SetAt(kPng, 16, {0, 0, 0x40, 0, 0, 0, 0x40, 0}),
         "16384 x 16384 pixels, more than the 67108864 an image may have (at byte 16)"},
        {"PngHeightOneRowPastTheSide", UserImageKind::Png, SetAt(kPng, 20, {0, 0, 0x40, 0x01}),
         "2 x 16385 pixels, a side longer than the 16384 a texture can have (at byte 16)"},
        // 8321 x 8065 = 2^26 + 1.
        {"PngPixelCountOnePastTheLimit", UserImageKind::Png,
         SetAt(kPng, 16, {0, 0, 0x20, 0x81, 0, 0, 0x1F, 0x81}),
         "8321 x 8065 pixels, more than the 67108864 an image may have (at byte 16)"},
        {"PngWidthOfZero", UserImageKind::Png, SetAt(kPng, 16, {0, 0, 0, 0}),
         "a width of 0 pixels (at byte 16)"},
        {"PngHeaderCutShort", UserImageKind::Png, Cut(kPng, 20),
         "the PNG header runs past the end of the file (20 bytes) (at byte 0)"},
        {"PngFirstChunkNotTheHeader", UserImageKind::Png, SetAt(kPng, 12, {'I', 'D', 'A', 'T'}),
         "a PNG file whose first chunk is not its 13-byte header (at byte 8)"},
        {"PngZlibHeaderTheDecoderRefuses", UserImageKind::Png, SetAt(kPng, 42, {0x02}),
         "a PNG file the decoder cannot read (bad zlib header) (at byte 0)"},
        {"JpegWidthOfZero", UserImageKind::Jpeg, SetAt(StbJpeg(), 161, {0, 0}),
         "a width of 0 pixels (at byte 159)"},
        {"JpegSideLongerThanATextureHas", UserImageKind::Jpeg, SetAt(StbJpeg(), 159, {0x4E, 0x20}),
         "8 x 20000 pixels, a side longer than the 16384 a texture can have (at byte 159)"},
        {"JpegScanBeforeItsFrame",
         UserImageKind::Jpeg,
         {0xFF, 0xD8, 0xFF, 0xDA, 0, 2},
         "a JPEG file whose image data comes before its frame header (at byte 2)"},
        {"JpegSegmentPastTheEnd",
         UserImageKind::Jpeg,
         {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x40, 0},
         "a JPEG segment of 64 bytes that runs past the end of the file (at byte 4)"},
        // The decoder's Huffman arrays hold 256 symbols; it fills them by
        // the counts unchecked.
        {"JpegHuffmanTableOfMoreThan256Codes", UserImageKind::Jpeg, HuffmanTableOf257Codes(),
         "a JPEG Huffman table of 257 codes, more than the 256 a table has (at byte 7)"},
        {"JpegEndsBeforeItsFrame",
         UserImageKind::Jpeg,
         {0xFF, 0xD8, 0xFF},
         "a JPEG file that ends before its frame header (at byte 2)"},
        {"TgaTypeOutsideTheFormat", UserImageKind::Targa, SetAt(kTga, 2, {4}),
         "a TGA image of type 4 (the format's are 1, 2, 3, 9, 10 and 11) (at byte 2)"},
        {"TgaRowsPastTheEnd", UserImageKind::Targa, Cut(kTga, kTga.size() - 1),
         "2 rows of 2 pixels that run past the end of the file (at byte 18)"},
        {"TgaSideLongerThanATextureHas", UserImageKind::Targa, SetAt(kTga, 12, {0x20, 0x4E}),
         "20000 x 2 pixels, a side longer than the 16384 a texture can have (at byte 12)"},
        {"TgaHeaderCutShort", UserImageKind::Targa, Cut(kTga, 10),
         "the TGA header runs past the end of the file (10 bytes) (at byte 0)"},
        {"TgaIdentifierPastTheEnd", UserImageKind::Targa, SetAt(kTga, 0, {255}),
         "a TGA identifier and colour map that run past the end of the file (at byte 18)"},
        {"TgaColourMapPastTheEnd", UserImageKind::Targa, SetAt(kTga, 1, {1, 2, 0, 0, 0x10, 0, 24}),
         "a TGA identifier and colour map that run past the end of the file (at byte 18)"},
    };
}

class UserImageDamage : public testing::TestWithParam<Damage>
{
};

TEST_P(UserImageDamage, IsRefusedWithItsFaultAndByte)
{
    const Damage& damage = GetParam();
    const Decoded decoded = Decode(damage.kind, damage.file);
    EXPECT_EQ(decoded.failure, DecodeFailure::Refused);
    EXPECT_EQ(decoded.fault, damage.fault);
    // A refusal must not hand back a partly filled image.
    EXPECT_TRUE(decoded.image.pixels.empty());
}

std::string DamageName(const testing::TestParamInfo<Damage>& info)
{
    // Gives names such as Headers/UserImageDamage.IsRefusedWithItsFaultAndByte/PngWidthOfZero, so
    // one row can be picked by a filter, instead of a bare index.
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Headers, UserImageDamage, testing::ValuesIn(Damages()), DamageName);

// The largest sides and pixel count the header check takes.
TEST(UserImageCheck, TakesTheLongestSideAndTheMostPixels)
{
    // Both limits are inclusive: 0x4000 is 16384, tried as width and then as height, and 8192 x
    // 8192 is exactly 67108864 pixels. The files still carry the pixel data of a 2 x 2 image, so
    // they suit the header check and not a full decode.
    const Bytes sides[] = {SetAt(kPng, 16, {0, 0, 0x40, 0, 0, 0, 0, 2}),
                           SetAt(kPng, 16, {0, 0, 0, 2, 0, 0, 0x40, 0}),
                           SetAt(kPng, 16, {0, 0, 0x20, 0, 0, 0, 0x20, 0})};
    // Matches sides entry by entry; a new file there needs its width and height here and a higher
    // loop bound.
    const uint32_t widths[] = {16384, 2, 8192}, heights[] = {2, 16384, 8192};
    for (int k = 0; k < 3; ++k)
    {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[sides[k].size()]);
        std::copy(sides[k].begin(), sides[k].end(), exact.get());
        char fault[200] = "";
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(CheckUserImage(UserImageKind::Png, exact.get(), sides[k].size(), fault,
                                   sizeof fault, &width, &height))
            << fault;
        EXPECT_EQ(width, widths[k]);
        EXPECT_EQ(height, heights[k]);
    }
}

// Guards the offsets that the damaged JPEGs rely on. From the marker at 154 come two bytes of
// marker, two of length and one of precision, which puts the height at 159 and the width at 161.
// If the encoder's output shifts, this test fails and explains the wrong faults in the table.
TEST(UserImageDamage, TheStbJpegHasItsFrameHeaderAtByte154)
{
    const Bytes jpeg = StbJpeg();
    // Stops before the indexing below if the file is too short to hold the frame header's sides.
    ASSERT_GT(jpeg.size(), 163u);
    EXPECT_EQ(jpeg[154], 0xFF);
    EXPECT_EQ(jpeg[155], 0xC0);
}
} // namespace
