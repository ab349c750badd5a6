#pragma once
// rts_view_c: the camera side of an environment (the environment derives from it). It holds the scene
// camera the environment renders with, moves it smoothly to poses the interface and the level script
// ask for (transitions eased with sin^2), plays scripted camera flights (camera motions), adds the two
// kinds of procedural sway ("Float" and "Quake" scenes), keeps the focus point under the cursor and
// feeds the audio device's 3D listener from the camera.
//
// Units: positions in world units, rotations as Euler angles (heading, pitch, bank) in radians, times
// in seconds of tick time. A transition is idle (start FLT_MAX, end -FLT_MAX), running
// (start <= time <= end) or ending (time > end: it settles at the end pose and becomes idle). While a
// motion is active it overrides transitions and requests; when it ends, the pose from before returns.
//
// Main thread only.

#include <cfloat>
#include <memory>

#include "base/math/Matrix34.h"
#include "base/math/Vector3.h"

class CAudioDevice;
class camera_c;
class renderer_c;
class rts_camera_motion_c;
class scene_c;

class rts_view_c {
public:
    // Component changes below this (FLT_EPSILON) do not start a transition.
    static constexpr float kPoseEpsilon = 1.1920929e-7f;

    rts_view_c(renderer_c* renderer, CAudioDevice* audio);
    virtual ~rts_view_c();
    rts_view_c(const rts_view_c&) = delete;
    rts_view_c& operator=(const rts_view_c&) = delete;

    // Takes the camera (owned by its scene; null detaches): pose from the camera (zero without one),
    // velocity zero, transition idle; the camera is applied and the focus point recomputed.
    void set_camera(camera_c* camera);
    camera_c* get_camera() const { return camera_; }

    // Moves the camera toward a pose over `duration` seconds (at once for a duration <= 0). Nothing
    // without a camera or while a motion is active. A running transition is retargeted and its end time
    // only ever extended; a pose within kPoseEpsilon of the current one on every component starts
    // nothing. The environment overrides it to clamp the position first.
    virtual void update_camera(const CVector3& position, const CVector3& rotation, float duration);

    // Once per tick with the environment's current motion (or none) and the quake strength (the sum the
    // environment computes over its exploding objects; 0 for none).
    void update_view(float time, rts_camera_motion_c* motion, float quake_strength);

    // A motion about to be deleted: when it is the active one, the pose from before it returns.
    void release_motion(rts_camera_motion_c* motion);
    // Ends the active motion (the pose from before it returns) and any running transition at once, so
    // that the next update_camera places the camera where it asks: a loaded game's view.
    void stop_camera_moves();

    // Cursor position in 0..1 screen units; recomputes the focus point.
    void cursor_moved(float x, float y);
    // Limited to >= 0; recomputes the focus point.
    void set_focus_distance(float distance);
    // The HUD sets this while the cursor points into the 3D view.
    void set_pointer_in_scene(bool in_scene) { pointer_in_scene_ = in_scene; }
    bool is_pointer_in_scene() const { return pointer_in_scene_; }
    // The stored distance while the pointer is in the scene, else 0.
    float get_focus_distance() const { return pointer_in_scene_ ? focus_distance_ : 0.0f; }
    // The stored distance wherever the pointer is: the depth the pointer takes up when it comes back
    // into the scene (a savegame keeps it).
    float get_stored_focus_distance() const { return focus_distance_; }
    // While the pointer is in the scene the focus point, else the camera's world position (zero without
    // a camera).
    CVector3 get_focus_point() const;
    // While the pointer is in the scene the unit vector toward the focus point; else (0, 0, 1) turned by
    // the camera's rotation; (0, 0, 1) without a camera.
    CVector3 get_view_direction() const;
    // The interface's names: the focus distance in focus mode (else 0), and setting it.
    float get_zoom() const { return get_focus_distance(); }
    void set_focus(float distance) { set_focus_distance(distance); }
    // The camera's forward direction (its angles turning (0, 0, 1)); (0, 0, 1) without a camera.
    CVector3 get_camera_direction() const;
    // A motion is active or a transition has started.
    bool is_animating() const;

    // Sets the active flag and applies the camera once; deactivate clears the flag.
    void activate_view();
    void deactivate_view();
    bool is_view_active() const { return view_active_; }

    // Replace the sway scenes (read through the engine; null clears).
    void set_float_scene(scene_c* scene);
    void set_quake_scene(scene_c* scene);

    const CVector3& get_camera_position() const { return position_; }
    const CVector3& get_camera_rotation() const { return rotation_; }
    const CVector3& get_camera_velocity() const { return velocity_; }
    // The camera's matrices as computed for the unswayed camera (picking, projection).
    const CMatrix34& get_view_matrix() const { return view_matrix_; }
    const CMatrix34& get_projection_matrix() const { return projection_matrix_; }
    float get_current_time() const { return current_time_; }
    float get_cursor_x() const { return cursor_x_; }
    float get_cursor_y() const { return cursor_y_; }
    float get_transition_start() const { return transition_start_; }
    float get_transition_end() const { return transition_end_; }
    rts_camera_motion_c* get_active_motion() const { return active_motion_; }

protected:
    renderer_c* view_renderer_;
    CAudioDevice* view_audio_;

private:
    void step_motion(rts_camera_motion_c* motion);
    void step_transition();
    void end_transition();
    void apply_camera();
    void update_focus_point();
    void add_sway(scene_c* scene, float strength);

    camera_c* camera_ = nullptr;
    std::unique_ptr<scene_c> float_scene_;
    std::unique_ptr<scene_c> quake_scene_;
    CVector3 sway_position_{};
    CVector3 sway_rotation_{};
    CVector3 position_{};
    CVector3 rotation_{};
    CVector3 velocity_{};
    rts_camera_motion_c* active_motion_ = nullptr;
    CVector3 saved_position_{};
    CVector3 saved_rotation_{};
    CVector3 saved_velocity_{};
    CVector3 start_position_{};
    CVector3 end_position_{};
    CVector3 start_rotation_{};
    CVector3 end_rotation_{};
    float transition_start_ = FLT_MAX;
    float transition_end_ = -FLT_MAX;
    CMatrix34 view_matrix_;
    CMatrix34 projection_matrix_;
    bool pointer_in_scene_ = false;
    float focus_distance_ = 0.0f;
    CVector3 focus_point_{};
    float current_time_ = 0.0f;
    float cursor_x_ = 0.5f;
    float cursor_y_ = 0.5f;
    bool view_active_ = false;
};
