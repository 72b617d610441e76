# The release a Windows user takes: `make dist` (tools/make-dist.sh) builds
# the target dist in a Release build folder of its own, which writes
# parallax-teapot-VERSION-win64.zip into PARALLAX_DIST_DIR: the program, its
# media, the launcher and README.txt. The bytes depend on the sources alone;
# SOURCE_DATE_EPOCH, which make-dist.sh takes from the last commit, gives the
# program's time stamp and the zip's file times.
include(${CMAKE_CURRENT_LIST_DIR}/DelayLoad.cmake)
if(MINGW)
    parallax_delay_load_d3dx(parallax)
endif()
# Stripped by the linker: strip run afterwards would stamp the file with the
# time it ran.
target_link_options(parallax PRIVATE $<$<CONFIG:Release>:-s>)
# The linker stamps the program with SOURCE_DATE_EPOCH: a new one (a new
# commit) links it anew, or the zip would hold a program stamped with an older
# commit's time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/source-date-epoch.txt CONTENT "$ENV{SOURCE_DATE_EPOCH}\n")
    set_property(TARGET parallax APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/source-date-epoch.txt)
endif()

set(PARALLAX_DIST_DIR ${CMAKE_BINARY_DIR}/dist CACHE PATH "Where make dist writes the zip")
set(PARALLAX_DIST_NAME parallax-teapot-${PROJECT_VERSION}-win64)
configure_file(${CMAKE_SOURCE_DIR}/resources/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY)

# Only the zip needs Python: a build without it still configures.
find_program(PARALLAX_PYTHON NAMES python3)
if(NOT PARALLAX_PYTHON)
    add_custom_target(dist
        COMMAND ${CMAKE_COMMAND} -E echo "The release zip needs python3 on the PATH"
        COMMAND ${CMAKE_COMMAND} -E false)
    return()
endif()
get_property(mediaFiles GLOBAL PROPERTY PARALLAX_MEDIA_FILES)
add_custom_target(dist
    COMMAND ${PARALLAX_PYTHON} ${CMAKE_SOURCE_DIR}/tools/dist/pack-zip.py
            --zip ${PARALLAX_DIST_DIR}/${PARALLAX_DIST_NAME}.zip
            --folder ${PARALLAX_RUN_DIR}
            --text README.txt=${CMAKE_BINARY_DIR}/README.txt
            parallax.exe hlsl.fx ${mediaFiles} parallax.cmd
    DEPENDS parallax ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_SOURCE_DIR}/tools/dist/pack-zip.py
    COMMENT "Packing ${PARALLAX_DIST_NAME}.zip"
    VERBATIM)
