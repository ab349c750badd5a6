#pragma once
// Shared by the harnesses that load through the engine (and by the scene benchmark): a renderer that
// sorts through the z-buffer renderer while every device operation does nothing (its textures are
// empty records), a small picture to load by name, and the input text with a header put in front when
// the first byte asks for it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/texture/Texture.h"
#include "engine/zbuffer/ZBufferRenderer.h"

namespace brkfuzz {

class null_texture_c : public texture_c {
public:
    void bind() override {}
};

// Sorts and draws through the z-buffer renderer; every device operation does nothing.
class null_renderer_c : public zbuffer_renderer_c {
public:
    explicit null_renderer_c(int32_t max_texture_size = 64) : max_texture_size_(max_texture_size)
    {
        set_screen_size(320, 240);
    }
    ~null_renderer_c() override { free_all(); }
    texture_c* create_texture(const char*, image_c*, bool, bool, bool, bool) override { return new null_texture_c; }
    int32_t get_max_texture_size() override { return max_texture_size_; }
    void* get_device_context() override { return nullptr; }
    void screen_size_changed(int32_t, int32_t) override {}
    void set_background_rect(int32_t, int32_t, int32_t, int32_t) override {}
    void set_viewport(int32_t, int32_t, int32_t, int32_t) override {}
    void swap_buffers() override {}
    void clear(const float*, bool, bool, bool) override {}
    void begin_scene(light_c**, int32_t, float, float, bool, bool, bool, bool, fog_c*, map_c*, float, bool) override {}
    void end_scene() override {}

private:
    int32_t max_texture_size_;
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

// The text of an input: when the first byte is odd `header` and a line end go in front (so the
// commands are reached without first finding the header); the rest of the bytes follow.
inline std::string header_text(const std::uint8_t* data, std::size_t size, const char* header)
{
    std::string text;
    if (size > 0) {
        if (data[0] & 1)
            text = std::string(header) + "\n";
        text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    return text;
}

} // namespace brkfuzz
