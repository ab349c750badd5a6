#pragma once
// The engine's reader tables. Readers of later parts of the engine and the model readers of import/
// register here, so the dependency points one way: the engine knows the slots and their order, not
// the readers.
//
// Object files (geom_object_c::load_file) are tried in slot order: LightWave objects (second format,
// then first), a whole scene as one object (built in: the model scene readers below, then "SCENE"),
// "SPRITE", "ANIMSPRITE", "FLARE", "EMITTER", "TRAIL". Scene files (scene_c::create_from_buffer and
// scene_c::include) try the model scene readers in slot order, then the native "SCENE" format.

#include <cstdint>

class CMemoryFile;
class CScriptParameters;
class geom_object_c;
class process_c;
class renderer_c;
class scene_c;

// What load_file passes to an object reader.
struct object_load_args_c {
    const char* name;      // the new object's name
    const char* file_name; // for messages
    int mesh_options;      // only the mesh readers read it
    bool filtering;
    bool mipmapping;
    int specular_map_size; // 0 without specular maps
    renderer_c* renderer;  // owns the texture cache every reader fills
};

enum object_reader_slot_e {
    OBJECT_READER_LWO2 = 0,
    OBJECT_READER_LWOB,
    OBJECT_READER_SCENE, // built in
    OBJECT_READER_SPRITE,
    OBJECT_READER_ANIMSPRITE,
    OBJECT_READER_FLARE,
    OBJECT_READER_EMITTER,
    OBJECT_READER_TRAIL,
    OBJECT_READER_COUNT
};

// Answers a new object when the reader recognises the file, null (having touched nothing) when not.
using object_reader_fn = geom_object_c* (*)(const CMemoryFile& file, const object_load_args_c& args);

enum scene_reader_slot_e {
    SCENE_READER_3DS = 0,
    SCENE_READER_ASE,
    SCENE_READER_LWSC3,
    SCENE_READER_LWSC1,
    SCENE_READER_COUNT
};

// A model scene reader: a header test that reads nothing else, and the reader proper, which fills the
// scene it is given (a new one, or the including scene).
struct scene_reader_c {
    bool (*accepts)(const CMemoryFile& file) = nullptr;
    void (*read)(const CMemoryFile& file, scene_c& scene, renderer_c* renderer) = nullptr;
};

// A process kind of the scene file that lives outside this part of the engine (GRID, STARBALL,
// PLOTTER): builds the process from the command's parameters; start time, end time and the renderer
// come from the scene.
using process_reader_fn = process_c* (*)(const char* name, const CScriptParameters& parameters, scene_c& scene);

namespace engine_readers {

// A null function clears the slot.
void register_object_reader(object_reader_slot_e slot, object_reader_fn reader);
void register_scene_reader(scene_reader_slot_e slot, const scene_reader_c& reader);
// Kinds are compared without regard to letter case; a second registration replaces the first.
void register_process_reader(const char* kind, process_reader_fn reader);

object_reader_fn object_reader(object_reader_slot_e slot);
const scene_reader_c& scene_reader(scene_reader_slot_e slot);
process_reader_fn process_reader(const char* kind);

} // namespace engine_readers
