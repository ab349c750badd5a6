#pragma once
// gl_renderer_c: the engine's OpenGL renderer. It draws with OpenGL 1.1 in immediate mode (sprites in
// arrays of quads), without OpenGL lighting (vertex colours come from the engine), on a context that a
// derived class makes: gl_window_renderer_c draws into a window at the current display mode,
// gl_fullscreen_renderer_c switches the display to a mode first. All state changes go through the
// cached state record.
//
// The context is current on the thread that made the renderer; every operation must be called there.

#include <memory>
#include <vector>

#include "engine/mesh/vertex_types.h"
#include "engine/opengl/GlRendererSettings.h"
#include "engine/opengl/GlState.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "platform/window/Window.h"

// What the driver says of itself.
struct gl_driver_info_t {
    const char* vendor = "";
    const char* renderer = "";
    const char* version = "";
    int32_t max_texture_size = 0;
    bool double_buffered = false;
};

class gl_renderer_c : public zbuffer_renderer_c {
public:
    ~gl_renderer_c() override;

    texture_c* create_texture(const char* key, image_c* image, bool mipmap, bool filter, bool high_quality,
                              bool fixed) override;
    int32_t get_max_texture_size() override { return driver_.max_texture_size; }
    void* get_device_context() override { return window_; }
    void screen_size_changed(int32_t width, int32_t height) override;
    void set_background_rect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void set_viewport(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void swap_buffers() override;
    void clear(const float* colour, bool clear_colour, bool clear_depth, bool clear_stencil) override;
    void begin_scene(light_c** lights, int32_t light_count, float near_depth, float far_depth, bool depth_test,
                     bool shading, bool antialiasing, bool specular_maps, fog_c* fog, map_c* reflection_map,
                     float seam_angle, bool reflection_world) override;
    void end_scene() override;
    void begin_object(geom_object_c* object) override;
    void end_object() override;
    void draw_text_mb(texture_font_c* font, float x, float y, const char* text, const float* colours,
                      const float* transparencies, bool additive) override;
    void draw_text(texture_font_c* font, float x, float y, const char* text, const float* colours,
                   const float* transparencies, bool additive) override;
    void draw_text_mb_f(texture_font_c* font, float x, float y, const char* text, const float* colour,
                        float transparency, bool additive) override;
    void draw_text_f(texture_font_c* font, float x, float y, const char* text, const float* colour, float transparency,
                     bool additive) override;
    void draw_pixel_map(pixel_map_c* pixel_map) override;
    void draw_grid(rt_grid_c* grid) override;                     // GlGridDrawing.cpp
    void draw_dots(dots_c* dots, const CMatrix34& view) override; // GlGridDrawing.cpp
    void draw_box(const box_c& box, const float* colour, const CMatrix34& transform) override;
    void draw_rectangle(const rectangle_c& rectangle, const float* colour, const CMatrix34& transform) override;
    void draw_sprite(sprite_c* sprite, float dissolve, bool additive) override; // GlSpriteDrawing.cpp
    void draw_triangles(mesh_triangle_c* const* triangles, int32_t count, material_c* material) override;
    void draw_lines(mesh_line_c* lines, int32_t count, material_c* material) override;
    void draw_points(mesh_vertex_c* const* points, int32_t count, material_c* material) override;
    void multiply_screen(const float* colour) override;
    void blend_screen(const float* colour, float alpha) override;
    void describe(std::ostream& out) override;

    const gl_driver_info_t& get_driver_info() const { return driver_; }
    // The state record, for OpenGL calls made beside the renderer's own: a batch of sprites still open
    // is drawn first.
    gl_state_c& get_state()
    {
        end_sprite_batch();
        return state_;
    }
    // Draws the batch of sprites still open, if any. Every operation of the renderer but draw_sprite does
    // so first; code that makes OpenGL calls of its own on this context calls it before them.
    void end_sprite_batch();
    uint32_t get_settings() const { return settings_; }
    plat::PixelFormat get_pixel_format() const { return {colour_bits_, depth_bits_, stencil_bits_, true}; }
    // x, y from the bottom of the screen, width, height.
    const int32_t* get_gl_background_rect() const { return gl_background_; }
    const int32_t* get_gl_viewport() const { return gl_viewport_; }
    int32_t get_specular_light_count() const { return specular_count_; }
    light_c* get_specular_light(int i) const { return specular_lights_[i]; }
    geom_object_c* get_current_object() const { return current_object_; }

    // For tests of the paths of older drivers: pretend the driver has only these extensions, this many
    // texture units and this largest texture side (0 keeps the driver's).
    void restrict_driver(uint32_t extensions, int units, int32_t max_texture_size);
    // The driver text and the capability text of describe.
    void describe_driver(std::ostream& out) const;

protected:
    gl_renderer_c(const gl_renderer_settings_c& settings, plat::VideoSystem& video);
    // Takes the context made for `window` (current), reads the pixel format obtained.
    void attach_context(plat::WindowHandle window, std::unique_ptr<plat::GlContext> context);
    // Reads the driver, checks its version and double buffering, initialises the state record.
    void check_version();
    // Frees the textures while the context is current, then the context.
    void release_context();

    plat::VideoSystem& video_;
    plat::WindowHandle window_ = nullptr;

private:
    // Whether a drawing operation draws (not on a frame the scenes do not draw); when it does, the open
    // batch of sprites is drawn first.
    bool begin_drawing();
    // The 2D state over the viewport of multiply_screen and blend_screen.
    void begin_screen_2d();
    void draw_text_common(texture_font_c* font, float x, float y, const char* text, bool multibyte,
                          const float* colours, const float* transparencies, const float* colour, float transparency,
                          bool additive);
    void draw_wire(const float (*corners)[3], const int* loop_a, const int* loop_b, bool with_edges,
                   const float* colour, const CMatrix34& transform);
    // Derives the state of points, lines and triangles from the current object and the material.
    struct primitive_state_t;
    void primitive_state(const material_c& material, bool smooth_capable, primitive_state_t& out);
    void draw_triangle_stages(mesh_triangle_c* const* triangles, int32_t count, const material_c& material,
                              const primitive_state_t& ps);
    // Under a height fog (with the fog-coordinate extension): the axis and offset that give each
    // own-space point of an object with this world matrix its fog coordinate; false otherwise.
    bool height_fog_coordinates(bool fogged, const CMatrix34& world, float* axis, float& offset) const;

    // Consecutive sprites that draw with one state are one batch, drawn as one array of quads whose
    // corners are transformed here: drawn one by one, each would cost the driver a matrix load and a
    // draw of its own, and effects put hundreds of sprites on the screen. Additive sprites (no depth
    // writes, each adding its own colour, saturated) give the same pixels in any order: a run of them
    // with nothing else drawn between keeps one open batch per state (glows of two sides' engines and
    // their shots, far and near, alternate in the depth order and would otherwise each be a draw of
    // their own), drawn when the run ends.
    struct sprite_batch_t {
        texture_c* texture = nullptr;
        bool translucent = false;
        bool additive = false;
        bool fogged = false;
        bool depth_test = false;
        bool clipped = false;
        bool height_fog = false;
        float fog_coordinate = 0.0f;
        bool operator==(const sprite_batch_t&) const = default;
    };
    // An open batch: its state and its vertices (texture coordinates, colour, view-space position).
    struct open_sprite_batch_t {
        sprite_batch_t state;
        std::vector<float> vertices;
    };
    static constexpr int kSpriteVertexFloats = 9;
    // At most this many additive batches stay open at once; one more draws them first.
    static constexpr std::size_t kMaxOpenSpriteBatches = 16;
    // The open batches are the first open_sprite_batches_ entries (the vectors keep their capacity).
    std::vector<open_sprite_batch_t> sprite_batches_;
    std::size_t open_sprite_batches_ = 0;
    // The batch a sprite of this state joins: an open one of the same state, or a new one (the open
    // ones drawn first unless they and it are all additive).
    open_sprite_batch_t& sprite_batch_for(const sprite_batch_t& batch);
    void draw_sprite_batch(const open_sprite_batch_t& batch);

    gl_driver_info_t driver_;
    int32_t max_texture_size_override_ = 0;
    gl_state_c state_;
    uint32_t settings_;
    std::unique_ptr<plat::GlContext> context_;
    int32_t colour_bits_ = 0;
    int32_t depth_bits_ = 0;
    int32_t stencil_bits_ = 0;
    int32_t gl_screen_width_ = 0;
    int32_t gl_screen_height_ = 0;
    int32_t gl_background_[4] = {0, 0, 0, 0};
    int32_t gl_viewport_[4] = {0, 0, 0, 0};

    // Per-frame switches, set by begin_scene and read by the primitives.
    bool depth_test_ = false;
    bool shading_ = false;
    bool antialiasing_ = false;
    light_c* specular_lights_[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t specular_count_ = 0;
    fog_c* fog_ = nullptr;
    map_c* reflection_map_ = nullptr;
    float seam_angle_ = 0.0f;
    bool reflection_world_ = false;
    geom_object_c* current_object_ = nullptr;
    const view_transform_source_c* current_source_ = nullptr; // the current object's transforms, if it has them
    float normal_matrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};    // of the current object
};

// A renderer in an existing window at the current display mode.
class gl_window_renderer_c : public gl_renderer_c {
public:
    gl_window_renderer_c(plat::WindowHandle window, const gl_renderer_settings_c& settings, int depth_bits,
                         int stencil_bits, plat::VideoSystem& video = plat::SdlVideoSystem());
    ~gl_window_renderer_c() override;
};

// A renderer that switches the display to a full-screen mode and puts it back when it goes.
class gl_fullscreen_renderer_c : public gl_renderer_c {
public:
    gl_fullscreen_renderer_c(plat::WindowHandle window, const gl_renderer_settings_c& settings,
                             const gl_display_mode_c& mode, plat::VideoSystem& video = plat::SdlVideoSystem());
    ~gl_fullscreen_renderer_c() override;

private:
    // Switches the mode and makes the context; on failure the display is put back.
    bool set_display_mode(const gl_display_mode_c& mode, uint32_t colour_bits);
};
