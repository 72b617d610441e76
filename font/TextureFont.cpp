/*
 * Rasterises a typeface with GDI into one Direct3D 9 texture and draws strings from it as batches
 * of textured quads. BuildAtlas comes first, since it stores the device, texture, glyph cells and
 * margin that the later calls depend on. CreateDrawResources follows and records that texture into
 * two state blocks. DrawString saves the caller's states in one block, applies the other, fills
 * the vertex buffer and restores. Around a device reset only the draw resources are released and
 * made again.
 */
#include "font/TextureFont.h"

#include <cstring>
#include <initializer_list>

#include "util/Ownership.h"

namespace
{
// A multiple of kVerticesPerGlyph, so a batch is exactly 50 glyphs: the 49th brings the count to
// 294, which is not above kFlushVertexCount, and the 50th to 300, which triggers the draw.
const UINT kBatchVertices = 300;
const UINT kVertexBufferBytes = kBatchVertices * 32;
const UINT kVerticesPerGlyph = 6;
// A batch is drawn once another glyph would not fit.
const UINT kFlushVertexCount = kBatchVertices - kVerticesPerGlyph;
const int kPointsPerInch = 72;
const int kBoldWeight = 700;
const int kNormalWeight = 400;
// Coverage has 4 bits, so its smallest step reads as 17 of 255 and passes at full vertex alpha; at
// a vertex alpha of 64 it falls to about 4 and is dropped.
const DWORD kAlphaReference = 8;
const DWORD kAllColourChannels = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                 D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA;

} // namespace

CTextureFont::CTextureFont(const char* face, UINT size, UINT flags)
    : pointSize(size), styleFlags(flags), device(nullptr), atlasTexture(nullptr),
      vertexBuffer(nullptr), atlasWidth(0), atlasHeight(0), atlasScale(1.0f), glyphCoords(),
      glyphMargin(0), restoreStateBlock(nullptr), textStateBlock(nullptr)
{
    faceName[0] = '\0';
    if (face)
        std::strncpy(faceName, face, kFaceNameSize);
    faceName[kFaceNameSize - 1] = '\0';
}

CTextureFont::~CTextureFont()
{
    ReleaseDrawResources();
    ReleaseAtlas();
}

// Draws the glyphs into a GDI bitmap of the atlas's size and converts the finished picture into
// the texture. CreateTexture overwrites atlasTexture, so an earlier atlas has to be released
// first. If a GDI step fails, the texture stays until ReleaseAtlas or the destructor.
HRESULT CTextureFont::BuildAtlas(IDirect3DDevice9* renderDevice)
{
    device = renderDevice;
    atlasScale = 1.0f;
    atlasWidth = atlasHeight = ChooseAtlasSize(pointSize);

    D3DCAPS9 caps = {};
    device->GetDeviceCaps(&caps);
    if (atlasWidth > caps.MaxTextureWidth)
    {
        // The font shrinks by this factor and DrawString divides by it to regain the size on
        // screen. A wanted edge of 2048 with a limit of 1024 gives 0.5: glyphs are rasterised at
        // half size and their quads drawn at double.
        atlasScale = static_cast<float>(caps.MaxTextureWidth) / atlasWidth;
        atlasWidth = atlasHeight = caps.MaxTextureWidth;
    }

    HRESULT hr = device->CreateTexture(atlasWidth, atlasHeight, 1, 0, D3DFMT_A4R4G4B4,
                                       D3DPOOL_MANAGED, &atlasTexture, nullptr);
    if (FAILED(hr))
        return hr;

    HDC context = CreateCompatibleDC(nullptr);
    if (!context)
        return E_FAIL;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(atlasWidth);
    info.bmiHeader.biHeight = -static_cast<LONG>(atlasHeight); // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(context, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!picture)
    {
        DeleteDC(context);
        return E_FAIL;
    }
    SetMapMode(context, MM_TEXT);

    const int dotsPerInch = static_cast<int>(GetDeviceCaps(context, LOGPIXELSY) * atlasScale);
    // A negative height asks GDI for the character height rather than the cell height. 12 points
    // at 96 dots per inch give -16; a scale of 0.5 makes that 48 dots and -8.
    const int height = -MulDiv(static_cast<int>(pointSize), dotsPerInch, kPointsPerInch);
    HFONT font = CreateFontA(
        height, 0, 0, 0, (styleFlags & GlyphBold) ? kBoldWeight : kNormalWeight,
        (styleFlags & GlyphItalic) ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET,
        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, faceName);
    if (!font)
    {
        DeleteObject(picture);
        DeleteDC(context);
        return E_FAIL;
    }

    HGDIOBJ keptBitmap = SelectObject(context, picture);
    HGDIOBJ keptFont = SelectObject(context, font);
    SetTextColor(context, RGB(255, 255, 255));
    SetBkColor(context, RGB(0, 0, 0));
    SetTextAlign(context, TA_LEFT | TA_TOP);

    SIZE extent = {};
    GetTextExtentPoint32A(context, " ", 1, &extent);
    glyphMargin = ComputeGlyphMargin(extent.cy);

    GlyphPen pen = {glyphMargin, 0};
    for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code)
    {
        const char glyph = static_cast<char>(code);
        GetTextExtentPoint32A(context, &glyph, 1, &extent);
        GlyphOrigin origin = {};
        if (PlaceGlyph(pen, GlyphExtent{extent.cx, extent.cy}, glyphMargin, atlasWidth, atlasHeight,
                       origin, glyphCoords[code - kFirstGlyphCode]))
            ExtTextOutA(context, origin.x, origin.y, ETO_OPAQUE, nullptr, &glyph, 1, nullptr);
    }
    // Code 127 has no glyph; text drawing neither shows nor advances it.
    glyphCoords[kGlyphTableSize - 1] = GlyphRect{0.0f, 0.0f, 0.0f, 0.0f};

    // GDI may still hold text calls in its batch; without the flush the bits read next could lack
    // some glyphs.
    GdiFlush();
    hr = CopyPictureToAtlas(static_cast<const DWORD*>(bits));

    // GDI cannot delete an object that is still selected into a context, so the earlier ones go
    // back in first.
    SelectObject(context, keptBitmap);
    SelectObject(context, keptFont);
    DeleteObject(picture);
    DeleteObject(font);
    DeleteDC(context);
    return hr;
}

// Expects atlasWidth by atlasHeight pixels, top row first. Rows of 32-bit pixels have no padding,
// so source row r starts at r * atlasWidth, while texture rows are stepped by the reported pitch,
// which can exceed 2 * atlasWidth bytes.
HRESULT CTextureFont::CopyPictureToAtlas(const DWORD* pixels)
{
    D3DLOCKED_RECT locked = {};
    HRESULT hr = atlasTexture->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* row = static_cast<BYTE*>(locked.pBits);
    for (UINT r = 0; r < atlasHeight; ++r, row += locked.Pitch)
    {
        WORD* texel = reinterpret_cast<WORD*>(row);
        const DWORD* source = pixels + static_cast<size_t>(r) * atlasWidth;
        for (UINT k = 0; k < atlasWidth; ++k)
            texel[k] = ConvertCoverageTexel(source[k]);
    }
    atlasTexture->UnlockRect(0);
    return S_OK;
}

HRESULT CTextureFont::ReleaseAtlas()
{
    ReleaseAndNull(atlasTexture);
    device = nullptr;
    return S_OK;
}

// Needs a finished atlas, whose pointer goes into both blocks, and released draw resources, whose
// pointers it overwrites. A block that cannot be made is left null, and DrawString then returns
// E_FAIL.
HRESULT CTextureFont::CreateDrawResources()
{
    if (!device)
        return E_FAIL;
    HRESULT hr =
        device->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                   D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (FAILED(hr))
    {
        vertexBuffer = nullptr;
        return hr;
    }

    // The same content twice: one block to apply, one to capture the
    // caller's values into and apply afterwards.
    for (IDirect3DStateBlock9** block : {&restoreStateBlock, &textStateBlock})
    {
        // From here to EndStateBlock the device records the Set calls instead of carrying them
        // out, so the current states do not change.
        device->BeginStateBlock();
        RecordTextStates();
        if (FAILED(device->EndStateBlock(block)))
            *block = nullptr;
    }
    return S_OK;
}

// Capture saves just the states recorded here, so a further render, stage or sampler state that
// DrawString changes must be listed in this method to be restored.
void CTextureFont::RecordTextStates()
{
    device->SetTexture(0, atlasTexture);

    device->SetRenderState(D3DRS_ZENABLE, (styleFlags & GlyphDepthTest) ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, kAlphaReference);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, kAllColourChannels);

    // The texel is white, so the product is the vertex colour; the alpha becomes coverage times
    // vertex alpha.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

HRESULT CTextureFont::ReleaseDrawResources()
{
    ReleaseAndNull(vertexBuffer);
    ReleaseAndNull(restoreStateBlock);
    ReleaseAndNull(textStateBlock);
    return S_OK;
}

// Writes one quad per visible glyph and draws them in batches through the one vertex buffer. Once
// Capture has run, every return applies restoreStateBlock first, and a new one must too. text has
// to be a terminated string, as it is read without a null check.
HRESULT CTextureFont::DrawString(float x, float y, D3DCOLOR colour, const char* text, DWORD flags)
{
    if (!device)
        return E_FAIL;
    // Between ReleaseDrawResources and CreateDrawResources (a lost device)
    // there is nothing to draw with.
    if (!vertexBuffer || !restoreStateBlock || !textStateBlock)
        return E_FAIL;

    restoreStateBlock->Capture();
    textStateBlock->Apply();
    // Not covered by the state blocks; they stay set.
    device->SetFVF(kScreenTextFvf);
    device->SetPixelShader(nullptr);
    device->SetStreamSource(0, vertexBuffer, 0, sizeof(ScreenTextVertex));

    // Comes after Apply, which sets point sampling; both filters are among the captured states, so
    // the restore covers them.
    if (flags & TextLinearFilter)
    {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }

    const GlyphRect& space = glyphCoords[0];
    // In atlas texels, not divided by the scale like the glyph quads are.
    const float lineHeight = (space.bottom - space.top) * atlasHeight;
    // Horizontal centring measures the first line, and later lines start at that line's left edge;
    // vertical centring uses the height of one line. In a viewport 800 wide, a first line of 200
    // starts at 300.
    if (flags & (TextCenterHorizontal | TextCenterVertical))
    {
        D3DVIEWPORT9 viewport = {};
        device->GetViewport(&viewport);
        if (flags & TextCenterHorizontal)
            x = (viewport.Width -
                 MeasureLineAdvance(text, glyphCoords, atlasWidth, atlasScale, glyphMargin)) /
                2.0f;
        if (flags & TextCenterVertical)
            y = (viewport.Height - lineHeight) / 2.0f;
    }

    // A cell includes its margin, so the quad starts that much further left and the ink lands on
    // the requested x.
    x -= glyphMargin;
    const float lineStart = x;
    UINT vertexCount = 0;
    ScreenTextVertex* vertices = nullptr;
    HRESULT hr = vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD);
    if (FAILED(hr))
    {
        restoreStateBlock->Apply();
        return hr;
    }

    for (const char* c = text; *c; ++c)
    {
        if (*c == '\n')
        {
            x = lineStart;
            y += lineHeight;
        }
        if (!HasGlyph(*c))
            continue;

        const GlyphRect& rect = glyphCoords[*c - kFirstGlyphCode];
        const float w = GlyphScreenWidth(rect, atlasWidth, atlasScale);
        const float h = (rect.bottom - rect.top) * atlasHeight / atlasScale;
        if (*c != ' ')
        {
            WriteGlyphQuad(vertices + vertexCount, x, y, w, h, colour, rect);
            vertexCount += kVerticesPerGlyph;
            if (vertexCount > kFlushVertexCount)
            {
                // The buffer must be unlocked for the draw and locked again for further glyphs. If
                // none follow, the Unlock after the loop closes an empty batch.
                vertexBuffer->Unlock();
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount / 3);
                vertexCount = 0;
                hr = vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD);
                if (FAILED(hr))
                {
                    restoreStateBlock->Apply();
                    return hr;
                }
            }
        }
        // Neighbouring cells overlap by their margins: a cell 14 pixels wide with a margin of 3
        // advances the pen by 8.
        x += w - 2.0f * glyphMargin;
    }

    vertexBuffer->Unlock();
    if (vertexCount > 0)
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount / 3);
    restoreStateBlock->Apply();
    return S_OK;
}
