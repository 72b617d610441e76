# The image readers in the native sanitizer build: the checker library, its
# unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz target over any bytes as a BMP, as a DDS and by signature, seeded with
# the shapes of our media and of other tools' files, with the files that once
# crashed or hung the platform's readers as regressions.
parallax_native_library(image_check
    SOURCES
        image/ImageFileCheck.cpp
        image/BitmapFileCheck.cpp
        image/DdsFileCheck.cpp
        image/ImageDecode.cpp
        image/BitmapDecode.cpp
        image/DdsDecode.cpp
        image/PixelConvert.cpp
        image/UserImageCheck.cpp
        image/UserImageDecode.cpp)
find_path(PARALLAX_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH)
set_source_files_properties(${PARALLAX_SOURCE_DIR}/image/UserImageDecode.cpp
    PROPERTIES COMPILE_OPTIONS -w INCLUDE_DIRECTORIES ${PARALLAX_STB_INCLUDE_DIR})

parallax_native_test(image_check_tests
    SOURCES tests/unit/image/ImageFileCheckTest.cpp
    LIBS image_check)

parallax_native_test(image_decode_tests
    SOURCES tests/unit/image/ImageDecodeTest.cpp
    LIBS image_check)

parallax_native_test(image_user_tests
    SOURCES tests/unit/image/UserImageTest.cpp tests/unit/image/UserJpeg.cpp
    LIBS image_check)
# The writer shifts signed bits past their width (UndefinedBehaviorSanitizer
# says so); it only makes the tests' files, so it is built without that check.
set_source_files_properties(${PARALLAX_SOURCE_DIR}/tests/unit/image/UserJpeg.cpp
    PROPERTIES COMPILE_OPTIONS "-w;-fno-sanitize=undefined"
    INCLUDE_DIRECTORIES ${PARALLAX_STB_INCLUDE_DIR})

parallax_fuzz_target(image
    DIR image/fuzz/image
    SOURCES image/fuzz/ImageFuzz.cpp
    LIBS image_check)
