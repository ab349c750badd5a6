#pragma once
// rts_gun_c: one gun of an armed object: its mount on the owner, range, field of fire, firing rhythm
// of series and shots, and the shot prototype (a missile or a laser beam object) it clones when it
// fires. The class file's "AddGun" builds the guns of a prototype's behaviour template; every clone
// copies them.
//
// Every world step the weapon step of the owner's behaviour moves the mount into world space, then asks
// the gun to choose a target, whether its rhythm allows a shot, and to fire; a gun that does not fire
// ceases fire. A bullet gun clones one shot per shot, scattered in a cone around a lead aim point, unless
// another unit stands in the line of fire; a laser gun keeps one beam object alive while it fires and
// may pull its target toward itself. Shots go into the environment's object list; a homing missile is
// handed to the keeper of homing shots that the world simulation registers.
//
// Angles are radians; times seconds of game time. Main thread only.

#include <cstdint>
#include <vector>

#include "base/containers/CAbstractList.h"
#include "base/containers/R.h"
#include "base/math/Matrix3.h"
#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"

class rts_environment_c;
class rts_exact_reader_c;
class rts_exact_writer_c;
class rts_object_c;

// The keeper of homing shots: the shot follows its target from its launch on (one registration by the
// world simulation; without one a homing shot flies to its hit point like any other).
using rts_homing_shot_fn = void (*)(rts_environment_c* environment, rts_object_c* shot, rts_object_c* target);
void rts_register_homing_shot(rts_homing_shot_fn keeper);
// A launched homing missile is kept on its target by the registered keeper; any other shot flies to
// where the target stands now.
void rts_keep_on_target(rts_environment_c* environment, rts_object_c* shot, rts_object_c* target);

// The candidates of target choices as the guns compare them, in list order: each one's handle, where it
// stands, its radius, whether it is hidden, and the parts of its score that depend on it alone. Made
// once for the guns of many members (a group's members share their targets) and valid while the
// candidates stay as they were; its storage is kept from one filling to the next. A list converts to
// a table of its own.
class rts_target_choice_c {
public:
    rts_target_choice_c() = default;
    rts_target_choice_c(const CList<R<rts_object_c>>& candidates) { fill(candidates); } // NOLINT: converts
    void fill(const CList<R<rts_object_c>>& candidates);
    void fill(const std::vector<R<rts_object_c>>& candidates);
    // Drops the handles, keeps the storage.
    void clear();
    bool empty() const { return entries_.empty(); }

private:
    friend class rts_gun_c;
    struct entry_t {
        R<rts_object_c> handle;
        bool hidden;
    };
    void add(const R<rts_object_c>& handle);
    std::vector<entry_t> entries_;
    // The numbers of the entries in blocks of four, each block a column of four lanes per number, so that
    // a gun measures four candidates at once. The lanes past the last entry hold places that are not
    // numbers, which no choice counts.
    enum column_t : std::size_t { kX, kY, kZ, kRadius, kWeight, kPriority, kColumns };
    static constexpr std::size_t kLanes = 4;
    const float* column(std::size_t first, column_t c) const { return lanes_.data() + first * kColumns + c * kLanes; }
    std::vector<float> lanes_;
};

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
    // Stops a live beam, then returns the shot prototype through its release.
    ~rts_gun_c();

    void set_owner(rts_object_c* owner) { owner_ = owner; }
    rts_object_c* get_owner() const { return owner_; }
    const CCountedString& get_name() const { return name_; }
    const CCountedString& get_type() const { return type_; }
    bool is_bullet_gun() const { return kind_ == kind_t::bullet; }
    bool is_laser_gun() const { return kind_ == kind_t::laser; }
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
    bool is_beam_stopped() const { return beam_stopped_; }
    rts_object_c* get_beam() const { return beam_; }
    // The beam's length: the distance from the mount to where the target will be after the step.
    float get_beam_length() const { return beam_length_; }
    bool is_full_circle() const;

    // ---- the firing steps
    // The mount in world space (the weapon step writes it every step).
    void set_world_mount(const CVector3& position, const CVector3& direction)
    {
        world_position_ = position;
        world_direction_ = direction;
    }
    void set_world_position(const CVector3& position) { world_position_ = position; }
    // The world mount of an owner at `owner_position` turned by `rotation`: the mount's offset, and with
    // `along_mount` the unit world direction of the mount. Both are turned again only when `serial`
    // (the owner's count of the rotations it worked out) differs from the last call's.
    void place_mount(const CMatrix3& rotation, uint64_t serial, const CVector3& owner_position, bool along_mount);
    void set_world_direction(const CVector3& direction) { world_direction_ = direction; }
    CVector3 get_world_position() const { return world_position_; }
    CVector3 get_world_direction() const { return world_direction_; }
    // The rhythm: not before the series starts nor in the pause between series; a bullet gun once its
    // fire period has passed, a laser gun through its fire duration and again after its fire period.
    bool is_ready_to_fire(float time) const;
    // The best engageable candidate (not hidden, in range and in the field of fire) by the weighted
    // score; leaves `out` alone and answers false when there is none.
    bool select_target(const rts_target_choice_c& candidates, R<rts_object_c>& out) const;
    bool can_engage(const R<rts_object_c>& object) const;
    // A bullet or a beam at the target; false when nothing was fired.
    bool fire(rts_environment_c* environment, float time, float step, R<rts_object_c> target);
    bool fire_bullet(rts_environment_c* environment, float time, R<rts_object_c> target);
    bool fire_laser(rts_environment_c* environment, float time, float step, R<rts_object_c> target);
    // A laser gun stops its beam.
    void cease_fire();
    // A laser gun whose beam holds the object ceases fire.
    void forget_target(R<rts_object_c> object);
    void stop_beam();
    // A loaded game's beam, made for this gun: the gun drives it as the one it fired (live until the
    // gun's saved state says otherwise).
    void adopt_beam(rts_environment_c* environment, rts_object_c* beam);
    // Where a shot meets the moving target; false when it cannot.
    bool lead_target(const rts_object_c& target, CVector3& out) const;
    // Another unit stands between the mount and the point.
    bool is_line_blocked(rts_environment_c* environment, const CVector3& point, const rts_object_c* target) const;

    // The gun's running state (mount in the world, rhythm, beam), for a savegame (ExactState.h).
    void write_exact(rts_exact_writer_c& out) const;
    void read_exact(rts_exact_reader_c& in);

private:
    // What a target choice compares each candidate with: the unit world direction, the owner's radius and
    // whether the field of fire is a full circle.
    struct aim_t {
        CVector3 direction;
        float owner_radius;
        bool full_circle;
    };
    aim_t aim() const;
    // Whether the gun at its world mount may engage an object of `radius` that lies `distance` (the
    // length of `offset`, its position less the mount's) away: in range, and within the field of fire
    // about the aim.
    bool engages(float radius, const CVector3& offset, float distance, const aim_t& aim) const;
    void launch_shot(float spread, float near_distance, float far_distance, const CMatrix3& orientation,
                     rts_environment_c* environment, const R<rts_object_c>& target);
    void drive_beam(rts_environment_c* environment, const R<rts_object_c>& target, float step);

    // The type's kind, read from the name once: every shot and step asks it.
    enum class kind_t : uint8_t { other, bullet, laser };
    static kind_t kind_of(const char* type);

    CCountedString type_;
    kind_t kind_;
    CCountedString name_;
    CVector3 mount_position_;
    CVector3 mount_direction_;
    CVector3 world_position_;
    CVector3 world_direction_;
    // The mount turned by the owner's rotation number mount_serial_ (0: not yet; a copy turns anew), and
    // the unit of that unit direction, which a target choice aims along.
    uint64_t mount_serial_ = 0;
    CVector3 mount_offset_;
    CVector3 mount_unit_;
    CVector3 mount_aim_;
    float field_of_fire_;
    float half_field_cos_; // the cosine of half the field of fire: every target choice compares with it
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
    float beam_length_ = 0.0f;
};

// Vector helpers of the guns and the group steps.
// 2 (v^ . n) v^ - n with v^ the unit v (v unchanged when it has no length).
CVector3 rts_math_reflect(const CVector3& v, const CVector3& n);
// The ray (origin, unit direction) against the sphere: false when the discriminant is below 0.001, else
// both roots are written and the answer is whether one exceeds 0.001.
bool rts_math_ray_sphere(const CVector3& origin, const CVector3& direction, const CVector3& centre, float radius,
                         float& t1, float& t2);
// The vector scaled by its fast inverse length; a vector without length stays as it is.
CVector3 rts_math_unit(const CVector3& v);
// The rotation that turns (0, 0, 1) onto the direction (heading and pitch, no roll).
CMatrix3 rts_math_orientation(const CVector3& direction);
// The object's bounding box extents times its scale (a box of its bounding diameter without one).
CVector3 rts_scaled_extent(const rts_object_c& object);
// Puts a shot or a beam at the point, turned to the direction, at rest.
void rts_launch_object(rts_object_c* object, const CVector3& point, const CVector3& direction);
