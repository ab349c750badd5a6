#pragma once
// Puts the model readers of this library into the engine's reader tables: 3D Studio, ASE and both
// LightWave scene dialects for scene files, the two LightWave object formats for object files.
// Called once at start-up (and by tools and tests) before any scene or object is loaded.

namespace import_readers {

void register_all();

} // namespace import_readers
