# Fails when a source or header of one folder includes a header of a folder it must not see: the world
# simulation decides the game, so it includes nothing that draws, plays or shows (the scene graph, the
# renderer, the sound, the in-game interface).
#
# cmake -DSOURCE_DIR=<tree> -DFOLDER=<folder> -DFORBIDDEN=<prefix>,<prefix>... -P LayerIncludes.cmake
#
# Each prefix is a folder below the tree ("engine/scene/"); an include names a header by its path from
# the tree's top, or relative to the including file's folder, which is resolved here.

foreach(var SOURCE_DIR FOLDER FORBIDDEN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "LayerIncludes.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "," ";" FORBIDDEN "${FORBIDDEN}")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${FOLDER}/*.cpp" "${SOURCE_DIR}/${FOLDER}/*.h")
if(NOT files)
  message(FATAL_ERROR "no sources in ${SOURCE_DIR}/${FOLDER}")
endif()

set(faults "")
foreach(file IN LISTS files)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  get_filename_component(here "${file}" DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
    # A header beside the including file (or named from it with ../) by its path from the top.
    set(named "${header}")
    if(EXISTS "${SOURCE_DIR}/${here}/${header}")
      get_filename_component(resolved "${SOURCE_DIR}/${here}/${header}" ABSOLUTE)
      file(RELATIVE_PATH named "${SOURCE_DIR}" "${resolved}")
    endif()
    foreach(prefix IN LISTS FORBIDDEN)
      string(FIND "${named}" "${prefix}" at)
      if(at EQUAL 0)
        string(APPEND faults "  ${file}: #include \"${header}\" (${prefix})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "${FOLDER}/ includes headers of folders it must not see:\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "${count} files of ${FOLDER}/ include none of: ${FORBIDDEN}")
