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
  # A unit includes any window's generated header ("ui_frame_panel.h"), whichever subfolder
  # holds the window's .ui file.
  set(ui_folders)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.ui$")
      get_filename_component(folder ${source} DIRECTORY)
      list(APPEND ui_folders ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES ui_folders)
  set_target_properties(${target} PROPERTIES AUTOUIC_SEARCH_PATHS "${ui_folders}")
  # Headers are included by their path from the source root: "platform/ini/ini_file.h".
  # Generated window headers ("ui_main_window.h") are visible to the users of the library.
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}
                             ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
  welkmoor_warnings(${target})
endfunction()

# A test build with AddressSanitizer and UndefinedBehaviorSanitizer on every target (gcc or
# clang); the test command runs the whole suite on one. Any undefined behaviour ends the
# program, so a test cannot pass over it.
option(WELKMOOR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(WELKMOOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
