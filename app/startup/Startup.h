#pragma once
// The registrations every program of the game makes once at its start, before it reads any file: the
// engine's reader tables (model and scene readers, effect readers, GRID/STARBALL/PLOTTER processes) and
// the world's tables (the in-game interface's window kinds; the level manager, the computer opponent
// and the world simulation register here as their libraries come). The application shell calls it at
// start-up; tests that load levels call it themselves. Calling it again changes nothing.

namespace startup {

void register_all();

} // namespace startup
