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
#include "engine/texture/Texture.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "fuzz/FuzzSupport.h"

namespace {

class null_texture_c : public texture_c {
public:
    void bind() override {}
};

// Sorts and draws through the z-buffer renderer; every device operation does nothing.
class null_renderer_c : public zbuffer_renderer_c {
public:
    null_renderer_c() { set_screen_size(320, 240); }
    ~null_renderer_c() override { free_all(); }
    texture_c* create_texture(const char*, image_c*, bool, bool, bool, bool) override { return new null_texture_c; }
    int32_t get_max_texture_size() override { return 64; }
    void* get_device_context() override { return nullptr; }
    void screen_size_changed(int32_t, int32_t) override {}
    void set_background_rect(int32_t, int32_t, int32_t, int32_t) override {}
    void set_viewport(int32_t, int32_t, int32_t, int32_t) override {}
    void swap_buffers() override {}
    void clear(const float*, bool, bool, bool) override {}
    void begin_scene(light_c**, int32_t, float, float, bool, bool, bool, bool, fog_c*, map_c*, float, bool) override {}
    void end_scene() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    std::string text;
    if (size > 0) {
        if (data[0] & 1)
            text = "SCENE\n";
        text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    }

    CMemoryFileProvider files;
    files.Add("fuzz.scene", text);
    files.Add("other.scene", text);
    null_renderer_c renderer;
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
