#pragma once
// The in-game interface's window makers, registered into the world's window-kind table
// (world/blocks/WindowBlocks.h) by one call at start-up. Kinds whose window class has not been built yet
// make a plain window of the base class (it draws nothing and passes every event on).

namespace interface_windows {

void register_all();

} // namespace interface_windows
