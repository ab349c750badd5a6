#pragma once
// A renderer that draws nothing and records every call it receives, with its arguments, as one line
// of text: `name(arg, arg, ...)`. Tests compare the lines (or just the names) with what a frame, an
// object or the texture cache should have asked for.
//
//   RecordingRenderer r;              // over renderer_c: render_objects is only recorded
//   RecordingRendererT<zbuffer_renderer_c> z;   // records render_objects, then lets the base sort
//                                               // and draw, so begin_scene, the objects' drawing
//                                               // and end_scene follow in the log
//
// How arguments read:
//   numbers      %g; booleans 0 or 1; colours "(r g b)"; null pointers "null"
//   objects      a label: the one given with set_label, else the object namer's answer (for
//                geom_object_c), else "#1", "#2", ... numbered by first appearance
//   lights       "[label, label]"
//   text         in double quotes; per-character arrays as "set" or "null"
//   matrices     "identity", else "{e0 .. e11}"
//   box_c        "box[min x y z, max x y z]"; rectangle_c "rect[min x y z, max x y]"
//   images       "WxH/format"
//
// Textures made by create_texture are recording_texture_c: they keep a copy of the image they were
// made from, so tests can look at the pixels that reached the renderer.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "base/math/Matrix34.h"
#include "engine/render/Renderer.h"
#include "engine/texture/Texture.h"
#include "image/Image.h"

namespace brktest {

// A texture of the recording renderer: its size and depth are the image's, its memory size the
// image's packed bytes.
class recording_texture_c : public texture_c {
public:
    recording_texture_c(const image_c& source, bool mipmap, bool filter, bool high_quality, bool fixed);

    void bind() override { ++binds; }
    bool has_alpha() const override { return image.format == IMAGE_FORMAT_RGBA || image.format == IMAGE_FORMAT_BGRA; }
    int32_t get_width() const override { return image.width; }
    int32_t get_height() const override { return image.height; }
    int32_t get_bits_per_pixel() const override { return image.bits_per_pixel(); }
    int32_t get_memory_size() const override { return static_cast<int32_t>(image.buffer_size()); }

    image_c image; // packed copy of the image given to create_texture
    bool mipmap, filter, high_quality, fixed;
    int binds = 0;
};

// One recorded call.
struct recorded_call_t {
    std::string name;
    std::string args;
    std::string line() const { return name + "(" + args + ")"; }
};

// The log and the argument formatting shared by every RecordingRendererT.
class call_log_c {
public:
    void add(const char* name, std::string args) { calls_.push_back({name, std::move(args)}); }
    // While off, the renderer neither formats nor keeps its calls: for runs of whole levels that read
    // no log, where the formatting would cost more than the level.
    bool recording = true;
    void clear() { calls_.clear(); }

    const std::vector<recorded_call_t>& calls() const { return calls_; }
    // The calls' names in order.
    std::vector<std::string> names() const;
    // Every line, each ending in a newline.
    std::string text() const;
    // The lines of the calls of one name.
    std::vector<std::string> lines(const std::string& name) const;
    int count(const std::string& name) const;

    // A fixed label for an object (any pointer): used instead of its number.
    void set_label(const void* object, std::string label) { labels_[object] = std::move(label); }
    // Names geom_object_c arguments that have no label (e.g. by their node name).
    std::function<std::string(const geom_object_c*)> object_namer;

    std::string label(const void* object);
    std::string label(const geom_object_c* object);
    static std::string number(double value);
    static std::string flag(bool value) { return value ? "1" : "0"; }
    static std::string colour(const float* rgb);
    static std::string text_arg(const char* text);
    static std::string matrix(const CMatrix34& m);
    static std::string box(const box_c& b);
    static std::string rectangle(const rectangle_c& r);
    static std::string image(const image_c* image);
    std::string lights(light_c* const* lights, int32_t count);

private:
    std::vector<recorded_call_t> calls_;
    std::map<const void*, std::string> labels_;
    std::map<const void*, int> numbers_;
};

// Joins argument texts with ", ".
std::string join_args(std::initializer_list<std::string> args);

template <class Base = renderer_c> class RecordingRendererT : public Base {
    static_assert(std::is_base_of_v<renderer_c, Base>, "a recording renderer is a renderer_c");

public:
    RecordingRendererT() = default;
    // Textures go before the renderer, as the renderers do it.
    ~RecordingRendererT() override { this->free_all(); }

    call_log_c log;
    // What get_max_texture_size answers.
    int32_t max_texture_size = 1024;
    // While set, create_texture records the call and makes no texture.
    bool refuse_textures = false;

    // ---- the cache's slots
    texture_c* create_texture(const char* key, image_c* image, bool mipmap, bool filter, bool high_quality,
                              bool fixed) override
    {
        if (log.recording)
            log.add("create_texture", join_args({call_log_c::text_arg(key), call_log_c::image(image), f(mipmap),
                                                 f(filter), f(high_quality), f(fixed)}));
        if (refuse_textures || image == nullptr)
            return nullptr;
        return new recording_texture_c(*image, mipmap, filter, high_quality, fixed);
    }
    int32_t get_max_texture_size() override { return max_texture_size; }

    // ---- the device
    void* get_device_context() override
    {
        if (log.recording)
            log.add("get_device_context", "");
        return nullptr;
    }
    void screen_size_changed(int32_t width, int32_t height) override
    {
        if (log.recording)
            log.add("screen_size_changed", join_args({n(width), n(height)}));
    }
    void set_background_rect(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        if (log.recording)
            log.add("set_background_rect", join_args({n(x), n(y), n(width), n(height)}));
    }
    void set_viewport(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        if (log.recording)
            log.add("set_viewport", join_args({n(x), n(y), n(width), n(height)}));
    }
    void swap_buffers() override
    {
        if (log.recording)
            log.add("swap_buffers", "");
    }
    void clear(const float* colour, bool clear_colour, bool clear_depth, bool clear_stencil) override
    {
        if (log.recording)
            log.add("clear",
                    join_args({call_log_c::colour(colour), f(clear_colour), f(clear_depth), f(clear_stencil)}));
    }

    // ---- the frame
    void render_objects(geom_object_c** objects, int32_t object_count, light_c** lights, int32_t light_count,
                        float near_depth, float far_depth, bool depth_test, bool shading, bool antialiasing,
                        bool specular_maps, fog_c* fog, map_c* reflection_map, float seam_angle, bool reflection_world,
                        bool draw_bounds) override
    {
        if (log.recording) {
            std::string list = "[";
            for (int32_t i = 0; i < object_count; ++i)
                list += (i ? ", " : "") + log.label(objects[i]);
            list += "]";
            log.add("render_objects",
                    join_args({list, log.lights(lights, light_count), n(near_depth), n(far_depth), f(depth_test),
                               f(shading), f(antialiasing), f(specular_maps), tag(fog), tag(reflection_map),
                               n(seam_angle), f(reflection_world), f(draw_bounds)}));
        }
        if constexpr (!std::is_same_v<Base, renderer_c>)
            Base::render_objects(objects, object_count, lights, light_count, near_depth, far_depth, depth_test, shading,
                                 antialiasing, specular_maps, fog, reflection_map, seam_angle, reflection_world,
                                 draw_bounds);
    }
    void begin_scene(light_c** lights, int32_t light_count, float near_depth, float far_depth, bool depth_test,
                     bool shading, bool antialiasing, bool specular_maps, fog_c* fog, map_c* reflection_map,
                     float seam_angle, bool reflection_world) override
    {
        if (log.recording)
            log.add("begin_scene", join_args({log.lights(lights, light_count), n(near_depth), n(far_depth),
                                              f(depth_test), f(shading), f(antialiasing), f(specular_maps), tag(fog),
                                              tag(reflection_map), n(seam_angle), f(reflection_world)}));
    }
    void end_scene() override
    {
        if (log.recording)
            log.add("end_scene", "");
    }
    void begin_object(geom_object_c* object) override
    {
        if (log.recording)
            log.add("begin_object", log.label(object));
    }
    void end_object() override
    {
        if (log.recording)
            log.add("end_object", "");
    }

    // ---- text
    void draw_text_mb(texture_font_c* font, float x, float y, const char* text, const float* colours,
                      const float* transparencies, bool additive) override
    {
        if (log.recording)
            log.add("draw_text_mb", join_args({tag(font), n(x), n(y), call_log_c::text_arg(text), set(colours),
                                               set(transparencies), f(additive)}));
    }
    void draw_text(texture_font_c* font, float x, float y, const char* text, const float* colours,
                   const float* transparencies, bool additive) override
    {
        if (log.recording)
            log.add("draw_text", join_args({tag(font), n(x), n(y), call_log_c::text_arg(text), set(colours),
                                            set(transparencies), f(additive)}));
    }
    void draw_text_mb_f(texture_font_c* font, float x, float y, const char* text, const float* colour,
                        float transparency, bool additive) override
    {
        if (log.recording)
            log.add("draw_text_mb_f", join_args({tag(font), n(x), n(y), call_log_c::text_arg(text),
                                                 call_log_c::colour(colour), n(transparency), f(additive)}));
    }
    void draw_text_f(texture_font_c* font, float x, float y, const char* text, const float* colour, float transparency,
                     bool additive) override
    {
        if (log.recording)
            log.add("draw_text_f", join_args({tag(font), n(x), n(y), call_log_c::text_arg(text),
                                              call_log_c::colour(colour), n(transparency), f(additive)}));
    }

    // ---- primitives
    void draw_grid(rt_grid_c* grid) override
    {
        if (log.recording)
            log.add("draw_grid", tag(grid));
    }
    void draw_pixel_map(pixel_map_c* pixel_map) override
    {
        if (log.recording)
            log.add("draw_pixel_map", tag(pixel_map));
    }
    void draw_dots(dots_c* dots, const CMatrix34& view) override
    {
        if (log.recording)
            log.add("draw_dots", join_args({tag(dots), call_log_c::matrix(view)}));
    }
    void draw_box(const box_c& box, const float* colour, const CMatrix34& transform) override
    {
        if (log.recording)
            log.add("draw_box",
                    join_args({call_log_c::box(box), call_log_c::colour(colour), call_log_c::matrix(transform)}));
    }
    void draw_rectangle(const rectangle_c& rectangle, const float* colour, const CMatrix34& transform) override
    {
        if (log.recording)
            log.add("draw_rectangle", join_args({call_log_c::rectangle(rectangle), call_log_c::colour(colour),
                                                 call_log_c::matrix(transform)}));
    }
    void draw_sprite(sprite_c* sprite, float dissolve, bool additive) override
    {
        if (log.recording)
            log.add("draw_sprite", join_args({tag(sprite), n(dissolve), f(additive)}));
    }
    void draw_triangles(mesh_triangle_c* const* triangles, int32_t count, material_c* material) override
    {
        if (log.recording)
            log.add("draw_triangles", join_args({n(count), tag(material)}));
    }
    void draw_lines(mesh_line_c* lines, int32_t count, material_c* material) override
    {
        if (log.recording)
            log.add("draw_lines", join_args({n(count), tag(material)}));
    }
    void draw_points(mesh_vertex_c* const* points, int32_t count, material_c* material) override
    {
        if (log.recording)
            log.add("draw_points", join_args({n(count), tag(material)}));
    }
    void multiply_screen(const float* colour) override
    {
        if (log.recording)
            log.add("multiply_screen", call_log_c::colour(colour));
    }
    void blend_screen(const float* colour, float alpha) override
    {
        if (log.recording)
            log.add("blend_screen", join_args({call_log_c::colour(colour), n(alpha)}));
    }
    void describe(std::ostream& out) override
    {
        if (log.recording)
            log.add("describe", "");
        Base::describe(out);
    }

private:
    static std::string n(double v) { return call_log_c::number(v); }
    static std::string f(bool v) { return call_log_c::flag(v); }
    static std::string set(const void* p) { return p ? "set" : "null"; }
    // Arguments other than the frame's objects are labelled by their address as given, whatever
    // classes they derive from.
    std::string tag(const void* p) { return log.label(p); }
};

using RecordingRenderer = RecordingRendererT<renderer_c>;

} // namespace brktest
