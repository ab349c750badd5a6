# The libraries of the game, one per folder, from the bottom up. Each line names the folders a library
# is made of and what it links; dependencies point one way (platform <- base <- script <- engine ...).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SDL2 REQUIRED CONFIG)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(Freetype REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET ogg vorbis vorbisfile)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)

brk_library(brk_platform_core   DIRS platform/settings platform/codepage platform/paths platform/messagebox
                                     platform/process)
brk_library(brk_platform_window DIRS platform/window LINKS brk_platform_core SDL2::SDL2 OpenGL::GL)
brk_library(brk_platform_font   DIRS platform/font   LINKS brk_platform_core Freetype::Freetype PkgConfig::FONTCONFIG)
brk_library(brk_platform_sound  DIRS platform/sound  LINKS brk_platform_core PkgConfig::OPENAL Threads::Threads)
brk_library(brk_platform_ui     DIRS platform/ui     LINKS brk_platform_window brk_platform_font OpenGL::GL)
brk_library(brk_platform_net    DIRS platform/net    LINKS PkgConfig::ENET Threads::Threads)
# The film player loads the FFmpeg libraries when it first opens a film (platform/film/FfmpegLibraries.h):
# it is compiled against their headers but does not link them, so that a program start does not load
# them and their hundred-odd dependencies.
add_library(brk_ffmpeg_headers INTERFACE)
target_include_directories(brk_ffmpeg_headers INTERFACE ${FFMPEG_INCLUDE_DIRS})
target_compile_options(brk_ffmpeg_headers INTERFACE ${FFMPEG_CFLAGS_OTHER})
brk_library(brk_platform_film   DIRS platform/film   LINKS brk_ffmpeg_headers ${CMAKE_DL_LIBS})

brk_library(brk_base   DIRS base   LINKS brk_platform_core ZLIB::ZLIB)
brk_library(brk_script DIRS script LINKS brk_base)
brk_library(brk_image  DIRS image LINKS brk_base PNG::PNG JPEG::JPEG)
brk_library(brk_engine DIRS engine EXCLUDE engine/opengl LINKS brk_image brk_script brk_base)
brk_library(brk_engine_gl DIRS engine/opengl LINKS brk_engine brk_platform_window brk_platform_font OpenGL::GL)
brk_library(brk_import DIRS import LINKS brk_engine)
brk_library(brk_audio  DIRS audio  LINKS brk_base brk_platform_sound PkgConfig::VORBIS)
# The game: the world model (level, environments, windows, view, sounds, the tables the upper libraries
# register into), the in-game interface, and the start-up registrations every program makes.
brk_library(brk_world     DIRS world     LINKS brk_engine brk_audio brk_script brk_base)
brk_library(brk_interface DIRS interface LINKS brk_world brk_engine_gl)
# The world simulation: groups, formations, the order workers and the world step, registered into the
# environments' table of world makers.
brk_library(brk_simulation DIRS simulation LINKS brk_world)
# The computer opponent of a side, registered into the world's table of makers.
brk_library(brk_ai        DIRS ai        LINKS brk_world brk_simulation)
# The mission script of a level and of its cut scenes, registered into the world's table of makers.
brk_library(brk_levelmanager DIRS levelmanager LINKS brk_world brk_ai)
brk_library(brk_startup   DIRS app/startup LINKS brk_interface brk_ai brk_simulation brk_levelmanager brk_import)
# The menu screens, laid out and sounded by the menu script, over the dialog layer.
brk_library(brk_frontend DIRS frontend LINKS brk_world brk_net brk_engine_gl brk_audio brk_platform_ui)
# The application shell: the program entry, the main window and its frames, input, settings, the level
# tables; it makes every start-up registration, so it sits above everything it starts.
# The multiplayer game: the session, the game command messages and their execution, the game object.
brk_library(brk_net    DIRS net    LINKS brk_simulation brk_world brk_base brk_platform_net)
brk_library(brk_app    DIRS app    EXCLUDE app/startup LINKS brk_frontend brk_startup brk_net brk_world brk_engine_gl brk_audio
                                                       brk_engine brk_base brk_platform_ui brk_platform_window brk_platform_film)

# The recording renderer that logs every call: built once for the engine and import tests and the
# benchmarks.
brk_library(brk_engine_fakes DIRS tests/engine/fakes LINKS brk_engine)
# The recording audio device and its logging sounds: built once for the world and interface tests and
# the benchmarks.
brk_library(brk_audio_fakes DIRS tests/audio/fakes LINKS brk_audio)
# The writer of small test films (Motion JPEG and PCM in AVI, with FFmpeg's encoders, loaded as the film
# player loads them): for the film and shell tests, the benchmark and the fuzz seeds.
brk_library(brk_film_writer DIRS tests/film/writer LINKS brk_platform_film)
