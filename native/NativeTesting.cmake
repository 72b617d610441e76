# Helpers of the native project (native/CMakeLists.txt):
#   parallax_native_library(name SOURCES <paths from the repo root> [LIBS ...])
#   parallax_native_test(name SOURCES <paths from the repo root> LIBS ... [DEFINITIONS ...])
#   parallax_fuzz_target(name DIR <folder from the repo root> SOURCES <harness> LIBS ...)
# Everything is compiled with AddressSanitizer and UndefinedBehaviorSanitizer,
# every report fatal, and with libFuzzer's coverage hooks, so that one build
# of a library serves its unit tests and its fuzz targets.
include(GoogleTest)

set(PARALLAX_NATIVE_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(${PARALLAX_NATIVE_SANITIZE} -fsanitize=fuzzer-no-link
    -fno-omit-frame-pointer -g -O1)
add_link_options(${PARALLAX_NATIVE_SANITIZE})

# What the sanitizers do in every test: stop at the first report with a stack
# that names our lines (llvm-symbolizer from llvm-14), and find leaks.
find_program(PARALLAX_SYMBOLIZER NAMES llvm-symbolizer-14 llvm-symbolizer
    PATHS /usr/lib/llvm-14/bin)
set(PARALLAX_NATIVE_TEST_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
if(PARALLAX_SYMBOLIZER)
    list(APPEND PARALLAX_NATIVE_TEST_ENVIRONMENT
        "ASAN_SYMBOLIZER_PATH=${PARALLAX_SYMBOLIZER}" "UBSAN_SYMBOLIZER_PATH=${PARALLAX_SYMBOLIZER}")
endif()

# GoogleTest and GoogleMock from Debian's sources, with the same flags.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
if(NOT EXISTS ${PARALLAX_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${PARALLAX_GTEST_SOURCE} "
        "(Debian: the googletest package; tools/setup.sh installs it)")
endif()
add_subdirectory(${PARALLAX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Our own code is warning-free; GoogleTest is built before this line.
add_compile_options(-Wall -Wextra)
include_directories(${PARALLAX_SOURCE_DIR})

# Paths given from the repo root become absolute ones.
function(parallax_native_sources out)
    set(sources)
    foreach(source IN LISTS ARGN)
        if(IS_ABSOLUTE ${source})
            list(APPEND sources ${source})
        else()
            list(APPEND sources ${PARALLAX_SOURCE_DIR}/${source})
        endif()
    endforeach()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# parallax_native_library(name SOURCES ... [LIBS ...]): a static library.
function(parallax_native_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    parallax_native_sources(sources ${ARG_SOURCES})
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PARALLAX_SOURCE_DIR})
    if(ARG_LIBS)
        target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    endif()
endfunction()

# parallax_native_test(name SOURCES ... LIBS ... [DEFINITIONS ...]): a
# GoogleTest program; every test case becomes a ctest test labelled native
# and named native.<suite>.<case>, run in a scratch folder of its own (build/native/tests/<name>.work).
function(parallax_native_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    parallax_native_sources(sources ${ARG_SOURCES})
    add_executable(${name} ${sources})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        PARALLAX_ARTEFACTS_DIR="${CMAKE_BINARY_DIR}/artefacts" ${ARG_DEFINITIONS})
    set(workdir ${CMAKE_BINARY_DIR}/tests/${name}.work)
    file(MAKE_DIRECTORY ${workdir})
    # "native." before each name keeps it apart from the same case in the
    # cross build's tests.
    gtest_discover_tests(${name}
        TEST_PREFIX native.
        NO_PRETTY_VALUES
        NO_PRETTY_TYPES
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${workdir}
        PROPERTIES LABELS native TIMEOUT 120
                   ENVIRONMENT "${PARALLAX_NATIVE_TEST_ENVIRONMENT}")
endfunction()

# The harnesses, for tools/run-fuzz.sh: one line each, name, executable and
# folder, tab-separated.
set(PARALLAX_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz-targets.txt)
file(WRITE ${PARALLAX_FUZZ_LIST} "")

# parallax_fuzz_target(name DIR folder SOURCES ... LIBS ...): the libFuzzer
# program fuzz_<name> (in build/native/fuzz/). DIR holds corpus/ (seeds),
# regressions/ (every finding kept) and optionally a libFuzzer dictionary
# named dictionary. The ctest test fuzz_replay_<name> runs every file of
# corpus/ and regressions/ once through the harness.
function(parallax_fuzz_target name)
    cmake_parse_arguments(ARG "" "DIR" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_DIR OR NOT IS_DIRECTORY ${PARALLAX_SOURCE_DIR}/${ARG_DIR}/corpus)
        message(FATAL_ERROR "parallax_fuzz_target(${name}): DIR must name a folder with corpus/")
    endif()
    set(dir ${PARALLAX_SOURCE_DIR}/${ARG_DIR})
    parallax_native_sources(sources ${ARG_SOURCES})
    set(target fuzz_${name})
    add_executable(${target} ${sources})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    file(APPEND ${PARALLAX_FUZZ_LIST} "${name}\t${CMAKE_BINARY_DIR}/fuzz/${target}\t${dir}\n")
    add_test(NAME fuzz_replay_${name}
        COMMAND bash ${PARALLAX_SOURCE_DIR}/native/fuzz-replay.sh $<TARGET_FILE:${target}> ${dir})
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS native TIMEOUT 300
        ENVIRONMENT "${PARALLAX_NATIVE_TEST_ENVIRONMENT}")
endfunction()
