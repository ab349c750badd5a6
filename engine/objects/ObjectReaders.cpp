/*
 * Holds the engine's reader registries in one table created on first use: fixed arrays of object
 * and scene readers indexed by slot, and a list of process readers found by kind name.
 * Registration and lookup both check the slot range. A slot outside it is ignored when
 * registering, and on lookup it answers a null reader or an empty scene reader. load_file reads
 * the file once and offers it to each object slot in order, returning the first object a reader
 * builds.
 */
#include "engine/objects/ObjectReaders.h"

#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Scene.h"

namespace {

struct tables_c {
    object_reader_fn objects[OBJECT_READER_COUNT] = {};
    scene_reader_c scenes[SCENE_READER_COUNT] = {};
    std::vector<std::pair<std::string, process_reader_fn>> processes;
};

// A function-local static is built on its first call, so readers registered from static
// initialisers in other files find the table ready, whatever order those files are initialised in.
tables_c& tables()
{
    static tables_c t;
    return t;
}

} // namespace

namespace engine_readers {

void register_object_reader(object_reader_slot_e slot, object_reader_fn reader)
{
    if (slot >= 0 && slot < OBJECT_READER_COUNT)
        tables().objects[slot] = reader;
}

void register_scene_reader(scene_reader_slot_e slot, const scene_reader_c& reader)
{
    if (slot >= 0 && slot < SCENE_READER_COUNT)
        tables().scenes[slot] = reader;
}

void register_process_reader(const char* kind, process_reader_fn reader)
{
    if (kind == nullptr)
        return;
    auto& list = tables().processes;
    // Linear search that ignores letter case: registering "grid" after "GRID" replaces the reader
    // of the one entry rather than adding a second.
    for (auto& entry : list) {
        if (strcasecmp(entry.first.c_str(), kind) == 0) {
            entry.second = reader;
            return;
        }
    }
    list.emplace_back(kind, reader);
}

object_reader_fn object_reader(object_reader_slot_e slot)
{
    return (slot >= 0 && slot < OBJECT_READER_COUNT) ? tables().objects[slot] : nullptr;
}

const scene_reader_c& scene_reader(scene_reader_slot_e slot)
{
    // Out-of-range slots answer this static empty reader, with both functions null, so the
    // returned reference stays valid.
    static const scene_reader_c none{};
    return (slot >= 0 && slot < SCENE_READER_COUNT) ? tables().scenes[slot] : none;
}

process_reader_fn process_reader(const char* kind)
{
    if (kind == nullptr)
        return nullptr;
    for (const auto& entry : tables().processes)
        if (strcasecmp(entry.first.c_str(), kind) == 0)
            return entry.second;
    return nullptr;
}

} // namespace engine_readers

geom_object_c* geom_object_c::load_file(const char* name, const char* file_name, int mesh_options, bool filtering,
                                        bool mipmapping, int specular_map_size, renderer_c* renderer)
{
    const CMemoryFile file(file_name);
    const object_load_args_c args{name, file_name, mesh_options, filtering, mipmapping, specular_map_size, renderer};
    for (int slot = 0; slot < OBJECT_READER_COUNT; ++slot) {
        geom_object_c* object = nullptr;
        // The scene slot is never looked up in the table; it always goes to
        // scene_c::create_from_buffer.
        if (slot == OBJECT_READER_SCENE) {
            object = scene_c::create_from_buffer(name, file, renderer);
        } else if (object_reader_fn reader = engine_readers::object_reader(static_cast<object_reader_slot_e>(slot))) {
            object = reader(file, args);
        }
        if (object)
            return object;
    }
    // Reached only when every slot answered null.
    ErrorLog::Fatal("Q5K", file_name, "Unknown file format!");
    return nullptr;
}
