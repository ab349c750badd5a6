// The behaviours of an object's tick: production, selling, repair, regeneration, charging, shock waves,
// annihilators and obliterators, docking and cargo, launching and rally points, harvesting, stealth,
// healing and guarding. Rates are per second of game time; money moves through the side's fund.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/math/Angles.h"
#include "base/math/ExactMath.h"
#include "base/strings/StrUtil.h"
#include "engine/objects/GeomObject.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/environment/WorldSimulation.h"
#include "world/hooks/NetCommandFront.h"
#include "world/objects/Species.h"

namespace {

constexpr float kPi = 3.1415927f;

float sin_squared(float x)
{
    const float s = exactmath::Sin(x);
    return s * s;
}

// The object takes part in a running group action (a group move or attack).
bool in_group_action(const rts_object_c& o)
{
    const rts_behaviour_c* b = o.get_behaviour();
    return b != nullptr && b->in_group() && b->get_mode() != rts_behaviour_c::kIdle;
}

bool is_enemy_of(const rts_object_c& self, const rts_object_c& other)
{
    return self.side != nullptr && other.side != nullptr && self.side->is_enemy(other.side);
}

} // namespace

// ---- activity

bool rts_object_c::is_engaged() const
{
    if ((state_flags & (OBJECT_STATE_LAUNCHED | OBJECT_STATE_PLACED | OBJECT_STATE_MARKED)) != 0)
        return true;
    const rts_behaviour_c* b = behaviour_.get();
    return b != nullptr && (b->holds_target() || b->is_attacking() || b->has_fired());
}

bool rts_object_c::is_busy() const
{
    return !has_arrived() || (behaviour_ && behaviour_->get_mode() != rts_behaviour_c::kIdle) || is_engaged() ||
           is_launching() || is_building() || is_composing() || is_decomposing();
}

// ---- places

CVector3 rts_object_c::to_world_direction(const CVector3& local) const
{
    return matrix_from_angles(rotation).RotateVector(local);
}

CVector3 rts_object_c::get_work_point() const
{
    return has_class(OBJECT_HARVESTER) ? to_world_point(harvest_place) : position;
}

CVector3 rts_object_c::get_approach_point() const
{
    if (has_class(OBJECT_HARVESTER))
        return rts_math_unit(to_world_direction(harvest_place));
    return rts_math_unit(-direction);
}

void rts_object_c::place_body(const CVector3& point, const CVector3& angles, const CVector3& velocity,
                              const CVector3& angular_velocity_value)
{
    if (body_) {
        body_->free_turning();
        body_->set_position(point);
        body_->set_goal_point(point);
        body_->set_angles(angles);
        body_->set_speed(velocity.Length());
        body_->set_velocity(angular_velocity_value);
    }
    // The snapshot, so that the placement shows before the first tick.
    position = point;
    rotation = angles;
    direction = rts_direction_of_angles(angles);
    orientation = direction;
    linear_velocity = velocity;
    angular_velocity = angular_velocity_value;
}

void rts_object_c::launch(rts_environment_c* environment, const CVector3& point, const CVector3& angles,
                          const CVector3& linear_velocity_value, const CVector3& angular_velocity_value)
{
    place_body(point, angles, linear_velocity_value, angular_velocity_value);
    if (environment != nullptr)
        environment->add_object(this);
}

void rts_object_c::start_drifting(float drift)
{
    if (body_)
        body_->start_drifting(drift * 0.1f, drift);
    drift_radius = drift;
}

bool rts_object_c::launch_spot_free(rts_environment_c* environment, const rts_object_c& product, const CVector3& spot,
                                    bool goals, bool pass_buildings) const
{
    if (environment == nullptr)
        return true;
    const float r = product.box_radius();
    // A product sent to the spot stops as near it as a body counts arrival: it keeps the margin the world
    // keeps between reserved goals from every unit that moves, where it stands and where it is bound,
    // and from every goal the world reserved.
    const rts_world_c* world = goals ? environment->get_world() : nullptr;
    const float margin = world != nullptr ? world->get_goal_margin() : 0.0f;
    for (const rts_object_c* other = environment->get_head(); other != nullptr; other = other->get_next()) {
        if (other == this || other == &product || other->is_projectile() ||
            (pass_buildings && other->has_class(OBJECT_STATIONARY)))
            continue;
        const float reach = (other->radius > 0.0f ? other->radius : other->box_radius()) + r +
                            (goals && !other->cannot_move() ? margin : 0.0f);
        if ((other->position - spot).Length() < reach)
            return false;
        if (goals && other->get_body() != nullptr && !other->get_body()->has_arrived() &&
            (other->get_body()->get_goal_point() - spot).Length() < reach)
            return false;
    }
    return world == nullptr || !world->is_goal_taken(spot, product.radius > 0.0f ? product.radius : r);
}

bool rts_object_c::launch_way_clear(rts_environment_c* environment, const rts_object_c& product, const CVector3& from,
                                    const CVector3& to) const
{
    if (environment == nullptr)
        return true;
    const float r = product.box_radius();
    const CVector3 way = to - from;
    const float length_squared = way.Dot(way);
    for (const rts_object_c* other = environment->get_head(); other != nullptr; other = other->get_next()) {
        if (other == this || other == &product || other->is_projectile() || other->cannot_move())
            continue;
        const float along =
            length_squared > 0.0f ? std::clamp((other->position - from).Dot(way) / length_squared, 0.0f, 1.0f) : 0.0f;
        const float reach = (other->radius > 0.0f ? other->radius : other->box_radius()) + r;
        if ((other->position - (from + way * along)).Length() < reach)
            return false;
    }
    return true;
}

bool rts_object_c::find_launch_place(rts_environment_c* environment, const rts_object_c& product, bool goals,
                                     CVector3& place) const
{
    const CVector3 point = to_world_point(launch_place.position);
    const CVector3 heading = rts_math_unit(to_world_direction(launch_place.direction));
    const CVector3 goal = point + heading * (2.0f * radius);
    // A product sent on drives there straight from the launch point: past nobody.
    const auto free = [&](const CVector3& spot) {
        return launch_spot_free(environment, product, spot, goals, false) &&
               (!goals || launch_way_clear(environment, product, point, spot));
    };
    if (free(goal)) {
        place = goal;
        return true;
    }
    // The rings lie in the ground plane of the launch direction. Heading grows from +z toward +x, which
    // is clockwise seen from above: `right` is a quarter turn clockwise of `forward`.
    CVector3 forward(heading.x, 0.0f, heading.z);
    forward = forward.Length() > 0.0f ? rts_math_unit(forward) : CVector3(0.0f, 0.0f, 1.0f);
    const CVector3 right(forward.z, 0.0f, -forward.x);
    const float r = product.box_radius();
    // A hair over the diameter: products set down side by side in the rings must not meet by a rounding
    // of the launcher's turn.
    const float step = r > 0.0f ? 2.002f * r : 1.0f;
    const float lane_half_width = radius + r;
    const CVector3 lane = goal - point;
    const float lane_length_squared = lane.Dot(lane);
    for (int ring = 1; ring <= kLaunchRings; ++ring) {
        const int count = 6 * ring;
        for (int j = 0; j < count; ++j) {
            const float angle = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(count);
            const CVector3 candidate = goal + (forward * exactmath::Cos(angle) + right * exactmath::Sin(angle)) *
                                                  (step * static_cast<float>(ring));
            // On the lane: level with the strip before its end and nearer its middle line than the half width.
            const float along = lane_length_squared > 0.0f ? (candidate - point).Dot(lane) / lane_length_squared : 1.0f;
            if (along < 1.0f && (candidate - (point + lane * std::max(along, 0.0f))).Length() < lane_half_width)
                continue;
            if (free(candidate)) {
                place = candidate;
                return true;
            }
        }
    }
    return false;
}

bool rts_object_c::can_launch(rts_environment_c* environment, const rts_object_c& product) const
{
    CVector3 place;
    return product.has_class(OBJECT_STATIONARY)
               ? find_launch_place(environment, product, false, place)
               : launch_spot_free(environment, product, to_world_point(launch_place.position), false, true);
}

bool rts_object_c::launch_product(rts_environment_c* environment, rts_object_c* o)
{
    if (o == nullptr)
        return false;
    const CVector3 point = to_world_point(launch_place.position);
    const CVector3 heading = rts_math_unit(to_world_direction(launch_place.direction));
    const CVector3 destination = point + heading * (2.0f * radius);
    CVector3 place = point;
    CVector3 goal = destination;
    if (o->has_class(OBJECT_STATIONARY)) {
        if (!find_launch_place(environment, *o, false, place))
            return false;
        goal = place;
    } else {
        if (!launch_spot_free(environment, *o, point, false, true))
            return false;
        // Sent on to a free place, not into the back of the last one out: a unit that stops short of a
        // taken destination would in the end stand on the launch point and shut the launcher.
        if (!find_launch_place(environment, *o, true, goal))
            goal = destination;
    }
    last_launch = time;
    state_flags |= OBJECT_STATE_LAUNCHED;
    o->time = time;
    o->launch(environment, place, rts_angles_of_direction(heading), CVector3(), CVector3());
    if ((state_flags & OBJECT_STATE_RALLY_POINT) != 0)
        o->set_rally_point(rally_point, false);
    o->get_behaviour()->reissue_move(goal, environment, true);
    o->state_flags |= OBJECT_STATE_LAUNCH_WAITING | OBJECT_STATE_HARVEST_SEARCH;
    return true;
}

// ---- production

uint32_t rts_object_c::count_queued(const rts_object_c* object) const
{
    if (object == nullptr)
        return 0;
    return static_cast<uint32_t>(
        std::count(queue_prototypes_.begin(), queue_prototypes_.end(), object->get_prototype()));
}

uint32_t rts_object_c::get_cargo_fraction(const char* object_name) const
{
    if (object_name == nullptr)
        return 0;
    uint32_t n = 0;
    for (const rts_object_c* o : cargo_)
        if (StrCmpNoCase(o->name.c_str(), object_name) == 0)
            ++n;
    for (const CStr& queued : queue_names_)
        if (StrCmpNoCase(queued.c_str(), object_name) == 0)
            ++n;
    return n;
}

void rts_object_c::rebuild_product_templates(const std::vector<rts_object_c*>& prototypes)
{
    if (!has_class(OBJECT_BUILDER | OBJECT_FACTORY))
        return;
    product_templates_.clear();
    for (rts_object_c* p : prototypes)
        if (p != nullptr && p->cost > 0.0f && p->side == side)
            product_templates_.push_back(p);
}

bool rts_object_c::place_building(rts_environment_c* environment, rts_object_c* o)
{
    const CVector3 point = to_world_point(build_place.position);
    const CVector3 heading = rts_math_unit(to_world_direction(build_place.direction));
    o->time = time;
    o->place_body(point, rts_angles_of_direction(heading), CVector3(), CVector3());
    bool free = true;
    if (environment != nullptr)
        for (rts_object_c* other = environment->get_head(); other != nullptr && free; other = other->get_next())
            if (other != this && other != o && (other->position - point).Length() < other->radius + o->radius)
                free = false;
    if (free) {
        last_build = time;
        state_flags |= OBJECT_STATE_PLACED;
        if (environment != nullptr)
            environment->add_object(o);
        o->composition_start = time;
        if (o->composition_node_ != nullptr)
            o->composition_node_->start_animation(time, false);
        if ((state_flags & OBJECT_STATE_RALLY_POINT) != 0)
            o->set_rally_point(rally_point, false);
    }
    // The builder steps out of the footprint either way.
    if (environment != nullptr) {
        rts_object_array_t moved(1, this);
        environment->move_group(moved, point + heading * o->radius, false, false);
    }
    return free;
}

void rts_object_c::produce(rts_environment_c* environment, float dt)
{
    // 1. The first entry that may be produced now.
    std::size_t i = 0;
    for (; i < queue_prototypes_.size(); ++i) {
        const rts_object_c* p = queue_prototypes_[i];
        if (!p->has_class(OBJECT_SINGLE))
            break;
        bool living = false;
        if (environment != nullptr)
            for (const rts_object_c* o = environment->get_head(); o != nullptr && !living; o = o->get_next())
                living = o->prototype == p->prototype && !o->is_destroyed();
        if (!living)
            break;
    }
    if (i == queue_prototypes_.size())
        return;
    rts_object_c* p = queue_prototypes_[i];
    const double price = p->cost;
    // 2. Pay on.
    if (queue_spent_[i] < price) {
        const double amount =
            std::min(price - queue_spent_[i], static_cast<double>(side->get_production_efficiency()) * dt);
        if (side->get_fund() >= amount) {
            side->set_fund(side->get_fund() - amount);
            queue_spent_[i] += amount;
        }
    }
    // 3. Paid up: out it comes once the object is free. While there is no place for it, the object waits
    // here, made once, and the entry (paid) with it; it is tried again each tick.
    if (queue_spent_[i] < price || is_busy())
        return;
    rts_object_c* o = waiting_product(i);
    if (has_class(OBJECT_FACTORY) ? launch_product(environment, o) : place_building(environment, o)) {
        waiting_product_ = nullptr;
        remove_queue_entry(i);
    }
}

rts_object_c* rts_object_c::waiting_product(std::size_t i)
{
    if (waiting_product_ != nullptr && waiting_product_->id == queue_ids_[i])
        return waiting_product_;
    drop_waiting_product();
    waiting_product_ = queue_prototypes_[i]->clone_with_id(queue_ids_[i]);
    waiting_product_->name = queue_names_[i].c_str();
    return waiting_product_;
}

// ---- selling

float rts_object_c::get_retail_value() const { return side != nullptr ? side->retail_ratio * energy * cost : 0.0f; }

double rts_object_c::get_sale_value_owed() const
{
    if (!is_selling() || is_destroyed() || !is_decomposing())
        return 0.0;
    const float progress = effect_progress(decomposition_start, composition_duration, time);
    return static_cast<double>(get_retail_value()) * (1.0f - progress);
}

// ---- repair, regeneration, charging

void rts_object_c::repair_step(float dt)
{
    if ((state_flags & OBJECT_STATE_REPAIRING) == 0 || side == nullptr || is_finished())
        return;
    const double price = static_cast<double>(side->repair_ratio) * cost;
    const double remaining = price * (1.0 - energy);
    if (remaining > 0.0) {
        const double amount = std::min(remaining, static_cast<double>(side->get_repair_efficiency()) * dt);
        if (side->get_fund() >= amount) {
            side->set_fund(side->get_fund() - amount);
            set_energy(static_cast<float>(energy + amount / price));
        }
    }
    if (energy >= 1.0f)
        state_flags &= ~OBJECT_STATE_REPAIRING;
}

void rts_object_c::regeneration_step(float dt)
{
    const float rate = side != nullptr ? side->get_power_factor() * regeneration_efficiency : 0.0f;
    const float price = side != nullptr ? side->repair_ratio * cost : 0.0f;
    if (rate > 0.0f && energy < 1.0f && price > 0.0f)
        set_energy(energy + rate * dt / price);
}

void rts_object_c::charging_step(float dt)
{
    const float rate = side != nullptr ? side->get_power_factor() * charge_efficiency : 0.0f;
    if (rate > 0.0f)
        charged = std::min(1.0f, charged + rate * dt);
}

// ---- shock wave

void rts_object_c::shock_wave_step(rts_environment_c* environment, float dt)
{
    if (!is_shock_wave_running()) {
        if (shock_wave_node_ != nullptr)
            shock_wave_node_->stop_animation();
        return;
    }
    const float p = effect_progress(shock_wave_start, shock_wave_duration, time);
    const float range = side != nullptr ? side->shock_wave_range * radius * shock_wave_efficiency : 0.0f;
    const float r = range * sin_squared(p * kPi * 0.5f);
    const float k = sin_squared(p * kPi);
    if (r <= 0.0f || k <= 0.0f || environment == nullptr)
        return;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if ((o->position - position).Length() - o->radius > r)
            continue;
        const float f = get_shock_force(o) * k;
        if (f < 0.0f) {
            // A healing wave helps only its own side.
            if (side != nullptr && o->side == side)
                o->take_damage(f, nullptr, dt);
            continue;
        }
        if (o->side != nullptr && !(side != nullptr && side->is_enemy(o->side)))
            continue; // allies and the own side are spared
        if (has_class(OBJECT_RECLAIMER) && side != nullptr && o->resource_kind != RESOURCE_NONE) {
            const float damage = o->get_damage(f, nullptr);
            const float available = o->get_filled_amount();
            const float amount = damage == FLT_MAX ? available : std::min(available, damage * o->capacity * dt);
            if (amount > 0.0f) {
                o->set_filled(available - amount);
                credit(static_cast<double>(side->get_resource_quality(o)) * amount);
            }
        } else {
            o->take_damage(f, nullptr, dt);
        }
    }
}

// ---- annihilators and obliterators

void rts_object_c::set_annihilator(rts_object_c* template_object, uint32_t quota)
{
    if (annihilator_ != nullptr && annihilator_ != template_object)
        annihilator_->release();
    annihilator_ = template_object;
    annihilator_quota = quota;
}

void rts_object_c::set_obliterator(rts_object_c* template_object, uint32_t quota)
{
    if (obliterator_ != nullptr && obliterator_ != template_object)
        obliterator_->release();
    obliterator_ = template_object;
    obliterator_quota = quota;
}

void rts_object_c::release_annihilators(rts_environment_c* environment)
{
    if ((state_flags & OBJECT_STATE_ANNIHILATORS) == 0 || is_finished())
        return;
    rts_object_array_t candidates;
    if (environment != nullptr)
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if ((o->state_flags & OBJECT_STATE_HIDDEN) == 0 && !o->is_destroyed() && !o->is_moving() &&
                is_enemy_of(*this, *o))
                candidates.push_back(o);
    if (!candidates.empty() && annihilator_ != nullptr)
        for (uint32_t n = 0; n < annihilator_quota; ++n) {
            rts_object_c* a = annihilator_->clone();
            rts_object_c* target = candidates[n % candidates.size()];
            const CVector3 angles(rts_random_range(0.0f, kRtsTwoPi), rts_random_range(0.0f, kRtsPi), 0.0f);
            a->time = time;
            a->get_behaviour()->set_target(R<rts_object_c>(target));
            a->launch(environment, position, angles, CVector3(), CVector3());
            rts_keep_on_target(environment, a, target);
        }
    state_flags &= ~OBJECT_STATE_ANNIHILATORS;
}

void rts_object_c::release_obliterators(rts_environment_c* environment)
{
    if ((state_flags & OBJECT_STATE_OBLITERATORS) == 0 || is_finished() || is_busy())
        return;
    // A blast's obliterators come out through the launch point as long as it is free; while it is taken
    // they wait on board. (A savegame without the count releases one quota.)
    if (obliterators_left_ == 0)
        obliterators_left_ = obliterator_quota;
    while (obliterator_ != nullptr && obliterators_left_ > 0 && can_launch(environment, *obliterator_)) {
        rts_object_c* o = obliterator_->clone();
        o->set_tactics(2, false);
        o->state_flags |= OBJECT_STATE_FROM_CARRIER;
        if (!launch_product(environment, o)) {
            o->release();
            break;
        }
        --obliterators_left_;
    }
    if (obliterator_ == nullptr || obliterators_left_ == 0)
        state_flags &= ~OBJECT_STATE_OBLITERATORS;
}

// ---- docking and cargo

void rts_object_c::update_fill_from_cargo()
{
    if (capacity > 0.0f)
        fill_fraction = std::clamp(static_cast<float>(cargo_.size()) / capacity, 0.0f, 1.0f);
    else
        fill_fraction = cargo_.empty() ? 0.0f : 1.0f;
}

void rts_object_c::take_aboard(rts_environment_c* environment, rts_object_c* o)
{
    if (o == nullptr)
        return;
    state_flags |= OBJECT_STATE_TOOK_ABOARD;
    // Out of the environment, and so out of the world: its docking ends and the dock is free again.
    if (environment != nullptr)
        environment->remove_object(o);
    cargo_.push_back(o);
    update_fill_from_cargo();
    // The passenger is aboard: the dock is free for the next (a transporter takes on until it is full).
    if (behaviour_->get_occupant().Get() == o)
        behaviour_->set_occupant(R<rts_object_c>());
    if (!has_class(OBJECT_DEPOT))
        return;
    if (side != nullptr && o->has_class(OBJECT_HARVESTER)) {
        credit(o->get_filled_amount());
        o->fill_fraction = 0.0f;
    }
    cargo_.pop_back();
    update_fill_from_cargo();
    if (!launch_product(environment, o)) {
        // The launch place is taken: the depot keeps it (its load already paid) and unloads it as soon
        // as the place is free.
        cargo_.push_back(o);
        update_fill_from_cargo();
        state_flags |= OBJECT_STATE_UNLOADING;
    }
}

void rts_object_c::unload_step(rts_environment_c* environment)
{
    if (cargo_.empty()) {
        state_flags &= ~OBJECT_STATE_UNLOADING;
        return;
    }
    rts_object_c* o = cargo_.back();
    if (!launch_product(environment, o))
        return; // the launch place is taken: again next tick
    cargo_.pop_back();
    update_fill_from_cargo();
    if (behaviour_->get_occupant().Get() == o)
        behaviour_->set_occupant(R<rts_object_c>());
    if (cargo_.empty())
        state_flags &= ~OBJECT_STATE_UNLOADING;
}

// ---- harvesting

void rts_object_c::harvest_load_step(float dt)
{
    if (!behaviour_->is_collecting())
        return;
    R<rts_object_c> source = behaviour_->get_harvest_source();
    if (!source)
        return;
    rts_object_c& t = *source;
    const float rate = side->get_harvest_efficiency() * dt;
    float amount = 0.0f;
    if (t.resource_kind != RESOURCE_NONE) {
        amount = std::min(rate, t.get_filled_amount());
        t.set_filled(t.get_filled_amount() - amount);
    } else if (has_class(OBJECT_PARASITIC)) {
        t.take_damage(get_parasite_force(&t), nullptr, dt);
        amount = rate;
    }
    const float gained = side->get_resource_quality(&t) * amount;
    if (capacity > 0.0f)
        set_filled(get_filled_amount() + gained);
    else
        credit(gained);
}

bool rts_object_c::is_harvestable_by(const rts_object_c& h) const
{
    if (is_moving() || is_finished())
        return false;
    if (!(h.get_completion() * h.fill_fraction < 1.0f) || h.side == nullptr)
        return false;
    if (side != nullptr && !h.side->is_enemy(side))
        return false;
    const float quality = h.side->get_resource_quality(this);
    if (!(quality > 0.0f && quality >= 0.5f))
        return false;
    if (resource_kind == RESOURCE_NONE && !h.has_class(OBJECT_PARASITIC))
        return false;
    // The harvester keeps up with what it harvests, as the harvest order asks.
    for (int i = 0; i < 4; ++i)
        if (!(h.get_motion_limit(i) >= 1.5f * get_motion_limit(i)))
            return false;
    return true;
}

void rts_object_c::harvest_search(rts_environment_c* environment)
{
    state_flags &= ~OBJECT_STATE_HARVEST_SEARCH;
    if (environment == nullptr)
        return;
    rts_object_array_t found;
    const float range = get_sensor_range();
    const auto gather = [&](const CVector3& from, bool deposits_only) {
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o != this && (!deposits_only || o->resource_kind != RESOURCE_NONE) && !o->is_destroyed() &&
                o->is_visible_from(from, range) && o->is_harvestable_by(*this))
                found.push_back(o);
    };
    gather(position, false);
    // A harvester that has worked a field and sees no source where its launch left it (a depot may
    // launch it away from the field, farther than its sensors reach) goes back to the field it knows:
    // the deposits within its sensor range of the place where its last source stood (deposits stay
    // where they are; what a parasitic harvester drained may have gone anywhere). Without them it
    // would stand there, empty, for good.
    if (found.empty() && behaviour_->is_harvest_bound())
        gather(behaviour_->get_harvest_point(), true);
    if (!found.empty()) {
        rts_object_array_t me(1, this);
        environment->harvest(found, me, false);
    }
}

rts_object_c* rts_object_c::find_nearest_depot(rts_environment_c* environment) const
{
    return nearest_depot(environment, false);
}

rts_object_c* rts_object_c::nearest_depot(rts_environment_c* environment, bool that_takes_it) const
{
    rts_object_c* nearest = nullptr;
    float best = FLT_MAX;
    if (environment == nullptr)
        return nullptr;
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
        if (o == this || !o->has_class(OBJECT_DEPOT) || o->side != side || o->is_finished())
            continue;
        if (that_takes_it && (!(radius < o->dock_radius) || !o->is_visible_to(*this)))
            continue;
        const float d = (o->position - position).Length();
        if (d < best) {
            best = d;
            nearest = o;
        }
    }
    return nearest;
}

void rts_object_c::return_to_depot(rts_environment_c* environment)
{
    if (!(capacity > 0.0f) || !behaviour_->get_loading() || side == nullptr)
        return;
    if (rts_object_c* depot = nearest_depot(environment, true)) {
        rts_object_array_t me(1, this);
        environment->dock_object(depot, me, false);
    }
}

// ---- sensors, stealth, healing and guarding

float rts_object_c::get_sensor_range() const
{
    if (side == nullptr || is_finished())
        return 0.0f;
    return side->get_sensor_range() * sensor_efficiency * radius;
}

bool rts_object_c::skips_target(const rts_object_c& other) const { return rts_target_skip_c(*this).skips(other); }

rts_target_skip_c::rts_target_skip_c(const rts_object_c& object) : position_(object.position)
{
    if (object.is_finished())
        rule_ = rule_t::every;
    else if (!object.can_attack())
        rule_ = rule_t::none;
    else
        rule_ = object.has_class(OBJECT_HEALER) ? rule_t::sensed_and_hurt : rule_t::sensed;
    if (rule_ == rule_t::sensed || rule_ == rule_t::sensed_and_hurt)
        range_ = object.get_sensor_range();
}

bool rts_target_skip_c::skips(const rts_object_c& other) const
{
    switch (rule_) {
    case rule_t::every: return true;
    case rule_t::none: return false;
    default: break;
    }
    if (other.is_destroyed() || (other.position - position_).Length() > range_)
        return true;
    return rule_ == rule_t::sensed_and_hurt && other.get_energy() >= 0.5f;
}

bool rts_object_c::is_visible_to(const rts_object_c& observer) const
{
    return is_visible_from(observer.position, observer.get_sensor_range());
}

bool rts_object_c::is_visible_from(const CVector3& point, float range) const
{
    return (state_flags & OBJECT_STATE_HIDDEN) == 0 && range >= (position - point).Length();
}

void rts_object_c::stealth_step(rts_environment_c* environment)
{
    state_flags &= ~OBJECT_STATE_HIDDEN;
    if (is_engaged() || (state_flags & OBJECT_STATE_HIT) != 0 || is_finished())
        return;
    if (environment != nullptr)
        for (const rts_object_c* d = environment->get_head(); d != nullptr; d = d->get_next())
            if (d != this && d->has_class(OBJECT_STEALTH_DETECTOR) && is_visible_to(*d))
                return;
    state_flags |= OBJECT_STATE_HIDDEN;
}

void rts_object_c::guard_search(rts_environment_c* environment)
{
    if (environment == nullptr || !has_class(OBJECT_HEALER | OBJECT_MILITARY | OBJECT_GUARD))
        return;
    // One sensor range for the whole walk; the distance comes before the tests of role and side. Healers
    // and soldiers look only at the units of sides (no projectiles): the environment keeps them in one
    // array; a guard looks at the whole object list for missiles.
    const float range = get_sensor_range();
    const float range_squared = range * range;
    rts_object_array_t& found = search_scratch_;
    found.clear();
    auto consider = [&](rts_object_c* o) {
        if (o == this || o->is_destroyed() || (o->state_flags & OBJECT_STATE_HIDDEN) != 0)
            return;
        const CVector3 d = o->position - position;
        if (d.Dot(d) > range_squared)
            return;
        bool take = false;
        if (has_class(OBJECT_HEALER) && !o->is_projectile() && is_same_side(*o) && o->energy < 0.5f)
            take = true;
        if (!take && has_class(OBJECT_MILITARY) && !o->is_projectile() && is_enemy_of(*this, *o))
            take = tactics == 1 || tactics == 2 || o->is_engaged() || in_group_action(*o);
        if (!take && has_class(OBJECT_GUARD) && o->has_class(OBJECT_MISSILE) && is_enemy_of(*this, *o))
            take = true;
        if (take)
            found.push_back(o);
    };
    // The environment's index gives the objects that may lie within the range, in the walk's order.
    const auto order =
        has_class(OBJECT_GUARD) ? rts_environment_c::near_order_t::list : rts_environment_c::near_order_t::units;
    for (rts_object_c* o : environment->objects_near(position, range, order))
        consider(o);
    if (!found.empty()) {
        rts_object_array_t me(1, this);
        environment->attack_group_to_group(found, me, tactics == 2, false);
    }
}

// ---- the steps of the tick, in their order

void rts_object_c::behaviour_steps(rts_environment_c* environment, float dt)
{
    regeneration_step(dt);
    repair_step(dt);
    charging_step(dt);
    if (has_class(OBJECT_HARVESTER) && side != nullptr && !is_finished())
        harvest_load_step(dt);
    // The rally step: the first order of a launched object once it is free.
    if ((state_flags & OBJECT_STATE_LAUNCH_WAITING) != 0 && !is_busy()) {
        if ((state_flags & OBJECT_STATE_RALLY_POINT) != 0 && environment != nullptr) {
            rts_object_array_t me(1, this);
            environment->move_group(me, rally_point, false, false);
        }
        state_flags &= ~(OBJECT_STATE_RALLY_POINT | OBJECT_STATE_LAUNCH_WAITING);
    }
    if (has_class(OBJECT_HARVESTER) && (state_flags & OBJECT_STATE_HARVEST_SEARCH) != 0 && !is_busy())
        harvest_search(environment);
    if (has_class(OBJECT_HARVESTER) && !is_busy())
        return_to_depot(environment);
    if ((can_attack() || has_class(OBJECT_KAMIKAZE)) && !is_busy())
        guard_search(environment);
    if (has_class(OBJECT_DEPOT | OBJECT_TRANSPORTER) && (state_flags & OBJECT_STATE_UNLOADING) != 0 && !is_busy())
        unload_step(environment);
    if (has_class(OBJECT_BUILDER | OBJECT_FACTORY) && side != nullptr && !is_finished())
        produce(environment, dt);
    release_annihilators(environment);
    release_obliterators(environment);
}
