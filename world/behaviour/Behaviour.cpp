/*
 * Implements the behaviour state's members and keeps a file-local count of how many behaviours'
 * target handles name each object. The copying constructor, the destructor, set_target and
 * clear_target each update that count alongside target_, so is_anyones_target can answer without
 * walking the world's objects. The portal operations run on a portal's state and copy busy flags,
 * user and window onto the partner portal's state. weapon_step caches the owner's rotation matrix,
 * keyed by the raw bits of its angles, and numbers each recomputation so guns can tell when their
 * mount is stale. The body overrides work in pairs: a hold saves the body flag and a release
 * restores it.
 */
#include "world/behaviour/Behaviour.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#include "base/math/Angles.h"
#include "base/strings/StrUtil.h"
#include "world/environment/Environment.h"
#include "world/environment/WorldSimulation.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

namespace {

// How many behaviours' target handles name each object, by its address alone: a handle may outlive its
// object, so the address is never followed. Open addressing with linear probing over a power-of-two
// table and backward-shift deletion; it grows and never shrinks, so once grown it allocates nothing.
// Main thread only, as the handles themselves.
class target_holders_c {
public:
    // A null address is ignored. Growing before the insert keeps at most half the slots used. With
    // 64 slots, adding at 31 used gives 2*32 = 64, which is not above 64, so no growth; at 32 used
    // it gives 66 and the table grows to 128. An empty table grows to 64 on its first add, before
    // home() runs.
    void add(const rts_object_c* object)
    {
        if (object == nullptr)
            return;
        if (2 * (used_ + 1) > slots_.size())
            grow();
        std::size_t i = home(object);
        // Probes until it reaches the object's own slot or an empty one. At least half the table
        // is empty, so the loop ends.
        while (slots_[i].key != nullptr && slots_[i].key != object)
            i = (i + 1) & (slots_.size() - 1);
        if (slots_[i].key == nullptr) {
            slots_[i].key = object;
            ++used_;
        }
        // One count per handle, so two behaviours aiming at the same object leave a count of 2.
        ++slots_[i].count;
    }
    void remove(const rts_object_c* object)
    {
        std::size_t i = find(object);
        // find gives kNone for null, for an empty table and for an absent address, so removing an
        // unregistered address does nothing. The slot is emptied only when the count reaches zero.
        if (i == kNone || --slots_[i].count > 0)
            return;
        // Backward shift: later entries of the run move into the gap when their home allows it.
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t j = (i + 1) & mask; slots_[j].key != nullptr; j = (j + 1) & mask) {
            const std::size_t h = home(slots_[j].key);
            // The entry at j may fill gap i only if i lies on its probe path from home h, that is,
            // if its distance from home is at least the gap's distance. With 64 slots, i = 10 and
            // j = 12: home 11 gives 1 < 2, so it stays; home 9 gives 3 >= 2, so it moves and the
            // gap becomes 12. The mask makes the distances wrap around the table end.
            if (((j - h) & mask) >= ((j - i) & mask)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        // The last vacated slot becomes empty, which ends the run for later probes.
        slots_[i] = slot_t{};
        --used_;
    }
    bool contains(const rts_object_c* object) const { return find(object) != kNone; }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);
    struct slot_t {
        const rts_object_c* key = nullptr;
        uint32_t count = 0;
    };
    std::size_t home(const rts_object_c* object) const
    {
        const auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
        // Drops the four lowest address bits, multiplies, and takes the bits from 32 upward,
        // masked to the power-of-two table size.
        return static_cast<std::size_t>(((a >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
    }
    std::size_t find(const rts_object_c* object) const
    {
        if (object == nullptr || slots_.empty())
            return kNone;
        // Stops at the first empty slot. This works because add never lets the table fill.
        for (std::size_t i = home(object); slots_[i].key != nullptr; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].key == object)
                return i;
        return kNone;
    }
    void grow()
    {
        // Doubles the size, with a minimum of 64. After the swap, slots_ is the new zeroed table
        // and old holds the entries.
        std::vector<slot_t> old(std::max<std::size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        used_ = 0;
        for (const slot_t& s : old)
            if (s.key != nullptr) {
                // Homes depend on the table size, so every entry is placed again, with its count
                // kept.
                std::size_t i = home(s.key);
                while (slots_[i].key != nullptr)
                    i = (i + 1) & (slots_.size() - 1);
                slots_[i] = s;
                ++used_;
            }
    }

    std::vector<slot_t> slots_;
    std::size_t used_ = 0;
};

target_holders_c& target_holders()
{
    // Never destroyed: behaviours of objects in static storage may go after it at exit.
    static target_holders_c* const holders = new target_holders_c;
    return *holders;
}

// The value that the guarded accessors return and that dropped handles get below. clear_target
// assigns a default-constructed handle instead.
R<rts_object_c> empty_handle()
{
    R<rts_object_c> h;
    h.SetOwner(true);
    return h;
}

bool arrived_and_settled(const rts_object_c* o)
{
    // No object, or an object without a body, counts as arrived and settled.
    const rts_physical_object_c* body = o ? o->get_body() : nullptr;
    return body == nullptr || (body->has_arrived() && body->is_settled());
}

} // namespace

rts_behaviour_c::rts_behaviour_c(rts_object_c* owner) : owner_(owner) {}

// Copies every field except these: waypoint_ is cleared; the weapon rotation cache and the saved
// body flags keep their defaults, so the first weapon_step works out the rotation anew.
rts_behaviour_c::rts_behaviour_c(const rts_behaviour_c& t, rts_object_c* owner)
    : recorded_(t.recorded_), upright_override_(t.upright_override_), in_group_(t.in_group_), group_(t.group_),
      command_flag_(t.command_flag_), formation_point_(t.formation_point_),
      motion_flag_override_(t.motion_flag_override_), ready_(t.ready_), waypoint_(nullptr),
      accepts_commands_(t.accepts_commands_), class_switch_2_(t.class_switch_2_), class_switch_3_(t.class_switch_3_),
      mode_(t.mode_), own_targets_(t.own_targets_), target_(t.target_), attacks_own_targets_(t.attacks_own_targets_),
      attack_flag_2_(t.attack_flag_2_), fired_(t.fired_), aim_valid_(t.aim_valid_), aim_target_(t.aim_target_),
      occupied_(t.occupied_), harvest_engaged_(t.harvest_engaged_), harvest_bound_(t.harvest_bound_),
      loading_(t.loading_), harvest_point_(t.harvest_point_), harvest_state_(t.harvest_state_),
      harvest_source_(t.harvest_source_), portal_busy_(t.portal_busy_), portal_window_set_(t.portal_window_set_),
      transfer_lock_(t.transfer_lock_), transfer_started_(t.transfer_started_), portal_link_(t.portal_link_),
      portal_link_environment_(t.portal_link_environment_), portal_user_(t.portal_user_),
      portal_partner_(t.portal_partner_), teleport_portal_(t.teleport_portal_), teleport_state_(t.teleport_state_),
      window_start_(t.window_start_), window_length_(t.window_length_), transfer_delay_(t.transfer_delay_),
      exit_held_(t.exit_held_), exit_held_since_(t.exit_held_since_), docking_flag_(t.docking_flag_),
      occupant_(t.occupant_), dock_(t.dock_), docking_state_(t.docking_state_),
      docking_extra_flag_(t.docking_extra_flag_), docking_extra_1_(t.docking_extra_1_),
      docking_extra_2_(t.docking_extra_2_), docking_extra_word_(t.docking_extra_word_), owner_(owner)
{
    std::memcpy(command_orientation_, t.command_orientation_, sizeof command_orientation_);
    // Each gun is copied into a new gun owned by this state, then bound to the new owner. The
    // template's guns are left as they were.
    guns_.reserve(t.guns_.size());
    for (const R<rts_gun_c>& gun : t.guns_)
        guns_.push_back(R<rts_gun_c>::Own(new rts_gun_c(*gun)));
    for (R<rts_gun_c>& gun : guns_)
        gun->set_owner(owner);
    // Counts the copied target so the registry matches the handles. A null target is ignored by
    // add.
    target_holders().add(target_.Get());
}

rts_behaviour_c::~rts_behaviour_c()
{
    // A partner portal must not keep pointing at this one.
    if (portal_partner_) {
        // A portal may name itself as partner; the check keeps this state from writing to itself
        // while it is destroyed.
        rts_behaviour_c* partner = portal_partner_->get_behaviour();
        if (partner != nullptr && partner != this)
            partner->portal_partner_ = empty_handle();
    }
    docking_extra_2_.Release();
    docking_extra_1_.Release();
    dock_.Release();
    occupant_.Release();
    teleport_portal_.Release();
    portal_partner_.Release();
    portal_user_.Release();
    harvest_source_.Release();
    aim_target_.Release();
    // Runs before the release so target_.Get() still gives the address that was counted.
    target_holders().remove(target_.Get());
    target_.Release();
    guns_.clear();
    own_targets_.clear();
}

// A state without an owner is never treated as destroyed.
bool rts_behaviour_c::owner_destroyed() const { return owner_ != nullptr && owner_->is_destroyed(); }

bool rts_behaviour_c::is_attacking() const { return !owner_destroyed() && mode_ == kAttacking; }

bool rts_behaviour_c::has_fired() const { return is_attacking() && fired_; }

void rts_behaviour_c::set_group(bool flag, rts_group_c* group)
{
    in_group_ = flag;
    group_ = flag ? group : nullptr;
}

void rts_behaviour_c::get_command_orientation(uint32_t out[9]) const
{
    std::memcpy(out, command_orientation_, sizeof command_orientation_);
}

void rts_behaviour_c::set_command_orientation(const uint32_t words[9])
{
    std::memcpy(command_orientation_, words, sizeof command_orientation_);
}

// With no owner, arrived_and_settled is true, so this is false.
bool rts_behaviour_c::is_ready() const { return ready_ && !arrived_and_settled(owner_); }

float rts_behaviour_c::get_gun_range() const
{
    if (guns_.empty())
        return 0.0f;
    float range = guns_.front()->get_range();
    // With ranges 100 and 100.0005 the result stays 100; with 100 and 100.5 it becomes 100.5.
    for (std::size_t i = 1; i < guns_.size(); ++i)
        if (guns_[i]->get_range() - 0.001f > range)
            range = guns_[i]->get_range();
    return range;
}

void rts_behaviour_c::add_gun(const char* name, const char* type, float start_time, const CVector3& position,
                              const CVector3& direction, float field_of_fire, float range, float series_period,
                              float series_duration, float fire_period, float fire_duration,
                              rts_object_c* shot_prototype, rts_object_c* owner, float thrust)
{
    guns_.push_back(R<rts_gun_c>::Own(new rts_gun_c(name, type, start_time, position, direction, field_of_fire, range,
                                                    series_period, series_duration, fire_period, fire_duration,
                                                    shot_prototype, owner, thrust)));
}

void rts_behaviour_c::remove_gun(const char* name)
{
    // Compares names without regard to letter case. The erase destroys only the first match.
    auto it = std::find_if(guns_.begin(), guns_.end(),
                           [&](const R<rts_gun_c>& g) { return StrCmpNoCase(g->get_name().c_str(), name) == 0; });
    if (it != guns_.end())
        guns_.erase(it);
}

R<rts_object_c> rts_behaviour_c::get_target() const { return owner_destroyed() ? empty_handle() : target_; }

void rts_behaviour_c::set_target(const R<rts_object_c>& target)
{
    // The count changes only when the address changes, so setting the same target again leaves
    // this behaviour counted once; the handle is still reassigned.
    if (target_.Get() != target.Get()) {
        target_holders().remove(target_.Get());
        target_holders().add(target.Get());
    }
    target_ = target;
}

void rts_behaviour_c::clear_target()
{
    // remove ignores a null or unregistered target, so clearing twice is harmless.
    target_holders().remove(target_.Get());
    target_ = R<rts_object_c>();
}

bool rts_behaviour_c::is_anyones_target(const rts_object_c* object) { return target_holders().contains(object); }

R<rts_object_c> rts_behaviour_c::get_aim_target() const
{
    return owner_destroyed() || !aim_valid_ ? empty_handle() : aim_target_;
}

bool rts_behaviour_c::is_harvest_engaged() const { return !owner_destroyed() && harvest_engaged_; }

void rts_behaviour_c::set_harvest_engaged(bool flag)
{
    // When not engaged, the flag is simply stored. Engaging again while engaged does nothing; only
    // a change from engaged to not engaged frees the source.
    if (!harvest_engaged_) {
        harvest_engaged_ = flag;
        return;
    }
    if (flag)
        return;
    // The source's state is told it is no longer occupied before the handle is dropped.
    if (harvest_source_ && harvest_source_->get_behaviour() != nullptr)
        harvest_source_->get_behaviour()->set_occupied(false);
    harvest_source_ = empty_handle();
    harvest_engaged_ = false;
}

bool rts_behaviour_c::get_loading() const
{
    // Loading is reported only for a harvester that is not parasitic and is idle.
    if (owner_destroyed() || owner_ == nullptr || !owner_->has_class(OBJECT_HARVESTER) ||
        owner_->has_class(OBJECT_PARASITIC) || mode_ != kIdle)
        return false;
    return loading_;
}

R<rts_object_c> rts_behaviour_c::get_harvest_source() const
{
    return owner_destroyed() ? empty_handle() : harvest_source_;
}

bool rts_behaviour_c::is_collecting() const
{
    return !owner_destroyed() && mode_ == kHarvesting && harvest_state_ == 3;
}

void rts_behaviour_c::set_portal_link(rts_object_c* portal, rts_environment_c* environment)
{
    portal_link_ = portal;
    portal_link_environment_ = environment;
}

rts_object_c* rts_behaviour_c::get_portal_link() const { return owner_destroyed() ? nullptr : portal_link_; }

bool rts_behaviour_c::in_time_window(float t) const
{
    // With the template window (start -0.001, length -0.001) the end is -0.002, below the start,
    // so no t lies inside until open_window runs.
    return !owner_destroyed() && window_start_ <= t && t <= window_start_ + window_length_;
}

bool rts_behaviour_c::is_transfer_started() const { return !owner_destroyed() && transfer_started_; }

bool rts_behaviour_c::is_free(float t) const
{
    const auto inside = [t](const rts_behaviour_c& b) {
        return b.window_start_ <= t && t <= b.window_start_ + b.window_length_;
    };
    // Bounds are included. The same test is applied to the partner's own window and busy flag.
    if (portal_busy_ || inside(*this))
        return false;
    if (portal_partner_) {
        const rts_behaviour_c& partner = *portal_partner_->get_behaviour();
        if (partner.portal_busy_ || inside(partner))
            return false;
    }
    return true;
}

void rts_behaviour_c::bind(const R<rts_object_c>& portal)
{
    // Runs on the traveller but writes to the portal's state. The portal's exit hold ends, and the
    // portal and its partner both take this owner as their user.
    rts_behaviour_c& gate = *portal->get_behaviour();
    gate.portal_busy_ = true;
    gate.end_exit_hold();
    gate.portal_user_ = R<rts_object_c>(owner_);
    if (gate.portal_partner_) {
        rts_behaviour_c& partner = *gate.portal_partner_->get_behaviour();
        partner.portal_busy_ = true;
        partner.portal_user_ = R<rts_object_c>(owner_);
    }
    teleport_portal_ = portal;
}

void rts_behaviour_c::unbind(const rts_object_c* object)
{
    // Only the user that bound the portal can free it. Any other object, or a call on a portal
    // that is not busy, leaves the state unchanged.
    if (!portal_busy_ || portal_user_.Get() != object)
        return;
    portal_busy_ = false;
    portal_window_set_ = false;
    transfer_started_ = false;
    end_exit_hold();
    portal_user_ = empty_handle();
    if (portal_partner_) {
        rts_behaviour_c& partner = *portal_partner_->get_behaviour();
        partner.portal_busy_ = false;
        partner.portal_window_set_ = false;
        partner.portal_user_ = empty_handle();
    }
}

void rts_behaviour_c::open_window(float start, float length)
{
    window_start_ = start;
    window_length_ = length;
    portal_window_set_ = true;
    // The delay comes from the owner's teleporting_duration, or 0 without an owner. The partner's
    // delay comes from the partner object.
    transfer_delay_ = owner_ != nullptr ? owner_->teleporting_duration : 0.0f;
    if (portal_partner_) {
        rts_behaviour_c& partner = *portal_partner_->get_behaviour();
        partner.window_start_ = start;
        partner.window_length_ = length;
        partner.portal_window_set_ = true;
        partner.transfer_delay_ = portal_partner_->teleporting_duration;
    }
}

void rts_behaviour_c::hold_upright(bool value)
{
    rts_physical_object_c* body = owner_ ? owner_->get_body() : nullptr;
    // A second hold before the release is ignored, so saved_upright_ keeps the body's value from
    // before the first hold. Without a body nothing is saved or set.
    if (upright_override_ || body == nullptr)
        return;
    saved_upright_ = body->get_upright();
    body->set_upright(value ? 1 : 0);
    upright_override_ = true;
}

void rts_behaviour_c::release_upright()
{
    rts_physical_object_c* body = owner_ ? owner_->get_body() : nullptr;
    // Restores only after a hold succeeded.
    if (!upright_override_ || body == nullptr)
        return;
    body->set_upright(saved_upright_);
    upright_override_ = false;
}

void rts_behaviour_c::hold_motion_flag(bool value)
{
    rts_physical_object_c* body = owner_ ? owner_->get_body() : nullptr;
    // Works like hold_upright, but on the body's steering flag.
    if (motion_flag_override_ || body == nullptr)
        return;
    saved_avoidance_ = body->get_steering_enabled();
    body->set_steering_enabled(value ? 1 : 0);
    motion_flag_override_ = true;
}

void rts_behaviour_c::release_motion_flag()
{
    rts_physical_object_c* body = owner_ ? owner_->get_body() : nullptr;
    if (!motion_flag_override_ || body == nullptr)
        return;
    body->set_steering_enabled(saved_avoidance_);
    motion_flag_override_ = false;
}

void rts_behaviour_c::weapon_step(rts_environment_c* environment, const rts_target_choice_c& candidates, float t,
                                  float dt, const rts_ram_aim_t* ram)
{
    // fired_ is cleared at every step, so has_fired reflects only this step.
    fired_ = false;
    bool any_target = false;
    if (ram != nullptr) {
        // In the ram style no gun runs; the aim follows the ram target only while close is set.
        any_target = ram->close;
        if (any_target && aim_target_.Get() != ram->target)
            aim_target_ = R<rts_object_c>(ram->target);
    } else if (owner_ != nullptr) {
        uint32_t bits[3];
        // The angles are compared by their bits rather than as floats. Any change in bits,
        // including 0.0 against -0.0, counts as a new rotation.
        std::memcpy(bits, &owner_->rotation.x, sizeof(float));
        std::memcpy(bits + 1, &owner_->rotation.y, sizeof(float));
        std::memcpy(bits + 2, &owner_->rotation.z, sizeof(float));
        if (!weapon_rotation_set_ || std::memcmp(bits, weapon_angle_bits_, sizeof bits) != 0) {
            weapon_rotation_ = matrix_from_angles(owner_->rotation);
            std::memcpy(weapon_angle_bits_, bits, sizeof bits);
            weapon_rotation_set_ = true;
            // The serial rises with each new matrix, so a gun can compare it with the serial it
            // last placed its mount by.
            ++weapon_rotation_serial_;
        }
        const CMatrix3& rotation = weapon_rotation_;
        const bool mirror = owner_->has_class(OBJECT_MIRROR);
        bool blocked = false;
        CVector3 mirrored;
        if (mirror) {
            const CVector3 camera = environment != nullptr ? environment->get_camera_direction() : CVector3(0, 0, 1);
            // A mirror fires only when the camera direction and the owner's direction point
            // against each other (negative dot product). Without an environment, the camera
            // direction is (0, 0, 1).
            blocked = !(camera.Dot(owner_->direction) < 0.0f);
            if (!blocked)
                mirrored = rts_math_reflect(owner_->direction, -camera);
        }
        for (R<rts_gun_c>& handle : guns_) {
            rts_gun_c& gun = *handle;
            gun.place_mount(rotation, weapon_rotation_serial_, owner_->position, !mirror);
            if (mirror && !blocked)
                gun.set_world_direction(mirrored);
            const bool hit = gun.select_target(candidates, aim_target_);
            if (hit)
                any_target = true;
            // A shot needs the gun ready at t, a mirror that is not blocked, and a target chosen
            // by this gun. A failed fire also ceases fire.
            if (gun.is_ready_to_fire(t) && !blocked && hit) {
                if (gun.fire(environment, t, dt, aim_target_))
                    fired_ = true;
                else
                    gun.cease_fire();
            } else {
                gun.cease_fire();
            }
        }
    }
    // The aim stays only while some gun chose a target (or the ram aim is close); otherwise it is
    // dropped.
    aim_valid_ = any_target;
    if (!any_target && aim_target_)
        aim_target_ = empty_handle();
}

void rts_behaviour_c::cease_fire_all()
{
    for (R<rts_gun_c>& gun : guns_)
        gun->cease_fire();
    aim_valid_ = false;
    aim_target_ = empty_handle();
}

void rts_behaviour_c::forget_object(const R<rts_object_c>& object)
{
    for (R<rts_gun_c>& gun : guns_)
        gun->forget_target(object);
    // Compares addresses only, so an aim at an object whose memory is reused is dropped as well.
    if (aim_target_.Get() == object.Get()) {
        aim_valid_ = false;
        aim_target_ = empty_handle();
    }
}

void rts_behaviour_c::reissue_move(const CVector3& point, rts_environment_c* environment, bool move_only)
{
    if (owner_ == nullptr || environment == nullptr)
        return;
    // Without a side, the world's command_object gives the goal, or the point itself is used when
    // there is no world. The body is turned freely and steered there.
    if (owner_->side == nullptr) {
        rts_world_c* world = environment->get_world();
        const CVector3 goal =
            world != nullptr ? world->command_object(owner_, point, CMatrix3::Identity(), true) : point;
        owner_->get_body()->free_turning();
        owner_->get_body()->set_goal_point(goal);
        return;
    }
    if (owner_->has_class(OBJECT_MISSILE | OBJECT_LASER))
        return;
    // Through the environment's order operation (not issued locally: it runs wherever the launch runs), so
    // that the order queue, and with it the savegame, holds the move; exactly to the point, which the
    // launch chose clear of every other unit and goal: a free place looked for near it could lie behind
    // the launcher, where the object would stop on the launch point and shut it.
    environment->move_group(rts_object_array_t(1, owner_), point, move_only, false, true);
}
