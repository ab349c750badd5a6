/*
 * Caches OpenGL fixed-function state so that each setter issues a GL call only when the requested
 * value differs from the one last set. flags_ holds on/off bits for capabilities, the current
 * projection kind and whether the modelview matrix is loaded. Separate members hold the scissor,
 * viewport, projection parameters, fog colour and range, point, line, blend and clear values.
 * units_ holds each texture unit's binding, env mode, and enable and matrix bits. init must run
 * first with a context current: it probes the extension string once, loads entry points through
 * the video system and sizes units_; restrict_extensions can then narrow the extension bits and
 * the unit count. A GL change made outside these setters is not seen by the cache.
 */
#include "engine/opengl/GlState.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/errors/ErrorLog.h"
#include "base/math/Matrix34.h"
#include "engine/scene/Light.h"
#include "engine/texture/Texture.h"
#include "platform/window/Window.h"

namespace {

// Module name passed to ErrorLog::Fatal.
constexpr const char* kGlStateModule = "Q5K_GL";

// Uses an absolute tolerance, so 1.0 and 1.0000001 count as equal and no call is reissued for
// them.
bool differs(const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::fabs(a[i] - b[i]) >= FLT_EPSILON)
            return true;
    return false;
}

// Casts whatever address the video system returns; init checks the resulting pointers before it
// sets an extension bit.
template <class F> F proc(plat::VideoSystem& video, const char* name)
{
    return reinterpret_cast<F>(video.GetProcAddress(name));
}

// A positive level asks for GL_NICEST and a negative one for GL_FASTEST. Level 0 issues no call,
// so the hint keeps whatever GL already has.
void set_hint(GLenum target, int level)
{
    if (level != 0)
        glHint(target, level > 0 ? GL_NICEST : GL_FASTEST);
}

} // namespace

// Matches whole words only: a hit counts only if it starts the list or follows a space, and ends
// at a space or the terminator. Example: "GL_EXT_fog" in "GL_EXT_fog_coord GL_EXT_fog" skips the
// first hit, which is followed by '_', and accepts the second.
bool gl_has_extension(const char* extensions, const char* name)
{
    if (extensions == nullptr || name == nullptr || *name == '\0')
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == extensions || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// The constant colour matters only for COMBINE4, so other modes compare equal on the mode alone,
// whatever colour they carry.
bool gl_env_mode_t::operator==(const gl_env_mode_t& other) const
{
    if (mode != other.mode)
        return false;
    return mode != COMBINE4 || !differs(colour, other.colour, 3);
}

const char* gl_error_message(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM: return "Enumerated argument out of range!";
    case GL_INVALID_VALUE: return "Numeric argument out of range!";
    case GL_INVALID_OPERATION: return "Illegal operation!";
    case GL_STACK_OVERFLOW: return "Stack overflow!";
    case GL_STACK_UNDERFLOW: return "Stack underflow!";
    case GL_OUT_OF_MEMORY: return "Out of memory!";
    case GL_TABLE_TOO_LARGE: return "Table too large!";
    default: return "Unknown OpenGL error!";
    }
}

// glGetError returns one pending flag per call; any error it returns ends the program through
// ErrorLog::Fatal.
void gl_check_error()
{
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        ErrorLog::Fatal(kGlStateModule, "OpenGL", gl_error_message(error));
}

void gl_state_c::init(plat::VideoSystem& video, bool vertical_sync, int fog, int antialiasing, int mapping,
                      int mipmapping, int compression)
{
    // The probe runs only while extensions_ is 0, so later calls just reset units_ and the fixed
    // state. A driver with none of these extensions leaves extensions_ at 0, and the probe then
    // repeats on every call.
    if (extensions_ == 0) {
        const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        uint32_t found = 0;
        if (gl_has_extension(list, "GL_EXT_clip_volume_hint"))
            found |= GL_X_CLIP_VOLUME_HINT;
        // EXT entry points take precedence; the ARB ones are looked up only when the EXT name is
        // not listed. The bit needs both pointers.
        if (gl_has_extension(list, "GL_EXT_point_parameters")) {
            procs_.point_parameterf = proc<decltype(procs_.point_parameterf)>(video, "glPointParameterfEXT");
            procs_.point_parameterfv = proc<decltype(procs_.point_parameterfv)>(video, "glPointParameterfvEXT");
        } else if (gl_has_extension(list, "GL_ARB_point_parameters")) {
            procs_.point_parameterf = proc<decltype(procs_.point_parameterf)>(video, "glPointParameterfARB");
            procs_.point_parameterfv = proc<decltype(procs_.point_parameterfv)>(video, "glPointParameterfvARB");
        }
        if (procs_.point_parameterf && procs_.point_parameterfv)
            found |= GL_X_POINT_PARAMETERS;
        // Multitexture counts only when all three entry points were obtained.
        if (gl_has_extension(list, "GL_ARB_multitexture")) {
            procs_.multi_tex_coord2fv = proc<decltype(procs_.multi_tex_coord2fv)>(video, "glMultiTexCoord2fvARB");
            procs_.multi_tex_coord3fv = proc<decltype(procs_.multi_tex_coord3fv)>(video, "glMultiTexCoord3fvARB");
            procs_.active_texture = proc<decltype(procs_.active_texture)>(video, "glActiveTextureARB");
            if (procs_.multi_tex_coord2fv && procs_.multi_tex_coord3fv && procs_.active_texture)
                found |= GL_X_MULTITEXTURE;
        }
        if (gl_has_extension(list, "GL_SGIS_generate_mipmap"))
            found |= GL_X_GENERATE_MIPMAP;
        if (gl_has_extension(list, "GL_ARB_texture_compression"))
            found |= GL_X_TEXTURE_COMPRESSION;
        if (gl_has_extension(list, "GL_EXT_texture_env_add") || gl_has_extension(list, "GL_ARB_texture_env_add"))
            found |= GL_X_TEXTURE_ENV_ADD;
        if (gl_has_extension(list, "GL_EXT_texture_env_combine") ||
            gl_has_extension(list, "GL_ARB_texture_env_combine"))
            found |= GL_X_TEXTURE_ENV_COMBINE;
        if (gl_has_extension(list, "GL_NV_texture_env_combine4"))
            found |= GL_X_TEXTURE_ENV_COMBINE4;
        if (gl_has_extension(list, "GL_EXT_texture_filter_anisotropic"))
            found |= GL_X_ANISOTROPIC;
        if (gl_has_extension(list, "GL_EXT_secondary_color")) {
            procs_.secondary_color3f = proc<decltype(procs_.secondary_color3f)>(video, "glSecondaryColor3fEXT");
            procs_.secondary_color3fv = proc<decltype(procs_.secondary_color3fv)>(video, "glSecondaryColor3fvEXT");
            if (procs_.secondary_color3f && procs_.secondary_color3fv)
                found |= GL_X_SECONDARY_COLOR;
        }
        if (gl_has_extension(list, "GL_EXT_fog_coord")) {
            procs_.fog_coordf = proc<decltype(procs_.fog_coordf)>(video, "glFogCoordfEXT");
            if (procs_.fog_coordf)
                found |= GL_X_FOG_COORD;
        }
        // The swap interval is the window layer's: it says whether setting it has an effect.
        if (video.HasSwapControl())
            found |= GL_X_SWAP_CONTROL;
        extensions_ = found;
        unit_count_ = 1;
        if (found & GL_X_MULTITEXTURE) {
            GLint units = 1;
            glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
            // Clamped to 1..kMaxUnits, so a driver reporting 0 or a negative count gives 1.
            unit_count_ = units < 1 ? 1 : units > kMaxUnits ? kMaxUnits : units;
        }
    }
    // Every unit's cache is replaced by a value-initialised unit_t on each call, whether or not
    // the probe ran.
    units_.assign(static_cast<std::size_t>(unit_count_), unit_t{});
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glDepthFunc(GL_LEQUAL);
    (void)vertical_sync; // applied by the renderer through its context (it owns the swap interval)
    set_hint(GL_FOG_HINT, fog);
    set_hint(GL_POINT_SMOOTH_HINT, antialiasing);
    set_hint(GL_LINE_SMOOTH_HINT, antialiasing);
    set_hint(GL_POLYGON_SMOOTH_HINT, antialiasing);
    set_hint(GL_PERSPECTIVE_CORRECTION_HINT, mapping);
    // Extension hint targets are sent only when their bit is set; an unknown target would raise
    // GL_INVALID_ENUM, and the check below would make that fatal.
    if (has(GL_X_GENERATE_MIPMAP))
        set_hint(GL_GENERATE_MIPMAP_HINT_SGIS, mipmapping);
    if (has(GL_X_TEXTURE_COMPRESSION))
        set_hint(GL_TEXTURE_COMPRESSION_HINT_ARB, compression);
    gl_check_error();
}

// Replaces the probed extension bits with the given set. The unit count is clamped to
// 1..units_.size(), and forced to 1 without GL_X_MULTITEXTURE. units_ is not resized, so
// set_texture_units still walks every unit that init created.
void gl_state_c::restrict_extensions(uint32_t extensions, int units)
{
    extensions_ = extensions;
    const int driver_units = static_cast<int>(units_.size());
    unit_count_ = units < 1 ? 1 : units > driver_units ? driver_units : units;
    if (!(extensions_ & GL_X_MULTITEXTURE))
        unit_count_ = 1;
}

// The bit in flags_ must mirror the capability one to one; GL is called only when they disagree.
void gl_state_c::toggle(uint32_t bit, bool on, GLenum capability)
{
    if (((flags_ & bit) != 0) == on)
        return;
    if (on) {
        glEnable(capability);
        flags_ |= bit;
    } else {
        glDisable(capability);
        flags_ &= ~bit;
    }
}

// r is x, y, width, height. The test is enabled only when the rectangle leaves part of the screen
// out. Example: on a 640x480 screen, {0,0,640,480} disables it and {0,0,320,480} enables it. A
// full-screen rectangle leaves the cached one unchanged.
void gl_state_c::set_scissor(const int32_t* r, int32_t screen_width, int32_t screen_height)
{
    const bool partial = r[0] > 0 || r[1] > 0 || r[2] < screen_width || r[3] < screen_height;
    toggle(SCISSOR, partial, GL_SCISSOR_TEST);
    if (partial && std::memcmp(scissor_, r, sizeof scissor_) != 0) {
        glScissor(r[0], r[1], r[2], r[3]);
        std::memcpy(scissor_, r, sizeof scissor_);
    }
}

void gl_state_c::set_viewport(const int32_t* r)
{
    if (std::memcmp(viewport_, r, sizeof viewport_) != 0) {
        glViewport(r[0], r[1], r[2], r[3]);
        std::memcpy(viewport_, r, sizeof viewport_);
    }
}

// Exactly one projection bit stays set, and the other two are cleared on each switch. Switching
// back to a kind therefore always reloads its matrix.
void gl_state_c::set_projection_normalised()
{
    if (flags_ & PROJECTION_NORMALISED)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    flags_ = (flags_ & ~(PROJECTION_PIXELS | PROJECTION_PERSPECTIVE)) | PROJECTION_NORMALISED;
}

// y runs from height at the bottom to 0 at the top, so pixel y grows downward. projection_ holds
// width and height here, but near and far under the perspective kind; the kind bit tells which.
void gl_state_c::set_projection_pixels(int32_t width, int32_t height)
{
    if ((flags_ & PROJECTION_PIXELS) && projection_[0] == static_cast<float>(width) &&
        projection_[1] == static_cast<float>(height))
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    projection_[0] = static_cast<float>(width);
    projection_[1] = static_cast<float>(height);
    flags_ = (flags_ & ~(PROJECTION_NORMALISED | PROJECTION_PERSPECTIVE)) | PROJECTION_PIXELS;
}

// projection_ keeps the requested near and far values, not the widened ones, so a repeated invalid
// request is skipped too.
void gl_state_c::set_projection_perspective(float near_depth, float far_depth)
{
    if ((flags_ & PROJECTION_PERSPECTIVE) && projection_[0] == near_depth && projection_[1] == far_depth)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A depth range that OpenGL refuses (near not above 0, far not beyond near) would leave an error
    // behind that the next texture upload reports as fatal: it is widened to a valid one instead.
    double n = near_depth, f = far_depth;
    if (!(n > 0.0))
        n = 1e-3;
    // Example: near 0 and far 0 become n = 0.001 and f = 0.002. A NaN fails both tests and is
    // replaced the same way.
    if (!(f > n))
        f = n * 2.0;
    // The frustum spans ±n at distance n, a square 90-degree view; no viewport aspect is applied
    // here.
    glFrustum(-n, n, -n, n, n, f);
    // View depth grows along +Z in the engine.
    glScalef(1.0f, 1.0f, -1.0f);
    glMatrixMode(GL_MODELVIEW);
    projection_[0] = near_depth;
    projection_[1] = far_depth;
    flags_ = (flags_ & ~(PROJECTION_NORMALISED | PROJECTION_PIXELS)) | PROJECTION_PERSPECTIVE;
}

// MODELVIEW_LOADED marks a possibly non-identity matrix. set_modelview always loads without
// comparing, so the identity is reloaded only after it. Every method that changes matrix mode
// returns to GL_MODELVIEW, which these calls rely on.
void gl_state_c::set_modelview_identity()
{
    if (!(flags_ & MODELVIEW_LOADED))
        return;
    glLoadIdentity();
    flags_ &= ~MODELVIEW_LOADED;
}

void gl_state_c::set_modelview(const CMatrix34& m)
{
    // The three axis rows become columns 0 to 2 and e[9..11] becomes column 3, which is the
    // translation in GL's column-major layout.
    const GLfloat g[16] = {m.e[0], m.e[1], m.e[2], 0.0f, m.e[3], m.e[4],  m.e[5],  0.0f,
                           m.e[6], m.e[7], m.e[8], 0.0f, m.e[9], m.e[10], m.e[11], 1.0f};
    glLoadMatrixf(g);
    flags_ |= MODELVIEW_LOADED;
}

void gl_state_c::set_fog(bool on) { toggle(FOG, on, GL_FOG); }

// A volumetric fog takes its coordinate from glFogCoord, and its range starts at 100000 with a
// length of max_height - min_height. Example: heights 10 and 50 give start 100000 and end 100040.
// Any other fog uses fragment depth and min_distance..max_distance.
void gl_state_c::set_fog_params(const fog_c& fog, bool black)
{
    const bool height = fog.is_volumetric();
    if (has(GL_X_FOG_COORD)) {
        const bool depth_source = !height;
        // fog_source_set_ forces the first call to send the source even if the cached bit already
        // matches.
        if (((flags_ & FOG_DEPTH_SOURCE) != 0) != depth_source || !fog_source_set_) {
            glFogi(GL_FOG_COORDINATE_SOURCE_EXT, depth_source ? GL_FRAGMENT_DEPTH_EXT : GL_FOG_COORDINATE_EXT);
            flags_ = (flags_ & ~FOG_DEPTH_SOURCE) | (depth_source ? static_cast<uint32_t>(FOG_DEPTH_SOURCE) : 0u);
            fog_source_set_ = true;
        }
    }
    const float black_colour[3] = {0.0f, 0.0f, 0.0f};
    const float* colour = black ? black_colour : fog.color;
    if (differs(colour, fog_colour_, 3)) {
        const GLfloat c[4] = {colour[0], colour[1], colour[2], 1.0f};
        glFogfv(GL_FOG_COLOR, c);
        std::memcpy(fog_colour_, colour, sizeof fog_colour_);
    }
    const float start = height ? 100000.0f : fog.min_distance;
    const float end = height ? 100000.0f + fog.max_height - fog.min_height : fog.max_distance;
    // Start and end are compared exactly, unlike the colour.
    if (start != fog_range_[0]) {
        glFogf(GL_FOG_START, start);
        fog_range_[0] = start;
    }
    if (end != fog_range_[1]) {
        glFogf(GL_FOG_END, end);
        fog_range_[1] = end;
    }
}

void gl_state_c::set_point_smooth(bool on) { toggle(POINT_SMOOTH, on, GL_POINT_SMOOTH); }
void gl_state_c::set_line_smooth(bool on) { toggle(LINE_SMOOTH, on, GL_LINE_SMOOTH); }

void gl_state_c::set_point_size(float size, const float* attenuation)
{
    if (size != point_[0]) {
        glPointSize(size);
        point_[0] = size;
    }
    // point_[0] caches the size and point_[1..3] the three attenuation coefficients. Attenuation
    // is sent only when it is given, supported and different.
    if (attenuation != nullptr && has(GL_X_POINT_PARAMETERS) && differs(attenuation, point_ + 1, 3)) {
        procs_.point_parameterfv(GL_DISTANCE_ATTENUATION_EXT, attenuation);
        std::memcpy(point_ + 1, attenuation, 3 * sizeof(float));
    }
}

void gl_state_c::set_line_width(float width)
{
    if (width != line_width_) {
        glLineWidth(width);
        line_width_ = width;
    }
}

void gl_state_c::set_clip_hint(bool dont_care)
{
    // Without the extension the call is skipped and the cached bit never changes.
    if (!has(GL_X_CLIP_VOLUME_HINT) || ((flags_ & CLIP_HINT_DONT_CARE) != 0) == dont_care)
        return;
    glHint(GL_CLIP_VOLUME_CLIPPING_HINT_EXT, dont_care ? GL_DONT_CARE : GL_FASTEST);
    flags_ ^= CLIP_HINT_DONT_CARE;
}

void gl_state_c::set_depth_test(bool on) { toggle(DEPTH_TEST, on, GL_DEPTH_TEST); }

void gl_state_c::set_depth_write(bool on)
{
    if (((flags_ & DEPTH_WRITE) != 0) == on)
        return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    flags_ ^= DEPTH_WRITE;
}

void gl_state_c::set_blend(bool on) { toggle(BLEND, on, GL_BLEND); }

void gl_state_c::set_blend_func(GLenum source, GLenum destination)
{
    if (blend_[0] == source && blend_[1] == destination)
        return;
    glBlendFunc(source, destination);
    blend_[0] = source;
    blend_[1] = destination;
}

// Translucent picks the source alpha and additive adds to the destination. Both give (SRC_ALPHA,
// ONE); translucent alone gives (SRC_ALPHA, ONE_MINUS_SRC_ALPHA); additive alone gives (ONE, ONE).
// With neither, blending goes off and the cached function is kept.
void gl_state_c::set_blending(bool translucent, bool additive)
{
    const bool on = translucent || additive;
    set_blend(on);
    if (on)
        set_blend_func(translucent ? GL_SRC_ALPHA : GL_ONE, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void gl_state_c::set_smooth_shading(bool on)
{
    if (((flags_ & SMOOTH_SHADING) != 0) == on)
        return;
    glShadeModel(on ? GL_SMOOTH : GL_FLAT);
    flags_ ^= SMOOTH_SHADING;
}

void gl_state_c::set_secondary_color(bool on)
{
    // Without the extension, nothing is enabled and the cached bit is left as it is.
    if (!has(GL_X_SECONDARY_COLOR))
        return;
    toggle(SECONDARY_COLOR, on, GL_COLOR_SUM_EXT);
}

void gl_state_c::select_unit(int unit)
{
    // Without glActiveTexture, active_unit_ never changes, and every unit operation lands on the
    // unit GL already has active.
    if (unit != active_unit_ && procs_.active_texture != nullptr) {
        procs_.active_texture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
        active_unit_ = unit;
    }
}

// Bit 1 of a unit's flags caches whether GL_TEXTURE_2D is enabled. Units below count are enabled
// and the rest disabled. Example: count 1 with three units enables unit 0 and disables units 1 and
// 2 if they were on.
void gl_state_c::set_texture_units(int count)
{
    const int units = static_cast<int>(units_.size());
    for (int i = 0; i < units; ++i) {
        const bool on = i < count;
        if (((units_[i].flags & 1) != 0) == on)
            continue;
        select_unit(i);
        if (on)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
        units_[i].flags ^= 1;
    }
}

// glTexEnv acts on the active unit, so the unit must already be selected, as bind_on_unit does
// before calling this.
void gl_state_c::apply_env(int unit, const gl_env_mode_t& mode)
{
    unit_t& u = units_[static_cast<std::size_t>(unit)];
    if (u.env == mode)
        return;
    switch (mode.mode) {
    case gl_env_mode_t::REPLACE: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); break;
    case gl_env_mode_t::MODULATE: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); break;
    case gl_env_mode_t::ADD: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); break;
    default: {
        // RGB = texture x constant colour + previous; alpha = previous alpha.
        const GLfloat c[4] = {mode.colour[0], mode.colour[1], mode.colour[2], 1.0f};
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_ADD);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_EXT, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_EXT, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_EXT, GL_CONSTANT_EXT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_EXT, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_EXT, GL_PREVIOUS_EXT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_EXT, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE3_RGB_NV, GL_ZERO);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND3_RGB_NV, GL_ONE_MINUS_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_EXT, GL_ADD);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_EXT, GL_ZERO);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_EXT, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_EXT, GL_ZERO);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_EXT, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_ALPHA_EXT, GL_PREVIOUS_EXT);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA_EXT, GL_SRC_ALPHA);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE3_ALPHA_NV, GL_ZERO);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND3_ALPHA_NV, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
    }
    u.env = mode;
}

gl_state_c::unit_t* gl_state_c::bind_on_unit(int unit, texture_c* texture, const gl_env_mode_t& mode)
{
    // An out-of-range unit returns nullptr and changes nothing.
    if (unit < 0 || unit >= static_cast<int>(units_.size()))
        return nullptr;
    unit_t& u = units_[static_cast<std::size_t>(unit)];
    select_unit(unit);
    // A null texture keeps the unit's current binding, but the env mode is still applied.
    if (u.texture != texture && texture != nullptr) {
        texture->bind();
        u.texture = texture;
    }
    apply_env(unit, mode);
    return &u;
}

void gl_state_c::bind_texture(int unit, texture_c* texture, const gl_env_mode_t& mode)
{
    unit_t* u = bind_on_unit(unit, texture, mode);
    // Bit 2 of a unit's flags marks a loaded texture matrix; it is reset to the identity once, and
    // then the bit is cleared.
    if (u != nullptr && (u->flags & 2)) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        u->flags &= ~2u;
    }
}

void gl_state_c::bind_texture(int unit, texture_c* texture, const gl_env_mode_t& mode, const float* matrix)
{
    unit_t* u = bind_on_unit(unit, texture, mode);
    if (u == nullptr)
        return;
    // The matrix is loaded on every call without comparing, and the mark makes a later plain bind
    // reset it.
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(matrix);
    glMatrixMode(GL_MODELVIEW);
    u->flags |= 2;
}

void gl_state_c::set_clear_colour(const float* colour)
{
    // Alpha is always sent as 1; only RGB is cached and compared.
    if (!differs(colour, clear_colour_, 3))
        return;
    glClearColor(colour[0], colour[1], colour[2], 1.0f);
    std::memcpy(clear_colour_, colour, sizeof clear_colour_);
}

// Clears matching cached pointers so that the next bind on those units calls bind() again.
// Otherwise another texture at the same address would be skipped as already bound.
void gl_state_c::forget_texture(const texture_c* texture)
{
    for (unit_t& u : units_)
        if (u.texture == texture)
            u.texture = nullptr;
}

// Only the bindings are forgotten; env modes and the enable and matrix bits stay cached.
void gl_state_c::forget_bindings()
{
    for (unit_t& u : units_)
        u.texture = nullptr;
}
