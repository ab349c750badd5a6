#pragma once
// renderer_c: the abstract drawing device of the engine. The scene hands it the frame's objects and
// lights; objects, mesh elements, sprites, screen processes and texture fonts call its primitives while
// they are drawn; the application shell tells it the screen size and presents each frame with it.
//
// Every renderer is also the texture cache (texture_cache_c): create_texture and get_max_texture_size
// are the cache's two abstract operations. zbuffer_renderer_c implements render_objects; the OpenGL
// renderer implements the rest.
//
// Colours are three floats (red, green, blue, 0..1) passed by pointer. Text positions, viewports and
// background rectangles given normalised are 0..1 of the screen, turned into pixels by truncation.
//
// One frame: set_background_rect_normalised and set_viewport_normalised; clear; render_objects (which
// brackets its work in begin_scene/end_scene, each object its drawing in begin_object/end_object);
// screen processes draw after it with the primitives and multiply_screen/blend_screen; text last;
// swap_buffers presents.

#include <cstdint>
#include <iosfwd>

#include "base/math/Matrix34.h"
#include "engine/texture/TextureCache.h"

class box_c;
class rectangle_c;
class geom_object_c;
class light_c;
class fog_c;
class map_c;
class material_c;
class texture_font_c;
class rt_grid_c;
class pixel_map_c;
class dots_c;
class sprite_c;
// The records of a mesh element that the primitives draw (defined with the meshes).
struct mesh_vertex_c;
struct mesh_triangle_c;
struct mesh_line_c;

class renderer_c : public texture_cache_c {
public:
    // Zero screen, rectangles and viewport; pixel aspect 1.0 (square pixels).
    renderer_c();
    // The texture cache's destructor warns when textures are still cached; renderers call free_all
    // in their own destructors while their drawing context still exists.
    ~renderer_c() override = default;

    // Slots 1 and 2 are texture_cache_c's create_texture and get_max_texture_size.

    // Slot 3: the platform handle of the surface the picture is presented on.
    virtual void* get_device_context() = 0;
    // Slot 4: the device takes a new screen size (pixels). Called by set_screen_size, which has
    // stored the size and the pixel aspect first.
    virtual void screen_size_changed(int32_t width, int32_t height) = 0;
    // Slot 5: the area that clear() clears (pixels, top-left origin).
    virtual void set_background_rect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Slot 6: the area of the 3D picture (pixels, top-left origin).
    virtual void set_viewport(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Slot 7.
    virtual void swap_buffers() = 0;
    // Slot 8.
    virtual void clear(const float* colour, bool clear_colour, bool clear_depth, bool clear_stencil) = 0;
    // Slot 9: sorts the frame's objects by depth and draws them between begin_scene and end_scene.
    virtual void render_objects(geom_object_c** objects, int32_t object_count, light_c** lights, int32_t light_count,
                                float near_depth, float far_depth, bool depth_test, bool shading, bool antialiasing,
                                bool specular_maps, fog_c* fog, map_c* reflection_map, float seam_angle,
                                bool reflection_world, bool draw_bounds) = 0;
    // Slot 10.
    virtual void begin_scene(light_c** lights, int32_t light_count, float near_depth, float far_depth, bool depth_test,
                             bool shading, bool antialiasing, bool specular_maps, fog_c* fog, map_c* reflection_map,
                             float seam_angle, bool reflection_world) = 0;
    // Slot 11.
    virtual void end_scene() = 0;

    // Slots 12 to 28 do nothing here.
    virtual void begin_object(geom_object_c* object);
    virtual void end_object();
    // Slots 14 and 15: per-character colours (three floats a character) and transparencies may be null.
    virtual void draw_text_mb(texture_font_c* font, float x, float y, const char* text, const float* colours,
                              const float* transparencies, bool additive);
    virtual void draw_text(texture_font_c* font, float x, float y, const char* text, const float* colours,
                           const float* transparencies, bool additive);
    // Slots 16 and 17: one colour and transparency for the whole text.
    virtual void draw_text_mb_f(texture_font_c* font, float x, float y, const char* text, const float* colour,
                                float transparency, bool additive);
    virtual void draw_text_f(texture_font_c* font, float x, float y, const char* text, const float* colour,
                             float transparency, bool additive);
    virtual void draw_grid(rt_grid_c* grid);
    virtual void draw_pixel_map(pixel_map_c* pixel_map);
    virtual void draw_dots(dots_c* dots, const CMatrix34& view);
    // Slots 21 and 22: wire shapes of the object-space corners, through `transform`.
    virtual void draw_box(const box_c& box, const float* colour, const CMatrix34& transform);
    virtual void draw_rectangle(const rectangle_c& rectangle, const float* colour, const CMatrix34& transform);
    virtual void draw_sprite(sprite_c* sprite, float dissolve, bool additive);
    virtual void draw_triangles(mesh_triangle_c* const* triangles, int32_t count, material_c* material);
    virtual void draw_lines(mesh_line_c* lines, int32_t count, material_c* material);
    virtual void draw_points(mesh_vertex_c* const* points, int32_t count, material_c* material);
    virtual void multiply_screen(const float* colour);
    virtual void blend_screen(const float* colour, float alpha);
    // Slot 29: the texture cache statistics.
    virtual void describe(std::ostream& out);

    // Stores the size, calls screen_size_changed. Pixels are square on every display (pixel aspect 1):
    // a wider screen shows more of the scene sideways rather than a stretched picture.
    void set_screen_size(int32_t width, int32_t height);
    // The same for a window on a desktop of the given size (which does not change the pixel aspect).
    void set_screen_size(int32_t width, int32_t height, int32_t display_width, int32_t display_height);
    // r = x, y, width, height in 0..1 of the screen; stored in pixels and passed to the slot.
    void set_background_rect_normalised(const float* r);
    void set_viewport_normalised(const float* r);

    int32_t get_screen_width() const { return screen_width_; }
    int32_t get_screen_height() const { return screen_height_; }
    float get_pixel_aspect() const { return pixel_aspect_; }
    // x, y, width, height in pixels.
    const int32_t* get_background_rect() const { return background_rect_; }
    const int32_t* get_viewport() const { return viewport_; }
    float get_half_viewport_width() const { return half_viewport_width_; }
    float get_half_viewport_height() const { return half_viewport_height_; }

protected:
    int32_t screen_width_ = 0;
    int32_t screen_height_ = 0;
    float pixel_aspect_ = 1.0f;
    int32_t background_rect_[4] = {0, 0, 0, 0};
    int32_t viewport_[4] = {0, 0, 0, 0};
    float half_viewport_width_ = 0.0f;
    float half_viewport_height_ = 0.0f;
};
