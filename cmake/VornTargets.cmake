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

# Precompiled headers: the standard library, nlohmann/json and gtest (or Qt) take most of each file's compile time.
# One target builds each set and the others with the same compile line reuse it.
set(VORN_PCH_core
  <algorithm> <array> <chrono> <cstddef> <cstdint> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <span> <stdexcept> <string> <string_view> <system_error> <utility> <vector> <nlohmann/json.hpp>)
set(VORN_PCH_qt ${VORN_PCH_core}
  <QtCore/QObject> <QtCore/QString> <QtGui/QImage> <QtGui/QPainter> <QtWidgets/QWidget>)
set(VORN_PCH_test ${VORN_PCH_core} <gtest/gtest.h>)
set(VORN_PCH_qttest ${VORN_PCH_qt} <gtest/gtest.h> <QtWidgets/QApplication>)

function(vorn_precompile_headers target set)
  get_target_property(type ${target} TYPE)
  if(VORNKELO_PCH AND NOT type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${target} PRIVATE ${VORN_PCH_${set}})
  endif()
endfunction()

function(vorn_reuse_precompiled_headers target from)
  get_target_property(type ${target} TYPE)
  get_target_property(from_type ${from} TYPE)
  if(VORNKELO_PCH AND NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT from_type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
