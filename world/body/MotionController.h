#pragma once
// rts_motion_controller_c: integrates the motion of one body. It turns the body's angles towards a goal,
// accelerates and brakes its speed within limits, moves the position along the heading, and runs the
// special motions: turning on the spot, holding, a timed roll burst and drifting on an ellipse about the
// world origin. The body (rts_physical_object_c) owns exactly one controller as a member and reads and
// writes its fields directly; the controller knows nothing of objects or environments.
//
// Units: positions in world units, speeds in units per second, angles in radians kept in [0, 2 pi)
// (heading, pitch, third angle), angular rates in radians per second, times in seconds of game time.
// Main thread only: the world tick steps it.

#include <cstdint>

#include "base/math/Vector3.h"

class rts_motion_controller_c {
public:
    // Motion modes.
    static constexpr std::int32_t kModeFree = 0; // free movement towards the goal point copy
    static constexpr std::int32_t kModeTurnWithSpeed = 1;
    static constexpr std::int32_t kModeTurn = 2;
    static constexpr std::int32_t kModeHold = 3;
    static constexpr std::int32_t kModeDrift = 4;

    // Within this distance of its goal a body in mode 0 counts as there.
    static constexpr float kArrivalDistance = 5.0f;

    rts_motion_controller_c();
    // Every field is copied (the copy first resets itself); copying onto itself does nothing.
    rts_motion_controller_c(const rts_motion_controller_c& other);
    rts_motion_controller_c& operator=(const rts_motion_controller_c& other);
    virtual ~rts_motion_controller_c();

    // Every field back to its reset value.
    void reset();

    // One integration step up to `time`, dt = time - last update time. Hands back the position, the
    // angles, the angular velocity, the speed and the roll. `roll` is read before the step: a roll burst
    // whose stop is requested ends at once when it holds 0 (the body passes the current roll).
    virtual void update(CVector3* position, CVector3* angles, CVector3* velocity, float* speed, float* roll,
                        float time);
    // Calls update with the same arguments.
    virtual void step(CVector3* position, CVector3* angles, CVector3* velocity, float* speed, float* roll, float time);
    // True when the speed is not 0, or the angular velocity is not zero, or the roll rate is not 0.
    virtual bool is_moving() const;
    // Mode 2: turn to face the direction.
    virtual void turn_to(const CVector3& direction);
    // Mode 0.
    virtual void free_turning();
    // Mode 1: turn to face the direction while the speed moves towards `speed`.
    virtual void turn_to_with_rate(const CVector3& direction, float speed);
    // Mode 3.
    virtual void hold();
    // Mode 4: drift on an ellipse of semi-axes a and b about the world origin, in a plane that turns
    // slowly. Draws three rates and four phases from rts_random_range, in a fixed order.
    virtual void start_drifting(float a, float b);
    virtual void set_target_speed(float speed);
    // 2 x speed limit / deceleration; 0.001 when the deceleration is within 0.00001 of 0.
    virtual float get_stopping_distance() const;
    // Moves and answers the lean angle: the body leans into its turns, up to lean limit x pi/2.
    virtual float lean(const CVector3& direction, const CVector3& position, float lean_limit, float speed,
                       float speed_limit, float deceleration, float dt);

    // The drift point of the given phases: R(phases) x (a cos phase4, b sin phase4, 0).
    CVector3 drift_point(const CVector3& phases, float phase4) const;

    // Fields, in declaration order. The body reads and writes them directly.
    float speed_limit = 0.0f;          // current cap of the speed; moves towards the target speed
    float acceleration = 0.0f;         // change of speed and speed limit per second
    float stopping_distance = 10.0f;   // the stopping-distance query's value, refreshed by the body
    float turning_acceleration = 0.0f; // angular acceleration of every turn
    float deceleration = 0.0f;         // braking rate; a positive value enables braking towards the goal
    float lean_limit = 0.0f;           // factor of the lean; no lean while 0
    float last_update_time = 0.0f;
    float roll = 0.0f;       // turned by the roll burst, set from the lean, levelled back
    float roll_rate = 0.0f;  // angular speed of the roll
    float lean_angle = 0.0f; // the lean that `lean` moves
    CVector3 position;
    CVector3 goal_point_copy; // the goal of mode 0
    CVector3 angles;          // heading, pitch, third angle; while drifting, the drift direction
    CVector3 steering_vector{1.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    CVector3 velocity; // angular velocity of the angles
    std::int32_t mode = kModeFree;
    CVector3 target_angles;
    float mode_speed = 0.0f;   // speed aimed at while turning in mode 1
    float target_speed = 0.0f; // where the speed limit goes
    std::uint8_t burst_running = 0;
    std::uint8_t burst_stop_requested = 0;
    float burst_rate = 0.0f;     // roll rate of the burst
    float burst_duration = 0.0f; // seconds left
    float drift_a = 0.0f;        // drift semi-axes
    float drift_b = 0.0f;
    CVector3 drift_phases;        // turn the ellipse's plane
    CVector3 drift_rates;         // per second, in [-0.001, 0.001)
    float drift_phase4 = 0.0f;    // position on the ellipse
    float drift_frequency = 0.0f; // 2 x speed limit / (a + b); 0 for a + b <= 0
    std::uint8_t upright_flag = 0;
    std::uint8_t arrived_flag = 0; // set while an upright body has to level itself
    CVector3 angles_copy{1.0f, 0.0f, 0.0f};
    std::uint8_t level_switch_1 = 0; // level to pointing straight up instead of a level pitch
    std::uint8_t level_switch_2 = 0; // level the roll to the level value
    float level_value = 0.0f;
    std::uint8_t spin_flag = 0;
    float spin_rate = 0.0f;  // radians per second about the vertical axis
    float spin_angle = 0.0f; // grows by spin rate x dt

private:
    void drift_step(float dt);
    void burst_step(float dt, float turn, float roll_before);
    // Mode 0 with the arrived flag clear; false when the step ends early (levelling before moving off).
    // `still` tells that neither speed limit nor acceleration lets the body move.
    bool free_step(float dt, float turn, bool& still);
    void free_schedule(float dt, const CVector3& to_goal, float distance);
    void settle_step(float dt, float turn);
    void move(float dt);
};
