#pragma once
// gl_texture_c: a texture of the OpenGL renderer, made from a 24-bit or 32-bit image. Besides the
// upload it holds what the statistics show: its size, the bits per texel the driver chose and the
// memory of all its levels.

#include <GL/gl.h>

#include <cstdint>

#include "engine/texture/Texture.h"

class gl_state_c;
class image_c;

// How a texture is made (from the request and the renderer's settings).
struct gl_texture_params_t {
    bool mipmap = false;         // build mipmap levels
    bool driver_mipmaps = false; // the driver generates them (GL_SGIS_generate_mipmap)
    int mipmap_quality = 0;      // resampling of the levels: -1 nearest, 0 bilinear, +1 bicubic
    float anisotropy = 0.0f;     // 0: nearest texels; 1: linear; above 1: anisotropic of that degree
    bool compression = false;
    bool high_quality = false;
};

// The side a texture gets: reduced by the TextureResolution level (0 quarter, 128 half, 256 full)
// unless fixed, then made a power of two no larger than `max_side`.
int32_t gl_texture_side(int32_t side, int resolution_level, bool fixed, int32_t max_side);

class gl_texture_c : public texture_c {
public:
    // Uploads the image (24-bit or 32-bit, no row padding), scaling it in place for the levels, then
    // checks for OpenGL errors. `state` (may be null) is told when the texture goes away.
    gl_texture_c(gl_state_c* state, image_c& image, const gl_texture_params_t& params);
    ~gl_texture_c() override;

    void bind() override;
    bool has_alpha() const override { return has_alpha_; }
    int32_t get_width() const override { return width_; }
    int32_t get_height() const override { return height_; }
    int32_t get_bits_per_pixel() const override { return bits_per_pixel_; }
    int32_t get_memory_size() const override { return memory_size_; }
    GLuint get_name() const { return name_; }
    int32_t get_level_count() const { return levels_; }

private:
    void upload(image_c& image, const gl_texture_params_t& params);

    gl_state_c* state_;
    GLuint name_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bits_per_pixel_ = 0;
    int32_t memory_size_ = 0;
    int32_t levels_ = 0;
    bool has_alpha_ = false;
};
