/*
 * Lays out glyphs in rows of a texture atlas and turns text into screen quads. PlaceGlyph moves a
 * caller-owned pen from glyph to glyph and yields texture rectangles as fractions of the atlas.
 * MeasureLineAdvance and WriteGlyphQuad take such rectangles, so the margin and atlas width used
 * for measuring must match those used for placing.
 */
#include "font/GlyphLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kMarginRatio = 0.3f;
const uint16_t kTexelWhite = 0x0FFF;
const float kHalfPixel = 0.5f;
} // namespace

// The bounds are exclusive: size 30 gives 512, size 31 gives 1024.
uint32_t ChooseAtlasSize(uint32_t pointSize)
{
    if (pointSize > 60)
        return 2048;
    if (pointSize > 30)
        return 1024;
    if (pointSize > 15)
        return 512;
    return 256;
}

uint32_t ComputeGlyphMargin(int32_t spaceHeight)
{
    // Widened to double, 0.3f lies slightly above 0.3, so a height of 10 rounds up to 4, not 3.
    return static_cast<uint32_t>(
        std::ceil(static_cast<double>(spaceHeight) * static_cast<double>(kMarginRatio)));
}

uint16_t ConvertCoverageTexel(uint32_t dibPixel)
{
    // Keeps the top four bits of the low byte as alpha over white: 0x80 becomes 0x8FFF, and
    // anything below 0x10 becomes 0.
    const uint16_t alpha = static_cast<uint16_t>((dibPixel & 0xFF) >> 4);
    return alpha > 0 ? static_cast<uint16_t>((alpha << 12) | kTexelWhite) : 0;
}

// The pen must start with x at least margin, or the unsigned subtraction for rect.left wraps.
bool PlaceGlyph(GlyphPen& pen, GlyphExtent extent, uint32_t margin, uint32_t atlasWidth,
                uint32_t atlasHeight, GlyphOrigin& origin, GlyphRect& rect)
{
    const uint32_t cx = static_cast<uint32_t>(extent.cx);
    const uint32_t cy = static_cast<uint32_t>(extent.cy);
    if (pen.x + cx + margin > atlasWidth)
    {
        pen.x = margin;
        pen.y += cy + 1;
    }

    const bool inside = pen.x + cx + margin <= atlasWidth && pen.y + cy <= atlasHeight;
    if (inside)
    {
        origin.x = static_cast<int32_t>(pen.x);
        origin.y = static_cast<int32_t>(pen.y);
        rect.left = static_cast<float>(pen.x - margin) / atlasWidth;
        rect.top = static_cast<float>(pen.y) / atlasHeight;
        rect.right = static_cast<float>(pen.x + cx + margin) / atlasWidth;
        rect.bottom = static_cast<float>(pen.y + cy) / atlasHeight;
    }
    else
    {
        origin.x = -1;
        origin.y = -1;
        rect.left = 0.0f;
        rect.top = 0.0f;
        // A glyph that does not fit keeps its padded width, so it can still be measured, but has
        // no height.
        rect.right = static_cast<float>(std::min(cx + 2 * margin, atlasWidth)) / atlasWidth;
        rect.bottom = 0.0f;
    }
    // Rectangles in a row touch without overlapping: with margin 3, pen 3 and cx 10, one spans 0
    // to 16 and the next pen is 19.
    pen.x += cx + 2 * margin;
    return inside;
}

float MeasureLineAdvance(const char* text, const GlyphRect* glyphs, uint32_t atlasWidth,
                         float atlasScale, uint32_t margin)
{
    float sum = 0.0f;
    for (const char* c = text; *c && *c != '\n'; ++c)
    {
        if (!HasGlyph(*c))
            continue;
        // The rectangle includes the margin on both sides, which is not part of the advance.
        sum +=
            GlyphScreenWidth(glyphs[*c - kFirstGlyphCode], atlasWidth, atlasScale) - 2.0f * margin;
    }
    return sum;
}

void WriteGlyphQuad(ScreenTextVertex* vertices, float x, float y, float width, float height,
                    uint32_t colour, const GlyphRect& rect)
{
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels.
    const float x0 = x - kHalfPixel;
    const float x1 = x + width - kHalfPixel;
    const float y0 = y - kHalfPixel;
    const float y1 = y + height - kHalfPixel;
    const ScreenTextVertex bottomLeft = {x0,     y1,        kScreenTextDepth, 1.0f,
                                         colour, rect.left, rect.bottom};
    const ScreenTextVertex topLeft = {x0, y0, kScreenTextDepth, 1.0f, colour, rect.left, rect.top};
    const ScreenTextVertex bottomRight = {x1,     y1,         kScreenTextDepth, 1.0f,
                                          colour, rect.right, rect.bottom};
    const ScreenTextVertex topRight = {x1,     y0,         kScreenTextDepth, 1.0f,
                                       colour, rect.right, rect.top};
    // Two triangles with the same winding; the caller provides room for six vertices.
    vertices[0] = bottomLeft;
    vertices[1] = topLeft;
    vertices[2] = bottomRight;
    vertices[3] = topRight;
    vertices[4] = bottomRight;
    vertices[5] = topLeft;
}
