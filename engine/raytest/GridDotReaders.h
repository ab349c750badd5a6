#pragma once
// The scene file's GRID, STARBALL and PLOTTER processes, put into the engine's process reader table
// (ObjectReaders.h) by register_grid_dot_readers, which a program calls once at its start (a scene
// file naming these kinds before then gets "Unknown process!").

void register_grid_dot_readers();
