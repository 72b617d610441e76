// The texture font without a device: its vertex format, face name and flags,
// and that it draws nothing before it has an atlas.
#include "font/TextureFont.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Four position floats, a 4-byte colour and two texture floats make 16 + 4 + 8 = 28 bytes. The
// format is XYZRHW 0x004, DIFFUSE 0x040 and TEX1 0x100; a field added to the struct needs both
// values changed.
TEST(TextureFont, VertexMatchesItsVertexFormat)
{
    EXPECT_EQ(sizeof(ScreenTextVertex), 28u);
    EXPECT_EQ(kScreenTextFvf, 0x144u);
}

TEST(TextureFont, CutsTheFaceNameTo79Characters)
{
    const std::string longFace(100, 'f');
    CTextureFont font(longFace.c_str(), 12, GlyphBold);
    // Reading the name back as a C string also proves that it is terminated after the cut.
    EXPECT_EQ(std::string(font.faceName), longFace.substr(0, 79));
    EXPECT_EQ(font.pointSize, 12u);
    EXPECT_EQ(font.styleFlags, static_cast<UINT>(GlyphBold));
    EXPECT_EQ(font.glyphMargin, 0u);
    EXPECT_EQ(font.device, nullptr);
    EXPECT_EQ(font.atlasTexture, nullptr);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    EXPECT_EQ(font.restoreStateBlock, nullptr);
    EXPECT_EQ(font.textStateBlock, nullptr);

    CTextureFont arial("Arial", 12, 0);
    EXPECT_STREQ(arial.faceName, "Arial");
}

// Drawing and creating resources fail cleanly, while both release calls succeed with nothing to
// release.
TEST(TextureFont, DrawsNothingWithoutAnAtlas)
{
    CTextureFont font("Arial", 12, 0);
    EXPECT_EQ(font.DrawString(0.0f, 0.0f, 0xFFFFFF00, "text", 0), E_FAIL);
    EXPECT_EQ(font.CreateDrawResources(), E_FAIL);
    EXPECT_EQ(font.ReleaseDrawResources(), S_OK);
    EXPECT_EQ(font.ReleaseAtlas(), S_OK);
}

// Glyph flags and text flags are separate sets that reuse the bits 1 and 2, so they must not be
// mixed.
TEST(TextureFont, FlagValuesAreFixed)
{
    EXPECT_EQ(GlyphBold, 1);
    EXPECT_EQ(GlyphItalic, 2);
    EXPECT_EQ(GlyphDepthTest, 4);
    EXPECT_EQ(TextCenterHorizontal, 1);
    EXPECT_EQ(TextCenterVertical, 2);
    EXPECT_EQ(TextLinearFilter, 8);
}
} // namespace
