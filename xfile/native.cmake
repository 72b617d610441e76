# The X-file reader and inflater built natively: their unit tests under the
# sanitizers and their fuzz target (seed corpus, regressions and dictionary
# in xfile/fuzz/x_file). Included by native/CMakeLists.txt, as every area's
# native.cmake.
file(GLOB xfileNativeSources CONFIGURE_DEPENDS RELATIVE ${PARALLAX_SOURCE_DIR}
    ${PARALLAX_SOURCE_DIR}/xfile/*.cpp)
parallax_native_library(xfile_native
    SOURCES ${xfileNativeSources}
    LIBS z)

# Natively there is no run folder: the tests read the copies of the built
# meshes in the fuzz target's seed corpus.
file(GLOB xfileNativeTests CONFIGURE_DEPENDS RELATIVE ${PARALLAX_SOURCE_DIR}
    ${PARALLAX_SOURCE_DIR}/tests/unit/xfile/*.cpp)
parallax_native_test(xfile_native_tests
    SOURCES ${xfileNativeTests}
    LIBS xfile_native z
    DEFINITIONS PARALLAX_RUN_DIR="${PARALLAX_SOURCE_DIR}/xfile/fuzz/x_file/corpus")

parallax_fuzz_target(x_file
    DIR xfile/fuzz/x_file
    SOURCES xfile/fuzz/XFileFuzz.cpp
    LIBS xfile_native z)
