/*
 * Holds the OpenGL side of the renderer: taking and releasing a context, reading and checking the
 * driver, building textures from images, and setting up the frame, scene and object before
 * primitives draw. A derived class calls attach_context and then check_version, which sets up
 * state_. release_context frees the textures before the context goes. Most operations first call
 * end_sprite_batch, so an open batch of sprites draws under the state it was built with before
 * anything changes. Screen rectangles are stored with y counted from the bottom, as OpenGL counts
 * it.
 */
#include "engine/opengl/GlRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <malloc.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "base/errors/ErrorLog.h"
#include "engine/mesh/vertex_types.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/GlTexture.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneDrawing.h"
#include "image/Image.h"

namespace {
constexpr const char* kModule = "Q5K_GL";

// One quad over the whole screen in normalised coordinates.
void draw_screen_quad()
{
    // The corners are in normalised device coordinates, so the quad fills the viewport only under
    // the normalised projection and identity modelview that begin_screen_2d sets.
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}
} // namespace

gl_renderer_c::gl_renderer_c(const gl_renderer_settings_c& settings, plat::VideoSystem& video)
    : video_(video), settings_(settings.flags)
{
    // A software driver takes and frees blocks of hundreds of kilobytes at each draw; by default the
    // C library hands freed memory at the top of the heap back to the system and takes it again at the
    // next draw, a page fault per page, which cost more than the drawing. Up to 128 MB are kept. Setting
    // that threshold also ends the library's own raising of the size from which a block is mapped on
    // its own (and unmapped when freed, faulted in anew when taken again): blocks up to 32 MB come from
    // the heap.
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// After a first call, context_ is empty, so a second call only ends the sprite batch.
gl_renderer_c::~gl_renderer_c() { release_context(); }

void gl_renderer_c::attach_context(plat::WindowHandle window, std::unique_ptr<plat::GlContext> context)
{
    window_ = window;
    context_ = std::move(context);
    // The format the context actually got, which may differ from the one asked for. clear reads
    // stencil_bits_ from it, and check_version reads double_buffered, so this must run before
    // check_version.
    const plat::PixelFormat got = context_->GetPixelFormat();
    colour_bits_ = got.colorBits;
    depth_bits_ = got.depthBits;
    stencil_bits_ = got.stencilBits;
    driver_.double_buffered = got.doubleBuffered;
}

void gl_renderer_c::release_context()
{
    // The open batch points at a texture, so it is ended before free_all lets the textures go.
    end_sprite_batch();
    if (!context_)
        return;
    // The textures go while their context is still current.
    context_->MakeCurrent();
    free_all();
    context_->ReleaseCurrent();
    context_.reset();
}

void gl_renderer_c::check_version()
{
    // glGetString can return null. An empty string keeps the driver_ fields readable for sscanf
    // and describe_driver. driver_ keeps the driver's own pointers, not copies.
    auto text = [](GLenum name) {
        const char* s = reinterpret_cast<const char*>(glGetString(name));
        return s != nullptr ? s : "";
    };
    driver_.vendor = text(GL_VENDOR);
    driver_.renderer = text(GL_RENDERER);
    driver_.version = text(GL_VERSION);
    GLint max_side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    driver_.max_texture_size = max_side;
    int major = 0, minor = 0;
    // "1.1 Mesa" parses as 1 and 1 and passes. "1.0" fails the minor check, and text with no
    // "major.minor" fails the count of 2.
    if (std::sscanf(driver_.version, "%d.%d", &major, &minor) < 2 || major < 1 || (major == 1 && minor < 1))
        ErrorLog::Fatal(kModule, "OpenGL", "OpenGL 1.1 or newer required!");
    // The window layer answers double-buffered for the headless single surface as well: pixels are
    // read from the default read buffer, never from GL_BACK.
    if (!driver_.double_buffered)
        ErrorLog::Fatal(kModule, "OpenGL", "Double buffer not supported!");
    // settings_ holds only the flag word, so a settings object is rebuilt from it to answer is_on,
    // hint and level.
    const gl_renderer_settings_c s(settings_);
    state_.init(video_, s.is_on(gl_renderer_settings_c::VERTICAL_SYNC), s.hint(gl_renderer_settings_c::FOG_QUALITY),
                s.hint(gl_renderer_settings_c::ANTIALIASING_QUALITY), s.hint(gl_renderer_settings_c::MAPPING_QUALITY),
                s.hint(gl_renderer_settings_c::MIPMAPPING_QUALITY),
                s.hint(gl_renderer_settings_c::COMPRESSION_QUALITY));
    // An interval of 1 waits for the vertical retrace and 0 does not. It is set only when the swap
    // control extension is reported.
    if (state_.has(GL_X_SWAP_CONTROL))
        context_->SetSwapInterval(s.is_on(gl_renderer_settings_c::VERTICAL_SYNC) ? 1 : 0);
}

void gl_renderer_c::restrict_driver(uint32_t extensions, int units, int32_t max_texture_size)
{
    end_sprite_batch();
    state_.restrict_extensions(extensions, units);
    // A value of zero or less leaves the size the driver reported in check_version.
    if (max_texture_size > 0)
        driver_.max_texture_size = max_texture_size;
}

texture_c* gl_renderer_c::create_texture(const char* key, image_c* image, bool mipmap, bool filter, bool high_quality,
                                         bool fixed)
{
    end_sprite_batch();
    // The pixels must be tightly packed rows (row_gap 0) of RGB or RGBA. If Fatal returns, the
    // caller gets null.
    if (image == nullptr || !image->is_valid() || image->row_gap != 0 ||
        (image->format != IMAGE_FORMAT_RGB && image->format != IMAGE_FORMAT_RGBA)) {
        ErrorLog::Fatal(kModule, key, "Invalid texture image!");
        return nullptr;
    }
    const gl_renderer_settings_c s(settings_);
    const int resolution = s.level(gl_renderer_settings_c::TEXTURE_RESOLUTION);
    const int32_t max_side = get_max_texture_size();
    // The side follows the resolution setting, the fixed flag and the driver's limit. When either
    // side changes, the caller's image is rescaled in place.
    const int32_t w = gl_texture_side(image->width, resolution, fixed, max_side);
    const int32_t h = gl_texture_side(image->height, resolution, fixed, max_side);
    if (w != image->width || h != image->height)
        image->BicubicScale(w, h);

    gl_texture_params_t p;
    p.mipmap = mipmap && s.is_on(gl_renderer_settings_c::MIPMAPPING);
    // Mipmaps need both the caller's request and the setting. The driver generates them only when
    // it reports that extension.
    p.driver_mipmaps = p.mipmap && state_.has(GL_X_GENERATE_MIPMAP);
    p.mipmap_quality = s.hint(gl_renderer_settings_c::MIPMAPPING_QUALITY);
    const int filtering = s.level(gl_renderer_settings_c::FILTERING);
    // Filtering level 256 with the anisotropic extension gives 2.0, and any other nonzero level
    // gives 1.0. Level 0, or filter false, leaves p.anisotropy at its default.
    if (filter && filtering != 0)
        p.anisotropy = filtering == 256 && state_.has(GL_X_ANISOTROPIC) ? 2.0f : 1.0f;
    p.compression = s.is_on(gl_renderer_settings_c::COMPRESSION) && state_.has(GL_X_TEXTURE_COMPRESSION);
    const int quality = s.level(gl_renderer_settings_c::TEXTURE_QUALITY);
    // Level 0 forces low quality and 256 forces high. Any other level keeps the caller's choice.
    p.high_quality = quality == 0 ? false : quality == 256 ? true : high_quality;
    return new gl_texture_c(&state_, *image, p);
}

void gl_renderer_c::screen_size_changed(int32_t width, int32_t height)
{
    end_sprite_batch();
    // set_background_rect and set_viewport flip y against this height, so they must be called
    // again after the size changes.
    gl_screen_width_ = width;
    gl_screen_height_ = height;
}

void gl_renderer_c::set_background_rect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    end_sprite_batch();
    gl_background_[0] = x;
    // Flips y to count from the bottom. With a screen height of 600, y 100 and height 200, the
    // bottom edge is 600 - 100 - 200 = 300.
    gl_background_[1] = gl_screen_height_ - y - height;
    gl_background_[2] = width;
    gl_background_[3] = height;
}

void gl_renderer_c::set_viewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    end_sprite_batch();
    gl_viewport_[0] = x;
    // Flipped as in set_background_rect.
    gl_viewport_[1] = gl_screen_height_ - y - height;
    gl_viewport_[2] = width;
    gl_viewport_[3] = height;
}

bool gl_renderer_c::begin_drawing()
{
    if (!scenes_drawing())
        return false;
    end_sprite_batch();
    return true;
}

void gl_renderer_c::swap_buffers()
{
    end_sprite_batch();
    // Nothing is swapped without a context or on a frame the scenes do not draw.
    if (context_ && scenes_drawing())
        context_->SwapBuffers();
}

void gl_renderer_c::clear(const float* colour, bool clear_colour, bool clear_depth, bool clear_stencil)
{
    end_sprite_batch();
    // A stencil clear is dropped when the pixel format has no stencil bits. If that leaves nothing
    // to clear, no state is touched.
    clear_stencil = clear_stencil && stencil_bits_ > 0;
    if (!clear_colour && !clear_depth && !clear_stencil)
        return;
    // glClear obeys the scissor box, so only the background rectangle is cleared, not the whole
    // window.
    state_.set_scissor(gl_background_, gl_screen_width_, gl_screen_height_);
    // The depth buffer is cleared only while depth writes are on, so the write mask follows
    // clear_depth.
    state_.set_depth_write(clear_depth);
    GLbitfield mask = 0;
    if (clear_colour) {
        state_.set_clear_colour(colour);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clear_depth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (clear_stencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

void gl_renderer_c::begin_scene(light_c** lights, int32_t light_count, float near_depth, float far_depth,
                                bool depth_test, bool shading, bool antialiasing, bool specular_maps, fog_c* fog,
                                map_c* reflection_map, float seam_angle, bool reflection_world)
{
    end_sprite_batch();
    state_.set_scissor(gl_viewport_, gl_screen_width_, gl_screen_height_);
    state_.set_viewport(gl_viewport_);
    // The planes are pushed out by 0.1% so that geometry lying exactly at the near or far depth is
    // not clipped. Near 1 and far 1000 become 0.999 and 1001.
    state_.set_projection_perspective(near_depth * 0.999f, far_depth * 1.001f);
    specular_count_ = 0;
    // At most four lights are taken, in array order. Null lights and lights that cast no specular
    // map are skipped, and any past the fourth are ignored.
    if (specular_maps && lights != nullptr)
        for (int32_t i = 0; i < light_count && specular_count_ < 4; ++i)
            if (lights[i] != nullptr && lights[i]->casts_specular_map())
                specular_lights_[specular_count_++] = lights[i];
    depth_test_ = depth_test;
    shading_ = shading;
    antialiasing_ = antialiasing;
    fog_ = fog;
    reflection_map_ = reflection_map;
    seam_angle_ = seam_angle;
    reflection_world_ = reflection_world;
}

void gl_renderer_c::end_scene()
{
    end_sprite_batch();
    // Only the specular and reflection settings are reset. depth_test_, shading_, antialiasing_
    // and fog_ stay until the next begin_scene.
    specular_count_ = 0;
    reflection_map_ = nullptr;
    seam_angle_ = 0.0f;
    reflection_world_ = false;
}

void gl_renderer_c::begin_object(geom_object_c* object)
{
    end_sprite_batch();
    current_object_ = object;
    current_source_ = nullptr;
    if (object == nullptr)
        return;
    // Objects that do not supply their own transforms draw with an identity modelview and an
    // identity normal matrix.
    const auto* source = dynamic_cast<const view_transform_source_c*>(object);
    current_source_ = source;
    if (source != nullptr) {
        state_.set_modelview(source->get_model_view_matrix());
        const CMatrix3& n = source->get_normal_matrix();
        for (int i = 0; i < 9; ++i)
            normal_matrix_[i] = n.e[i];
    } else {
        state_.set_modelview_identity();
        const CMatrix3 identity = CMatrix3::Identity();
        for (int i = 0; i < 9; ++i)
            normal_matrix_[i] = identity.e[i];
    }
    // Fog needs both a scene fog and the object's OBJECT_FOGGED flag. The depth test below
    // likewise needs both the scene switch and OBJECT_DEPTH_TEST.
    const bool fogged = fog_ != nullptr && (object->flags & OBJECT_FOGGED) != 0;
    if (fogged)
        state_.set_fog_params(*fog_, false);
    state_.set_fog(fogged);
    state_.set_clip_hint(object->needs_clipping());
    state_.set_depth_test(depth_test_ && (object->flags & OBJECT_DEPTH_TEST) != 0);
    // Each specular light gets its projection for this object from the object's normal matrix.
    if (specular_count_ > 0) {
        CMatrix3 n;
        for (int i = 0; i < 9; ++i)
            n.e[i] = normal_matrix_[i];
        for (int32_t i = 0; i < specular_count_; ++i)
            specular_lights_[i]->set_specular_projection(n);
    }
}

void gl_renderer_c::end_object()
{
    end_sprite_batch();
    current_object_ = nullptr;
    current_source_ = nullptr;
}

// This does not end the sprite batch itself. Its callers reach it through begin_drawing, which
// does. It leaves a flat, untextured, blended state with no depth test or depth writes.
void gl_renderer_c::begin_screen_2d()
{
    state_.set_scissor(gl_viewport_, gl_screen_width_, gl_screen_height_);
    state_.set_viewport(gl_viewport_);
    state_.set_projection_normalised();
    state_.set_modelview_identity();
    state_.set_fog(false);
    state_.set_clip_hint(true);
    state_.set_depth_test(false);
    state_.set_depth_write(false);
    state_.set_blend(true);
    state_.set_smooth_shading(false);
    state_.set_texture_units(0);
    state_.set_secondary_color(false);
}

void gl_renderer_c::multiply_screen(const float* colour)
{
    if (!begin_drawing())
        return;
    // Multiplying by white leaves every pixel unchanged, so a colour within FLT_EPSILON of 1 in
    // all three channels draws nothing.
    if (std::fabs(colour[0] - 1.0f) <= FLT_EPSILON && std::fabs(colour[1] - 1.0f) <= FLT_EPSILON &&
        std::fabs(colour[2] - 1.0f) <= FLT_EPSILON)
        return;
    begin_screen_2d();
    // The result is destination times colour, so a colour of 0.5 halves each channel.
    state_.set_blend_func(GL_ZERO, GL_SRC_COLOR);
    glColor3fv(colour);
    draw_screen_quad();
}

void gl_renderer_c::blend_screen(const float* colour, float alpha)
{
    if (!begin_drawing())
        return;
    // Written as a negation so that a NaN alpha also draws nothing.
    if (!(alpha > 0.0f))
        return;
    begin_screen_2d();
    // The result is colour times alpha plus destination times one minus alpha.
    state_.set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(colour[0], colour[1], colour[2], alpha);
    draw_screen_quad();
}

void gl_renderer_c::describe_driver(std::ostream& out) const
{
    out << "OpenGL Vendor: " << driver_.vendor << "\nOpenGL Renderer: " << driver_.renderer
        << "\nOpenGL Version: " << driver_.version << "\nMaximum Texture Size: " << driver_.max_texture_size << "x"
        << driver_.max_texture_size << "\n";
    out << "Texture Units: " << state_.get_unit_count() << "\n";
    // Each capability bit is paired with its line. Only the bits state_ reports are printed, in
    // table order.
    static const struct {
        uint32_t bit;
        const char* line;
    } kLines[] = {
        {GL_X_MULTITEXTURE, "Multitexture\n"},
        {GL_X_GENERATE_MIPMAP, "Generate Mipmap\n"},
        {GL_X_TEXTURE_COMPRESSION, "Texture Compression\n"},
        {GL_X_TEXTURE_ENV_ADD, "Texture Environment Function: Add\n"},
        {GL_X_TEXTURE_ENV_COMBINE, "Texture Environment Function: Combine\n"},
        {GL_X_TEXTURE_ENV_COMBINE4, "Texture Environment Function: Combine 4\n"},
        {GL_X_ANISOTROPIC, "Texture Filter: Anisotropic\n"},
        {GL_X_SECONDARY_COLOR, "Secondary Color\n"},
        {GL_X_FOG_COORD, "Fog Coordinate\n"},
        {GL_X_POINT_PARAMETERS, "Point Parameters\n"},
        {GL_X_CLIP_VOLUME_HINT, "Clip Volume Hint\n"},
        {GL_X_SWAP_CONTROL, "Swap Control\n"},
    };
    for (const auto& l : kLines)
        if (state_.has(l.bit))
            out << l.line;
}

void gl_renderer_c::describe(std::ostream& out)
{
    // Writes the driver and capability text, a blank line, then the texture cache's description.
    end_sprite_batch();
    describe_driver(out);
    out << "\n";
    texture_cache_c::describe(out);
}
