#pragma once
// geom_object_c: the base of every drawable thing of the engine (mesh, sprite, flare, animated sprite,
// trail, emitter, an aggregate of objects, a whole scene). The scene's frame asks each object through
// prepare_frame to put itself or its parts into the frame's object table; the renderer sorts that
// table by the objects' depth ranges and has them draw themselves.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "engine/objects/ObjectFlags.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Node.h"
#include "engine/scene/PointerTable.h"

class bounds_c;
class camera_c;
class renderer_c;
class scene_c;
class geom_object_c;

// The frame's table of objects to draw.
using object_table_c = pointer_table_c<geom_object_c>;

// Primitive kinds of the statistics.
enum primitive_kind_e : int {
    PRIMITIVE_ALL = 0,
    PRIMITIVE_POINTS = 1,
    PRIMITIVE_LINES = 2,
    PRIMITIVE_TRIANGLES = 3,
    PRIMITIVE_SPRITES = 4, // sprites and quads
};

class geom_object_c : public named_node_c<geom_object_c>, public entity_c {
public:
    explicit geom_object_c(const char* name);
    geom_object_c(const geom_object_c& other);
    ~geom_object_c() override = default;

    // Slot 4: a new copy; the base cannot copy and reports the fatal "Could not clone object!".
    virtual geom_object_c* clone() const;
    // Slot 5: stays at the end of an aggregate's object list.
    virtual bool draw_last() const { return false; }
    // Slot 6: the point and line size.
    virtual void set_point_size(float size) {}
    // Slots 7 and 8: has something to draw in the opaque / transparent pass.
    virtual bool is_opaque() const = 0;
    virtual bool is_transparent() const = 0;
    // Slot 9: adds the bounds taken through `matrix` (record may be null: only asks); true when the
    // object has bounds.
    virtual bool add_world_bounds(bounds_c* record, const CMatrix34& matrix, bool with_children) = 0;
    // Slot 10: the same in the object's own space.
    virtual bool add_bounds(bounds_c* record, bool with_children) = 0;
    // Slot 11: puts the object or its parts into the frame's table; true when accepted.
    virtual bool prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                               uint32_t known_inside) = 0;
    // Slot 12: distance along the ray (origin then unit direction, world space), FLT_MAX for no hit.
    virtual float intersect_ray(const float* ray, bool detail) = 0;
    // Slot 13: nearest and farthest view depth.
    virtual void get_depth_range(float& nearest, float& farthest) = 0;
    // Slot 14: the last view-volume test left the object cut by some plane.
    virtual bool needs_clipping() = 0;
    // Slots 15 to 17.
    virtual void draw_opaque() = 0;
    virtual void draw_transparent() = 0;
    virtual void draw_bounds(const float* colour) = 0;
    // Slot 18: bytes.
    virtual std::size_t get_memory_size() const;
    // Slots 19 and 20: primitives of a kind (0 = all), and those that passed culling.
    virtual int get_primitive_count(int kind) const { return 0; }
    virtual int get_visible_primitive_count(int kind) const { return 0; }
    // Slot 21.
    virtual void describe(std::ostream& os) const { describe_entity(os); }

    // Sets or clears the shown and seen-by-rays bits; answers the new word.
    uint32_t set_flags(bool shown, bool seen_by_rays);
    // Effective dissolve = own + (1 - own) x g; called first by every prepare_frame.
    void update_dissolve(float g) { effective_dissolve = dissolve + (1.0f - dissolve) * g; }
    // Start and stop of the object's animation: from `now`, over the range it was loaded with. A stop holds
    // it at its start and keeps the range's end, so that the next start plays the whole range again.
    void start_animation(float now, bool loop)
    {
        if (!(end_time > start_time) && stopped_end_ > start_time)
            end_time = stopped_end_;
        set_time_range(now, start_time, end_time, loop);
    }
    void stop_animation()
    {
        if (end_time > start_time)
            stopped_end_ = end_time;
        end_time = start_time;
    }
    // Whether the animation runs over a range (started, or as loaded), not held at its start by a stop.
    bool is_animation_playing() const { return end_time > start_time; }

    // Reads the file through the file system and answers a new object named `name` built by the
    // first reader that recognises it, or null after the fatal "Unknown file format!".
    static geom_object_c* load_file(const char* name, const char* file_name, int mesh_options, bool filtering,
                                    bool mipmapping, int specular_map_size, renderer_c* renderer);
    // load_file with mesh options 0, filtering and mipmapping on and specular maps of 64.
    static geom_object_c* load(const char* name, const char* file_name, renderer_c* renderer);
    // load for a picture of the interface: every texture it requests is made fixed, keeping its full
    // resolution at every texture setting (a caption drawn into it reads as a font's text does).
    static geom_object_c* load_interface_picture(const char* name, const char* file_name, renderer_c* renderer);
    // load named after the file, with these flag bits set on the new object (the game's pointer,
    // cursor, selection and highlight shapes).
    static geom_object_c* load_with_flags(const char* file_name, renderer_c* renderer, uint32_t flags);

    uint32_t user_word = 0;
    float dissolve = 0.0f;           // 0 solid, 1 gone
    float effective_dissolve = 0.0f; // own dissolve combined with the dissolve handed down
    uint32_t flags = 0;

private:
    float stopped_end_ = -FLT_MAX; // the end of the range a stop held at its start
};

// An object with no geometry: never drawn, never hit, no bounds.
class null_object_c : public geom_object_c {
public:
    explicit null_object_c(const char* name) : geom_object_c(name) {}
    null_object_c(const null_object_c& other) = default;

    geom_object_c* clone() const override { return new null_object_c(*this); }
    bool is_opaque() const override { return false; }
    bool is_transparent() const override { return false; }
    bool add_world_bounds(bounds_c*, const CMatrix34&, bool) override { return false; }
    bool add_bounds(bounds_c*, bool) override { return false; }
    bool prepare_frame(object_table_c&, scene_c*, camera_c*, float, uint32_t) override { return false; }
    float intersect_ray(const float*, bool) override;
    void get_depth_range(float& nearest, float& farthest) override { nearest = farthest = 0.0f; }
    bool needs_clipping() override { return false; }
    void draw_opaque() override {}
    void draw_transparent() override {}
    void draw_bounds(const float*) override {}
    void describe(std::ostream& os) const override;
};
