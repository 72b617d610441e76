# font: the glyph atlas and text-quad arithmetic (font/GlyphLayout.cpp) and
# its tests; the texture font itself draws with the platform.
parallax_native_library(glyph_layout SOURCES font/GlyphLayout.cpp)
parallax_native_test(glyph_layout_native_tests
    SOURCES tests/unit/font/GlyphLayoutTest.cpp
    LIBS glyph_layout)
