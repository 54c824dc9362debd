# Unity builds compile a target's files in groups: each group parses the shared headers once, which roughly halves a
# cold build on two cores. A group is one folder's files, at most VORNKELO_UNITY_BATCH of them in name order, so a
# file added elsewhere never changes which names meet in a group.
function(vorn_unity_build target)
  if(NOT VORNKELO_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(SORT sources)
  set(previous "")
  set(count 0)
  set(chunk 0)
  foreach(source IN LISTS sources)
    get_filename_component(folder ${source} DIRECTORY)
    if(NOT folder STREQUAL previous)
      set(previous ${folder})
      set(count 0)
      set(chunk 0)
    elseif(count EQUAL VORNKELO_UNITY_BATCH)
      set(count 0)
      math(EXPR chunk "${chunk} + 1")
    endif()
    math(EXPR count "${count} + 1")
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${relative}_${chunk}" group)
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test fixture in an anonymous namespace is fine in its own file; in a group g++ would warn of it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Every library is the set of sources under its folder, so adding a file needs no edit here.

function(vorn_collect_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}(/|$)")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# LINKS are public (the library's headers need them), PRIVATE_LINKS only its sources; a static library still hands
# the private ones on to the final link.
function(vorn_add_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINKS;PRIVATE_LINKS" ${ARGN})
  vorn_collect_sources(sources ${dir} EXCLUDE ${ARG_EXCLUDE})
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    vorn_unity_build(${name})
  else()
    # Headers only, or not begun yet: an interface target keeps dependants linking.
    add_library(${name} INTERFACE ${sources})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  else()
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    if(name MATCHES "^(vornkit_desktop|kelo_app)$")
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
  endif()
endfunction()

function(vorn_add_program name dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  vorn_collect_sources(sources ${dir})
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  endif()
endfunction()

# Precompiled headers, for the test programs only. Measured on the sanitizer build (CPU seconds per file): a test
# file full of gtest and JSON saves up to a sixth, while a small library file loading a 100 MB header pays two to
# nine seconds more than it saves, so the libraries compile without. One program of each kind builds the header and
# the others with the same compile line reuse it; a header that does not fit a file is skipped with a warning.
set(VORN_PCH_test
  <algorithm> <array> <chrono> <cstddef> <cstdint> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <span> <stdexcept> <string> <string_view> <system_error> <utility> <vector> <nlohmann/json.hpp> <gtest/gtest.h>)
set(VORN_PCH_qttest ${VORN_PCH_test}
  <QtCore/QObject> <QtCore/QString> <QtGui/QImage> <QtGui/QPainter> <QtWidgets/QApplication> <QtWidgets/QWidget>)

function(vorn_precompile_headers target set)
  if(VORNKELO_PCH)
    target_precompile_headers(${target} PRIVATE ${VORN_PCH_${set}})
    target_compile_options(${target} PRIVATE -Wno-error=invalid-pch)
  endif()
endfunction()

function(vorn_reuse_precompiled_headers target from)
  if(VORNKELO_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
    target_compile_options(${target} PRIVATE -Wno-error=invalid-pch)
  endif()
endfunction()
