#pragma once
// The program entry of the game: the start-up steps, the message loop and the clean-up.
//
// Start-up, in order: the error sinks and the program's error source (also the reporter of failed
// allocations), the fatal window teardown, the start-up registrations, the archive pair over
// "brandelkorum.zrk" and "patch.zrk" beside the executable, the main window (its creation builds the
// renderer, the audio device and the settings), showing it, and the first level: through the main menu
// when one is installed, else the level of the command line or the first campaign level, which then
// ends the run when it ends. Then the message loop until the quit.
//
// Answers the process's exit code: 0 on a normal quit (the player left, the level of the command line
// ended, --ticks ran out); kBadArgumentsExitCode for bad arguments; 1 when the archives, the window or
// OpenGL cannot be set up, or the screenshot cannot be written.

int GameMain(int argc, const char* const* argv);
