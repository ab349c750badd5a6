#pragma once
// Shared by the RTOBJECT and PLOTTER harnesses: a renderer that draws nothing (its textures are empty
// records), a small picture to load by name, and a camera looking several ways.

#include <string>

#include "engine/scene/Camera.h"
#include "engine/texture/Texture.h"
#include "engine/zbuffer/ZBufferRenderer.h"

namespace brkfuzz {

class rt_null_texture_c : public texture_c {
public:
    void bind() override {}
};

class rt_null_renderer_c : public zbuffer_renderer_c {
public:
    rt_null_renderer_c() { set_screen_size(320, 240); }
    ~rt_null_renderer_c() override { free_all(); }
    texture_c* create_texture(const char*, image_c*, bool, bool, bool, bool) override { return new rt_null_texture_c; }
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
inline std::string tiny_grey_png()
{
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00,
        0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x68, 0x00, 0x00, 0x00, 0x82, 0x00, 0x81,
        0x77, 0xCD, 0x72, 0xB6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// Places the camera at `position` with a heading and pitch (radians) and sets its projection.
inline void aim(camera_c& camera, renderer_c& renderer, const CVector3& position, float heading, float pitch)
{
    camera.position = position;
    camera.rotation = CVector3(heading, pitch, 0.0f);
    camera.update_transform(nullptr);
    camera.set_projection(&renderer);
    camera.get_view_matrix();
}

} // namespace brkfuzz
