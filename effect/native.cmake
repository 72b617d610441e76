# effect: the compiled-effect checker, the model that a checked effect is
# read into and written anew from (with the packer's writer), their unit
# tests, and the fuzz targets of the whole path from bytes to the effect
# written anew and of the shader code alone. The checker's sources and tests
# are every .cpp of their folders; the model is a library of its own, since
# it links the packer's.
file(GLOB effectSources CONFIGURE_DEPENDS RELATIVE ${PARALLAX_SOURCE_DIR}
    ${PARALLAX_SOURCE_DIR}/effect/*.cpp)
list(REMOVE_ITEM effectSources effect/EffectModel.cpp)
parallax_native_library(effect SOURCES ${effectSources})
parallax_native_library(effect_model SOURCES effect/EffectModel.cpp LIBS fxpack effect)

file(GLOB effectTests CONFIGURE_DEPENDS RELATIVE ${PARALLAX_SOURCE_DIR}
    ${PARALLAX_SOURCE_DIR}/tests/unit/effect/*.cpp)
parallax_native_test(effect_native_tests
    SOURCES ${effectTests}
    LIBS effect_model fxpack effect
    DEFINITIONS PARALLAX_RUN_EFFECT="${PARALLAX_CROSS_BUILD}/run/hlsl.fx")

parallax_fuzz_target(effect_file
    DIR effect/fuzz/effect_file
    SOURCES effect/fuzz/EffectFileFuzz.cpp tests/unit/effect/EffectFileWriter.cpp
    LIBS effect_model fxpack effect)
parallax_fuzz_target(shader_code
    DIR effect/fuzz/shader_code
    SOURCES effect/fuzz/ShaderCodeFuzz.cpp
    LIBS effect)
