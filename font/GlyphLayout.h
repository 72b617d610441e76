// The arithmetic of the glyph atlas and of text quads, free of any device or
// GDI object: atlas sizes, glyph margins, the coverage-to-texel conversion,
// the placement of glyph cells in rows, the width of a line of text and the
// six vertices of one glyph. Plain C++ with no platform headers: the integer
// types have the widths of the platform's (UINT, LONG, WORD, DWORD, D3DCOLOR).
#pragma once

#include <cstdint>

// A glyph cell in atlas texture coordinates (0 to 1), margins included.
struct GlyphRect
{
    float left;
    float top;
    float right;
    float bottom;
};

// The vertex of text quads, already in screen space.
struct ScreenTextVertex
{
    float x;
    float y;
    float z;
    float rhw;
    uint32_t colour; // D3DCOLOR
    float u;
    float v;
};

const float kScreenTextDepth = 0.9f;

// The atlas holds codes 32 to 127; the layout fills 32 to 126.
const int kFirstGlyphCode = 32;
const int kLastGlyphCode = 126;
const int kGlyphTableSize = 96;

// Atlas edge in texels for a point size.
uint32_t ChooseAtlasSize(uint32_t pointSize);

// Empty texels left and right of every glyph for a line of spaceHeight pixels.
uint32_t ComputeGlyphMargin(int32_t spaceHeight);

// A 32-bit white-on-black DIB pixel as an A4R4G4B4 texel: white with the
// coverage of the blue channel as alpha, or fully transparent.
uint16_t ConvertCoverageTexel(uint32_t dibPixel);

// Pen of the atlas layout, the top-left of the next glyph's ink.
struct GlyphPen
{
    uint32_t x;
    uint32_t y;
};

// A glyph's extent in pixels (as GDI's SIZE), and where its ink goes in the
// atlas (as GDI's POINT; -1, -1 for a glyph left out).
struct GlyphExtent
{
    int32_t cx;
    int32_t cy;
};

struct GlyphOrigin
{
    int32_t x;
    int32_t y;
};

// Places the next glyph of extent cx by cy at the pen, starting a new row
// when its cell would end beyond atlasWidth; then advances the pen. Returns
// whether the cell lies inside the atlas. A glyph that does not is not to be
// drawn into it; its rect then has no height and the glyph's width, at the
// top-left, so that text still advances by the glyph's width and samples
// nothing outside the atlas.
bool PlaceGlyph(GlyphPen& pen, GlyphExtent extent, uint32_t margin, uint32_t atlasWidth,
                uint32_t atlasHeight, GlyphOrigin& origin, GlyphRect& rect);

// Whether a character has a glyph that text drawing shows and advances by.
// Newline is handled by the caller; codes below 32, 127 and bytes above 127
// have no glyph.
inline bool HasGlyph(char c)
{
    const unsigned char code = static_cast<unsigned char>(c);
    return code >= kFirstGlyphCode && code <= kLastGlyphCode;
}

// Screen width of the glyph cell and pen advance of a glyph.
inline float GlyphScreenWidth(const GlyphRect& rect, uint32_t atlasWidth, float atlasScale)
{
    return (rect.right - rect.left) * atlasWidth / atlasScale;
}

// Sum of the pen advances of text up to its end or its first newline.
float MeasureLineAdvance(const char* text, const GlyphRect* glyphs, uint32_t atlasWidth,
                         float atlasScale, uint32_t margin);

// The two triangles of one glyph quad whose top-left is (x, y) in pixels,
// shifted half a pixel so that texel centres fall on pixel centres.
void WriteGlyphQuad(ScreenTextVertex* vertices, float x, float y, float width, float height,
                    uint32_t colour, const GlyphRect& rect);
