// The arithmetic of the glyph atlas and of text quads, free of any device or
// GDI object: atlas sizes, glyph margins, the coverage-to-texel conversion,
// the placement of glyph cells in rows, the width of a line of text and the
// six vertices of one glyph.
#pragma once

#include <windows.h>
#include <d3d9.h>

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
    D3DCOLOR colour;
    float u;
    float v;
};

const DWORD kScreenTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
const float kScreenTextDepth = 0.9f;

// The atlas holds codes 32 to 127; the layout fills 32 to 126.
const int kFirstGlyphCode = 32;
const int kLastGlyphCode = 126;
const int kGlyphTableSize = 96;

// Atlas edge in texels for a point size.
UINT ChooseAtlasSize(UINT pointSize);

// Empty texels left and right of every glyph for a line of spaceHeight pixels.
UINT ComputeGlyphMargin(LONG spaceHeight);

// A 32-bit white-on-black DIB pixel as an A4R4G4B4 texel: white with the
// coverage of the blue channel as alpha, or fully transparent.
WORD ConvertCoverageTexel(DWORD dibPixel);

// Pen of the atlas layout, the top-left of the next glyph's ink.
struct GlyphPen
{
    UINT x;
    UINT y;
};

// Places the next glyph of extent cx by cy at the pen, starting a new row
// when its cell would end beyond atlasWidth; then advances the pen. Returns
// whether the cell lies inside the atlas. A glyph that does not is not to be
// drawn into it; its rect then has no height and the glyph's width, at the
// top-left, so that text still advances by the glyph's width and samples
// nothing outside the atlas.
bool PlaceGlyph(GlyphPen& pen, SIZE extent, UINT margin, UINT atlasWidth, UINT atlasHeight,
                POINT& origin, GlyphRect& rect);

// Whether a character has a glyph that text drawing shows and advances by.
// Newline is handled by the caller; codes below 32, 127 and bytes above 127
// have no glyph.
inline bool HasGlyph(char c)
{
    const unsigned char code = static_cast<unsigned char>(c);
    return code >= kFirstGlyphCode && code <= kLastGlyphCode;
}

// Screen width of the glyph cell and pen advance of a glyph.
inline float GlyphScreenWidth(const GlyphRect& rect, UINT atlasWidth, float atlasScale)
{
    return (rect.right - rect.left) * atlasWidth / atlasScale;
}

// Sum of the pen advances of text up to its end or its first newline.
float MeasureLineAdvance(const char* text, const GlyphRect* glyphs, UINT atlasWidth,
                         float atlasScale, UINT margin);

// The two triangles of one glyph quad whose top-left is (x, y) in pixels,
// shifted half a pixel so that texel centres fall on pixel centres.
void WriteGlyphQuad(ScreenTextVertex* vertices, float x, float y, float width, float height,
                    D3DCOLOR colour, const GlyphRect& rect);
