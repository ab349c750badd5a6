#pragma once
// The program's message loop and the teardown of the main window after a fatal error. Main thread
// only.
//
// The loop has no frame timer of its own: it hands every waiting message to its window, and whenever
// the queue is empty it applies a pending cursor warp and sends the main window one WM_USER, one
// frame. A frame answering nonzero (the application is inactive, or a menu loop runs) makes the loop
// wait for the next message instead of spinning.

#include "platform/window/WindowMessages.h"

// Runs until WM_QUIT and answers its exit code.
int RunMessageLoop(plat::WindowHandle mainWindow);

// The fatal window teardown of the error facility: destroys the window (its WM_DESTROY saves the
// settings and posts the quit), runs the waiting messages until WM_QUIT, and answers the process's
// exit code: the quit code, or 1 when that is 0, since a fatal error never ends a run as a success.
int FatalWindowTeardown(plat::WindowHandle window);
