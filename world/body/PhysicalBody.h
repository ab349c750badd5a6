#pragma once
// rts_physical_object_c: the body of a game object. It holds where the object is, where it is heading and
// how it moves, and answers what orders, behaviours and the HUD ask about motion: has it arrived, is it
// facing its goal, is it upright, has it settled. It owns one motion controller as a member; most
// operations read or write the controller's fields or forward to it. The object steps the body once per
// game tick (advance) and copies its kinematic state into its own snapshot. A prototype's body is copied
// into each clone (member by member, the controller through its copy).
//
// Names by meaning, for callers: set_position moves the body to a point (its current position);
// set_goal_point sets the point it steers for in mode 0; get_velocity is the direction times the speed,
// get_angular_velocity the angular velocity of the angles. get_stopping_distance (2 x speed limit /
// deceleration) is the turning diameter; get_spacing_factor keeps the class's linear speed, whatever the
// group pacing does to the speed limit; get_level_point is the rest point.
//
// Units as in MotionController.h. Main thread only.

#include <cstdint>

#include "base/math/Vector3.h"
#include "world/body/MotionController.h"

class rts_body_surroundings_i;
class rts_exact_reader_c;
class rts_exact_writer_c;

class rts_physical_object_c {
public:
    // The up direction (with its small forward lean) that a body levelled to point up is compared with.
    static const CVector3 kUpright;
    // Facing: the dot product of direction and aim must exceed this.
    static constexpr float kFacingDot = 0.99372f;

    rts_physical_object_c();
    rts_physical_object_c(const rts_physical_object_c& other) = default;
    rts_physical_object_c& operator=(const rts_physical_object_c& other) = default;
    virtual ~rts_physical_object_c();

    // Mode 0: within 5.0 of the point and not moving; modes 2 and 3: the arrived flag is set or the body
    // does not move; otherwise false.
    virtual bool has_arrived_at(const CVector3& point) const;
    virtual bool has_arrived() const;
    // The direction is within the facing tolerance of the target angles' direction.
    virtual bool is_facing_goal() const;
    // The goal point in mode 0, else the current position.
    virtual CVector3 get_goal_point() const;
    virtual CVector3 get_position() const;
    virtual CVector3 get_angles() const;
    // The unit vector of heading and pitch; while drifting, the drift direction.
    virtual CVector3 get_direction() const;
    virtual CVector3 get_velocity() const;
    virtual CVector3 get_angular_velocity() const;
    virtual float get_lean_limit() const;
    virtual float get_roll() const;
    virtual float get_roll_rate() const;
    virtual float get_spacing_factor() const;
    virtual float get_acceleration() const;
    virtual float get_deceleration() const;
    virtual float get_turning_acceleration() const;
    virtual float get_speed() const;
    // The point the controller reports for its state: its integrated position.
    virtual CVector3 get_current_point() const;
    virtual void set_goal_point(const CVector3& point);
    // The goal point as another machine of the session reports it for this same body: the point is
    // taken and a detour in progress is kept (both machines step it alike), where set_goal_point, a new
    // goal, ends it.
    void restore_goal_point(const CVector3& point);
    virtual void set_position(const CVector3& point);
    virtual void set_direction(const CVector3& direction);
    virtual void set_speed(float value);
    virtual void set_velocity(const CVector3& value);
    // Target speed, speed limit and spacing factor, then the stopping distance.
    virtual void set_speed_limit(float value);
    virtual void set_acceleration(float value);
    // Then the stopping distance.
    virtual void set_deceleration(float value);
    virtual void set_turning_acceleration(float value);
    virtual void set_lean_limit(float value);
    // The roll and the lean angle.
    virtual void set_roll(float value);
    // The steering vector becomes the normalised sum of a and b (a when the sum has no length).
    virtual void set_steering(const CVector3& a, const CVector3& b);
    virtual void begin_burst(float rate, float duration);
    virtual void stop_burst();
    virtual bool is_burst_running() const;
    virtual void set_steering_enabled(std::uint8_t value);
    // One game tick up to `time`. With steering enabled, a body in mode 0 that has not arrived first looks
    // for a way past its neighbours (`around` may be null: no steering). `flag` is the object's and not
    // read by the body.
    virtual void advance(float time, float dt, rts_body_surroundings_i* around, std::uint8_t flag);
    virtual std::int32_t get_mode() const;
    virtual void set_upright_default(std::uint8_t value);
    virtual std::uint8_t get_upright_default() const;
    virtual void set_flag_6(std::uint8_t value);
    virtual std::uint8_t get_flag_6() const;
    virtual std::uint8_t get_steering_enabled() const;
    virtual float get_stopping_distance() const;
    virtual float get_effective_stopping_distance() const;
    // Where the body comes to rest when it brakes now from its speed and turn rates.
    virtual CVector3 get_level_point() const;
    virtual bool is_independent() const;
    virtual void set_spacing_factor(float value);
    virtual void start_drifting(float a, float b);
    virtual void turn_to(const CVector3& direction);
    virtual void free_turning();
    virtual void turn_to_with_rate(const CVector3& direction, float rate);
    virtual void hold();
    // Speed limit and acceleration are both exactly 0.
    virtual bool is_stopped() const;
    virtual bool is_moving() const;
    virtual bool is_upright() const;
    virtual bool is_settled() const;
    // has_arrived and is_settled with the upright flag set to the upright default for the test.
    virtual bool would_settle();
    virtual void set_target_speed(float value);
    virtual std::uint8_t get_upright() const;
    // When the value differs: stores it, clears the arrived flag and the roll rate.
    virtual void set_upright(std::uint8_t value);
    virtual void set_level_switch(std::uint8_t value);
    // The second levelling switch; when set, also the level value.
    virtual void set_level_target(std::uint8_t value, float level);
    // Stores the rate; its flag is (rate != 0).
    virtual void set_spin_rate(float rate);
    virtual void set_angles(const CVector3& value);

    // The steering routine (0: independent; else a group follower that passes its own group's members).
    std::uint8_t get_steering_variant() const { return steering_variant; }

    // Every field of the body and its controller, for a savegame (ExactState.h).
    void write_exact(rts_exact_writer_c& out) const;
    void read_exact(rts_exact_reader_c& in);
    // The one list of fields both of them go through, in their order in the line.
    template <class Body, class Io> static void exchange_exact(Body& body, Io& io);

    // The controller, for the body's owner and for tests.
    const rts_motion_controller_c& get_controller() const { return controller; }
    rts_motion_controller_c& get_controller() { return controller; }

private:
    void steer(rts_body_surroundings_i& around);
    void end_detour(rts_body_surroundings_i& around);

    std::uint8_t steering_enabled = 0;
    std::uint8_t upright_default = 0;
    std::uint8_t flag_6 = 0;
    CVector3 goal_point;
    // While the steering has sent the body round its neighbours (detoured != 0), the goal it was ordered
    // to before: it goes on there once the way is free or the point it was sent to is reached. A goal
    // set from outside (set_goal_point) ends the detour.
    CVector3 ordered_goal;
    std::uint8_t detoured = 0;
    std::uint8_t steering_variant = 0;
    float spacing_factor = 0.0f;
    rts_motion_controller_c controller;
};

// The spacing distance of an object: sqrt(pi / deceleration) x acceleration of its body (0 for a
// deceleration at or below 0, which has no square root), plus `group_spacing` (the group's speed value
// minus its leader's radius; 0 outside a group), plus 10.0.
float rts_spacing_distance(float acceleration, float deceleration, float group_spacing);
float rts_spacing_distance(const rts_physical_object_c& body, float group_spacing);
