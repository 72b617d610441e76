// The atlas and text arithmetic: sizes, margins, texel conversion, the row
// layout, line widths and the vertices of a glyph quad. Plain C++, also run
// natively under the sanitizers.
#include "font/GlyphLayout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// The pairs 15/16, 30/31 and 60/61 sit on either side of each step, so a comparison that is off by
// one fails here: 15 points still get 256, 16 already get 512. Beyond 60 the size stays at 2048,
// even for 500 points.
TEST(GlyphLayout, ChoosesTheAtlasSizeFromThePointSize)
{
    const struct
    {
        uint32_t points;
        uint32_t size;
    } cases[] = {{1, 256},   {12, 256},  {15, 256},  {16, 512},  {30, 512},
                 {31, 1024}, {60, 1024}, {61, 2048}, {500, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(ChooseAtlasSize(c.points), c.size) << c.points << " points";
}

// The margin is the product rounded up: 16 gives 4.8 and so 5, 33 gives 9.9 and so 10, and only
// height 0 may give 0. The entries for 10, 20 and 30 also pin the precision. Rounded to single
// precision, their products would be exactly 3, 6 and 9, and the margins one texel smaller than
// expected here.
TEST(GlyphLayout, MarginIsAboveThreeTenthsOfTheLineHeight)
{
    // The single-precision 0.3 is slightly above 0.3, so multiples of ten
    // round up one texel further.
    const struct
    {
        int32_t height;
        uint32_t margin;
    } cases[] = {{0, 0}, {1, 1}, {10, 4}, {16, 5}, {19, 6}, {20, 7}, {30, 10}, {33, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeGlyphMargin(c.height), c.margin) << "height " << c.height;
}

// The top four bits of blue become the top four bits of the texel, and the other twelve are set:
// 0x1F keeps 1 and gives 0x1FFF. Coverage below 0x10 has no alpha left and must give 0x0000, not
// 0x0FFF.
TEST(GlyphLayout, ConvertsBlueCoverageToWhiteTexelsWithFourBitAlpha)
{
    const struct
    {
        uint32_t pixel;
        uint16_t texel;
    } cases[] = {{0x00000000, 0x0000},
                 {0x0000000F, 0x0000},
                 {0x00000010, 0x1FFF},
                 {0x0000001F, 0x1FFF},
                 {0x00000080, 0x8FFF},
                 {0x000000FF, 0xFFFF},
                 {0x00FFFFFF, 0xFFFF},
                 // Only the blue channel carries the coverage.
                 {0xFFFFFF00, 0x0000},
                 {0x00000020, 0x2FFF},
                 {0x00FF00F0, 0xFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(ConvertCoverageTexel(c.pixel), c.texel) << std::hex << c.pixel;
}

// A cell is the glyph plus a margin on its left and right. It stays on the row while pen x + width
// + margin is at most the atlas width, so equality still fits.
TEST(GlyphLayout, KeepsACellEndingExactlyAtTheAtlasEdgeOnItsRow)
{
    const uint32_t margin = 2, width = 64, height = 64;
    GlyphOrigin origin = {};
    GlyphRect rect = {};
    const struct
    {
        int32_t secondWidth;
        int32_t expectedX;
        int32_t expectedY;
    } cases[] = {
        // The first cell spans 0 to 24, the pen moves to 26.
        {36, 26, 0}, // 26 + 36 + 2 = 64: ends at the edge, stays on the row
        {37, 2, 11}, // one texel more: a new row, cy + 1 lower
    };
    for (const auto& c : cases)
    {
        // The pen marks the glyph, not its cell, so it starts one margin in to put the first
        // cell's left edge at 0. Vertically there is no margin, hence y starts at 0.
        GlyphPen pen = {margin, 0};
        ASSERT_TRUE(PlaceGlyph(pen, GlyphExtent{20, 10}, margin, width, height, origin, rect));
        // 2 + 20 + 2 * 2: the pen skips this cell's right margin and the next cell's left one.
        EXPECT_EQ(pen.x, 26u);
        ASSERT_TRUE(
            PlaceGlyph(pen, GlyphExtent{c.secondWidth, 10}, margin, width, height, origin, rect));
        EXPECT_EQ(origin.x, c.expectedX) << c.secondWidth;
        EXPECT_EQ(origin.y, c.expectedY) << c.secondWidth;
        // The origin is where the glyph itself goes, while the rect covers the whole cell in
        // texture coordinates, so it reaches one margin further on both sides.
        EXPECT_FLOAT_EQ(rect.left, (c.expectedX - 2.0f) / width);
        EXPECT_FLOAT_EQ(rect.right, (c.expectedX + c.secondWidth + 2.0f) / width);
        EXPECT_FLOAT_EQ(rect.top, c.expectedY / 64.0f);
        EXPECT_FLOAT_EQ(rect.bottom, (c.expectedY + 10.0f) / 64.0f);
        EXPECT_LE(rect.right, 1.0f);
    }
}

TEST(GlyphLayout, PlacesCellsSideBySideWithoutSharedTexels)
{
    const uint32_t margin = 3, width = 32, height = 32;
    GlyphPen pen = {margin, 0};
    GlyphOrigin origin = {};
    GlyphRect first = {}, second = {}, third = {};
    ASSERT_TRUE(PlaceGlyph(pen, GlyphExtent{5, 8}, margin, width, height, origin, first));
    ASSERT_TRUE(PlaceGlyph(pen, GlyphExtent{4, 8}, margin, width, height, origin, second));
    // The first cell covers 0 to 11 and the second glyph starts at 14: the first pen position, the
    // first width and two margins.
    EXPECT_EQ(origin.x, 3 + 5 + 6);
    EXPECT_FLOAT_EQ(second.left, first.right); // cells touch, [left, right) do not overlap
    EXPECT_FLOAT_EQ(second.left, 11.0f / 32);
    EXPECT_FLOAT_EQ(second.right, 21.0f / 32);
    // 21 + 3 + 6 + 3 = 33 > 32: next row.
    ASSERT_TRUE(PlaceGlyph(pen, GlyphExtent{6, 8}, margin, width, height, origin, third));
    // The new row starts with the pen back at the margin, and y is the cell height 8 plus one
    // spare texel.
    EXPECT_EQ(origin.x, 3);
    EXPECT_EQ(origin.y, 9);
}

// A glyph that finds no room still gets a usable rect: flat, so it shows nothing, but as wide as
// its cell, because line measuring takes the advance from the rect width.
TEST(GlyphLayout, LeavesRowsBelowTheAtlasOutWithRectsInsideIt)
{
    const uint32_t margin = 1, width = 16, height = 20;
    GlyphPen pen = {margin, 0};
    GlyphOrigin origin = {};
    GlyphRect rect = {};
    int placed = 0;
    // Rows of one 12-texel glyph each, 10 texels high, 11 apart: rows at 0
    // and 11 would reach 10 and 21; only the first fits in 20.
    for (int k = 0; k < 4; ++k)
    {
        // The calls for k = 1 to 3 must all fail: a failed call may not leave the pen where a
        // later glyph of the same size would be accepted.
        if (PlaceGlyph(pen, GlyphExtent{12, 10}, margin, width, height, origin, rect))
            ++placed;
        else
        {
            EXPECT_GE(rect.left, 0.0f);
            EXPECT_LE(rect.right, 1.0f);
            EXPECT_GE(rect.top, 0.0f);
            EXPECT_LE(rect.bottom, 1.0f);
            EXPECT_EQ(rect.top, rect.bottom) << "nothing to sample";
            // 12 texels plus a margin of 1 on both sides.
            EXPECT_FLOAT_EQ((rect.right - rect.left) * width, 14.0f) << "keeps the advance";
        }
    }
    EXPECT_EQ(placed, 1);
}

// The cell needs 70 + 2 * 2 = 74 texels, so a fresh row of 64 does not help either. Unclamped, the
// right edge would be 74 / 64, which is above 1.
TEST(GlyphLayout, LeavesOutAGlyphWiderThanTheAtlas)
{
    GlyphPen pen = {2, 0};
    GlyphOrigin origin = {};
    GlyphRect rect = {};
    EXPECT_FALSE(PlaceGlyph(pen, GlyphExtent{70, 10}, 2, 64, 64, origin, rect));
    EXPECT_LE(rect.right, 1.0f);
}

// Gives each glyph a different advance, equal to its table index, so a sum shows which characters
// were counted. The rects hold whole cells, so measuring has to take both margins off again.
class LineMeasure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Glyph k is (k + 2 * margin) texels wide in a 256 atlas.
        for (int k = 0; k < kGlyphTableSize; ++k)
            glyphs[k] = GlyphRect{0.0f, 0.0f, (k + 2.0f * kMargin) / kWidth, 0.1f};
    }
    // The advance that SetUp's rect leaves for c once the margins are gone. It holds only for
    // characters that have a table entry.
    static float Advance(char c) { return static_cast<float>(c - kFirstGlyphCode); }

    static const uint32_t kWidth = 256;
    static const uint32_t kMargin = 3;
    GlyphRect glyphs[kGlyphTableSize];
};

TEST_F(LineMeasure, SumsTheAdvancesOfTheFirstLine)
{
    EXPECT_FLOAT_EQ(MeasureLineAdvance("AB", glyphs, kWidth, 1.0f, kMargin),
                    Advance('A') + Advance('B'));
    EXPECT_FLOAT_EQ(MeasureLineAdvance("AB\nCDEF", glyphs, kWidth, 1.0f, kMargin),
                    Advance('A') + Advance('B'));
    // A newline in first place ends the line before anything is added, so the width is 0 as for an
    // empty string.
    EXPECT_FLOAT_EQ(MeasureLineAdvance("\nCDEF", glyphs, kWidth, 1.0f, kMargin), 0.0f);
    EXPECT_FLOAT_EQ(MeasureLineAdvance("", glyphs, kWidth, 1.0f, kMargin), 0.0f);
}

TEST_F(LineMeasure, SkipsCodesWithoutAGlyph)
{
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \xff escape. Where char is signed, \x80 and \xff are negative, so the range check must catch
    // codes below the table as well as above it.
    EXPECT_FLOAT_EQ(MeasureLineAdvance("A\x01\t\x1f\x7f\x80\xff"
                                       "B",
                                       glyphs, kWidth, 1.0f, kMargin),
                    Advance('A') + Advance('B'));
}

// The division by the scale applies to the whole cell, and the margins come off afterwards at full
// size. For a glyph of advance a that is 2 * (a + 6) - 6 = 2a + 6; taking the margins off first
// would give 2a.
TEST_F(LineMeasure, ScalesCellsBackUpForAShrunkenAtlas)
{
    // Cell width / 0.5 minus the margins.
    const float expected = 2.0f * (Advance('A') + 2.0f * kMargin) - 2.0f * kMargin;
    EXPECT_FLOAT_EQ(MeasureLineAdvance("A", glyphs, kWidth, 0.5f, kMargin), expected);
}

// The six vertices form a triangle list: bottom left, top left, bottom right, then top right,
// bottom right, top left. Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel
// shift lines texels up with pixels: x runs from 10 - 0.5 to 10 + 8 - 0.5 = 17.5.
TEST(GlyphQuad, IsTwoTrianglesShiftedHalfAPixel)
{
    const GlyphRect rect = {0.25f, 0.5f, 0.375f, 0.625f};
    const uint32_t colour = 0x80FFFF00;
    ScreenTextVertex v[6] = {};
    WriteGlyphQuad(v, 10.0f, 20.0f, 8.0f, 16.0f, colour, rect);

    const struct
    {
        float x, y, u, v;
    } expected[6] = {{9.5f, 35.5f, 0.25f, 0.625f},   {9.5f, 19.5f, 0.25f, 0.5f},
                     {17.5f, 35.5f, 0.375f, 0.625f}, {17.5f, 19.5f, 0.375f, 0.5f},
                     {17.5f, 35.5f, 0.375f, 0.625f}, {9.5f, 19.5f, 0.25f, 0.5f}};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_FLOAT_EQ(v[k].x, expected[k].x) << k;
        EXPECT_FLOAT_EQ(v[k].y, expected[k].y) << k;
        EXPECT_FLOAT_EQ(v[k].u, expected[k].u) << k;
        EXPECT_FLOAT_EQ(v[k].v, expected[k].v) << k;
        // Depth and rhw are compared exactly because they are fixed values, not results of
        // arithmetic.
        EXPECT_EQ(v[k].z, 0.9f) << k;
        EXPECT_EQ(v[k].rhw, 1.0f) << k;
        EXPECT_EQ(v[k].colour, colour) << k;
    }
}

} // namespace
