# fxpack: the effect packer's front end (lexer, parser, states, shader steps,
# writer: every tools/fxpack/Fx*.cpp), without the platform's assembler. Its
# tests and fuzz target assemble with CVersionOnlyAssembler; the packer's
# tests that assemble real shaders need D3DX and run in the cross build only.
file(GLOB fxpackSources CONFIGURE_DEPENDS RELATIVE ${PARALLAX_SOURCE_DIR}
    ${PARALLAX_SOURCE_DIR}/tools/fxpack/Fx*.cpp)
parallax_native_library(fxpack SOURCES ${fxpackSources} LIBS effect)

parallax_native_test(fxpack_native_tests
    SOURCES
        tests/unit/fxpack/FxParserTest.cpp
        tests/unit/fxpack/FxPreprocessorSourceTest.cpp
        tests/unit/fxpack/VersionOnlyPackTest.cpp
    LIBS fxpack effect
    DEFINITIONS
        PARALLAX_SOURCE_EFFECT="${PARALLAX_SOURCE_DIR}/media/hlsl.fx"
        PARALLAX_FXPACK_FIXTURES="${PARALLAX_SOURCE_DIR}/tests/unit/fxpack/fixtures")

parallax_fuzz_target(pack_effect
    DIR tools/fxpack/fuzz/pack_effect
    SOURCES tools/fxpack/fuzz/PackEffectFuzz.cpp
    LIBS fxpack effect)

# The preprocessor in front of it, every include served by the input itself.
parallax_fuzz_target(preprocess
    DIR tools/fxpack/fuzz/preprocess
    SOURCES tools/fxpack/fuzz/PreprocessFuzz.cpp
    LIBS fxpack effect)
