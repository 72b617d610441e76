# The X-file reader and inflater built natively: their unit tests under the
# sanitizers and their fuzz target (seed corpus, regressions and dictionary
# in mesh/fuzz/x_file).
parallax_native_library(xfile_native
    SOURCES mesh/XFileCheck.cpp mesh/XFileInflate.cpp
    LIBS z)

# Natively there is no run folder: the tests read the copies of the built
# meshes in the fuzz target's seed corpus.
parallax_native_test(xfile_native_tests
    SOURCES tests/unit/mesh/XFileCheckTest.cpp tests/unit/mesh/XFileInflateTest.cpp
    LIBS xfile_native z
    DEFINITIONS PARALLAX_RUN_DIR="${CMAKE_CURRENT_LIST_DIR}/../mesh/fuzz/x_file/corpus")

parallax_fuzz_target(x_file
    DIR mesh/fuzz/x_file
    SOURCES mesh/fuzz/XFileFuzz.cpp
    LIBS xfile_native z)
