# The game program, build/brandelkorum, and its two data archives beside it. The main archive,
# build/brandelkorum.zrk, packs a staging folder (build/content/brandelkorum): the files written by hand in
# data/brandelkorum/, what the content generator (tools/contentgen.cpp) makes there: models, sounds,
# music and the object files of the sides, and the pictures of the menus, loading screens and setup dialog
# that tools/menupics draws there from scenedump's renders of the staged models. data/patch/ goes into
# build/patch.zrk (searched first).
add_executable(brandelkorum ${CMAKE_SOURCE_DIR}/game/main.cpp)
target_link_libraries(brandelkorum PRIVATE brk_app)
set_target_properties(brandelkorum PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(BRK_CONTENT_STAGE ${CMAKE_BINARY_DIR}/content/brandelkorum)
file(GLOB_RECURSE BRK_CONTENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/brandelkorum/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/brandelkorum.zrk
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BRK_CONTENT_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/brandelkorum ${BRK_CONTENT_STAGE}
  COMMAND contentgen ${BRK_CONTENT_STAGE}
  COMMAND menupics ${BRK_CONTENT_STAGE} $<TARGET_FILE:scenedump> ${CMAKE_BINARY_DIR}/content/menupics_renders
  COMMAND zrk pack ${BRK_CONTENT_STAGE} ${CMAKE_BINARY_DIR}/brandelkorum.zrk
  DEPENDS zrk contentgen menupics scenedump ${BRK_CONTENT_SOURCES}
  COMMENT "Generating the game's content and packing it into brandelkorum.zrk"
  VERBATIM)

file(GLOB_RECURSE BRK_PATCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/patch/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/patch.zrk
  COMMAND zrk pack ${CMAKE_SOURCE_DIR}/data/patch ${CMAKE_BINARY_DIR}/patch.zrk
  DEPENDS zrk ${BRK_PATCH_SOURCES}
  COMMENT "Packing data/patch into patch.zrk"
  VERBATIM)

set(BRK_GAME_ARCHIVES ${CMAKE_BINARY_DIR}/brandelkorum.zrk ${CMAKE_BINARY_DIR}/patch.zrk)
add_custom_target(game_archives ALL DEPENDS ${BRK_GAME_ARCHIVES})
add_dependencies(brandelkorum game_archives)
