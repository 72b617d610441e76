# Test kinds. Unit and device tests are GoogleTest executables run under Wine;
# each test case becomes one ctest test (listed when ctest starts, through the
# Wine wrapper). End-to-end tests are shell scripts that drive the real program
# in the run folder; they share one screen and keyboard, so they run alone.
include(GoogleTest)

# PROPERTIES (optional) are extra ctest properties of every test case, for
# example RESOURCE_LOCK for tests that share state outside the process.
# TEST_FILTER (optional) is a GoogleTest filter of the cases ctest lists, for
# cases that only a script of their own drives.
function(parallax_gtest kind name)
    cmake_parse_arguments(ARG "" "TEST_FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    set(filter "*")
    if(ARG_TEST_FILTER)
        set(filter ${ARG_TEST_FILTER})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE PARALLAX_ARTEFACTS_DIR="${PARALLAX_ARTEFACTS_DIR}")
    set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
    file(MAKE_DIRECTORY ${workdir})
    # Each parameterised case is named by its name generator; the printed
    # parameter (bytes of a struct, pointers that change between builds) is
    # kept out of the ctest name, so -R and --rerun-failed find it again.
    gtest_discover_tests(${name}
        NO_PRETTY_VALUES
        NO_PRETTY_TYPES
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 120
        WORKING_DIRECTORY ${workdir}
        TEST_FILTER ${filter}
        PROPERTIES LABELS ${kind} TIMEOUT 120 ${ARG_PROPERTIES})
endfunction()

# parallax_unit_test(name SOURCES ... LIBS ... [PROPERTIES ...]): no display needed.
function(parallax_unit_test name)
    parallax_gtest(unit ${name} ${ARGN})
endfunction()

# parallax_device_test(name SOURCES ... LIBS ... [PROPERTIES ...]): real Wine d3d9 in Xvfb.
function(parallax_device_test name)
    parallax_gtest(device ${name} ${ARGN})
endfunction()

# A bash script that drives the real program, given the run folder, the Wine
# wrapper and the tests' prefix as arguments; it has the screen and keyboard
# to itself. Further arguments are extra ctest properties.
function(parallax_script_test name script label timeout)
    if(NOT CMAKE_CROSSCOMPILING)
        return()
    endif()
    add_test(NAME ${name}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${script}
                ${PARALLAX_RUN_DIR} ${CMAKE_SOURCE_DIR}/tools/wine-run.sh ${PARALLAX_WINE_PREFIX}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS ${label} RUN_SERIAL TRUE TIMEOUT ${timeout}
        ${ARGN})
endfunction()

# parallax_e2e_test(name script): bash script, given the run folder, the Wine
# wrapper and the tests' prefix as arguments. The scripts drive the program on
# an X display with Wine, so they exist only in the cross build.
function(parallax_e2e_test name script)
    parallax_script_test(${name} ${script} e2e 300
        ENVIRONMENT "E2E_ARTEFACTS_DIR=${PARALLAX_ARTEFACTS_DIR}")
endfunction()

# parallax_bench(name COMMAND ...): a benchmark, run only by make bench, alone.
# It appends its figure lines to the file named by PARALLAX_BENCH_RESULTS
# (set by tools/run-bench.sh) and prints them. Benchmarks never fail on a
# figure; they fail only when they cannot measure.
function(parallax_bench name)
    add_test(NAME ${name} ${ARGN})
    set_tests_properties(${name} PROPERTIES LABELS bench RUN_SERIAL TRUE TIMEOUT 3600)
endfunction()

# parallax_soak_test(name script): a long stress or soak script, run only by
# make soak; given the same arguments as an end-to-end script.
function(parallax_soak_test name script)
    parallax_script_test(${name} ${script} soak 3600)
endfunction()
