// Text drawn as textured quads from a glyph atlas that GDI rasterises once
// per device.
//
// BuildAtlas renders the printable ASCII characters of one face into a
// managed A4R4G4B4 texture (white, coverage in alpha) and records each
// glyph's cell; the atlas survives resets. CreateDrawResources makes the
// default-pool vertex buffer and the two state blocks, to be released before
// every reset. DrawString must be called inside the scene; it leaves every
// render, texture-stage and sampler state as it found them, and only the
// vertex format, pixel shader (none) and stream 0 changed. The font holds no
// reference on its device.
#pragma once

#include "font/GlyphLayout.h"

#include <d3d9.h>

// The vertex format of ScreenTextVertex.
const DWORD kScreenTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

enum FontStyleFlags
{
    GlyphBold = 1,
    GlyphItalic = 2,
    GlyphDepthTest = 4,
};

enum TextDrawFlags
{
    TextCenterHorizontal = 1,
    TextCenterVertical = 2,
    TextLinearFilter = 8,
};

class CTextureFont
{
public:
    CTextureFont(const char* face, UINT size, UINT flags);
    ~CTextureFont();
    CTextureFont(const CTextureFont&) = delete;
    CTextureFont& operator=(const CTextureFont&) = delete;

    // S_OK, the texture creation's code, the code of a failed lock of the
    // texture, or E_FAIL when GDI cannot make its objects.
    HRESULT BuildAtlas(IDirect3DDevice9* renderDevice);
    HRESULT ReleaseAtlas();

    HRESULT CreateDrawResources();
    HRESULT ReleaseDrawResources();

    // E_FAIL, with no state changed, without an atlas or draw resources; the
    // code of a failed vertex-buffer lock, after the states are restored.
    HRESULT DrawString(float x, float y, D3DCOLOR colour, const char* text, DWORD flags);

    static const int kFaceNameSize = 80;

    char faceName[kFaceNameSize];
    UINT pointSize;
    UINT styleFlags;
    IDirect3DDevice9* device;
    IDirect3DTexture9* atlasTexture;
    IDirect3DVertexBuffer9* vertexBuffer;
    UINT atlasWidth;
    UINT atlasHeight;
    float atlasScale;
    GlyphRect glyphCoords[kGlyphTableSize];
    UINT glyphMargin;
    IDirect3DStateBlock9* restoreStateBlock;
    IDirect3DStateBlock9* textStateBlock;

private:
    void RecordTextStates();
    HRESULT CopyPictureToAtlas(const DWORD* pixels);
};
