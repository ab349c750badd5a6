#pragma once
// rts_gun_c: one gun of an armed object: its mount on the owner, range, field of fire, firing rhythm
// of series and shots, and the shot prototype (a missile or a laser beam object) it clones when it
// fires. The class file's "AddGun" builds the guns of a prototype's behaviour template; every clone
// copies them. The firing steps belong to the world simulation.
//
// Angles are radians; times seconds of game time. Main thread only.

#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"

class rts_environment_c;
class rts_object_c;

class rts_gun_c {
public:
    // The field of fire whose bits are 0x40C90FDB (2 pi, written as 360 degrees) marks a full circle.
    static constexpr float kFullCircle = 6.2831855f;

    // Takes ownership of the shot prototype; phase = RandomRange(0, series duration).
    rts_gun_c(const char* name, const char* type, float start_time, const CVector3& mount_position,
              const CVector3& mount_direction, float field_of_fire, float range, float series_period,
              float series_duration, float fire_period, float fire_duration, rts_object_c* shot_prototype,
              rts_object_c* owner, float thrust);
    // A copy for another object: a new phase, series and fire start from the template's series start, a
    // clone of the shot prototype, the beam reset.
    rts_gun_c(const rts_gun_c& other);
    rts_gun_c& operator=(const rts_gun_c&) = delete;
    // Returns the shot prototype through its release.
    ~rts_gun_c();

    void set_owner(rts_object_c* owner) { owner_ = owner; }
    rts_object_c* get_owner() const { return owner_; }
    const CCountedString& get_name() const { return name_; }
    const CCountedString& get_type() const { return type_; }
    bool is_bullet_gun() const;
    bool is_laser_gun() const;
    CVector3 get_position() const { return mount_position_; }
    CVector3 get_direction() const { return mount_direction_; }
    float get_field_of_fire() const { return field_of_fire_; }
    float get_range() const { return range_; }
    float get_series_period() const { return series_period_; }
    float get_series_duration() const { return series_duration_; }
    float get_fire_period() const { return fire_period_; }
    float get_fire_duration() const { return fire_duration_; }
    float get_phase() const { return phase_; }
    float get_series_start() const { return series_start_; }
    float get_fire_start() const { return fire_start_; }
    float get_thrust() const { return thrust_; }
    rts_object_c* get_shot_prototype() const { return shot_prototype_; }
    float get_cycle_time(float time) const { return time - phase_; }
    bool is_beam_active() const { return beam_active_; }
    rts_object_c* get_beam() const { return beam_; }

private:
    CCountedString type_;
    CCountedString name_;
    CVector3 mount_position_;
    CVector3 mount_direction_;
    CVector3 world_position_;
    CVector3 world_direction_;
    float field_of_fire_;
    float range_;
    float series_period_;
    float series_duration_;
    float fire_period_;
    float fire_duration_;
    float phase_;
    float series_start_;
    float fire_start_;
    rts_object_c* shot_prototype_;
    rts_object_c* owner_;
    rts_environment_c* beam_environment_ = nullptr;
    bool beam_active_ = false;
    bool beam_stopped_ = true;
    rts_object_c* beam_ = nullptr;
    float thrust_;
};
