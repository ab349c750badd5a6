// Arbitrary bytes through the SCENE reader: the file is read as a scene (with a second copy of itself
// to include or load as an object, so nesting and its limit are reached), then one frame is rendered
// with a renderer that draws nothing, the scene is described, cloned and the clone rendered too.
//
// Input: when the first byte is odd the text gets the "SCENE" header in front (so the commands are
// reached without first finding the header); the rest is the text. Fatal reports (unknown commands,
// missing files or parameters, names not found) are orderly ends.

#include <memory>
#include <sstream>
#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Scene.h"
#include "fuzz/EngineFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    const std::string text = brkfuzz::header_text(data, size, "SCENE");
    CMemoryFileProvider files;
    files.Add("fuzz.scene", text);
    files.Add("other.scene", text);
    brkfuzz::null_renderer_c renderer;
    brkfuzz::Guarded([&] {
        std::unique_ptr<scene_c> scene(scene_c::load("fuzz", "fuzz.scene", &renderer));
        if (!scene)
            return;
        scene->render(0.5f);
        scene->render(2.0f);
        std::ostringstream out;
        scene->describe(out);
        std::unique_ptr<geom_object_c> copy(scene->clone());
        if (auto* s = dynamic_cast<scene_c*>(copy.get()))
            s->render(1.0f);
    });
    return 0;
}
