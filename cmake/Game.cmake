# The game program, build/brandelkorum, and its two data archives beside it: data/brandelkorum/ packed
# into build/brandelkorum.zrk and data/patch/ into build/patch.zrk (the patch is searched first).
add_executable(brandelkorum ${CMAKE_SOURCE_DIR}/game/main.cpp)
target_link_libraries(brandelkorum PRIVATE brk_app)
set_target_properties(brandelkorum PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

set(BRK_GAME_ARCHIVES "")
foreach(archive IN ITEMS brandelkorum patch)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/${archive}/*)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${archive}.zrk
    COMMAND zrk pack ${CMAKE_SOURCE_DIR}/data/${archive} ${CMAKE_BINARY_DIR}/${archive}.zrk
    DEPENDS zrk ${files}
    COMMENT "Packing data/${archive} into ${archive}.zrk"
    VERBATIM)
  list(APPEND BRK_GAME_ARCHIVES ${CMAKE_BINARY_DIR}/${archive}.zrk)
endforeach()
add_custom_target(game_archives ALL DEPENDS ${BRK_GAME_ARCHIVES})
add_dependencies(brandelkorum game_archives)
