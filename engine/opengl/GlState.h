#pragma once
// gl_state_c: the OpenGL renderer's cached state. Every setter compares with the value it last set and
// calls OpenGL only on a change, so the drawing code can state what it needs before each primitive
// without paying for repeated settings. It also holds the extensions found on the driver and their
// entry points, and the records of the texture units.
//
// The context of the renderer that owns the record must be current on the calling thread.

#include <GL/gl.h>

#include <cstdint>
#include <vector>

struct CMatrix34;
class fog_c;
class texture_c;

namespace plat {
class VideoSystem;
}

// Extension bits.
enum gl_extension_e : uint32_t {
    GL_X_CLIP_VOLUME_HINT = 0x1,
    GL_X_POINT_PARAMETERS = 0x2,
    GL_X_MULTITEXTURE = 0x4,
    GL_X_GENERATE_MIPMAP = 0x8,
    GL_X_TEXTURE_COMPRESSION = 0x10,
    GL_X_TEXTURE_ENV_ADD = 0x20,
    GL_X_TEXTURE_ENV_COMBINE = 0x40,
    GL_X_TEXTURE_ENV_COMBINE4 = 0x80,
    GL_X_ANISOTROPIC = 0x100,
    GL_X_SECONDARY_COLOR = 0x200,
    GL_X_FOG_COORD = 0x400,
    GL_X_SWAP_CONTROL = 0x800,
};

// True when `name` is one whole space-separated token of the extension string.
bool gl_has_extension(const char* extensions, const char* name);

// The entry points of the extensions (null where absent).
struct gl_procs_t {
    void(APIENTRY* point_parameterf)(GLenum, GLfloat) = nullptr;
    void(APIENTRY* point_parameterfv)(GLenum, const GLfloat*) = nullptr;
    void(APIENTRY* multi_tex_coord2fv)(GLenum, const GLfloat*) = nullptr;
    void(APIENTRY* multi_tex_coord3fv)(GLenum, const GLfloat*) = nullptr;
    void(APIENTRY* active_texture)(GLenum) = nullptr;
    void(APIENTRY* secondary_color3f)(GLfloat, GLfloat, GLfloat) = nullptr;
    void(APIENTRY* secondary_color3fv)(const GLfloat*) = nullptr;
    void(APIENTRY* fog_coordf)(GLfloat) = nullptr;
};

// How a texture unit combines its texture with the incoming colour.
struct gl_env_mode_t {
    enum : uint32_t { REPLACE = 0, MODULATE = 1, ADD = 2, COMBINE4 = 3 };
    uint32_t mode = MODULATE;
    float colour[3] = {0.0f, 0.0f, 0.0f}; // mode 3: texture x colour + previous
    bool operator==(const gl_env_mode_t& other) const;
};

class gl_state_c {
public:
    // Flags word bits.
    enum : uint32_t {
        SCISSOR = 0x1,
        PROJECTION_NORMALISED = 0x10,
        PROJECTION_PIXELS = 0x20,
        PROJECTION_PERSPECTIVE = 0x40,
        MODELVIEW_LOADED = 0x80,
        FOG = 0x100,
        FOG_DEPTH_SOURCE = 0x200,
        POINT_SMOOTH = 0x1000,
        LINE_SMOOTH = 0x2000,
        CLIP_HINT_DONT_CARE = 0x10000,
        DEPTH_TEST = 0x20000,
        DEPTH_WRITE = 0x40000,
        BLEND = 0x80000,
        SMOOTH_SHADING = 0x100000,
        SECONDARY_COLOR = 0x200000,
    };
    static constexpr uint32_t kInitialFlags = 0x150000;
    static constexpr int kMaxUnits = 8;

    gl_state_c() = default;
    gl_state_c(const gl_state_c&) = delete;
    gl_state_c& operator=(const gl_state_c&) = delete;

    // Finds the extensions (once: when the bits are still 0) and their entry points through `video`,
    // the texture unit count, sets the fixed state (linear fog, depth test LEQUAL), the swap interval
    // when swap control exists, and the hints of each level that is not 0 (+1 GL_NICEST, -1
    // GL_FASTEST); then checks for OpenGL errors.
    void init(plat::VideoSystem& video, bool vertical_sync, int fog, int antialiasing, int mapping, int mipmapping,
              int compression);
    // Replaces the extension bits and the unit count that init found (tests of the paths of older
    // drivers on a newer one); units above what the driver has are capped.
    void restrict_extensions(uint32_t extensions, int units);

    uint32_t get_extensions() const { return extensions_; }
    bool has(uint32_t extension) const { return (extensions_ & extension) != 0; }
    int get_unit_count() const { return unit_count_; }
    uint32_t get_flags() const { return flags_; }
    const gl_procs_t& procs() const { return procs_; }

    // Scissor to a rectangle (x, y from the bottom): on only when it does not cover the whole screen.
    void set_scissor(const int32_t* rect, int32_t screen_width, int32_t screen_height);
    void set_viewport(const int32_t* rect);
    void set_projection_normalised();
    void set_projection_pixels(int32_t width, int32_t height);
    void set_projection_perspective(float near_depth, float far_depth);
    void set_modelview_identity();
    void set_modelview(const CMatrix34& matrix);
    void set_fog(bool on);
    void set_fog_params(const fog_c& fog, bool black);
    void set_point_smooth(bool on);
    void set_line_smooth(bool on);
    void set_point_size(float size, const float* attenuation); // attenuation: 3 floats or null
    void set_line_width(float width);
    // GL_DONT_CARE when true (the object may be cut by a view plane), GL_FASTEST when false (wholly
    // inside); nothing without the extension.
    void set_clip_hint(bool dont_care);
    void set_depth_test(bool on);
    void set_depth_write(bool on);
    void set_blend(bool on);
    void set_blend_func(GLenum source, GLenum destination);
    // Blending of a see-through surface (weighed by source alpha) and/or an additive one (added onto
    // the target); off when neither, the function then left as it was.
    void set_blending(bool translucent, bool additive);
    void set_smooth_shading(bool on);
    void set_secondary_color(bool on); // nothing without the extension
    // Units below `count` have texturing on, the others off.
    void set_texture_units(int count);
    // Binds on a unit with an environment mode; the unit's texture matrix returns to the identity.
    void bind_texture(int unit, texture_c* texture, const gl_env_mode_t& mode);
    // The same with a texture matrix (16 floats, column-major).
    void bind_texture(int unit, texture_c* texture, const gl_env_mode_t& mode, const float* matrix);
    void set_clear_colour(const float* colour);
    // A texture is going away: no unit may keep it as bound (a new texture could get its address).
    void forget_texture(const texture_c* texture);
    // A texture was bound behind the record's back (an upload): every unit binds again.
    void forget_bindings();

private:
    struct unit_t {
        texture_c* texture = nullptr;
        gl_env_mode_t env;
        uint32_t flags = 0; // 1 texturing on, 2 texture matrix loaded
    };
    void toggle(uint32_t bit, bool on, GLenum capability);
    void select_unit(int unit);
    void apply_env(int unit, const gl_env_mode_t& mode);
    // Selects the unit, binds the texture (when not null and not bound there) and applies the mode;
    // null for a unit out of range.
    unit_t* bind_on_unit(int unit, texture_c* texture, const gl_env_mode_t& mode);

    int unit_count_ = 1;
    uint32_t extensions_ = 0;
    gl_procs_t procs_;
    std::vector<unit_t> units_;
    int active_unit_ = 0;
    int32_t scissor_[4] = {0, 0, 0, 0};
    int32_t viewport_[4] = {-1, -1, -1, -1};
    float projection_[2] = {0.0f, 0.0f};
    float fog_colour_[3] = {-1.0f, -1.0f, -1.0f};
    float fog_range_[2] = {0.0f, 1.0f};
    float point_[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float line_width_ = 1.0f;
    GLenum blend_[2] = {GL_ONE, GL_ZERO};
    float clear_colour_[3] = {0.0f, 0.0f, 0.0f};
    uint32_t flags_ = kInitialFlags;
    bool fog_source_set_ = false; // the fog coordinate source has been set once
};

// Reports the OpenGL error state as a fatal error (module "Q5K_GL", location "OpenGL"); nothing when
// there is no error.
void gl_check_error();
// The message of an OpenGL error code.
const char* gl_error_message(GLenum error);
