#pragma once
// rts_camera_control_c (HUD element "CAMERA_CONTROL"): steers the environment's camera: free flight
// with the arrow and page keys, turning with the mouse, orbiting with the right button held, framing
// jumps, a follow mode that keeps the focus-marked units in view, and four bookmarks. It moves the camera
// only through the environment's update_camera.
//
// The camera never leaves the sphere of half the far clip distance about the origin, its ceiling, nor
// goes below its floor, kGroundFloor over the ground (the environment scene's objects seen by rays when
// the element is made, before any object of the game is placed): a key or wheel move or an orbit that
// would is ignored whole. A camera that a jump left below the floor moves level or climbs, never sinks,
// and never comes within a near clip distance of the ground. Pitch stays within 88.2 degrees turning in
// place and 72 degrees orbiting.
// While a camera motion runs or the view has no camera, steering is locked and mouse moves, the wheel
// and keys pass on.
//
// Main thread only.

#include <memory>
#include <vector>

#include "base/math/Vector3.h"
#include "world/window/Window.h"

class geom_object_c;
class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_species_c;
class scene_c;

class rts_camera_control_c : public rts_window_c {
public:
    static constexpr float kTurnPitchLimit = 1.5393804f;  // 88.2 degrees
    static constexpr float kOrbitPitchLimit = 1.2566371f; // 72 degrees
    static constexpr int kBookmarkRows = 46;              // rows 46 to 49
    // The least height over the ground that the keys, the wheel and the orbits leave the camera: high
    // enough that the view takes in the field ahead rather than a patch of ground (the opening views
    // stand some 70 over it).
    static constexpr float kGroundFloor = 40.0f;

    struct settings_t {
        float movement_speed = 1.0f;
        float rotation_speed = 1.0f;
        float wheel_speed_factor = 1.0f;
        float zooming_time = 0.0f;
        float focus_distance = 0.0f;
        float focus_zoom = 1.0f;
        float focus_time = 0.0f;
    };

    // Takes the follow indicator (may be null).
    rts_camera_control_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                         scene_c* follow_indicator, const settings_t& settings);
    ~rts_camera_control_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override;
    bool right_button_down() override;
    bool right_button_up() override;
    bool right_button_click() override;
    bool middle_button_click() override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;

    // A savegame keeps the bookmarks and the follow mode with its distance (the marks are the objects').
    bool write_memory(rts_exact_writer_c& out) const override;
    bool check_memory(rts_exact_reader_c& in) const override;
    void read_memory(rts_exact_reader_c& in) override;

    bool is_following() const { return following_; }
    float get_follow_distance() const { return follow_distance_; }

    // The basic moves (public for the tests of their limits).
    void move(float dx, float dy, float dz, float time);
    void turn(float yaw, float pitch, float time);
    void orbit(const CVector3& centre, float yaw, float pitch, float time);
    void frame(const CVector3& point, float distance, float time);

protected:
    virtual rts_object_c* pointed() const;

private:
    struct memory_t {
        bool following = false;
        float follow_distance = 0.0f;
        CVector3 bookmark_position[4]{};
        CVector3 bookmark_angles[4]{};
        bool bookmark_set[4] = {};
    };
    static bool parse_memory(rts_exact_reader_c& in, memory_t& out);

    bool locked() const;
    bool set_held(uint32_t code, bool held, bool& answer);
    void clear_held();
    void clear_marks();
    void follow_step(float dt, float time);
    void frame_object(rts_object_c* object);
    void frame_selection();
    void frame_leader();
    void frame_everything();
    // A multiplayer game's first view: the local player's own forces in this environment, whichever
    // start they hold (the scene's camera shows one start on every machine). The camera is not synced.
    void frame_own_start();
    // The mean position of SIDE's objects here (of every side's for null) and the radius about it that
    // holds them; false when there are none.
    bool side_extent(const rts_species_c* side, CVector3& mean, float& r) const;
    void follow_pointed();
    void follow_selection();
    void middle_action();
    float radius() const;
    // The height of the ground under a point (the first ground met straight down from the top of the
    // sphere); false where there is none.
    bool ground_under(const CVector3& point, float& height) const;
    // Whether the camera may go from where it is to `target` by a key, the wheel or an orbit (the floor
    // and the ground; the sphere is the callers').
    bool clear_of_ground(const CVector3& target) const;
    CVector3 follow_centre() const;

    rts_layout_c* level_;
    rts_environment_c* environment_;
    std::unique_ptr<scene_c> follow_indicator_;
    settings_t settings_;
    bool following_ = false;
    float follow_distance_ = 0.0f;
    const void* motion_ = nullptr;
    // False until the first update: that update sets the view's focus mode as a change of motion would,
    // so that the pointer starts in the scene and the HUD elements can take it from the first move.
    bool motion_seen_ = false;
    CVector3 bookmark_position_[4]{};
    CVector3 bookmark_angles_[4]{};
    bool bookmark_set_[4] = {};
    scene_c* ground_scene_ = nullptr;
    std::vector<geom_object_c*> ground_; // in ground_scene_, which owns them
    bool right_button_ = false, page_up_ = false, page_down_ = false, left_ = false, forward_ = false, right_ = false,
         back_ = false, shift_ = false, control_ = false;
};
