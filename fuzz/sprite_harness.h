#pragma once
// Shared by the harnesses of the effect readers (sprite, animated sprite, flare, trail, emitter):
// arbitrary bytes are read as one effect file (with a second copy of itself, a small sprite and a
// small picture to load by name, so nested loads and maps are reached), and what is read is put into
// a scene, rendered at three times through a renderer that draws nothing, described and cloned.
//
// Input: when the first byte is odd the text gets the header in front (so the commands are reached
// without first finding the header); the rest is the text. Fatal reports are orderly ends.

#include <memory>
#include <sstream>
#include <string>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/EffectReaders.h"
#include "fuzz/EngineFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

namespace brkfuzz {

// `read` makes the object from the file (or null).
template <class Read> int run_effect_input(const std::uint8_t* data, std::size_t size, const char* header, Read read)
{
    if (size > kMaxInput)
        return 0;
    const std::string text = header_text(data, size, header);
    CMemoryFileProvider files;
    files.Add("fuzz.fx", text);
    files.Add("other.fx", text);
    files.Add("a.png", tiny_png());
    files.Add("s.spr", "SPRITE\nMap a.png\n");
    null_renderer_c renderer;
    register_effect_readers();
    Guarded([&] {
        std::unique_ptr<geom_object_c> object(read(CMemoryFile("fuzz.fx"), &renderer));
        if (!object)
            return;
        std::unique_ptr<geom_object_c> copy(object->clone());
        scene_c scene("fuzz", &renderer);
        auto* camera = new camera_c("eye");
        camera->position = CVector3(0, 0, -10);
        scene.add_camera(camera);
        geom_object_c* o = object.release();
        o->position = CVector3(0.5f, 0.25f, 2.0f);
        scene.insert_object(o);
        for (float t : {0.0f, 0.25f, 0.3f, 2.0f, 1.0f})
            scene.render(t);
        std::ostringstream out;
        scene.describe(out);
        copy->describe(out);
        copy->get_memory_size();
        copy->get_primitive_count(0);
    });
    return 0;
}

} // namespace brkfuzz
