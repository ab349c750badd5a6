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
#include "engine/texture/Texture.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "fuzz/FuzzSupport.h"

namespace brkfuzz {

class effect_null_texture_c : public texture_c {
public:
    void bind() override {}
};

// Sorts and draws through the z-buffer renderer; every device operation does nothing.
class effect_null_renderer_c : public zbuffer_renderer_c {
public:
    effect_null_renderer_c() { set_screen_size(320, 240); }
    ~effect_null_renderer_c() override { free_all(); }
    texture_c* create_texture(const char*, image_c*, bool, bool, bool, bool) override
    {
        return new effect_null_texture_c;
    }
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

// A 1 x 1 grey PNG.
inline const std::string& tiny_png()
{
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00,
        0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81,
        0x77, 0xCD, 0x72, 0xB6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    static const std::string png(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    return png;
}

// `read` makes the object from the file (or null).
template <class Read>
int run_effect_input(const std::uint8_t* data, std::size_t size, const char* header, Read read)
{
    if (size > kMaxInput)
        return 0;
    std::string text;
    if (size > 0) {
        if (data[0] & 1)
            text = std::string(header) + "\n";
        text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    CMemoryFileProvider files;
    files.Add("fuzz.fx", text);
    files.Add("other.fx", text);
    files.Add("a.png", tiny_png());
    files.Add("s.spr", "SPRITE\nMap a.png\n");
    effect_null_renderer_c renderer;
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
