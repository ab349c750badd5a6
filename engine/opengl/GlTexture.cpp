/*
 * Builds the renderer's textures from images. gl_texture_side picks a texture's side, and the
 * constructor makes the OpenGL texture object, sets its filtering, fills it through upload and
 * then tells the state record about the bind it did. upload loads the levels one by one, scaling
 * the image in place between them, and adds up the memory the driver reports for each level. The
 * destructor clears the texture from the unit records of the state record before deleting the
 * name.
 */
#include "engine/opengl/GlTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/opengl/GlState.h"
#include "image/Image.h"

// A TextureResolution level other than 0 or 128 leaves the side as it is. Example: side 100 at
// level 128 gives 50; with max_side 256 the loop halves 256 to 128, 64 and then 32, which is the
// result. Level 0 turns 40 into 10 and 12 into 6, and leaves 5 unchanged.
int32_t gl_texture_side(int32_t side, int resolution_level, bool fixed, int32_t max_side)
{
    if (!fixed) {
        if (resolution_level == 128) {
            if (side >= 8)
                side /= 2;
        } else if (resolution_level == 0) {
            if (side >= 16)
                side /= 4;
            else if (side >= 8)
                side /= 2;
        }
    }
    if (max_side < 1)
        max_side = 1;
    if (side >= max_side)
        return max_side;
    if (side < 1)
        side = 1;
    // The result is max_side halved as often as needed, so it is a power of two only when max_side
    // is one.
    int32_t p = max_side;
    while (p > side)
        p >>= 1;
    return p < 1 ? 1 : p;
}

gl_texture_c::gl_texture_c(gl_state_c* state, image_c& image, const gl_texture_params_t& params) : state_(state)
{
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    if (params.driver_mipmaps && params.mipmap)
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    // Anisotropy of 0 or less gives nearest filtering. Exactly 1 gives linear filtering without
    // the anisotropy parameter.
    if (params.anisotropy <= 0.0f) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, params.mipmap ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    } else {
        if (params.anisotropy > 1.0f)
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, params.anisotropy);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, params.mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    upload(image, params);
    // The unit that had another texture bound must bind again.
    if (state_ != nullptr)
        state_->forget_bindings();
    gl_check_error();
}

gl_texture_c::~gl_texture_c()
{
    if (state_ != nullptr)
        state_->forget_texture(this);
    glDeleteTextures(1, &name_);
}

void gl_texture_c::bind() { glBindTexture(GL_TEXTURE_2D, name_); }

void gl_texture_c::upload(image_c& image, const gl_texture_params_t& params)
{
    // Only an RGBA image counts as having alpha; every other format is uploaded as RGB.
    const bool alpha = image.format == IMAGE_FORMAT_RGBA;
    has_alpha_ = alpha;
    width_ = image.width;
    height_ = image.height;
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    GLenum internal;
    // high_quality takes precedence over compression. Without either, the 16-bit formats RGBA4 and
    // RGB5 are asked for.
    if (params.high_quality)
        internal = alpha ? GL_RGBA8 : GL_RGB8;
    else if (params.compression)
        internal = alpha ? GL_COMPRESSED_RGBA_ARB : GL_COMPRESSED_RGB_ARB;
    else
        internal = alpha ? GL_RGBA4 : GL_RGB5;
    // Rows are read tightly packed, so 24-bit rows whose length is not a multiple of 4 bytes are
    // read correctly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int32_t w = image.width, h = image.height;
    int32_t total = 0;
    for (GLint level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE,
                     image.pixels);
        GLint r = 0, g = 0, b = 0, a = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_RED_SIZE, &r);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_GREEN_SIZE, &g);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_BLUE_SIZE, &b);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_ALPHA_SIZE, &a);
        const int32_t bits = r + g + b + a;
        // Bytes per texel are rounded up from the bit sizes the driver reports. Example: 5+5+5
        // bits give 2 bytes, so a 64x64 level counts 8192.
        int32_t size = (((bits - 1) >> 3) + 1) * w * h;
        if (params.compression) {
            GLint compressed = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_ARB, &compressed);
            // The estimate is replaced only when the driver really stored the level compressed.
            if (compressed) {
                GLint bytes = 0;
                glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &bytes);
                size = bytes;
            }
        }
        total += size;
        bits_per_pixel_ = bits;
        ++levels_;
        // With driver mipmaps, only level 0 is counted in levels_ and memory_size_.
        if (!params.mipmap || params.driver_mipmaps || (w == 1 && h == 1))
            break;
        // Each side halves down to 1, for example 4x1 to 2x1 to 1x1, which ends the loop.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        // The caller's image is resized in place, so after the constructor it holds the smallest
        // level.
        if (params.mipmap_quality < 0)
            image.Scale(w, h);
        else if (params.mipmap_quality == 0)
            image.BilinearScale(w, h);
        else
            image.BicubicScale(w, h);
    }
    memory_size_ = total;
}
