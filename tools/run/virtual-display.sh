#!/bin/bash
# Starts PROGRAM [ARGUMENTS...] on a virtual display of its own (xvfb-run), as ./run starts the game where
# there is no display: on SDL's x11 video driver, and without the message box of a fatal error, which
# nobody could close there (the error is still printed on standard error and the run ends).
# Usage: tools/run/virtual-display.sh PROGRAM [ARGUMENTS...]; the exit status is the program's.
export SDL_VIDEODRIVER=x11
export BRANDELKORUM_ERROR_BOX=0
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
