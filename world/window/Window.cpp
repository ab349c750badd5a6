/*
 * Builds a window under its name; destruction only clears the active flag.
 */
#include "world/window/Window.h"

rts_window_c::rts_window_c(const char* name) : name_(name) {}

rts_window_c::~rts_window_c() { active_ = false; }
