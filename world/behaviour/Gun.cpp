/*
 * Drives one weapon mounted on an object, plus vector helpers it and the behaviours share.
 * place_mount turns the mount's offset and direction into world_position_ and world_direction_.
 * can_engage, select_target and both fire paths read these, so place_mount has to run whenever the
 * owner moves. is_ready_to_fire reads series_start_ and fire_start_, which fire_bullet and
 * fire_laser move forward. A bullet gun clones its shot prototype once per launched shot. A laser
 * gun keeps one cloned beam object in beam_, re-aimed by drive_beam on each call and removed by
 * stop_beam.
 */
#include "world/behaviour/Gun.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/math/Angles.h"
#include "base/math/ExactMath.h"
#include "base/math/MathRoutines.h"
#include "base/math/Random.h"
#include "base/strings/StrUtil.h"
#include "engine/render/Bounds.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"

#if BRK_MATH_HAS_SSE
#include <xmmintrin.h>
#endif

namespace {

// Set by rts_register_homing_shot. While null, homing missiles are steered like plain shots.
rts_homing_shot_fn g_homing_keeper = nullptr;

// is_full_circle compares field_of_fire_'s bits exactly against this; a float differing even in
// its last bit is a limited cone.
constexpr uint32_t kFullCircleBits = 0x40C90FDBu;

} // namespace

void rts_register_homing_shot(rts_homing_shot_fn keeper) { g_homing_keeper = keeper; }

void rts_keep_on_target(rts_environment_c* environment, rts_object_c* shot, rts_object_c* target)
{
    if (shot == nullptr || target == nullptr)
        return;
    // A homing missile is handed to the registered keeper. Any other shot just gets a fresh goal
    // at the target's current position.
    if (shot->has_class(OBJECT_MISSILE) && shot->has_class(OBJECT_HOMING) && g_homing_keeper != nullptr) {
        g_homing_keeper(environment, shot, target);
    } else {
        shot->get_body()->free_turning();
        shot->get_body()->set_goal_point(target->position);
    }
}

CVector3 rts_math_unit(const CVector3& v)
{
    const float inverse = exactmath::InverseLength(v);
    // A zero vector gives an infinite inverse and NaN gives NaN; both fail this test, so v comes
    // back unchanged.
    if (!(inverse <= FLT_MAX)) // no length (or not finite): unchanged
        return v;
    return v * inverse;
}

CVector3 rts_math_reflect(const CVector3& v, const CVector3& n)
{
    const CVector3 u = rts_math_unit(v);
    // Gives 2(u·n)u − n with u the unit of v; n is used as passed, not normalised.
    return u * (2.0f * u.Dot(n)) - n;
}

// Solves |origin + t·direction − centre|² = radius² with the quadratic term taken as 1, so t is in
// lengths of direction and t1 ≤ t2. For example, origin 0, direction +x, centre (10,0,0), radius
// 2: b = −20, disc = 16, t1 = 8, t2 = 12. A discriminant under 0.001 (near-tangent) is a miss, and
// true needs a root more than 0.001 ahead.
bool rts_math_ray_sphere(const CVector3& origin, const CVector3& direction, const CVector3& centre, float radius,
                         float& t1, float& t2)
{
    const CVector3 oc = centre - origin;
    const float b = -2.0f * oc.Dot(direction);
    const float disc = b * b - 4.0f * (oc.Dot(oc) - radius * radius);
    if (disc < 0.001f)
        return false;
    const float root = std::sqrt(disc);
    t1 = (-b - root) * 0.5f;
    t2 = (root - b) * 0.5f;
    return t1 > 0.001f || t2 > 0.001f;
}

CMatrix3 rts_math_orientation(const CVector3& direction)
{
    // Heading and pitch only; roll is always zero.
    return matrix_from_angles(CVector3(vector_heading(direction), vector_pitch(direction), 0.0f));
}

CVector3 rts_scaled_extent(const rts_object_c& object)
{
    // The bounding box's size scaled by the object's scale. Without a box, a cube as wide as the
    // object's diameter.
    const bounds_c* box = object.get_bounding_box();
    if (box == nullptr) {
        const float d = 2.0f * object.radius;
        return CVector3(d, d, d);
    }
    return (box->maximum - box->minimum) * object.get_scale();
}

void rts_launch_object(rts_object_c* object, const CVector3& point, const CVector3& direction)
{
    // Object and body get the same pose so they start in agreement, with every velocity and the
    // speed zeroed. The object must have a body.
    const CVector3 angles(vector_heading(direction), vector_pitch(direction), 0.0f);
    object->position = point;
    object->rotation = angles;
    object->direction = rts_math_unit(direction);
    object->linear_velocity = CVector3();
    object->angular_velocity = CVector3();
    rts_physical_object_c* body = object->get_body();
    body->set_position(point);
    body->set_angles(angles);
    body->set_velocity(CVector3());
    body->set_speed(0.0f);
}

rts_gun_c::rts_gun_c(const char* name, const char* type, float start_time, const CVector3& mount_position,
                     const CVector3& mount_direction, float field_of_fire, float range, float series_period,
                     float series_duration, float fire_period, float fire_duration, rts_object_c* shot_prototype,
                     rts_object_c* owner, float thrust)
    : type_(type), kind_(kind_of(type_.c_str())), name_(name), mount_position_(mount_position),
      mount_direction_(mount_direction), field_of_fire_(field_of_fire),
      half_field_cos_(exactmath::Cos(field_of_fire * 0.5f)), range_(range), series_period_(series_period),
      series_duration_(series_duration), fire_period_(fire_period), fire_duration_(fire_duration),
      phase_(RandomRange(0.0f, series_duration)), series_start_(start_time), fire_start_(start_time),
      shot_prototype_(shot_prototype), owner_(owner), thrust_(thrust)
{}

rts_gun_c::rts_gun_c(const rts_gun_c& other)
    : type_(other.type_), kind_(other.kind_), name_(other.name_), mount_position_(other.mount_position_),
      mount_direction_(other.mount_direction_), world_position_(other.world_position_),
      world_direction_(other.world_direction_), field_of_fire_(other.field_of_fire_),
      half_field_cos_(other.half_field_cos_), range_(other.range_), series_period_(other.series_period_),
      series_duration_(other.series_duration_), fire_period_(other.fire_period_), fire_duration_(other.fire_duration_),
      phase_(RandomRange(0.0f, other.series_duration_)), series_start_(other.series_start_),
      fire_start_(other.series_start_),
      shot_prototype_(other.shot_prototype_ ? other.shot_prototype_->clone() : nullptr), owner_(other.owner_),
      beam_environment_(other.beam_environment_), thrust_(other.thrust_)
{}

rts_gun_c::~rts_gun_c()
{
    stop_beam(); // a beam must not outlive the gun that drives it
    if (shot_prototype_ != nullptr)
        shot_prototype_->release();
}

void rts_gun_c::place_mount(const CMatrix3& rotation, uint64_t serial, const CVector3& owner_position, bool along_mount)
{
    // Rotated mount values are cached per serial; serial 0 always recomputes. mount_aim_ is the
    // unit of mount_unit_ again, so aim() can reuse it instead of normalising world_direction_.
    if (serial == 0 || serial != mount_serial_) {
        mount_offset_ = rotation.RotateVector(mount_position_);
        mount_unit_ = rts_math_unit(rotation.RotateVector(mount_direction_));
        mount_aim_ = rts_math_unit(mount_unit_);
        mount_serial_ = serial;
    }
    world_position_ = mount_offset_ + owner_position;
    if (along_mount)
        world_direction_ = mount_unit_;
}

rts_gun_c::kind_t rts_gun_c::kind_of(const char* type)
{
    // Matching ignores case; any other type string is a gun that never fires.
    if (StrCmpNoCase(type, "Bullet_Gun") == 0)
        return kind_t::bullet;
    if (StrCmpNoCase(type, "Laser_Gun") == 0)
        return kind_t::laser;
    return kind_t::other;
}

bool rts_gun_c::is_full_circle() const
{
    uint32_t bits;
    std::memcpy(&bits, &field_of_fire_, sizeof bits);
    return bits == kFullCircleBits;
}

bool rts_gun_c::is_ready_to_fire(float time) const
{
    const bool bullet = is_bullet_gun();
    const bool laser = !bullet && is_laser_gun();
    if (!bullet && !laser)
        return false;
    // s is the time since the series began and f the time since the last shot. Nothing fires
    // before the series starts, or in the gap after series_duration and before series_period. For
    // example, duration 3 and period 10: s = 5 refuses, while s = 12 goes on to the shot check. A
    // laser stays ready within fire_duration of its last shot or once a full fire_period has
    // passed.
    const float c = get_cycle_time(time);
    const float s = c - series_start_;
    const float f = c - fire_start_;
    if (s < 0.0f)
        return false;
    if (s > series_duration_ && s < series_period_)
        return false;
    if (bullet)
        return f >= fire_period_;
    return f <= fire_duration_ || f >= fire_period_;
}

namespace {

// rts_math_unit(v) of a v whose length is known: its inverse length is 1 / length, bit for bit.
CVector3 UnitOfLength(const CVector3& v, float length)
{
    // The caller's length stands in for InverseLength, so a zero length returns v unchanged, as in
    // rts_math_unit.
    const float inverse = 1.0f / length;
    if (!(inverse <= FLT_MAX))
        return v;
    return v * inverse;
}

} // namespace

rts_gun_c::aim_t rts_gun_c::aim() const
{
    // A world direction set from the mount has its unit worked out with the mount's.
    const bool from_mount = mount_serial_ != 0 && std::memcmp(&world_direction_, &mount_unit_, sizeof(CVector3)) == 0;
    return {from_mount ? mount_aim_ : rts_math_unit(world_direction_), owner_ != nullptr ? owner_->radius : 0.0f,
            is_full_circle()};
}

inline bool rts_gun_c::engages(float radius, const CVector3& offset, float distance, const aim_t& aim) const
{
    // The range counts both the target's and the owner's radius. For example, range 50 and radii 5
    // and 3 accept a centre up to 58.001 away.
    if (distance - radius - aim.owner_radius - 0.001f > range_)
        return false;
    if (aim.full_circle)
        return true;
    // k is the cosine between the aim and the target. A 90° field gives half_field_cos_ of about
    // 0.7071, so a target 30° off (k ≈ 0.866) is engaged and one 50° off (k ≈ 0.643) is not. k ≤
    // 0.001 rejects anything beside or behind the gun.
    const float k = aim.direction.Dot(UnitOfLength(offset, distance));
    if (k <= 0.001f)
        return false;
    return !(k < half_field_cos_ + 0.001f);
}

bool rts_gun_c::can_engage(const R<rts_object_c>& object) const
{
    const rts_object_c* o = object.Get();
    if (o == nullptr)
        return false;
    const CVector3 d = o->position - world_position_;
    return engages(o->radius, d, d.Length(), aim());
}

void rts_target_choice_c::add(const R<rts_object_c>& handle)
{
    const rts_object_c* o = handle.Get();
    if (o == nullptr)
        return; // never a candidate, and no distance to count
    // lanes_ grows by one block of kColumns columns, each kLanes floats, whenever the entry count
    // reaches a multiple of kLanes. Unused places in the block stay NaN. Entry i sits in lane i %
    // kLanes of its block, which is how both select_target versions read it.
    const std::size_t lane = entries_.size() % kLanes;
    if (lane == 0)
        lanes_.resize(lanes_.size() + kColumns * kLanes, std::numeric_limits<float>::quiet_NaN());
    float* block = lanes_.data() + lanes_.size() - kColumns * kLanes;
    entries_.push_back({handle, (o->state_flags & OBJECT_STATE_HIDDEN) != 0});
    block[kX * kLanes + lane] = o->position.x;
    block[kY * kLanes + lane] = o->position.y;
    block[kZ * kLanes + lane] = o->position.z;
    block[kRadius * kLanes + lane] = o->radius;
    block[kWeight * kLanes + lane] = o->get_distance_attack_weight();
    // Priority is stored already multiplied by its attack weight, so the score needs only one
    // multiply-add.
    block[kPriority * kLanes + lane] = o->get_priority_attack_weight() * o->get_priority();
}

void rts_target_choice_c::clear()
{
    entries_.clear();
    lanes_.clear();
}

void rts_target_choice_c::fill(const CList<R<rts_object_c>>& candidates)
{
    // Each fill replaces the previous contents.
    clear();
    for (const auto* node = candidates.GetHeadNode(); node != candidates.GetSentinel(); node = node->next)
        add(node->element);
}

void rts_target_choice_c::fill(const std::vector<R<rts_object_c>>& candidates)
{
    clear();
    for (const R<rts_object_c>& handle : candidates)
        add(handle);
}

#if BRK_MATH_HAS_SSE

bool rts_gun_c::select_target(const rts_target_choice_c& candidates, R<rts_object_c>& out) const
{
    // The first of the lowest scores: what a stable ascending ranking puts first. Every candidate's
    // distance counts for the farthest, which scales the distances. Four candidates at a time, each lane
    // worked out by the operations of engages() in their order (sums, quotients and square roots are
    // rounded alike in a lane as in a scalar): the choice is the scalar one, bit for bit. The padding
    // lanes' places are not numbers: no distance of theirs is the farthest, and no lane past the last
    // entry is read.
    using choice_t = rts_target_choice_c;
    const std::size_t count = candidates.entries_.size();
    const __m128 wx = _mm_set1_ps(world_position_.x);
    const __m128 wy = _mm_set1_ps(world_position_.y);
    const __m128 wz = _mm_set1_ps(world_position_.z);
    auto distance_at = [&](std::size_t i, __m128& ox, __m128& oy, __m128& oz) {
        ox = _mm_sub_ps(_mm_loadu_ps(candidates.column(i, choice_t::kX)), wx);
        oy = _mm_sub_ps(_mm_loadu_ps(candidates.column(i, choice_t::kY)), wy);
        oz = _mm_sub_ps(_mm_loadu_ps(candidates.column(i, choice_t::kZ)), wz);
        const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy)), _mm_mul_ps(oz, oz));
        return _mm_sqrt_ps(squared);
    };
    // max(d, farthest) is d > farthest ? d : farthest, a distance that is not a number never counting.
    __m128 farthest4 = _mm_setzero_ps();
    for (std::size_t i = 0; i < count; i += 4) {
        __m128 ox, oy, oz;
        farthest4 = _mm_max_ps(distance_at(i, ox, oy, oz), farthest4);
    }
    float lane[4];
    _mm_storeu_ps(lane, farthest4);
    // Padding lanes stay NaN, and max keeps the current value against NaN, so farthest is the
    // farthest real candidate or 0.
    const float farthest = std::max(std::max(lane[0], lane[1]), std::max(lane[2], lane[3]));

    const aim_t gun_aim = aim();
    const __m128 owner_radius = _mm_set1_ps(gun_aim.owner_radius);
    const __m128 tolerance = _mm_set1_ps(0.001f);
    const __m128 range = _mm_set1_ps(range_);
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 dx = _mm_set1_ps(gun_aim.direction.x);
    const __m128 dy = _mm_set1_ps(gun_aim.direction.y);
    const __m128 dz = _mm_set1_ps(gun_aim.direction.z);
    const __m128 cone = _mm_set1_ps(half_field_cos_ + 0.001f);
    const __m128 scale = _mm_set1_ps(farthest);
    // farthest is 0 with no candidates or when all sit at the mount; distances are then used
    // unscaled.
    const bool scaled = farthest != 0.0f;
    auto unit_of = [](__m128 v, __m128 inverse, __m128 finite) {
        // Lanes whose inverse is finite get v·inverse; the others keep v, matching UnitOfLength.
        return _mm_or_ps(_mm_and_ps(finite, _mm_mul_ps(v, inverse)), _mm_andnot_ps(finite, v));
    };
    const rts_target_choice_c::entry_t* best = nullptr;
    float best_key = 0.0f;
    for (std::size_t i = 0; i < count; i += 4) {
        __m128 ox, oy, oz;
        const __m128 distance = distance_at(i, ox, oy, oz);
        // Out of range: distance - radius - the owner's radius - 0.001 > range.
        const __m128 reach = _mm_sub_ps(
            _mm_sub_ps(_mm_sub_ps(distance, _mm_loadu_ps(candidates.column(i, choice_t::kRadius))), owner_radius),
            tolerance);
        __m128 refused = _mm_cmpgt_ps(reach, range);
        if (!gun_aim.full_circle) {
            // Off the cone: k <= 0.001 or k < cos(half the field) + 0.001, k the aim's cosine to the
            // offset's unit (the offset itself when 1 / distance is not finite).
            const __m128 inverse = _mm_div_ps(one, distance);
            const __m128 finite = _mm_cmple_ps(inverse, largest);
            const __m128 k = _mm_add_ps(
                _mm_add_ps(_mm_mul_ps(dx, unit_of(ox, inverse, finite)), _mm_mul_ps(dy, unit_of(oy, inverse, finite))),
                _mm_mul_ps(dz, unit_of(oz, inverse, finite)));
            refused = _mm_or_ps(refused, _mm_or_ps(_mm_cmple_ps(k, tolerance), _mm_cmplt_ps(k, cone)));
        }
        // Lower keys win. For example, weights 1, priorities 0 and 0.5, distances 10 and 40 with
        // farthest 40: keys 0.25 and 1.5, so the nearer one is chosen.
        const __m128 n = scaled ? _mm_div_ps(distance, scale) : distance;
        const __m128 key4 = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(candidates.column(i, choice_t::kWeight)), n),
                                       _mm_loadu_ps(candidates.column(i, choice_t::kPriority)));
        const int refusals = _mm_movemask_ps(refused);
        float key[4];
        _mm_storeu_ps(key, key4);
        // The last block may hold fewer than four real entries; its remaining lanes are skipped.
        const std::size_t end = std::min<std::size_t>(4, count - i);
        for (std::size_t j = 0; j < end; ++j) {
            const rts_target_choice_c::entry_t& e = candidates.entries_[i + j];
            if (e.hidden || (refusals & (1 << j)) != 0)
                continue;
            // Strict less-than keeps the earliest among equal keys.
            if (best == nullptr || key[j] < best_key) {
                best = &e;
                best_key = key[j];
            }
        }
    }
    if (best == nullptr)
        return false;
    out = best->handle;
    return true;
}

#else

bool rts_gun_c::select_target(const rts_target_choice_c& candidates, R<rts_object_c>& out) const
{
    // The first of the lowest scores: what a stable ascending ranking puts first. Every candidate's
    // distance counts for the farthest, which scales the distances.
    using choice_t = rts_target_choice_c;
    const std::size_t count = candidates.entries_.size();
    // Reads entry i's value from lane i % 4 of the block starting at i − i % 4.
    auto number = [&](std::size_t i, choice_t::column_t c) { return candidates.column(i - i % 4, c)[i % 4]; };
    auto offset_of = [&](std::size_t i) {
        return CVector3(number(i, choice_t::kX), number(i, choice_t::kY), number(i, choice_t::kZ)) - world_position_;
    };
    float farthest = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float d = offset_of(i).Length();
        if (d > farthest)
            farthest = d;
    }
    const aim_t gun_aim = aim();
    const rts_target_choice_c::entry_t* best = nullptr;
    float best_key = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const rts_target_choice_c::entry_t& e = candidates.entries_[i];
        if (e.hidden)
            continue;
        const CVector3 offset = offset_of(i);
        const float distance = offset.Length();
        if (!engages(number(i, choice_t::kRadius), offset, distance, gun_aim))
            continue;
        float n = distance;
        if (farthest != 0.0f)
            n /= farthest;
        const float key = number(i, choice_t::kWeight) * n + number(i, choice_t::kPriority);
        if (best == nullptr || key < best_key) {
            best = &e;
            best_key = key;
        }
    }
    if (best == nullptr)
        return false;
    out = best->handle;
    return true;
}

#endif

bool rts_gun_c::fire(rts_environment_c* environment, float time, float step, R<rts_object_c> target)
{
    // Guns of any other kind never fire and report false.
    if (is_bullet_gun())
        return fire_bullet(environment, time, std::move(target));
    if (is_laser_gun())
        return fire_laser(environment, time, step, std::move(target));
    return false;
}

void rts_gun_c::cease_fire()
{
    if (is_laser_gun())
        stop_beam();
}

void rts_gun_c::forget_target(R<rts_object_c> object)
{
    // Only an active laser beam is affected. It stops only when its behaviour's target is this
    // object.
    if (!is_laser_gun() || !beam_active_ || beam_stopped_ || beam_ == nullptr)
        return;
    if (beam_->get_behaviour()->get_target().Get() == object.Get())
        cease_fire();
}

void rts_gun_c::stop_beam()
{
    // Repeated calls are harmless: once stopped or inactive, nothing more happens. The beam is
    // removed from the environment it was added to before it is released.
    if (!beam_active_ || beam_stopped_)
        return;
    beam_stopped_ = true;
    beam_active_ = false;
    if (beam_ != nullptr) {
        if (beam_environment_ != nullptr)
            beam_environment_->remove_object(beam_);
        beam_->release();
    }
    beam_ = nullptr;
}

void rts_gun_c::adopt_beam(rts_environment_c* environment, rts_object_c* beam)
{
    // Takes over a beam object made elsewhere and marks it active, so stop_beam will remove and
    // release it.
    beam_environment_ = environment;
    beam_ = beam;
    beam_active_ = true;
    beam_stopped_ = false;
}

bool rts_gun_c::lead_target(const rts_object_c& target, CVector3& out) const
{
    const rts_physical_object_c* body = target.get_body();
    // The shot's speed is the prototype body's spacing factor; no prototype or body means speed 0.
    const float target_speed = body != nullptr ? body->get_velocity().Length() : 0.0f;
    const rts_physical_object_c* shot_body = shot_prototype_ != nullptr ? shot_prototype_->get_body() : nullptr;
    const float shot_speed = shot_body != nullptr ? shot_body->get_spacing_factor() : 0.0f;
    const CVector3 p = target.position;
    const CVector3 d = p - world_position_;
    const CVector3 u = target.direction;
    const float dd = d.Dot(d);
    // Intercept time t solves |d + u·vt·t| = vs·t, that is a·t² + b·t + dd = 0. For example, a
    // still target 100 away with shot speed 50: a = −2500, b = 0, root = 10000, t1 = 2, t2 = −2,
    // so t = 2 and out is the target's position.
    const float a = target_speed * target_speed - shot_speed * shot_speed;
    const float b = 2.0f * u.Dot(d) * target_speed;
    float t;
    if (std::fabs(a) < 0.001f) {
        // As fast as the shot: the equation is linear.
        t = -dd / b;
        if (!(t > 0.001f))
            return false;
    } else {
        const float root = std::sqrt(b * b - 4.0f * a * dd);
        // A negative discriminant gives a NaN root, which fails this test like a near-double root
        // does.
        if (!(root >= 0.001f))
            return false;
        const float t1 = (-b - root) / (2.0f * a);
        const float t2 = (root - b) / (2.0f * a);
        const bool first = t1 > 0.001f;
        const bool second = t2 > 0.001f;
        if (!first && !second)
            return false;
        // The earliest interception more than 0.001 ahead is used.
        t = first && second ? std::min(t1, t2) : (first ? t1 : t2);
    }
    out = p + u * (target_speed * t);
    return true;
}

bool rts_gun_c::fire_bullet(rts_environment_c* environment, float time, R<rts_object_c> target)
{
    const float c = get_cycle_time(time);
    // A new series starts once the period since the last series start has passed.
    if (c - series_start_ > series_period_)
        series_start_ = c;
    fire_start_ = c; // the shot counts as fired even when it is not launched
    if (!target)
        return false;
    CVector3 aim;
    if (!lead_target(*target, aim))
        return false;
    const float dist = (aim - world_position_).Length();
    const CVector3 toward = rts_math_unit(aim - world_position_);
    world_direction_ = rts_math_unit(world_direction_);
    const CVector3 extent = rts_scaled_extent(*target);
    // The target's smallest axis sets its hit radius; an axis replaces the current one only when
    // smaller by more than 0.001.
    float m = extent.x;
    if (extent.y + 0.001f < m)
        m = extent.y;
    if (extent.z + 0.001f < m)
        m = extent.z;
    const float radius = m * 0.5f;
    // A full-circle gun aims at the target's current position, not the lead point, and shoots with
    // no spread.
    if (is_full_circle()) {
        const CMatrix3 orientation = rts_math_orientation(rts_math_unit(target->position - world_position_));
        launch_shot(0.0f, dist, dist, orientation, environment, target);
        return true;
    }
    const float k = std::clamp(world_direction_.Dot(toward), -1.0f, 1.0f);
    // along equals dist·k up to rounding: the lead point's distance projected onto the barrel.
    // cone is the cone's radius there, and off is the lead point's distance from the barrel axis.
    const float along = dist * exactmath::Cos(exactmath::Acos(k));
    const CVector3 foot = world_position_ + world_direction_ * along;
    const float cone = exactmath::Tan(field_of_fire_ * 0.5f) * along;
    const float off = (aim - foot).Length();
    if (off + cone + 0.001f < radius) {
        // The cone's cross-section lies inside the target.
        launch_shot(field_of_fire_ * 0.25f, dist, dist + radius * 0.5f, rts_math_orientation(world_direction_),
                    environment, target);
        return true;
    }
    if (off + radius + 0.001f < cone) {
        // The target lies inside the cone.
        const float spread = dist > 0.001f ? exactmath::Atan(0.5f * radius / dist) : 0.0f;
        launch_shot(spread, dist, dist + radius * 0.5f, rts_math_orientation(toward), environment, target);
        return true;
    }
    return false; // the target straddles the cone's edge
}

void rts_gun_c::launch_shot(float spread, float near_distance, float far_distance, const CMatrix3& orientation,
                            rts_environment_c* environment, const R<rts_object_c>& target)
{
    // The random angles lie in [−spread, spread] about Y, then X, tilting +Z before the
    // orientation turns it. The hit point lies at a random distance between near_distance and
    // far_distance.
    const float a = RandomRange(-1.0f, 1.0f) * spread;
    const float b = RandomRange(-1.0f, 1.0f) * spread;
    CVector3 direction = CMatrix3::RotationY(b).RotateVector(CVector3(0.0f, 0.0f, 1.0f));
    direction = CMatrix3::RotationX(a).RotateVector(direction);
    direction = orientation.RotateVector(direction);
    const CVector3 hit = world_position_ + direction * RandomRange(near_distance, far_distance);
    // Checked before cloning, so a blocked or impossible shot creates no object.
    if (is_line_blocked(environment, hit, target.Get()) || shot_prototype_ == nullptr || environment == nullptr)
        return;
    rts_object_c* shot = shot_prototype_->clone();
    shot->get_behaviour()->set_target(target);
    // The shot starts half its own length ahead of the mount.
    const CVector3 start = world_position_ + direction * (rts_scaled_extent(*shot).z * 0.5f);
    rts_launch_object(shot, start, direction);
    environment->add_object(shot);
    if (shot->has_class(OBJECT_MISSILE) && shot->has_class(OBJECT_HOMING) && g_homing_keeper != nullptr) {
        // Heads for the target from the start: a goal left where the body was made (the world's origin)
        // would count as arrived on the first tick and the missile would destroy itself at launch.
        shot->get_body()->free_turning();
        shot->get_body()->set_goal_point(target ? target->position : hit);
        g_homing_keeper(environment, shot, target.Get());
    } else {
        shot->get_body()->free_turning();
        shot->get_body()->set_goal_point(hit);
    }
}

bool rts_gun_c::is_line_blocked(rts_environment_c* environment, const CVector3& point, const rts_object_c* target) const
{
    if (environment == nullptr)
        return false;
    const float length = (point - world_position_).Length();
    const float limit = length - 0.001f;
    const CVector3 u = rts_math_unit(point - world_position_);
    // Only a unit whose sphere the ray enters or leaves between the mount and the point can block: its
    // centre lies within its radius of that segment, give or take the rounding of the ray's test (a
    // margin of a few thousandths of the length). The answer does not depend on the order the units
    // are met in.
    const float margin = 0.05f + 2e-3f * std::fabs(length);
    return environment->any_unit_along(world_position_, point, margin, [&](const rts_object_c* o) {
        // Units with no side, the gun's owner and the target itself never block.
        if (o == nullptr || o->side == nullptr || o == owner_ || o == target)
            return false;
        // Only a sphere wholly nearer than the point can block: |o - mount| + radius < limit, compared
        // squared so that the test takes no square root.
        const float reach = limit - o->radius;
        const CVector3 offset = o->position - world_position_;
        if (!(reach > 0.0f) || offset.Dot(offset) >= reach * reach)
            return false;
        float t1 = 0.0f;
        float t2 = 0.0f;
        if (!rts_math_ray_sphere(world_position_, u, o->position, o->radius, t1, t2))
            return false;
        // A hit counts only strictly between the mount and just short of the point.
        return (t1 > 0.001f && t1 < limit) || (t2 > 0.001f && t2 < limit);
    });
}

bool rts_gun_c::fire_laser(rts_environment_c* environment, float time, float step, R<rts_object_c> target)
{
    const float c = get_cycle_time(time);
    const float s = c - series_start_;
    const float f = c - fire_start_;
    // A new series also restarts the shot timer. A passed fire_period restarts only the shot
    // timer. The result is true even when drive_beam does nothing.
    if (s >= series_period_)
        series_start_ = fire_start_ = c;
    if (f > fire_period_)
        fire_start_ = c;
    drive_beam(environment, target, step);
    return true;
}

void rts_gun_c::drive_beam(rts_environment_c* environment, const R<rts_object_c>& target, float step)
{
    if (!target || environment == nullptr || is_line_blocked(environment, target->position, target.Get()))
        return; // an existing beam stays where it is
    beam_environment_ = environment;
    rts_physical_object_c* target_body = target->get_body();
    const CVector3 velocity = target_body != nullptr ? target_body->get_velocity() : CVector3();
    // Aims where the target will be one step ahead at its current velocity.
    const CVector3 p = target->position + velocity * step;
    const CVector3 d = p - world_position_;
    const float dist = d.Length();
    const CVector3 u = rts_math_unit(d);
    // A new beam is cloned only in the stopped, inactive state that stop_beam leaves. Later calls
    // re-aim the same beam.
    if (!beam_active_ && beam_stopped_) {
        if (shot_prototype_ == nullptr)
            return;
        beam_active_ = true;
        beam_stopped_ = false;
        beam_ = shot_prototype_->clone();
        environment->add_object(beam_);
    }
    beam_->get_behaviour()->set_target(target);
    // The beam is relaunched from the mount each call, so it follows both the gun and the target.
    rts_launch_object(beam_, world_position_, u);
    environment->refresh_index(beam_); // moved outside its own update
    beam_length_ = dist;
    beam_->set_length_scale(dist); // the beam reaches its target (drawn and collided so)
    if (thrust_ != 0.0f && target_body != nullptr) {
        // The pull toward the gun is capped at the distance, so the target is never pulled past
        // the mount. For example, step 0.1, thrust 50, mass 10 pulls 0.5 units.
        float pull = std::min(step * thrust_ / target->get_mass(), dist);
        if (!std::isfinite(pull)) // a negative thrust on a massless target
            pull = 0.0f;
        target_body->set_position(target->position - u * pull);
    }
}
