#!/bin/bash
# Opens a real X window with the OpenGL renderer (GLX on the software rasteriser) under a virtual
# display, draws, presents and closes it: tools/glcheck under Xvfb. Builds glcheck in BUILD_DIR
# (default build/) first. Exits with glcheck's status.
set -eu
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
fi
ninja -C "$build" glcheck > /dev/null
export SDL_VIDEODRIVER=x11
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$build/tools/glcheck" 1
