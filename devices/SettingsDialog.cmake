# The Direct3D Settings dialog, its own library so that the dialog and the
# catalogue can be linked separately. Included from devices/CMakeLists.txt.
include_guard(GLOBAL)

add_library(settings_dialog STATIC ${CMAKE_CURRENT_LIST_DIR}/SettingsDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsHalves.cpp)
target_link_libraries(settings_dialog PUBLIC devices util user32)
