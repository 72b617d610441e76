# parallax.exe takes D3DX through a delay-load: Windows does not ship
# d3dx9_43.dll, and with a plain import the system's loader refuses the
# program before any of its code runs. Delay-loaded, the DLL is loaded at the
# first D3DX call, after the program has checked that it is there and, if
# not, said what to install. The delay-import library is made from every
# export of mingw-w64's import library, so a D3DX function that the code
# starts to call needs nothing here. mingw-w64's own __delayLoadHelper2
# (libmingwex) resolves the calls, through a first step of our own that keeps
# the float arguments (delayload/d3dx9_43-tail-merge.S).
function(parallax_delay_load_d3dx target)
    find_library(PARALLAX_D3DX_IMPORT_LIBRARY NAMES libd3dx9_43.a d3dx9_43 REQUIRED)
    find_program(PARALLAX_DLLTOOL NAMES ${MINGW_PREFIX}-dlltool x86_64-w64-mingw32-dlltool dlltool
        REQUIRED)
    set(folder ${CMAKE_BINARY_DIR}/delayload)
    set(tailMerge ${CMAKE_SOURCE_DIR}/cmake/delayload/d3dx9_43-tail-merge.S)
    file(MAKE_DIRECTORY ${folder})
    # Made in its folder, so that its symbols carry the library's bare name
    # (libd3dx9_43_a), not the build's path. dlltool's own first step is
    # renamed out of the way and ours added in the same archive.
    add_custom_command(OUTPUT ${folder}/libd3dx9_43.a
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DIMPORT_LIBRARY=${PARALLAX_D3DX_IMPORT_LIBRARY}
                -DDLL=d3dx9_43.dll -DDEF=d3dx9_43.def -P ${CMAKE_SOURCE_DIR}/cmake/WriteExportsDef.cmake
        COMMAND ${CMAKE_COMMAND} -E rm -f libd3dx9_43.a
        COMMAND ${PARALLAX_DLLTOOL} --input-def d3dx9_43.def --dllname d3dx9_43.dll
                --output-delaylib libd3dx9_43.a
        COMMAND ${CMAKE_AR} x libd3dx9_43.a libd3dx9_43_a_h.o
        COMMAND ${CMAKE_OBJCOPY}
                --redefine-sym __tailMerge_libd3dx9_43_a=__tailMerge_libd3dx9_43_a_unused
                libd3dx9_43_a_h.o
        COMMAND ${CMAKE_C_COMPILER} -c ${tailMerge} -o d3dx9_43-tail-merge.o
        COMMAND ${CMAKE_AR} rD libd3dx9_43.a libd3dx9_43_a_h.o d3dx9_43-tail-merge.o
        WORKING_DIRECTORY ${folder}
        DEPENDS ${PARALLAX_D3DX_IMPORT_LIBRARY} ${tailMerge}
                ${CMAKE_SOURCE_DIR}/cmake/WriteExportsDef.cmake
        COMMENT "Making the delay-import library of d3dx9_43.dll"
        VERBATIM)
    set(library ${folder}/libd3dx9_43.a)
    add_custom_target(${target}_d3dx_delayload DEPENDS ${library})
    add_dependencies(${target} ${target}_d3dx_delayload)
    # Searched before the system's folder: -ld3dx9_43 of the libraries the
    # program links finds this one.
    target_link_directories(${target} BEFORE PRIVATE ${folder})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${library})
endfunction()
