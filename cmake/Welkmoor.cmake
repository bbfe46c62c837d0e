# Shared helpers for every target of the build.

# Warnings apply to every target we own.
function(welkmoor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A library made of every source below a folder (one library per folder).
# Files named in EXCLUDE (relative to the folder) are left out.
function(welkmoor_folder_library target)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  # Headers are included by their path from the source root: "platform/ini/ini_file.h".
  # Generated window headers ("ui_main_window.h") are visible to the users of the library.
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}
                             ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
  welkmoor_warnings(${target})
endfunction()
