#pragma once
// rts_cursor_c (HUD element "CURSOR"): the mouse pointer and the depth of the pointer. The environment's
// focus point is the world point under the pointer at the view's focus distance; this element sets that
// distance with the wheel (unless an object is pointed or followed, when the camera element moves the
// camera) and with the zoom keys held with Control, always within [DISTANCE_MIN, far clip]. Resting the
// pointer on a unit for DISTANCE_DELAY takes that unit's distance. It shows beside the pointer which
// order a left click would give, marks the order's target in the world, and draws distance lines on the
// units the focus distance passes through.
//
// The pointer model under the mouse is a clone of the pointed unit's side's pointer (the default pointer
// for a side without one, or an object without a side); without a pointed unit the world markers show
// where a click goes. An own pointed unit carries a clone of its side's unit marker (not with Alt).
//
// The models are optional (null: nothing shown of them). Main thread only.

#include <memory>
#include <vector>

#include "world/window/Window.h"

class geom_object_c;
class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class scene_c;

class rts_cursor_c : public rts_window_c {
public:
    enum order_kind_e { ORDER_KIND_ATTACK, ORDER_KIND_HARVEST, ORDER_KIND_DOCK, ORDER_KIND_UNLOAD, ORDER_KIND_NONE };
    enum marker_e {
        MARKER_ATTACK,
        MARKER_HARVEST,
        MARKER_DOCK,
        MARKER_UNLOAD,
        MARKER_TARGET,
        MARKER_MOVE,
        MARKER_RALLY,
        MARKER_COUNT
    };
    static constexpr int kZoomInRow = 36;
    static constexpr int kZoomOutRow = 37;

    struct models_t {
        scene_c* pointer_scene = nullptr; // owned
        float pointer_scale = 1.0f;
        geom_object_c* default_pointer = nullptr;
        geom_object_c* overlays[4] = {};           // attack, harvest, dock, unload
        geom_object_c* markers[MARKER_COUNT] = {}; // in the environment's scene
        geom_object_c* distance_line = nullptr;    // in the environment's scene
    };

    rts_cursor_c(const char* name, rts_layout_c* level, rts_environment_c* environment, const models_t& models,
                 float distance_min, float distance_delay, float zooming_speed, float wheel_speed_factor);
    ~rts_cursor_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    // The pointer, over the level's windows.
    void render_over(float time, float dt, float curtain) override;
    // Places the pointer camera so that the pointer scene's origin shows under the mouse; passes on.
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;

    // The order kind a left click on `pointed` would give with the current selection.
    order_kind_e choose_order(const rts_object_c* pointed, bool alt) const;
    // The zoom step: the focus distance times zooming_speed^amount, within [distance_min, far clip].
    void zoom(float amount);
    // A distance line's blend (its transparency, 0 solid) for the focus distance z on an object at
    // distance d with radius r (within d - r <= z <= d + r): solid where z passes the object's centre,
    // clear at its near and far edges; 1 for a radius of 0.
    static float distance_line_blend(float z, float d, float r);
    // The marker shown now (MARKER_COUNT when none).
    int shown_marker() const;
    uint32_t get_distance_unit() const { return distance_unit_; }
    uint32_t shown_distance_lines() const;
    // The pointer model now in the pointer scene (a clone of the pointed unit's side's pointer, or of the
    // default pointer), and the side's marker now on the pointed unit; null when none.
    geom_object_c* get_current_pointer() const { return current_pointer_; }
    geom_object_c* get_unit_marker() const { return unit_marker_; }
    scene_c* get_pointer_scene() const { return pointer_scene_.get(); }

protected:
    virtual rts_object_c* pointed() const;

private:
    bool any_focus_mark() const;
    bool place_distance_lines();
    void replace_pointer(const rts_object_c* h);
    void replace_unit_marker(const rts_object_c* h);

    rts_layout_c* level_;
    rts_environment_c* environment_;
    models_t models_;
    std::unique_ptr<scene_c> pointer_scene_;
    geom_object_c* current_pointer_ = nullptr; // in the pointer scene, which owns it
    geom_object_c* current_overlay_ = nullptr;
    geom_object_c* unit_marker_ = nullptr; // in the environment's scene
    float distance_min_, distance_delay_;
    bool first_update_ = true;
    std::vector<geom_object_c*> distance_lines_;
    uint32_t distance_unit_ = 0;
    float zooming_speed_, wheel_speed_factor_;
    uint32_t last_unit_ = 0;
    float last_change_;
    bool zoom_in_ = false, zoom_out_ = false, control_ = false, alt_ = false, refresh_ = true;
};
