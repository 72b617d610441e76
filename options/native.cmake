# options: the command line's parser, its table of good and bad lines, and
# the fuzz target over any argument list (the input's NUL-separated pieces,
# read as UTF-16 code units).
parallax_native_library(options SOURCES options/CommandLine.cpp options/BenchmarkFigures.cpp)

parallax_native_test(options_native_tests
    SOURCES tests/unit/options/CommandLineTest.cpp tests/unit/options/BenchmarkFiguresTest.cpp
    LIBS options)

parallax_fuzz_target(command_line
    DIR options/fuzz/command_line
    SOURCES options/fuzz/CommandLineFuzz.cpp
    LIBS options)
