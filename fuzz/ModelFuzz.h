#pragma once
// Shared by the model reader harnesses: a renderer that sorts through the z-buffer renderer and draws
// nothing, and the run of one input: the bytes as a file in memory, read through the engine's scene or
// object loader with the model readers registered, then one frame, a description and a clone.

#include <memory>
#include <sstream>
#include <string>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/mesh/Mesh.h"
#include "engine/scene/Scene.h"
#include "fuzz/EngineFuzzSupport.h"
#include "fuzz/FuzzSupport.h"
#include "import/ImportReaders.h"

namespace brkfuzz {

// Exercises what a reader built: two frames, the description and a clone.
inline void Exercise(geom_object_c& object)
{
    if (auto* scene = dynamic_cast<scene_c*>(&object)) {
        scene->render(0.5f);
        scene->render(2.0f);
    }
    std::ostringstream out;
    object.describe(out);
    std::unique_ptr<geom_object_c> copy(object.clone());
}

// Reads `bytes` as the file `name` (with `extra` files beside it) as a scene, or as an object when
// `as_object`.
inline void RunModel(const std::string& name, const std::string& bytes, bool as_object,
                     const std::initializer_list<std::pair<const char*, std::string>>& extra = {})
{
    import_readers::register_all();
    CMemoryFileProvider files;
    files.Add(name, bytes);
    for (const auto& f : extra)
        files.Add(f.first, f.second);
    null_renderer_c renderer;
    Guarded([&] {
        std::unique_ptr<geom_object_c> object(as_object ? geom_object_c::load("fuzz", name.c_str(), &renderer)
                                                        : scene_c::load("fuzz", name.c_str(), &renderer));
        if (object)
            Exercise(*object);
    });
}

} // namespace brkfuzz
