# The readers' shared byte cursor built natively: its unit test under the
# sanitizers. Included by native/CMakeLists.txt, as every area's native.cmake.
parallax_native_test(util_native_tests
    SOURCES tests/unit/util/ByteCursorTest.cpp)
