# The game program, build/brandelkorum, and its two data archives beside it. The main archive,
# build/brandelkorum.zrk, packs a staging folder (build/content/brandelkorum): the files written by hand in
# data/brandelkorum/ and what the generators make: models, sounds and the object files of the sides
# (tools/contentgen.cpp), the music and the front end's small sounds (tools/musicgen.cpp), the voices
# (tools/voicegen.cpp), the build menu's icons of every object and invention (tools/objicons, from
# scenedump's renders, kept in build/content/icon_renders), and the pictures of the menus, loading screens
# and setup dialog that tools/menupics draws from scenedump's renders of the staged models. data/patch/
# goes into build/patch.zrk (searched first).
add_executable(brandelkorum ${CMAKE_SOURCE_DIR}/game/main.cpp)
target_link_libraries(brandelkorum PRIVATE brk_app)
set_target_properties(brandelkorum PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
brk_sanitized_program(brandelkorum brk_engine_gl) # draws through the OpenGL driver (brk_app)

# Music and voices, each made again only when its generator or its words change.
set(BRK_SOUND_OUT ${CMAKE_BINARY_DIR}/content/sound)
file(GLOB_RECURSE BRK_CHARACTER_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/brandelkorum/*.chr)
add_custom_command(
  OUTPUT ${BRK_SOUND_OUT}/music.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BRK_SOUND_OUT}/music
  COMMAND musicgen ${BRK_SOUND_OUT}/music
  COMMAND ${CMAKE_COMMAND} -E touch ${BRK_SOUND_OUT}/music.stamp
  DEPENDS musicgen
  COMMENT "Composing the game's music"
  VERBATIM)
add_custom_command(
  OUTPUT ${BRK_SOUND_OUT}/voices.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BRK_SOUND_OUT}/voices
  COMMAND voicegen ${CMAKE_SOURCE_DIR}/data/brandelkorum ${CMAKE_SOURCE_DIR}/tools/voices/words.txt
          ${BRK_SOUND_OUT}/voices
  COMMAND ${CMAKE_COMMAND} -E touch ${BRK_SOUND_OUT}/voices.stamp
  DEPENDS voicegen ${CMAKE_SOURCE_DIR}/tools/voices/words.txt ${BRK_CHARACTER_FILES}
  COMMENT "Speaking the game's voices"
  VERBATIM)

set(BRK_CONTENT_STAGE ${CMAKE_BINARY_DIR}/content/brandelkorum)
file(GLOB_RECURSE BRK_CONTENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/brandelkorum/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/brandelkorum.zrk
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${BRK_CONTENT_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/brandelkorum ${BRK_CONTENT_STAGE}
  COMMAND contentgen ${BRK_CONTENT_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${BRK_SOUND_OUT}/music ${BRK_CONTENT_STAGE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${BRK_SOUND_OUT}/voices ${BRK_CONTENT_STAGE}
  COMMAND objicons ${BRK_CONTENT_STAGE} $<TARGET_FILE:scenedump> ${CMAKE_BINARY_DIR}/content/icon_renders
  COMMAND menupics ${BRK_CONTENT_STAGE} $<TARGET_FILE:scenedump> ${CMAKE_BINARY_DIR}/content/menupics_renders
  COMMAND zrk pack ${BRK_CONTENT_STAGE} ${CMAKE_BINARY_DIR}/brandelkorum.zrk
  DEPENDS zrk contentgen objicons menupics scenedump ${BRK_CONTENT_SOURCES} ${BRK_SOUND_OUT}/music.stamp
          ${BRK_SOUND_OUT}/voices.stamp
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

# The intro film beside the archives, build/brandelkorum.avi: the shots of data/film/ rendered headless
# from the main archive's models and worlds, with the game's music (tools/filmgen.cpp).
set(BRK_FILM_SHOTS "")
foreach(shot IN ITEMS vav_base stone_harvest vav_fleet battle)
  list(APPEND BRK_FILM_SHOTS ${CMAKE_SOURCE_DIR}/data/film/${shot}.scene)
endforeach()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/brandelkorum.avi
  COMMAND filmgen ${CMAKE_BINARY_DIR}/brandelkorum.avi --archive ${CMAKE_BINARY_DIR}/brandelkorum.zrk ${BRK_FILM_SHOTS}
  DEPENDS filmgen ${CMAKE_BINARY_DIR}/brandelkorum.zrk ${BRK_FILM_SHOTS}
  COMMENT "Filming the intro, brandelkorum.avi"
  VERBATIM)
add_custom_target(intro_film ALL DEPENDS ${CMAKE_BINARY_DIR}/brandelkorum.avi)
add_dependencies(brandelkorum intro_film)
