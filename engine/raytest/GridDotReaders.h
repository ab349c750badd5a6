#pragma once
// The scene file's GRID, STARBALL and PLOTTER processes, put into the engine's process reader table
// (ObjectReaders.h). They register themselves when this part of the engine is linked in;
// register_grid_dot_readers does it again explicitly (a program start, or a test that replaced one).

void register_grid_dot_readers();
