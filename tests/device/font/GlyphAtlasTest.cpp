// BuildAtlas on a real device with GDI: atlas sizes, the shrink to the
// device's texture limit, the glyph table and the texels written.
#include "font/TextureFont.h"
#include "tests/fakes/RecordingDevice.h"
#include "tests/support/TestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Builds font atlases on a real device and inspects the resulting fields, glyph table and locked
// texels. The device is reached through a recorder, whose settings lower the reported texture
// limit or make texture creation and locking fail. Expected cell heights come from a second GDI
// font made with matching parameters, so they follow the dpi and the installed fonts of the
// machine. Glyph rectangles are fractions of the atlas, and the tests multiply them by its size to
// get texels.
class GlyphAtlas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(testDevice.Open(), S_OK);
        recorder.reset(new CRecordingDevice(testDevice.Device()));
    }
    void TearDown() override
    {
        // The font keeps the recorder as its device and the recorder was made around the real one,
        // so they are torn down in that order.
        font.reset();
        recorder.reset();
        testDevice.Close();
    }

    CTestDevice testDevice;
    std::unique_ptr<CRecordingDevice> recorder;
    std::unique_ptr<CTextureFont> font;
};

// Height of " " in a GDI font made as the atlas makes it.
LONG SpaceHeight(const char* face, int height, int weight)
{
    HDC context = CreateCompatibleDC(nullptr);
    // Callers pass a negative height, which GDI takes as the character height; a positive one
    // would mean the whole cell and give a different font size.
    HFONT gdiFont = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                VARIABLE_PITCH, face);
    HGDIOBJ kept = SelectObject(context, gdiFont);
    SIZE extent = {};
    GetTextExtentPoint32A(context, " ", 1, &extent);
    // A font still selected into a device context cannot be deleted, so the previous one goes back
    // first.
    SelectObject(context, kept);
    DeleteObject(gdiFont);
    DeleteDC(context);
    // The text extent's height is that of the font, not of the character's ink, so a space is
    // enough to predict the cell height of every glyph.
    return extent.cy;
}

int ScreenDotsPerInch()
{
    // A memory context made from null is compatible with the screen and so reports the screen's
    // resolution.
    HDC context = CreateCompatibleDC(nullptr);
    const int dpi = GetDeviceCaps(context, LOGPIXELSY);
    DeleteDC(context);
    return dpi;
}

TEST_F(GlyphAtlas, SizesTheAtlasByPointSize)
{
    // The pairs 15/16, 30/31 and 60/61 sit on both sides of each step, so a threshold that is off
    // by one fails.
    const struct
    {
        UINT points;
        UINT size;
    } cases[] = {{15, 256}, {16, 512}, {30, 512}, {31, 1024}, {60, 1024}, {61, 2048}};
    for (const auto& c : cases)
    {
        CTextureFont sized("Arial", c.points, 0);
        ASSERT_EQ(sized.BuildAtlas(recorder.get()), S_OK) << c.points;
        EXPECT_EQ(sized.atlasWidth, c.size) << c.points;
        EXPECT_EQ(sized.atlasHeight, c.size) << c.points;
        EXPECT_EQ(sized.atlasScale, 1.0f) << c.points;
        D3DSURFACE_DESC desc = {};
        ASSERT_EQ(sized.atlasTexture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Width, c.size);
        EXPECT_EQ(desc.Height, c.size);
        EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(sized.atlasTexture->GetLevelCount(), 1u);
    }
}

TEST_F(GlyphAtlas, ShrinksToTheDeviceTextureLimitAndRendersAtTheSameRatio)
{
    // 61 points would take a 2048 atlas; the limit of 1024 halves it, which gives the scale of
    // 0.5.
    recorder->maxTextureWidth = 1024;
    font.reset(new CTextureFont("Arial", 61, 0));
    ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
    EXPECT_EQ(font->atlasWidth, 1024u);
    EXPECT_EQ(font->atlasHeight, 1024u);
    EXPECT_EQ(font->atlasScale, 0.5f);

    // The font was made at half the screen's dots per inch.
    const int halfDpi = static_cast<int>(ScreenDotsPerInch() * 0.5f);
    // At 96 dpi the half is 48, and MulDiv rounds 61 * 48 / 72 = 40.67 to 41, so the height is
    // -41; the unshrunk font would use -81.
    const LONG cy = SpaceHeight("Arial", -MulDiv(61, halfDpi, 72), FW_NORMAL);
    const GlyphRect& space = font->glyphCoords[0];
    EXPECT_FLOAT_EQ((space.bottom - space.top) * font->atlasHeight, static_cast<float>(cy));
    EXPECT_EQ(font->glyphMargin, ComputeGlyphMargin(cy));
}

TEST_F(GlyphAtlas, OverlayFontHasTheExpectedMetrics)
{
    // The demo's font: Arial, 12 points, bold: -16 pixels at 96 dpi.
    font.reset(new CTextureFont("Arial", 12, GlyphBold));
    ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
    EXPECT_EQ(font->device, recorder.get());
    EXPECT_EQ(font->atlasWidth, 256u);
    const LONG cy = SpaceHeight("Arial", -MulDiv(12, ScreenDotsPerInch(), 72), FW_BOLD);
    EXPECT_EQ(font->glyphMargin, ComputeGlyphMargin(cy));
    for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code)
    {
        const GlyphRect& rect = font->glyphCoords[code - kFirstGlyphCode];
        EXPECT_FLOAT_EQ((rect.bottom - rect.top) * font->atlasHeight, static_cast<float>(cy))
            << code;
        // Strictly greater, so even the space must have a cell with some width.
        EXPECT_GT(rect.right, rect.left) << code;
        EXPECT_GE(rect.left, 0.0f) << code;
        EXPECT_LE(rect.right, 1.0f) << code;
        EXPECT_GE(rect.top, 0.0f) << code;
        EXPECT_LE(rect.bottom, 1.0f) << code;
    }
}

TEST_F(GlyphAtlas, CellsOnARowDoNotShareTexels)
{
    font.reset(new CTextureFont("Arial", 12, GlyphBold));
    ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
    // Starts at 1 because each glyph is compared with the one before it.
    for (int k = 1; k <= kLastGlyphCode - kFirstGlyphCode; ++k)
    {
        const GlyphRect& previous = font->glyphCoords[k - 1];
        const GlyphRect& rect = font->glyphCoords[k];
        // Glyphs with the same top share a row and may touch, since a cell's right edge is
        // exclusive. Otherwise the glyph opened a new row, which must start strictly below the
        // previous one.
        if (rect.top == previous.top)
            EXPECT_GE(rect.left, previous.right) << "code " << k + kFirstGlyphCode;
        else
            EXPECT_GT(rect.top, previous.bottom) << "code " << k + kFirstGlyphCode;
    }
}

TEST_F(GlyphAtlas, TexelsAreTransparentOrWhiteWithCoverageAndInkLiesInTheCells)
{
    font.reset(new CTextureFont("Arial", 12, GlyphBold));
    ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
    const UINT size = font->atlasWidth;
    std::vector<bool> inCell(size * size, false);
    for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code)
    {
        const GlyphRect& rect = font->glyphCoords[code - kFirstGlyphCode];
        // The start is truncated and the end is compared unrounded, so a texel only partly covered
        // by a cell counts as inside: an edge at 20.5 still includes texel 20.
        for (UINT r = static_cast<UINT>(rect.top * size); r < rect.bottom * size; ++r)
            for (UINT k = static_cast<UINT>(rect.left * size); k < rect.right * size; ++k)
                inCell[r * size + k] = true;
    }

    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(font->atlasTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    // Faults are only counted while the texture is locked and checked after UnlockRect, so a
    // failed check cannot leave it locked.
    int inked = 0, strays = 0, malformed = 0;
    for (UINT r = 0; r < size; ++r)
    {
        // Rows are Pitch bytes apart, which may exceed size * 2, so the offset is added in bytes
        // before the cast to WORD.
        const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) +
                                                        r * locked.Pitch);
        for (UINT k = 0; k < size; ++k)
        {
            const WORD texel = row[k];
            if (texel == 0)
                continue;
            // In A4R4G4B4 the low 12 bits are the colour and the top 4 the alpha: 0x8FFF is white
            // at about half coverage, while 0x8888 is grey and counts as malformed.
            if ((texel & 0x0FFF) != 0x0FFF)
                ++malformed;
            if (inCell[r * size + k])
                ++inked;
            else
                ++strays;
        }
    }
    font->atlasTexture->UnlockRect(0);
    EXPECT_EQ(malformed, 0);
    EXPECT_EQ(strays, 0);
    // Without this lower bound a blank atlas would pass, since it has no strays or malformed
    // texels either.
    EXPECT_GT(inked, 500);
}

TEST_F(GlyphAtlas, SpaceHasNoInk)
{
    font.reset(new CTextureFont("Arial", 12, 0));
    ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
    const UINT size = font->atlasWidth;
    const GlyphRect& space = font->glyphCoords[0];
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(font->atlasTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    // Each comparison below adds 1 for a non-zero texel and 0 otherwise.
    int inked = 0;
    for (UINT r = static_cast<UINT>(space.top * size); r < space.bottom * size; ++r)
        for (UINT k = static_cast<UINT>(space.left * size); k < space.right * size; ++k)
            inked += reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) +
                                                   r * locked.Pitch)[k] != 0;
    font->atlasTexture->UnlockRect(0);
    EXPECT_EQ(inked, 0);
}

TEST_F(GlyphAtlas, ReturnsTheTextureCreationFailure)
{
    recorder->textureCreationResult = E_OUTOFMEMORY;
    // 12 points want 256 texels, so this limit gives a scale of 0.5. Reading it after the failure
    // shows that device and scale are set before the texture is created.
    recorder->maxTextureWidth = 128;
    font.reset(new CTextureFont("Arial", 12, 0));
    EXPECT_EQ(font->BuildAtlas(recorder.get()), E_OUTOFMEMORY);
    EXPECT_EQ(font->device, recorder.get());
    EXPECT_EQ(font->atlasTexture, nullptr);
    EXPECT_EQ(font->atlasScale, 0.5f);
}

TEST_F(GlyphAtlas, ReturnsTheLockFailureAndReleasesItsGdiObjects)
{
    recorder->unlockableTextures = true;
    font.reset(new CTextureFont("Arial", 12, 0));
    // Taken after the font object exists, so only what BuildAtlas creates can change the count.
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const HRESULT hr = font->BuildAtlas(recorder.get());
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // Wine does not count GDI objects (always 0); Windows does.
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);
    EXPECT_EQ(font->ReleaseAtlas(), S_OK);
}

TEST_F(GlyphAtlas, ReleaseAtlasForgetsTheDeviceAndTheFontCanBeBuiltAgain)
{
    font.reset(new CTextureFont("Arial", 12, GlyphBold));
    ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
    IDirect3DTexture9* texture = font->atlasTexture;
    // Keeps the texture alive past ReleaseAtlas, so that the count returned by the last Release
    // can be read.
    texture->AddRef();
    EXPECT_EQ(font->ReleaseAtlas(), S_OK);
    EXPECT_EQ(texture->Release(), 0u) << "the font held exactly one reference";
    EXPECT_EQ(font->device, nullptr);
    EXPECT_EQ(font->atlasTexture, nullptr);
    // A second release finds nothing to free and still succeeds.
    EXPECT_EQ(font->ReleaseAtlas(), S_OK);
    ASSERT_EQ(font->BuildAtlas(recorder.get()), S_OK);
    EXPECT_NE(font->atlasTexture, nullptr);
}

TEST_F(GlyphAtlas, BoldGlyphsAreWider)
{
    CTextureFont regular("Arial", 12, 0);
    CTextureFont bold("Arial", 12, GlyphBold);
    ASSERT_EQ(regular.BuildAtlas(recorder.get()), S_OK);
    ASSERT_EQ(bold.BuildAtlas(recorder.get()), S_OK);
    const int m = 'm' - kFirstGlyphCode;
    // The widths are fractions of the atlas; they can be compared because both fonts have 12
    // points and so the same atlas size.
    EXPECT_GT(bold.glyphCoords[m].right - bold.glyphCoords[m].left,
              regular.glyphCoords[m].right - regular.glyphCoords[m].left);
}
TEST_F(GlyphAtlas, EveryPointSizeLaysOutAllGlyphsInsideItsAtlas)
{
    // The casts give the list a single element type, which the range loop needs to deduce it.
    for (UINT flags :
         {0u, static_cast<UINT>(GlyphBold), static_cast<UINT>(GlyphBold | GlyphItalic)})
        for (UINT points = 8; points <= 61; ++points)
        {
            CTextureFont sized("Arial", points, flags);
            ASSERT_EQ(sized.BuildAtlas(recorder.get()), S_OK);
            for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code)
            {
                const GlyphRect& rect = sized.glyphCoords[code - kFirstGlyphCode];
                // A rectangle left at zero would pass the two upper bounds, so its height is
                // checked first. ASSERT ends the test at the first bad glyph instead of reporting
                // thousands.
                ASSERT_GT(rect.bottom, rect.top) << points << " points, code " << code;
                ASSERT_LE(rect.bottom, 1.0f) << points << " points, code " << code;
                ASSERT_LE(rect.right, 1.0f) << points << " points, code " << code;
            }
        }
}

TEST_F(GlyphAtlas, ItalicChangesTheInk)
{
    CTextureFont upright("Arial", 12, 0);
    CTextureFont italic("Arial", 12, GlyphItalic);
    ASSERT_EQ(upright.BuildAtlas(recorder.get()), S_OK);
    ASSERT_EQ(italic.BuildAtlas(recorder.get()), S_OK);
    D3DLOCKED_RECT a = {}, b = {};
    ASSERT_EQ(upright.atlasTexture->LockRect(0, &a, nullptr, D3DLOCK_READONLY), S_OK);
    ASSERT_EQ(italic.atlasTexture->LockRect(0, &b, nullptr, D3DLOCK_READONLY), S_OK);
    // Counts differing rows, not texels. Only atlasWidth * 2 bytes, two per texel, are compared,
    // because padding up to the pitch has no defined content.
    int differing = 0;
    for (UINT r = 0; r < upright.atlasHeight; ++r)
        differing += std::memcmp(static_cast<const BYTE*>(a.pBits) + r * a.Pitch,
                                 static_cast<const BYTE*>(b.pBits) + r * b.Pitch,
                                 upright.atlasWidth * 2) != 0;
    upright.atlasTexture->UnlockRect(0);
    italic.atlasTexture->UnlockRect(0);
    EXPECT_GT(differing, 0);
}
} // namespace
