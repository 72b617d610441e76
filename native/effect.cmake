# effect: the compiled-effect checker, its unit tests, and the fuzz targets of
# the whole file and of the shader code alone. The checker's sources and
# tests are every .cpp of their folders.
file(GLOB effectSources CONFIGURE_DEPENDS RELATIVE ${PARALLAX_SOURCE_DIR}
    ${PARALLAX_SOURCE_DIR}/effect/*.cpp)
parallax_native_library(effect SOURCES ${effectSources})

file(GLOB effectTests CONFIGURE_DEPENDS RELATIVE ${PARALLAX_SOURCE_DIR}
    ${PARALLAX_SOURCE_DIR}/tests/unit/effect/*.cpp)
parallax_native_test(effect_native_tests
    SOURCES ${effectTests}
    LIBS effect
    DEFINITIONS PARALLAX_RUN_EFFECT="${PARALLAX_CROSS_BUILD}/run/hlsl.fx")

parallax_fuzz_target(effect_file
    DIR effect/fuzz/effect_file
    SOURCES effect/fuzz/EffectFileFuzz.cpp tests/unit/effect/EffectFileWriter.cpp
    LIBS effect)
parallax_fuzz_target(shader_code
    DIR effect/fuzz/shader_code
    SOURCES effect/fuzz/ShaderCodeFuzz.cpp
    LIBS effect)
