#pragma once
// Four HUD elements that draw markers into the environment's own 3D scene:
//   rts_route_tracer_c ("ROUTE_TRACER"): a line from every travelling unit to its body's goal; key 220
//     toggles it.
//   rts_range_display_c ("RANGE_DISPLAY"): for every selected unit and the pointed object its size,
//     sensor, radioactivity, shock-wave and gun spheres and a cone per gun; keys 191 and 111 toggle it.
//     The gun sphere blinks while the guns reach less far than the sensors. A gun whose field of fire
//     is 180 degrees or more gets no cone (its reach is the gun sphere).
//   rts_volume_display_c ("VOLUME_DISPLAY"): every object's collision box ("Clash Box" while it is hit);
//     key 222 toggles it, key 186 the scene's bounds drawing.
//   rts_highlight_c ("HIGHLIGHT"): hands every unit its highlight marker's scale and value: markers grow
//     for units that look small on screen, and a flash runs when the highlight switch is turned on.
//
// Each pool starts with one object (may be null: the pool stays empty) that is in the environment's
// scene; more are cloned from it when a frame needs them and those left over are hidden. The pools'
// objects are removed from the scene when the element goes. Main thread only.

#include <cfloat>
#include <vector>

#include "world/window/Window.h"

class geom_object_c;
class rts_environment_c;
class rts_object_c;
class rts_layout_c;

// A growable set of copies of one scene object of an environment.
class rts_scene_pool_c {
public:
    rts_scene_pool_c(rts_environment_c* environment, geom_object_c* first);
    ~rts_scene_pool_c();
    rts_scene_pool_c(const rts_scene_pool_c&) = delete;
    rts_scene_pool_c& operator=(const rts_scene_pool_c&) = delete;

    // Hides every object and starts handing them out from the first.
    void begin();
    // The next object, cloned when the pool is used up; null for a pool without a first object.
    geom_object_c* next();
    std::size_t size() const { return objects_.size(); }
    std::size_t used() const { return used_; }
    geom_object_c* at(std::size_t i) const { return objects_[i]; }

private:
    rts_environment_c* environment_;
    std::vector<geom_object_c*> objects_;
    std::size_t used_ = 0;
};

class rts_route_tracer_c : public rts_window_c {
public:
    rts_route_tracer_c(const char* name, rts_environment_c* environment, geom_object_c* line, bool visible);
    bool update(float time, float dt) override;
    bool key_hit(uint32_t code) override;
    const rts_scene_pool_c& lines() const { return lines_; }
    bool is_visible() const { return visible_; }

private:
    rts_environment_c* environment_;
    rts_scene_pool_c lines_;
    bool visible_;
};

class rts_range_display_c : public rts_window_c {
public:
    enum pool_e { SPHERE, SENSOR_SPHERE, RADIOACTIVITY_SPHERE, SHOCK_WAVE_SPHERE, GUN_SPHERE, GUN_CONE, POOLS };

    // `models` holds the first object of each pool in the order above.
    rts_range_display_c(const char* name, rts_environment_c* environment, geom_object_c* const (&models)[POOLS],
                        bool visible);
    ~rts_range_display_c() override;
    bool update(float time, float dt) override;
    bool key_hit(uint32_t code) override;
    const rts_scene_pool_c& pool(pool_e kind) const { return *pools_[kind]; }

    // 7.853981633974483 = 2.5 pi: the gun sphere blinks with sin² of it times the time.
    static constexpr float kBlinkRate = 7.853981633974483f;

protected:
    // The environment's pointed object.
    virtual const rts_object_c* pointed() const;

private:
    rts_environment_c* environment_;
    rts_scene_pool_c* pools_[POOLS];
    bool visible_;
};

class rts_volume_display_c : public rts_window_c {
public:
    rts_volume_display_c(const char* name, rts_environment_c* environment, geom_object_c* box, geom_object_c* clash_box,
                         bool visible);
    bool update(float time, float dt) override;
    bool key_hit(uint32_t code) override;
    const rts_scene_pool_c& boxes() const { return boxes_; }
    const rts_scene_pool_c& clash_boxes() const { return clash_boxes_; }
    bool is_wire_frame() const { return wire_frame_; }

private:
    rts_environment_c* environment_;
    rts_scene_pool_c boxes_;
    rts_scene_pool_c clash_boxes_;
    bool visible_;
    bool wire_frame_ = false;
};

class rts_highlight_c : public rts_window_c {
public:
    rts_highlight_c(const char* name, rts_layout_c* level, rts_environment_c* environment, float scale_min,
                    float scale_max, float flash_time);
    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    bool key_hit(uint32_t code) override;

    bool is_flashing() const { return flashing_; }

    // The marker of one unit: its scale and its closeness to the minimum on-screen size (q: 1 at or
    // below the minimum, 0 at or above the maximum; 0 off screen and when the maximum is not above the
    // minimum).
    struct marker_t {
        float scale = 0.0f;
        float closeness = 0.0f;
    };
    marker_t measure(const rts_object_c* unit) const;

private:
    rts_layout_c* level_;
    rts_environment_c* environment_;
    float scale_min_, scale_max_;
    float flash_time_;
    bool flashing_ = false;
    float flash_start_ = FLT_MAX;
};
