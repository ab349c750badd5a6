/*
 * Runs one frame of a scene and holds the scene-wide settings around the aggregate's members.
 * render empties the tables, sets the renderer's background and viewport, maps the time, picks a
 * camera, rebuilds transforms, builds the camera's projection and view, gathers up to kMaxLights
 * lights and the visible objects, runs the preprocesses, hands both tables to the renderer and
 * runs the postprocesses. The scene owns its process lists and its reflection map. A copy clones
 * both and selects the camera at the same list position.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/errors/ErrorLog.h"
#include "base/timer/FrameProfile.h"
#include "engine/maps/Map.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Describe.h"
#include "engine/scene/SceneDrawing.h"

scene_c::scene_c(const char* name, renderer_c* renderer) : aggregate_c(name), renderer_(renderer)
{
    // The default scene flags are added to any flags the aggregate's constructor already set.
    flags |= SCENE_DEFAULT_FLAGS;
}

scene_c::scene_c(const scene_c& other)
    : aggregate_c(other), ambient_intensity(other.ambient_intensity),
      global_object_dissolve(other.global_object_dissolve), global_light_intensity(other.global_light_intensity),
      global_flare_intensity(other.global_flare_intensity), flare_size(other.flare_size),
      specular_map_size(other.specular_map_size), reflection_seam_angle(other.reflection_seam_angle), fog(other.fog),
      near_clip_plane(other.near_clip_plane), far_clip_plane(other.far_clip_plane), renderer_(other.renderer_)
{
    std::copy(other.ambient_color, other.ambient_color + 3, ambient_color);
    std::copy(other.effective_ambient, other.effective_ambient + 3, effective_ambient);
    std::copy(other.background_location, other.background_location + 2, background_location);
    std::copy(other.background_size, other.background_size + 2, background_size);
    std::copy(other.background_color, other.background_color + 3, background_color);
    std::copy(other.viewport_location, other.viewport_location + 2, viewport_location);
    std::copy(other.viewport_size, other.viewport_size + 2, viewport_size);
    // A process whose clone answers null is left out of the copy.
    for (const process_c* p = other.pre_processes_.head(); p; p = p->next)
        if (process_c* c = p->clone())
            pre_processes_.append(c);
    for (const process_c* p = other.post_processes_.head(); p; p = p->next)
        if (process_c* c = p->clone())
            post_processes_.append(c);
    if (other.reflection_map_)
        reflection_map_ = other.reflection_map_->clone();
    // The camera is found by index because the copy's cameras are distinct objects at the same
    // positions; a selection that is not in the list leaves the copy with none selected.
    if (other.selected_camera_) {
        const int i = other.cameras().index_of(other.selected_camera_);
        selected_camera_ = i >= 0 ? cameras().at(i) : nullptr;
    }
}

scene_c::~scene_c() { delete reflection_map_; }

void scene_c::camera_removed(camera_c* camera)
{
    // With the selection cleared, the next render falls back to the first camera in the list.
    if (selected_camera_ == camera)
        selected_camera_ = nullptr;
}

void scene_c::set_background_map(map_c* map)
{
    // Passing the map already held keeps it; any other map, or null, deletes the old one, and the
    // scene then owns the new one.
    if (map != reflection_map_)
        delete reflection_map_;
    reflection_map_ = map;
}

process_c* scene_c::find_preprocess(const char* name) const
{
    // Names match without regard to letter case; when none matches, ErrorLog::Fatal is called with
    // the name before the null is returned.
    process_c* p = pre_processes_.find(name);
    if (p == nullptr)
        ErrorLog::Fatal("Q5K", name, "Could not find preprocess!");
    return p;
}

process_c* scene_c::find_postprocess(const char* name) const
{
    process_c* p = post_processes_.find(name);
    if (p == nullptr)
        ErrorLog::Fatal("Q5K", name, "Could not find postprocess!");
    return p;
}

namespace {

// A switch shared by every scene: when false, render still sets the viewport, time, transforms and
// tables but neither clears nor draws.
bool g_scenes_drawing = true;

// A normalised rectangle value as the renderer can turn it into pixels: values from a file may be
// anything, and a pixel count must stay an integer. Every sensible rectangle lies well inside.
float screen_fraction(float v)
{
    // Example: 0.25 stays 0.25, 10 and +infinity become 4, -10 and -infinity become -4, and NaN
    // becomes 0.
    constexpr float kLimit = 4.0f;
    if (!(v > -kLimit))
        return v != v ? 0.0f : -kLimit;
    return v < kLimit ? v : kLimit;
}

} // namespace

void set_scenes_drawing(bool drawing) { g_scenes_drawing = drawing; }
bool scenes_drawing() { return g_scenes_drawing; }

void scene_c::render(float time)
{
    // The tables are emptied before any early return, so a frame without a camera leaves no
    // entries from the previous frame.
    light_table_.clear();
    object_table_.clear();
    // A frame not drawn (SceneDrawing.h) does everything but the clear and the objects' drawing: the
    // viewport is still set, as the camera's projection and the interface's picking follow it.
    const bool drawing = renderer_ != nullptr && scenes_drawing();

    if (renderer_) {
        const float background[4] = {screen_fraction(background_location[0]), screen_fraction(background_location[1]),
                                     screen_fraction(background_size[0]), screen_fraction(background_size[1])};
        const float viewport[4] = {screen_fraction(viewport_location[0]), screen_fraction(viewport_location[1]),
                                   screen_fraction(viewport_size[0]), screen_fraction(viewport_size[1])};
        renderer_->set_background_rect_normalised(background);
        renderer_->set_viewport_normalised(viewport);
        // Each buffer is cleared only when its own scene flag is set; the background colour is
        // used for the colour buffer.
        if (drawing)
            renderer_->clear(background_color, (flags & SCENE_CLEAR_COLOR) != 0, (flags & SCENE_CLEAR_DEPTH) != 0,
                             (flags & SCENE_CLEAR_STENCIL) != 0);
    }

    // The scene's own time range maps the time first; the local result, not the time passed in, is
    // what the processes receive.
    const float local = set_time(time);
    update_entities_time();

    // With no selection the first camera is taken and kept; with no cameras the frame ends here,
    // after the viewport and clear but before transforms, lights or processes.
    if (selected_camera_ == nullptr)
        selected_camera_ = cameras().head();
    camera_c* camera = selected_camera_;
    if (camera == nullptr)
        return;

    // Transforms follow the time update so that the envelope values just evaluated reach the
    // matrices, and the camera's projection and view are then built from those matrices.
    update_entities_transform(nullptr);
    camera->set_projection(renderer_);
    camera->get_view_matrix();

    // Recomputed every frame from the current ambient colour and intensity.
    for (int i = 0; i < 3; ++i)
        effective_ambient[i] = ambient_intensity * ambient_color[i];

    gather_lights(kMaxLights, global_light_intensity);
    gather_objects(camera);

    // Preprocesses run after both tables are filled and before drawing; postprocesses run after
    // drawing, even when nothing was drawn.
    for (process_c* p = pre_processes_.head(); p; p = p->next)
        p->apply(camera, local);

    // With no objects or with drawing off, nothing is drawn and the gathered lights get no
    // camera-space values this frame.
    if (!object_table_.empty() && drawing) {
        frame_part_scope_c drawing_part(frame_part_t::renderer);
        lights_to_view(camera->view_matrix, camera->view_rotation);
        // A near plane at or below kMinNearClip, including zero or a negative value, is replaced
        // by kMinNearClip.
        const float near_plane = near_clip_plane > kMinNearClip ? near_clip_plane : kMinNearClip;
        renderer_->render_objects(object_table_.data(), static_cast<int32_t>(object_table_.count()),
                                  light_table_.data(), static_cast<int32_t>(light_table_.count()), near_plane,
                                  far_clip_plane, (flags & OBJECT_DEPTH_TEST) != 0, (flags & OBJECT_SHADING) != 0,
                                  (flags & SCENE_ANTIALIASING) != 0, (flags & SCENE_SPECULAR_MAPS) != 0,
                                  (flags & SCENE_FOG) ? &fog : nullptr, reflection_map_, reflection_seam_angle,
                                  (flags & SCENE_REFLECTION_WORLD) != 0, (flags & SCENE_DRAW_BOUNDS) != 0);
    }

    for (process_c* p = post_processes_.head(); p; p = p->next)
        p->apply(camera, local);
}

void scene_c::gather_lights(int limit, float global_intensity)
{
    light_table_.clear();
    const int n = lights().count();
    if (n == 0)
        return;

    // Reorder the light list by intensity, highest first (a light whose intensity is not a number
    // sorts last).
    light_order_.clear();
    // The list is copied into a reused table, sorted there, and the sorted sequence is handed to
    // reorder_lights.
    for (light_c* l = lights().head(); l; l = l->next)
        light_order_.add(l);
    // When the table could not take every light, the sort is skipped and the list keeps its
    // previous order.
    if (static_cast<int>(light_order_.count()) == n) {
        // Mapping NaN to -infinity keeps the comparison a strict weak ordering, which std::sort
        // requires.
        auto key = [](const light_c* l) { return std::isnan(l->intensity) ? -INFINITY : l->intensity; };
        std::sort(light_order_.data(), light_order_.data() + n,
                  [&](const light_c* a, const light_c* b) { return key(a) > key(b); });
        reorder_lights(light_order_.data(), n);
    }

    int taken = 0;
    // Lights are taken in list order, so after a sort the table holds the brightest usable lights,
    // at most limit of them.
    for (light_c* l = lights().head(); l && taken < limit; l = l->next) {
        // The negated test also rejects NaN, zero and negative intensities; a light with neither
        // affect bit is skipped too.
        if (!(l->intensity > 0.0f) || !l->is_enabled())
            continue;
        l->set_global_intensity(global_intensity);
        // A light whose scaled colour is black in every channel is skipped: any colour with a
        // global intensity of 0 gives 0.
        if (std::fabs(l->effective_color[0]) < FLT_EPSILON && std::fabs(l->effective_color[1]) < FLT_EPSILON &&
            std::fabs(l->effective_color[2]) < FLT_EPSILON)
            continue;
        // Only entries the table accepted count toward the limit.
        if (light_table_.add(l))
            ++taken;
    }
}

void scene_c::gather_objects(camera_c* camera)
{
    prepare_children(object_table_, this, camera, global_object_dissolve, 0);
}

void scene_c::lights_to_view(const CMatrix34& matrix, const CMatrix3& rotation)
{
    // Only this frame's gathered lights are brought into camera space; the others keep their older
    // view values.
    for (uint32_t i = 0; i < light_table_.count(); ++i)
        light_table_[i]->to_view(matrix, rotation);
}

std::size_t scene_c::get_memory_size() const
{
    // The scene's fields beyond the aggregate's are added once, plus one pointer for each entry
    // currently in the tables rather than for their capacity.
    std::size_t size = aggregate_c::get_memory_size() + (sizeof(scene_c) - sizeof(aggregate_c));
    size += sizeof(void*) * (light_table_.count() + object_table_.count());
    for (const process_c* p = pre_processes_.head(); p; p = p->next)
        size += p->get_memory_size();
    for (const process_c* p = post_processes_.head(); p; p = p->next)
        size += p->get_memory_size();
    return size;
}

int scene_c::get_primitive_count(int kind) const
{
    int n = aggregate_c::get_primitive_count(kind);
    for (const process_c* p = pre_processes_.head(); p; p = p->next)
        n += p->get_primitive_count(kind);
    for (const process_c* p = post_processes_.head(); p; p = p->next)
        n += p->get_primitive_count(kind);
    return n;
}

int scene_c::get_visible_primitive_count(int kind) const
{
    int n = aggregate_c::get_visible_primitive_count(kind);
    for (const process_c* p = pre_processes_.head(); p; p = p->next)
        n += p->get_primitive_count(kind);
    for (const process_c* p = post_processes_.head(); p; p = p->next)
        n += p->get_primitive_count(kind);
    return n;
}

void scene_c::describe(std::ostream& os) const
{
    describe::write_heading(os, "SCENE", get_name(), get_memory_size());
    os << "Preprocesses: " << pre_processes_.count() << "\nPostprocesses: " << post_processes_.count()
       << "\nAmbient Color: ";
    describe::write_hex_color(os, ambient_color);
    os << "\nAmbient Intensity: " << ambient_intensity << "\nGlobal Light Intensity: " << global_light_intensity
       << "\n";
    if (flags & SCENE_CLEAR_COLOR)
        os << "Clear Color Buffer\n";
    if (flags & SCENE_CLEAR_DEPTH)
        os << "Clear Depth Buffer\n";
    if (flags & SCENE_CLEAR_STENCIL)
        os << "Clear Stencil Buffer\n";
    if (flags & OBJECT_DEPTH_TEST)
        os << "Depth Test\n";
    if (flags & OBJECT_SHADING)
        os << "Shading\n";
    if (flags & SCENE_ANTIALIASING)
        os << "Antialiasing\n";
    if (flags & SCENE_MIPMAPPING)
        os << "Mipmapping\n";
    os << "Global Object Dissolve: " << global_object_dissolve << "\n";
    if (flags & SCENE_LENS_FLARES) {
        os << "Lens Flares Enabled\nGlobal Lens Flare Intensity: " << global_flare_intensity << "\nLens Flare Size: ";
        // A flare size of 0 is written as (Auto).
        if (flare_size == 0)
            os << "(Auto)\n";
        else
            os << flare_size << "\n";
    }
    if (flags & SCENE_SPECULAR_MAPS)
        os << "Specular Maps Enabled\nSpecular Map Size: " << specular_map_size << "\n";
    os << "Background Color: ";
    describe::write_hex_color(os, background_color);
    os << "\nBackground Location: " << background_location[0] << ", " << background_location[1]
       << "\nBackground Size: " << background_size[0] << ", " << background_size[1]
       << "\nViewport Location: " << viewport_location[0] << ", " << viewport_location[1]
       << "\nViewport Size: " << viewport_size[0] << ", " << viewport_size[1]
       << "\nNear Clip Plane: " << near_clip_plane << "\nFar Clip Plane: " << far_clip_plane << "\n";
    if (reflection_map_) {
        os << "Global Reflection Map\nGlobal Reflection Map Seam Angle: ";
        describe::write_degrees(os, reflection_seam_angle);
        os << "\n";
    }
    if (flags & SCENE_REFLECTION_WORLD)
        os << "Reflection Map World Coordinates\n";
    // The aggregate's own description comes after the scene settings and before the fog and the
    // processes.
    aggregate_c::describe(os);
    if (flags & SCENE_FOG)
        fog.describe(os);
    for (const process_c* p = pre_processes_.head(); p; p = p->next)
        p->describe(os);
    for (const process_c* p = post_processes_.head(); p; p = p->next)
        p->describe(os);
}
