// The readers that stand between an image file and the platform's trusting
// image readers: our built media and the shapes other tools write pass; each
// damaged field of a table, and every cut, is refused with a fault naming
// what and where.
#include "image/ImageFileCheck.h"
#include "tests/support/ExactCopy.h"
#include "tests/support/TestFiles.h"
#include "tests/unit/image/ImageWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace
{
using Checker = bool (*)(const void*, size_t, char*, size_t, ImageFileShape*);

// Returns "" when the checker accepts the bytes and its fault text when it refuses, so one string
// comparison can cover both outcomes. The shape argument is null here, so each call also shows
// that a checker runs without a place to put the shape.
std::string Fault(Checker check, const Bytes& bytes)
{
    const CExactCopy file(bytes);
    // The starting text is a marker: a checker that refuses without writing a fault returns
    // "unchanged", which matches no expected text in the tables.
    char fault[200] = "unchanged";
    if (check(file.Data(), file.Size(), fault, sizeof(fault), nullptr))
        return "";
    return fault;
}

// Takes the bytes by value, so the caller's whole file stays as it was and can be cut again at
// another size. A size above the file's own would pad it with zeros instead of cutting it, so
// callers must pass a smaller one.
Bytes Cut(Bytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Sets the bit count and colour count over the default 8 x 4 layout. Zero colours used stands for
// as many as the bits can index: with 8 bits the faults below speak of 256 colours. It also serves
// for 16 and 32 bits, where the rows leave the count at zero.
BitmapLayout Paletted(uint16_t bits, uint32_t coloursUsed = 0)
{
    BitmapLayout layout;
    layout.bitCount = bits;
    layout.coloursUsed = coloursUsed;
    return layout;
}

// Builds a bitmap whose channels are given by masks. With a 40-byte header the masks follow the
// header, at bytes 54, 58 and 62, which is where the mask faults below point; the 56-byte and
// 124-byte headers hold them inside, with alpha as the fourth.
BitmapLayout Fields(uint32_t headerSize, uint16_t bits, uint32_t r, uint32_t g, uint32_t b,
                    uint32_t a = 0)
{
    BitmapLayout layout;
    layout.headerSize = headerSize;
    layout.bitCount = bits;
    // Compression 3 is the BMP format's BI_BITFIELDS, the value that makes the masks count.
    layout.compression = 3;
    layout.masks[0] = r;
    layout.masks[1] = g;
    layout.masks[2] = b;
    layout.masks[3] = a;
    return layout;
}

// An 8 x 2 bitmap of RLE codes.
BitmapLayout Runs(uint32_t compression, Bytes codes)
{
    BitmapLayout layout;
    layout.width = 8;
    layout.height = 2;
    // Compression 1 is RLE8 and 2 is RLE4, so the bit count has to follow it. A case that wants
    // the two to disagree changes bitCount afterwards.
    layout.bitCount = compression == 1 ? 8 : 4;
    layout.compression = compression;
    layout.runLengths = std::move(codes);
    return layout;
}

// The height is signed because its sign carries the row order: -4 means four rows stored from the
// top down. The shape still reports such a height as 4.
BitmapLayout Sized(int32_t width, int32_t height)
{
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    return layout;
}

// The defaults describe a complete chain: 16, 8, 4, 2 and 1 make 5 levels. A caller that changes
// the side must change the level count with it, as 8 has only 4 levels. A FourCC of 0 leaves the
// pixels uncompressed.
DdsLayout Chain(uint32_t fourCc = 0, uint32_t side = 16, uint32_t levels = 5)
{
    DdsLayout layout;
    layout.width = side;
    layout.height = side;
    layout.mipCount = levels;
    layout.fourCc = fourCc;
    return layout;
}

// Describes the pixels by flags, bit count and masks and leaves the size at the default 16 x 16
// with one level. The flags choose how the masks are read, so they must agree: the rows below pair
// 0x40 with colour masks, 0x41 with colour and alpha, 0x2 with alpha alone and 0x20000 with
// luminance in the first mask.
DdsLayout Masked(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    DdsLayout layout;
    layout.formatFlags = flags;
    layout.bitCount = bits;
    layout.masks[0] = r;
    layout.masks[1] = g;
    layout.masks[2] = b;
    layout.masks[3] = a;
    return layout;
}

// ---- accepted shapes ---------------------------------------------------------

struct GoodCase
{
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // just letters, digits and underscores, or GoogleTest rejects it.
    const char* name;
    // A function rather than the bytes, so the file is built when its test runs and not while the
    // table is being initialised at program start.
    std::function<Bytes()> file;
    // The shape the checker must report. A flat image has 1 face and a cube map 6; a volume also
    // counts as 1 face, its depth not being compared.
    uint32_t width, height, levels, faces;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// listing would show the raw bytes of the struct.
void PrintTo(const GoodCase& entry, std::ostream* out)
{
    *out << entry.name;
}

// Each row is a layout that must pass, with the shape expected from it. The odd-width row covers
// padding: 5 pixels of 3 bytes make 15, and the format rounds a row up to a multiple of 4, so it
// takes 16. The short palette shows that 16 colours are enough for 8-bit pixels.
const GoodCase kGoodBitmaps[] = {
    // tools/mediagen's height and normal maps: 24 bits, bottom-up, a 40-byte header.
    {"OursTwentyFourBits", [] { return Bitmap({}); }, 8, 4, 1, 1},
    {"OddWidthPaddedRows", [] { return Bitmap(Sized(5, 3)); }, 5, 3, 1, 1},
    {"TopDown", [] { return Bitmap(Sized(8, -4)); }, 8, 4, 1, 1},
    {"ThirtyTwoBits", [] { return Bitmap(Paletted(32)); }, 8, 4, 1, 1},
    {"SixteenBits", [] { return Bitmap(Paletted(16)); }, 8, 4, 1, 1},
    {"EightBitsPaletted", [] { return Bitmap(Paletted(8)); }, 8, 4, 1, 1},
    {"EightBitsShortPalette", [] { return Bitmap(Paletted(8, 16)); }, 8, 4, 1, 1},
    {"FourBitsPaletted", [] { return Bitmap(Paletted(4)); }, 8, 4, 1, 1},
    {"OneBit", [] { return Bitmap(Paletted(1)); }, 8, 4, 1, 1},
    {"BitFields565", [] { return Bitmap(Fields(40, 16, 0xF800, 0x07E0, 0x001F)); }, 8, 4, 1, 1},
    {"V5WithAlphaMask",
     [] { return Bitmap(Fields(124, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)); }, 8, 4,
     1, 1},
    {"V4HeaderPlain",
     []
     {
         BitmapLayout layout;
         layout.headerSize = 108;
         return Bitmap(layout);
     },
     8, 4, 1, 1},
    {"V3HeaderFields",
     [] { return Bitmap(Fields(56, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)); }, 8, 4, 1,
     1},
    {"CoreHeader",
     []
     {
         BitmapLayout layout;
         // The 12-byte core header is the oldest form and keeps its width and height in 16 bits
         // each, so the checker has to read its fields at other places than in the longer headers.
         layout.headerSize = 12;
         return Bitmap(layout);
     },
     8, 4, 1, 1},
    {"CoreHeaderPaletted",
     []
     {
         BitmapLayout layout = Paletted(8);
         // In a core bitmap a palette entry is 3 bytes, not 4, so 256 colours take 768 bytes after
         // the headers' 26.
         layout.headerSize = 12;
         return Bitmap(layout);
     },
     8, 4, 1, 1},
    {"Os2Header",
     []
     {
         BitmapLayout layout;
         layout.headerSize = 64;
         return Bitmap(layout);
     },
     8, 4, 1, 1},
    // A run, a delta, an absolute run with its pad byte, the ends of row and bitmap.
    {"Rle8",
     [] {
         // Row 0 fills exactly: a run of 4 reaches column 4, the delta of 1 right and 0 down
         // reaches 5, and the absolute run of 3 reaches 8. Its 3 bytes are followed by a pad byte
         // to keep the codes on even offsets. Row 1 is a single run of 8.
         return Bitmap(Runs(1, {4, 7, 0, 2, 1, 0, 0, 3, 1, 2, 3, 0, 0, 0, 8, 9, 0, 1}));
     },
     8, 2, 1, 1},
    // Ending with the last row's end, no end-of-bitmap code.
    {"Rle4",
     [] {
         // Row 0 is one run of 8. In row 1 the absolute run of 5 pixels needs 3 bytes at two
         // pixels a byte, then one pad byte, and the run of 3 brings the column to 8.
         return Bitmap(Runs(2, {8, 0x12, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 3, 0x77, 0, 0}));
     },
     8, 2, 1, 1},
};

// Surfaces that must pass, across uncompressed, block-compressed, cube and volume layouts. The
// level count expected is the one the layout asks for, which may be a single level of a longer
// possible chain.
const GoodCase kGoodSurfaces[] = {
    // tools/mediagen's decal textures: X8R8G8B8 with the whole chain.
    {"OursWithMips", [] { return Dds(Chain()); }, 16, 16, 5, 1},
    {"OneLevel", [] { return Dds(DdsLayout()); }, 16, 16, 1, 1},
    {"Dxt1WithMips", [] { return Dds(Chain(MakeFourCc("DXT1"))); }, 16, 16, 5, 1},
    {"Dxt5WithMips", [] { return Dds(Chain(MakeFourCc("DXT5"))); }, 16, 16, 5, 1},
    {"Dxt3NotMultipleOfFour",
     []
     {
         // Halving rounds down and stops at 1: 6 x 10, 3 x 5, 1 x 2 and 1 x 1 are the 4 levels.
         // Blocks round up, so the top level takes 2 x 3 blocks of 16 bytes and each of the two
         // smallest levels still takes a whole block.
         DdsLayout layout = Chain(MakeFourCc("DXT3"));
         layout.width = 6;
         layout.height = 10;
         layout.mipCount = 4;
         return Dds(layout);
     },
     6, 10, 4, 1},
    {"CubeMap",
     []
     {
         DdsLayout layout = Chain(MakeFourCc("DXT1"), 8, 4);
         layout.cube = true;
         return Dds(layout);
     },
     8, 8, 4, 6},
    {"Volume",
     []
     {
         // The depth halves with the sides: 8 x 8 x 4, 4 x 4 x 2, 2 x 2 x 1 and 1 x 1 x 1.
         DdsLayout layout = Chain(0, 8, 4);
         layout.depth = 4;
         return Dds(layout);
     },
     8, 8, 4, 1},
    {"Luminance8", [] { return Dds(Masked(0x20000, 8, 0xFF, 0, 0, 0)); }, 16, 16, 1, 1},
    {"Alpha8", [] { return Dds(Masked(0x2, 8, 0, 0, 0, 0xFF)); }, 16, 16, 1, 1},
    {"R5G6B5", [] { return Dds(Masked(0x40, 16, 0xF800, 0x07E0, 0x001F, 0)); }, 16, 16, 1, 1},
    {"R8G8B8", [] { return Dds(Masked(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0)); }, 16, 16, 1, 1},
    {"A8R8G8B8", [] { return Dds(Masked(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)); }, 16, 16,
     1, 1},
    {"MipCountWithoutItsFlag",
     []
     {
         Bytes bytes = Dds(Chain());
         // The count field itself still says 5, and the row expects 5 levels, so the checker must
         // go by the count and not by the flag.
         SetDwordAt(bytes, 8, 0x1007); // the flags without DDSD_MIPMAPCOUNT
         return bytes;
     },
     16, 16, 5, 1},
};

// Empty fixtures, one for each table, because GoogleTest ties a parameter list to a fixture class.
// One class for both would run the bitmap test over the surfaces too.
class GoodBitmap : public testing::TestWithParam<GoodCase>
{
};
class GoodSurface : public testing::TestWithParam<GoodCase>
{
};

// Runs an accepted file twice, first through the reader of its own kind, where the shape is
// compared, and then through CheckImageFile, which has to pick that reader from the first bytes.
void ExpectAccepted(Checker check, const GoodCase& entry)
{
    const CExactCopy bytes(entry.file());
    char fault[200] = "";
    ImageFileShape shape;
    // ASSERT leaves this function on a refusal, so the comparisons below never look at a shape
    // that was not filled in for an accepted file.
    ASSERT_TRUE(check(bytes.Data(), bytes.Size(), fault, sizeof(fault), &shape)) << fault;
    EXPECT_EQ(shape.width, entry.width);
    EXPECT_EQ(shape.height, entry.height);
    EXPECT_EQ(shape.levels, entry.levels);
    EXPECT_EQ(shape.faces, entry.faces);
    // The same through the signature.
    EXPECT_TRUE(CheckImageFile(bytes.Data(), bytes.Size(), fault, sizeof(fault), nullptr)) << fault;
}

TEST_P(GoodBitmap, IsAccepted)
{
    ExpectAccepted(CheckBitmapFile, GetParam());
}

TEST_P(GoodSurface, IsAccepted)
{
    ExpectAccepted(CheckDdsFile, GetParam());
}

// Names the generated tests after their rows; without it GoogleTest would number them, and
// inserting a row would rename those after it.
std::string GoodName(const testing::TestParamInfo<GoodCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, GoodBitmap, testing::ValuesIn(kGoodBitmaps), GoodName);
INSTANTIATE_TEST_SUITE_P(Shapes, GoodSurface, testing::ValuesIn(kGoodSurfaces), GoodName);

// ---- damaged files -------------------------------------------------------------

struct BadCase
{
    const char* name;
    std::function<Bytes()> file;
    // The whole expected text, compared exactly, with the byte offset at its end. Rewording a
    // fault in the checker therefore means changing its rows here. In the limit tables "" means
    // that the file must be accepted.
    const char* fault;
};

void PrintTo(const BadCase& entry, std::ostream* out)
{
    *out << entry.name;
}

// Overwrites one field of the default bitmap and leaves the rest whole, so the fault can only come
// from that field. Set word for a 16-bit field: planes at 26 and bit count at 28 are neighbours,
// and a 32-bit write to the first would also clear the second.
Bytes BitmapWith(size_t at, uint32_t value, bool word = false)
{
    Bytes bytes = Bitmap({});
    word ? SetWordAt(bytes, at, static_cast<uint16_t>(value)) : SetDwordAt(bytes, at, value);
    return bytes;
}

// Each row must report the expected fault first, so the table also fixes the order of the checks
// where a file has more than one. Offsets count from the start of the file: the 14-byte file
// header comes first, then the bitmap header at 14, with width at 18 and height at 22.
const BadCase kBadBitmaps[] = {
    {"NotABitmap", [] { return Bytes{'B', 'X', 0, 0, 0, 0}; },
     "not a BMP file: it does not start with \"BM\" (at byte 0)"},
    {"CutInTheFileHeader", [] { return Cut(Bitmap({}), 9); },
     "the BMP file header runs past the end of the file (at byte 6)"},
    {"HeaderPastTheEnd", [] { return Cut(Bitmap({}), 30); },
     "the bitmap header of 40 bytes runs past the end of the file (30 bytes) (at byte 14)"},
    {"FlippedHeaderSize", [] { return BitmapWith(14, 40 | 0x100); },
     "a bitmap header of 296 bytes (the format's are 12, 40, 52, 56, 64, 108 and 124) (at byte "
     "14)"},
    {"HugeWidth", [] { return Bitmap(Sized(100000, 4)); },
     "100000 x 4 pixels, a side longer than the 16384 a texture can have (at byte 18)"},
    {"HugeHeight", [] { return Bitmap(Sized(8, 70000)); },
     "8 x 70000 pixels, a side longer than the 16384 a texture can have (at byte 22)"},
    {"NegativeWidth", [] { return BitmapWith(18, static_cast<uint32_t>(-8)); },
     "a width of -8 pixels (at byte 18)"},
    {"MostNegativeHeight", [] { return BitmapWith(22, 0x80000000u); },
     "a height of -2147483648 rows (at byte 22)"},
    {"ZeroHeight", [] { return BitmapWith(22, 0); }, "a height of 0 rows (at byte 22)"},
    // Times 4 bytes a pixel, 16384 x 16384 is 2^32: the platform's sizes wrap.
    {"ProductWrapsThirtyTwoBits",
     []
     {
         // Both sides are exactly at the limit of 16384, so the side check lets them through and
         // only the pixel count can refuse: 2^28 pixels against the bound of 67108864, which is
         // 2^26.
         Bytes bytes = BitmapWith(18, 16384);
         SetDwordAt(bytes, 22, 16384);
         return bytes;
     },
     "16384 x 16384 pixels, more than the 67108864 an image may have (at byte 18)"},
    {"FlippedPlanes", [] { return BitmapWith(26, 1 | 2, true); },
     "3 colour planes, not 1 (at byte 26)"},
    {"FlippedBitCount", [] { return BitmapWith(28, 24 | 0x40, true); },
     "88 bits per pixel (the format's are 1, 4, 8, 16, 24 and 32) (at byte 28)"},
    {"FlippedCompression", [] { return BitmapWith(30, 4); },
     "compression 4, which the platform's reader cannot decode (at byte 30)"},
    {"PalettePastTheEnd", [] { return Cut(Bitmap(Paletted(8)), 154); },
     "a palette of 256 colours that runs past the end of the file (154 bytes) (at byte 54)"},
    {"CorePalettePastTheEnd",
     []
     {
         // The core palette starts at 14 + 12 = 26 and ends at 26 + 768 = 794, so a file cut to
         // 400 bytes ends within it.
         BitmapLayout layout = Paletted(8);
         layout.headerSize = 12;
         return Cut(Bitmap(layout), 400);
     },
     "a palette of 256 colours that runs past the end of the file (400 bytes) (at byte 26)"},
    {"ColoursUsedAboveBitCount", [] { return Bitmap(Paletted(4, 17)); },
     "17 colours used, more than 4 bits can index (at byte 46)"},
    {"DataOffsetPastTheEnd", [] { return BitmapWith(10, 5000); },
     "pixels at byte 5000, past the end of the file (150 bytes) (at byte 10)"},
    {"DataOffsetInsideTheHeaders", [] { return BitmapWith(10, 20); },
     "pixels at byte 20, inside the headers (at byte 10)"},
    {"RowsPastTheEnd", [] { return Cut(Bitmap({}), 149); },
     "4 rows of 24 bytes from byte 54, past the end of the file (149 bytes) (at byte 10)"},
    {"MasksPastTheEnd", [] { return Cut(Bitmap(Fields(40, 16, 0xF800, 0x07E0, 0x001F)), 60); },
     "the colour masks run past the end of the file (at byte 54)"},
    {"OverlappingMasks", [] { return Bitmap(Fields(40, 16, 0xF800, 0x0FE0, 0x001F)); },
     "colour masks that overlap (at byte 58)"},
    {"MaskWiderThanThePixel", [] { return Bitmap(Fields(40, 16, 0xFF0000, 0x07E0, 0x001F)); },
     "a colour mask 0x00FF0000 wider than 16 bits (at byte 54)"},
    {"MasksForEightBits", [] { return Bitmap(Fields(40, 8, 0xE0, 0x1C, 0x03)); },
     "colour masks for 8-bit pixels (only 16 and 32 have them) (at byte 28)"},
    {"RleOfTheWrongBitCount",
     []
     {
         BitmapLayout layout = Runs(1, {0, 1});
         // Must come after Runs, which has already set 8 bits to match RLE8.
         layout.bitCount = 4;
         return Bitmap(layout);
     },
     "RLE8 compression of 4-bit pixels (at byte 28)"},
    {"TopDownRle",
     []
     {
         BitmapLayout layout = Runs(1, {0, 1});
         layout.height = -2;
         return Bitmap(layout);
     },
     "a top-down bitmap with RLE compression, which the format does not allow (at byte 22)"},
    {"RleRunPastTheRow",
     [] {
         // The codes start at 1078: 54 bytes of headers and a palette of 256 entries of 4 bytes.
         return Bitmap(Runs(1, {9, 1, 0, 1}));
     },
     "an RLE run of 9 pixels past the end of row 0 (8 wide) (at byte 1078)"},
    {"RleAbsoluteRunPastTheRow",
     [] {
         // With 4 bits the palette has 16 entries, so the codes start at 54 + 64 = 118. The first
         // run takes 2 bytes and 4 columns; the absolute run at 120 would then reach column 10 of
         // 8.
         return Bitmap(Runs(2, {4, 1, 0, 6, 1, 2, 3, 0}));
     },
     "an RLE run of 6 pixels past the end of row 0 (8 wide) (at byte 120)"},
    {"RleDeltaPastTheBitmap",
     [] {
         // A delta of 0 right and 5 down, from row 0 of a bitmap with 2 rows.
         return Bitmap(Runs(1, {0, 2, 0, 5}));
     },
     "an RLE delta that moves past the bitmap's 8 x 2 pixels (at byte 1078)"},
    {"RleEndsEarly",
     [] {
         // Row 0 is complete and closed, but the 4 bytes of codes end at 1082 with row 1 neither
         // filled nor closed, and with no end-of-bitmap code to permit that.
         return Bitmap(Runs(1, {8, 1, 0, 0}));
     },
     "the RLE data ends in row 1 of 2 (at byte 1082)"},
};

// Overwrites one 32-bit field after the file is written, so the header can say what the layout's
// writer would not pair with this data. Offsets include the 4 signature bytes, and a DDS header
// stores height, at 12, before width, at 16.
Bytes SurfaceWith(size_t at, uint32_t value, const DdsLayout& layout = DdsLayout())
{
    Bytes bytes = Dds(layout);
    SetDwordAt(bytes, at, value);
    return bytes;
}

// The side and level count apply to each of the six faces. Each face stores its own chain in turn,
// so face 5 of an 8 x 8 cube with one level starts at 128 + 5 x 256 = 1408.
DdsLayout CubeOf(uint32_t side, uint32_t levels)
{
    DdsLayout layout = Chain(0, side, levels);
    layout.cube = true;
    return layout;
}

// Pixel data starts at 128, after the signature and the 124-byte header. The cut rows follow from
// that: the chain's levels take 1024, 256, 64, 16 and 4 bytes, which ends at 1492, so 1491 loses
// one byte of level 4. In DXT1 they take 128, 32, 8, 8 and 8, which ends at 312.
const BadCase kBadSurfaces[] = {
    {"NotASurface", [] { return Bytes{'D', 'D', 'S', '!', 124, 0, 0, 0}; },
     "not a DDS file: it does not start with \"DDS \" (at byte 0)"},
    {"HeaderPastTheEnd", [] { return Cut(Dds({}), 100); },
     "the DDS header runs past the end of the file (100 bytes) (at byte 4)"},
    {"WrongHeaderSize", [] { return SurfaceWith(4, 125); },
     "a DDS header of 125 bytes, not 124 (at byte 4)"},
    {"WrongPixelFormatSize", [] { return SurfaceWith(76, 24); },
     "a pixel format of 24 bytes, not 32 (at byte 76)"},
    {"ZeroWidth", [] { return SurfaceWith(16, 0); }, "a width of 0 pixels (at byte 16)"},
    {"HugeHeight", [] { return SurfaceWith(12, 0x10000); },
     "16 x 65536 x 1 pixels, a side longer than the 16384 a texture can have (at byte 12)"},
    // 16384 x 16384 pixels of 4 bytes are 2^32 bytes: the platform's sizes wrap.
    {"SizeTimesFourWrapsThirtyTwoBits",
     []
     {
         // Each side is at its own limit, so the refusal has to come from the product, which must
         // be worked out in more than 32 bits once the bytes per pixel come in.
         Bytes bytes = Dds({});
         SetDwordAt(bytes, 12, 16384);
         SetDwordAt(bytes, 16, 16384);
         return bytes;
     },
     "16384 x 16384 x 1 pixels, more than the 67108864 an image may have (at byte 16)"},
    {"MipCountAllOnes", [] { return SurfaceWith(28, 0xFFFFFFFFu, Chain()); },
     "4294967295 mip levels, more than the 5 of 16 x 16 x 1 pixels (at byte 28)"},
    {"MipCountAboveTheChain", [] { return SurfaceWith(28, 6, Chain()); },
     "6 mip levels, more than the 5 of 16 x 16 x 1 pixels (at byte 28)"},
    {"PaletteFormatWithoutPalette", [] { return Dds(Masked(0x20, 8, 0, 0, 0, 0)); },
     "a palette format, whose palette a DDS file cannot hold (at byte 80)"},
    {"UnknownFourCc", [] { return SurfaceWith(84, MakeFourCc("ATI2"), Chain(MakeFourCc("DXT5"))); },
     "the FourCC \"ATI2\" (0x32495441), a format Direct3D 9 cannot read (at byte 84)"},
    {"Direct3D10Header",
     [] { return SurfaceWith(84, MakeFourCc("DX10"), Chain(MakeFourCc("DXT1"))); },
     "the FourCC \"DX10\" (0x30315844), a format Direct3D 9 cannot read (at byte 84)"},
    {"NoKindOfPixel", [] { return SurfaceWith(80, 0); },
     "a pixel format (flags 0x00000000) that names no kind of pixel (at byte 80)"},
    {"FlippedBitCount", [] { return SurfaceWith(88, 32 | 16); },
     "48 bits per pixel (the format's are 8, 16, 24 and 32) (at byte 88)"},
    {"MaskWiderThanThePixel", [] { return Dds(Masked(0x40, 16, 0xFF0000, 0x07E0, 0x001F, 0)); },
     "a colour mask 0x00FF0000 wider than 16 bits (at byte 92)"},
    {"LevelPastTheEnd", [] { return Cut(Dds(Chain()), 1491); },
     "mip level 4 (1 x 1 x 1 pixels, 4 bytes) runs past the end of the file (1491 bytes) (at "
     "byte 1488)"},
    {"CompressedLevelPastTheEnd", [] { return Cut(Dds(Chain(MakeFourCc("DXT1"))), 311); },
     "mip level 4 (1 x 1 x 1 pixels, 8 bytes) runs past the end of the file (311 bytes) (at "
     "byte 304)"},
    {"OnlyTheTopLevel", [] { return Cut(Dds(Chain()), 1152); },
     "mip level 1 (8 x 8 x 1 pixels, 256 bytes) runs past the end of the file (1152 bytes) (at "
     "byte 1152)"},
    {"VolumeSlicesPastTheEnd",
     []
     {
         DdsLayout layout;
         layout.width = layout.height = 8;
         layout.depth = 4;
         // The four slices take 4 x 256 = 1024 bytes, of which 1000 are kept. One slice would fit,
         // so the row fails if the depth is left out of the level's size.
         return Cut(Dds(layout), 128 + 1000);
     },
     "mip level 0 (8 x 8 x 4 pixels, 1024 bytes) runs past the end of the file (1128 bytes) (at "
     "byte 128)"},
    {"CubeFacePastTheEnd", [] { return Cut(Dds(CubeOf(8, 1)), 1663); },
     "mip level 0 of face 5 (8 x 8 pixels, 256 bytes) runs past the end of the file (1663 "
     "bytes) (at byte 1408)"},
    {"CubeFlagsWithoutFaces", [] { return SurfaceWith(112, 0x200, CubeOf(8, 1)); },
     "a cube map that names 0 of its 6 faces (at byte 112)"},
    {"CubeWithFiveFaces", [] { return SurfaceWith(112, 0x200 | 0x7C00, CubeOf(8, 1)); },
     "a cube map that names 5 of its 6 faces (at byte 112)"},
    {"CubeAndVolume", [] { return SurfaceWith(112, 0x200 | 0xFC00 | 0x200000, CubeOf(8, 1)); },
     "both a cube map and a volume (at byte 112)"},
    {"CubeNotSquare", [] { return SurfaceWith(12, 4, CubeOf(8, 1)); },
     "cube map faces of 8 x 4 pixels, not square (at byte 16)"},
};

class BadBitmap : public testing::TestWithParam<BadCase>
{
};
class BadSurface : public testing::TestWithParam<BadCase>
{
};

// The fault must be the same whether the bitmap reader is called directly or through
// CheckImageFile. The row with a wrong signature is the exception: CheckImageFile then has no
// reader to hand the file to and gives a fault of its own.
TEST_P(BadBitmap, IsRefusedWithItsFault)
{
    const Bytes bytes = GetParam().file();
    EXPECT_EQ(Fault(CheckBitmapFile, bytes), GetParam().fault);
    // Wrapping the literal in std::string compares the characters; two plain char pointers would
    // be compared by address.
    EXPECT_EQ(Fault(CheckImageFile, bytes), GetParam().name == std::string("NotABitmap")
                                                ? "neither a BMP file (\"BM\") nor a DDS file "
                                                  "(\"DDS \"), the two kinds of image the "
                                                  "program reads (at byte 0)"
                                                : GetParam().fault);
}

TEST_P(BadSurface, IsRefusedWithItsFault)
{
    const Bytes bytes = GetParam().file();
    EXPECT_EQ(Fault(CheckDdsFile, bytes), GetParam().fault);
}

// Shared by the damage and the limit suites, since both use BadCase rows.
std::string BadName(const testing::TestParamInfo<BadCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Damages, BadBitmap, testing::ValuesIn(kBadBitmaps), BadName);
INSTANTIATE_TEST_SUITE_P(Damages, BadSurface, testing::ValuesIn(kBadSurfaces), BadName);

// ---- every limit at its edge -------------------------------------------------------
// The largest value each limit and size field takes and the first it refuses,
// and values that wrap 32 bits: "" where the file is accepted. The default
// bitmap is 8 x 4 pixels of 24 bits, 150 bytes with its pixels at byte 54; the
// default surface 16 x 16 of 32 bits, one level, 1152 bytes.

Bytes BitmapWithSides(uint32_t width, uint32_t height)
{
    // Only the header changes; the file keeps its 96 bytes of pixels. Huge sides can be tried
    // without building a huge file, and sides within the limits are then refused for their missing
    // rows, which proves that the earlier checks let them pass.
    Bytes bytes = BitmapWith(18, width);
    SetDwordAt(bytes, 22, height);
    return bytes;
}

// Patches the sides into a small surface. A depth of 0 asks for a flat one, so a volume whose
// depth field is 0 cannot be made this way.
Bytes SurfaceWithSides(uint32_t width, uint32_t height, uint32_t depth = 0)
{
    DdsLayout layout;
    // A real volume is written first, so that the header is marked as one before its depth is
    // changed. Its 8 x 8 x 4 pixels take the same 1024 bytes as the flat 16 x 16, so both kinds
    // make a file of 1152 bytes and the faults name the same size.
    layout.depth = depth > 0 ? 4 : 0;
    layout.width = layout.height = depth > 0 ? 8 : 16;
    Bytes bytes = Dds(layout);
    SetDwordAt(bytes, 16, width);
    SetDwordAt(bytes, 12, height);
    if (depth > 0)
        SetDwordAt(bytes, 24, depth);
    return bytes;
}

// The longest of the three sides sets the chain: 2 x 2 x 16 has 5 levels because of its depth,
// while 8 x 8 x 4 has 4 because of its sides.
DdsLayout VolumeOf(uint32_t side, uint32_t depth, uint32_t levels)
{
    DdsLayout layout = Chain(0, side, levels);
    layout.depth = depth;
    return layout;
}

// Rows come mostly as neighbours, a value at the limit and the next one past it. A file accepted
// at its limit expects "". Where the largest value would need a file too big to build, the row
// expects the next check's fault instead: 8192 x 8192 is exactly 67108864 pixels and then lacks
// its rows of 8192 x 3 bytes.
const BadCase kEdgeBitmaps[] = {
    {"WidestRowATextureHas", [] { return Bitmap(Sized(16384, 1)); }, ""},
    {"RowOnePixelWiderThanATexture", [] { return Bitmap(Sized(16385, 1)); },
     "16385 x 1 pixels, a side longer than the 16384 a texture can have (at byte 18)"},
    {"TallestColumnATextureHas", [] { return Bitmap(Sized(1, 16384)); }, ""},
    {"ColumnOneRowTallerThanATexture", [] { return Bitmap(Sized(1, 16385)); },
     "1 x 16385 pixels, a side longer than the 16384 a texture can have (at byte 22)"},
    // 8192 x 8192 passes the pixel bound and then lacks its rows.
    {"MostPixelsAnImageMayHave", [] { return BitmapWithSides(8192, 8192); },
     "8192 rows of 24576 bytes from byte 54, past the end of the file (150 bytes) (at byte 10)"},
    {"OneRowOfPixelsMoreThanAnImageMayHave", [] { return BitmapWithSides(8192, 8193); },
     "8192 x 8193 pixels, more than the 67108864 an image may have (at byte 18)"},
    {"SidesOfTwoToTheSixteen", [] { return BitmapWithSides(65536, 65536); },
     "65536 x 65536 pixels, a side longer than the 16384 a texture can have (at byte 18)"},
    {"WidthAllOnes", [] { return BitmapWith(18, 0xFFFFFFFFu); },
     "a width of -1 pixels (at byte 18)"},
    {"HeightAllOnesIsOneRowTopDown", [] { return BitmapWith(22, 0xFFFFFFFFu); }, ""},
    {"HeaderOfOneByteMore", [] { return BitmapWith(14, 125); },
     "a bitmap header of 125 bytes (the format's are 12, 40, 52, 56, 64, 108 and 124) (at byte "
     "14)"},
    {"PixelsOneByteIntoTheHeader", [] { return BitmapWith(10, 53); },
     "pixels at byte 53, inside the headers (at byte 10)"},
    {"PixelsAtTheEndOfTheFile", [] { return BitmapWith(10, 150); },
     "pixels at byte 150, past the end of the file (150 bytes) (at byte 10)"},
    {"PixelsAtAllOnes", [] { return BitmapWith(10, 0xFFFFFFFFu); },
     "pixels at byte 4294967295, past the end of the file (150 bytes) (at byte 10)"},
    {"RowsOneByteShort", [] { return Cut(Bitmap({}), 149); },
     "4 rows of 24 bytes from byte 54, past the end of the file (149 bytes) (at byte 10)"},
    // 2^30 colours of 4 bytes are 2^32 bytes: 0 in 32 bits.
    {"PaletteOfFourGigabytes", [] { return BitmapWith(46, 0x40000000u); },
     "a palette of 1073741824 colours that runs past the end of the file (150 bytes) (at byte "
     "54)"},
    {"PaletteOfAllOnesColours", [] { return BitmapWith(46, 0xFFFFFFFFu); },
     "a palette of 4294967295 colours that runs past the end of the file (150 bytes) (at byte "
     "54)"},
    {"EveryColourFourBitsIndex", [] { return Bitmap(Paletted(4, 16)); }, ""},
    {"EveryColourEightBitsIndex", [] { return Bitmap(Paletted(8, 256)); }, ""},
    {"OneColourMoreThanEightBitsIndex", [] { return Bitmap(Paletted(8, 257)); },
     "257 colours used, more than 8 bits can index (at byte 46)"},
    {"PaletteOneByteShort", [] { return Cut(Bitmap(Paletted(8)), 1077); },
     "a palette of 256 colours that runs past the end of the file (1077 bytes) (at byte 54)"},
    {"MaskOneBitWiderThanThePixel", [] { return Bitmap(Fields(40, 16, 0x10000, 0x07E0, 0x001F)); },
     "a colour mask 0x00010000 wider than 16 bits (at byte 54)"},
    {"MasksOneByteShort", [] { return Cut(Bitmap(Fields(40, 16, 0xF800, 0x07E0, 0x001F)), 65); },
     "the colour masks run past the end of the file (at byte 54)"},
    {"MasksAndNoPixels", [] { return Cut(Bitmap(Fields(40, 16, 0xF800, 0x07E0, 0x001F)), 66); },
     "pixels at byte 66, past the end of the file (66 bytes) (at byte 10)"},
    {"RleRunToTheEndOfTheRow",
     [] {
         // Both runs end at column 8, one past the last pixel. That is a valid place to stand, as
         // long as no further pixel is written there.
         return Bitmap(Runs(1, {8, 1, 0, 0, 8, 1, 0, 1}));
     },
     ""},
    {"RleDeltaToTheLastRow",
     [] {
         // Moves from row 0 to row 1, the last. The end-of-bitmap code then closes the image with
         // its pixels unwritten, which is accepted.
         return Bitmap(Runs(1, {0, 2, 0, 1, 0, 1}));
     },
     ""},
    {"RleDeltaOneRowPastTheLast",
     [] {
         // Row 2 would be one past the last row, and a delta may not land there, although a delta
         // may land at column 8.
         return Bitmap(Runs(1, {0, 2, 0, 2}));
     },
     "an RLE delta that moves past the bitmap's 8 x 2 pixels (at byte 1078)"},
    {"RleDeltaToTheEndOfTheRow",
     [] {
         return Bitmap(Runs(1, {0, 2, 8, 0, 0, 1}));
     },
     ""},
    {"RleDeltaOnePixelPastTheRow",
     [] {
         return Bitmap(Runs(1, {0, 2, 9, 0}));
     },
     "an RLE delta that moves past the bitmap's 8 x 2 pixels (at byte 1078)"},
    {"RleAbsoluteRunToTheEndOfTheRow",
     [] {
         // Eight pixels fill 4 bytes, an even number, so no pad byte follows and the end-of-row
         // code comes next.
         return Bitmap(Runs(2, {0, 8, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 1}));
     },
     ""},
    {"RleAbsoluteRunOnePixelPastTheRow",
     [] {
         return Bitmap(Runs(2, {0, 9, 0x12, 0x34, 0x56, 0x78, 0x9A, 0}));
     },
     "an RLE run of 9 pixels past the end of row 0 (8 wide) (at byte 118)"},
    {"RleAbsoluteRunWithItsPadding",
     [] {
         // The end-of-bitmap code is taken in row 0 as well; stopping early is allowed when the
         // codes say so.
         return Bitmap(Runs(1, {0, 3, 1, 2, 3, 0, 0, 1}));
     },
     ""},
    {"RleAbsoluteRunWithoutItsPadding",
     [] {
         // The pad byte counts as part of the run: the 3 pixels are there, yet the run needs 4
         // bytes from 1080 and the file has 3.
         return Bitmap(Runs(1, {0, 3, 1, 2, 3}));
     },
     "an RLE run runs past the end of the file (at byte 1080)"},
    {"RleEndsAfterTheLastRun",
     [] {
         // Now the pad byte is present, so the run passes and the codes end at 1078 + 6 = 1084.
         // What is missing is an end code, and the fault moves to that.
         return Bitmap(Runs(1, {0, 3, 1, 2, 3, 0}));
     },
     "the RLE data ends in row 0 of 2 (at byte 1084)"},
};

// The same pairs for surfaces. The volume rows need all three sides in the product: 128 x 64 x
// 8192 is exactly 2^26 pixels, and one slice more is refused although each side is within 16384.
const BadCase kEdgeSurfaces[] = {
    {"WidestRowATextureHas",
     []
     {
         DdsLayout layout;
         layout.width = 16384;
         layout.height = 1;
         return Dds(layout);
     },
     ""},
    {"RowOnePixelWiderThanATexture", [] { return SurfaceWithSides(16385, 1); },
     "16385 x 1 x 1 pixels, a side longer than the 16384 a texture can have (at byte 16)"},
    {"ColumnOneRowTallerThanATexture", [] { return SurfaceWithSides(1, 16385); },
     "1 x 16385 x 1 pixels, a side longer than the 16384 a texture can have (at byte 12)"},
    {"MostPixelsAnImageMayHave", [] { return SurfaceWithSides(8192, 8192); },
     "mip level 0 (8192 x 8192 x 1 pixels, 268435456 bytes) runs past the end of the file (1152 "
     "bytes) (at byte 128)"},
    {"OneRowOfPixelsMoreThanAnImageMayHave", [] { return SurfaceWithSides(8192, 8193); },
     "8192 x 8193 x 1 pixels, more than the 67108864 an image may have (at byte 16)"},
    {"SidesOfTwoToTheSixteen", [] { return SurfaceWithSides(65536, 65536); },
     "65536 x 65536 x 1 pixels, a side longer than the 16384 a texture can have (at byte 16)"},
    {"WidthAllOnes", [] { return SurfaceWithSides(0xFFFFFFFFu, 16); },
     "4294967295 x 16 x 1 pixels, a side longer than the 16384 a texture can have (at byte 16)"},
    {"DeepestVolumeATextureHas", [] { return SurfaceWithSides(8, 8, 16384); },
     "mip level 0 (8 x 8 x 16384 pixels, 4194304 bytes) runs past the end of the file (1152 "
     "bytes) (at byte 128)"},
    {"VolumeOneSliceDeeperThanATexture", [] { return SurfaceWithSides(8, 8, 16385); },
     "8 x 8 x 16385 pixels, a side longer than the 16384 a texture can have (at byte 24)"},
    {"VolumeDepthAllOnes", [] { return SurfaceWithSides(8, 8, 0xFFFFFFFFu); },
     "8 x 8 x 4294967295 pixels, a side longer than the 16384 a texture can have (at byte 24)"},
    // Three sides whose product passes 2^26 only with the depth.
    {"MostPixelsAVolumeMayHave", [] { return SurfaceWithSides(128, 64, 8192); },
     "mip level 0 (128 x 64 x 8192 pixels, 268435456 bytes) runs past the end of the file (1152 "
     "bytes) (at byte 128)"},
    {"OneSliceMoreThanAVolumeMayHave", [] { return SurfaceWithSides(128, 64, 8193); },
     "128 x 64 x 8193 pixels, more than the 67108864 an image may have (at byte 16)"},
    {"VolumeWithItsWholeChain", [] { return Dds(VolumeOf(2, 16, 5)); }, ""},
    {"VolumeWithOneLevelBeyondItsChain", [] { return Dds(VolumeOf(8, 4, 5)); },
     "5 mip levels, more than the 4 of 8 x 8 x 4 pixels (at byte 28)"},
    {"RowWithItsWholeChain",
     []
     {
         DdsLayout layout = Chain(0, 16, 5);
         // The width alone carries the chain: 16, 8, 4, 2 and 1, with the height held at 1 rather
         // than halved to 0.
         layout.height = 1;
         return Dds(layout);
     },
     ""},
    {"WholeChainOneByteShort", [] { return Cut(Dds(Chain()), 1491); },
     "mip level 4 (1 x 1 x 1 pixels, 4 bytes) runs past the end of the file (1491 bytes) (at "
     "byte 1488)"},
    {"HeaderSizeAllOnes", [] { return SurfaceWith(4, 0xFFFFFFFFu); },
     "a DDS header of 4294967295 bytes, not 124 (at byte 4)"},
    {"PixelFormatSizeAllOnes", [] { return SurfaceWith(76, 0xFFFFFFFFu); },
     "a pixel format of 4294967295 bytes, not 32 (at byte 76)"},
    {"MaskOneBitWiderThanSixteenBits",
     [] { return Dds(Masked(0x40, 16, 0x10000, 0x07E0, 0x001F, 0)); },
     "a colour mask 0x00010000 wider than 16 bits (at byte 92)"},
    {"MaskOneBitWiderThanTwentyFourBits",
     [] { return Dds(Masked(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0x1000000)); },
     "a colour mask 0x01000000 wider than 24 bits (at byte 104)"},
};

// These take BadCase rows as well, but in suites of their own, since a row here may expect
// acceptance.
class EdgeBitmap : public testing::TestWithParam<BadCase>
{
};
class EdgeSurface : public testing::TestWithParam<BadCase>
{
};

// One comparison serves both sides of a limit, because Fault gives "" for an accepted file.
TEST_P(EdgeBitmap, IsTakenUpToItsLimitAndRefusedPastIt)
{
    EXPECT_EQ(Fault(CheckBitmapFile, GetParam().file()), GetParam().fault);
}

TEST_P(EdgeSurface, IsTakenUpToItsLimitAndRefusedPastIt)
{
    EXPECT_EQ(Fault(CheckDdsFile, GetParam().file()), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Limits, EdgeBitmap, testing::ValuesIn(kEdgeBitmaps), BadName);
INSTANTIATE_TEST_SUITE_P(Limits, EdgeSurface, testing::ValuesIn(kEdgeSurfaces), BadName);

// ---- every cut, other kinds, the fault buffer ------------------------------------

TEST(ImageFileCheck, RefusesEveryCutOfAWholeFile)
{
    // One file for each way the end is reached: plain rows, a palette before the rows, a mip
    // chain, compressed blocks and cube faces with chains.
    for (const Bytes& whole : {Bitmap({}), Bitmap(Paletted(8)), Dds(Chain()),
                               Dds(Chain(MakeFourCc("DXT1"))), Dds(CubeOf(8, 4))})
    {
        // The whole file has to pass first; if it were refused, the refusals of its cuts would
        // prove nothing.
        ASSERT_EQ(Fault(CheckImageFile, whole), "");
        // Runs from the empty file up to one byte short. For the last cut to be refused the file
        // must have no spare bytes at its end, so the files listed above must be exactly as long
        // as their contents need.
        for (size_t size = 0; size < whole.size(); ++size)
            EXPECT_NE(Fault(CheckImageFile, Cut(whole, size)), "") << "cut at " << size;
    }
}

// Covers input that matches no reader, input with no bytes at all, which gets its own fault rather
// than the one about signatures, and a valid file handed to the reader of the other kind.
TEST(ImageFileCheck, RefusesOtherKindsOfFile)
{
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(Fault(CheckImageFile, png),
              "neither a BMP file (\"BM\") nor a DDS file (\"DDS \"), the two kinds of image the "
              "program reads (at byte 0)");
    EXPECT_EQ(Fault(CheckImageFile, Bytes()), "an empty file (at byte 0)");
    EXPECT_EQ(Fault(CheckDdsFile, Bitmap({})),
              "not a DDS file: it does not start with \"DDS \" (at byte 0)");
}

TEST(ImageFileCheck, CutsALongFaultToItsBufferAndAcceptsNone)
{
    const CExactCopy bytes(Bitmap(Sized(8, 70000)));
    // Room for 11 characters and the terminator, so the text "8 x 70000 pixels, ..." must stop
    // after "8 x 70000 p".
    char fault[12];
    // Filled with a non-zero byte so that the terminator found by the comparison has to be the
    // checker's own.
    std::memset(fault, 'x', sizeof(fault));
    EXPECT_FALSE(CheckBitmapFile(bytes.Data(), bytes.Size(), fault, sizeof(fault), nullptr));
    EXPECT_STREQ(fault, "8 x 70000 p");
    // A caller that does not want the text may pass no buffer, with size 0; the answer is still a
    // refusal.
    EXPECT_FALSE(CheckBitmapFile(bytes.Data(), bytes.Size(), nullptr, 0, nullptr));
    // A null file pointer is refused even with a non-zero size, so the checker must test it before
    // reading the signature.
    EXPECT_FALSE(CheckImageFile(nullptr, 10, fault, sizeof(fault), nullptr));
}

#ifdef PARALLAX_RUN_DIR
// Compiled just when PARALLAX_RUN_DIR is defined. The macro must expand to something a std::string
// can be built from, and it needs no trailing slash, as one is added here.
Bytes ReadRunFile(const char* name)
{
    return ReadFileBytes(std::string(PARALLAX_RUN_DIR) + "/" + name);
}

// Checks the files on disk rather than ones put together in memory, and compares bitCount, which
// the tables of accepted shapes do not.
TEST(ImageFileCheck, PassesTheBuiltMedia)
{
    struct Medium
    {
        const char* name;
        // One side is enough because these images are square. For the surfaces, levels is the full
        // chain: 512 is 2^9 and has 10 levels, 256 is 2^8 and has 9. The bitmaps have a single
        // level.
        uint32_t side, levels, bits;
    };
    for (const Medium& medium :
         {Medium{"height.bmp", 512, 1, 24}, Medium{"normal.bmp", 512, 1, 24},
          Medium{"brick-red.dds", 512, 10, 32}, Medium{"brick-slate.dds", 512, 10, 32},
          Medium{"brick-sand.dds", 512, 10, 32}, Medium{"ground.dds", 256, 9, 32}})
    {
        const CExactCopy bytes(ReadRunFile(medium.name));
        char fault[200] = "";
        ImageFileShape shape;
        // A refused file ends the test here, so the files after it in the list are not tried in
        // that run; the name in the message tells which one it was.
        ASSERT_TRUE(CheckImageFile(bytes.Data(), bytes.Size(), fault, sizeof(fault), &shape))
            << medium.name << ": " << fault;
        EXPECT_EQ(shape.width, medium.side) << medium.name;
        EXPECT_EQ(shape.height, medium.side) << medium.name;
        EXPECT_EQ(shape.levels, medium.levels) << medium.name;
        EXPECT_EQ(shape.bitCount, medium.bits) << medium.name;
    }
}
#endif
} // namespace
