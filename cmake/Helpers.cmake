# The standard headers most sources of the game, its tools, benchmarks and fuzz harnesses include, parsed
# once into one precompiled header that every such target reuses (their compile flags are the same; their
# definitions differ only in names these headers do not use). Only standard headers: a game header in
# every compile unit could clash with the names a source keeps in its anonymous namespace.
if(BRK_PCH)
  add_library(brk_std_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/StdHeaders.cpp)
  target_precompile_headers(brk_std_pch PRIVATE
    <algorithm> <array> <cfloat> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <memory> <optional> <ostream> <string> <string_view> <unordered_map> <utility> <vector>)
endif()
# brk_std_pch(TARGET): TARGET's sources start from the standard headers' precompiled header.
function(brk_std_pch name)
  if(BRK_PCH)
    target_precompile_headers(${name} REUSE_FROM brk_std_pch)
  endif()
endfunction()

# brk_library(NAME DIRS dir... [EXCLUDE dir...] [LINKS target...])
# A static library made of every .cpp/.c below the given folders (found again at each build), minus the
# excluded folders. A library whose folders hold no source yet is an interface library, so that
# dependants link the same way before and after it has code.
function(brk_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.c")
    list(APPEND sources ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    if(BRK_UNITY_LIBS)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BRK_UNITY_LIBS})
    endif()
    brk_std_pch(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# brk_tool(NAME lib...): tools/NAME.cpp -> build/tools/NAME
function(brk_tool name)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/tools/${name}.cpp)
  brk_std_pch(${name})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  brk_sanitized_program(${name} ${ARGN})
endfunction()

# In sanitizer builds a program the build or the tests run gets the leak suppressions of the system
# libraries; one that drives the OpenGL driver (links brk_engine_gl) has leak checking off, as the test
# programs that do (see tests/support/GlLeakCheckOff.cpp). Without this the generators the build runs
# fail at exit over the libraries' own allocations.
function(brk_sanitized_program name)
  if(NOT BRK_SANITIZE AND NOT BRK_FUZZ)
    return()
  endif()
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/LsanSuppressions.cpp)
  if("brk_engine_gl" IN_LIST ARGN)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/GlLeakCheckOff.cpp)
  endif()
endfunction()

# brk_game_fixture(TARGET SOURCE_DIR OUTPUT_DIR COMMENT): the game program beside the game's archive
# and a patch archive packed from SOURCE_DIR (levels of its own, searched first), in OUTPUT_DIR, made by
# the target TARGET; the program there plays those levels with "--level NAME".
function(brk_game_fixture target source output comment)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${source}/*)
  add_custom_command(
    OUTPUT ${output}/brandelkorum ${output}/brandelkorum.zrk ${output}/patch.zrk
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output}
    COMMAND zrk pack ${source} ${output}/patch.zrk
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/brandelkorum.zrk ${output}/brandelkorum.zrk
    COMMAND ${CMAKE_COMMAND} -E rm -f ${output}/brandelkorum
    COMMAND ${CMAKE_COMMAND} -E create_hardlink $<TARGET_FILE:brandelkorum> ${output}/brandelkorum
    DEPENDS zrk brandelkorum ${CMAKE_BINARY_DIR}/brandelkorum.zrk ${sources}
    COMMENT "${comment}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${output}/brandelkorum ${output}/patch.zrk)
endfunction()
