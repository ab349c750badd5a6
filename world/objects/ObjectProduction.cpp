// Production and launching: the production queue, the waiting product, placing buildings, and launching
// produced and carried objects where nobody stands.

#include "world/objects/Object.h"

#include <algorithm>

#include "world/behaviour/Behaviour.h"
#include "world/body/BodyMath.h"
#include "world/body/MotionController.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/environment/WorldSimulation.h"
#include "world/objects/ObjectInternals.h"
#include "world/objects/Species.h"

using rts_object_internals::kPi;

// ---- launching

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

namespace {

// The radius within which an object stands for the launch's distance tests: its own, or its box's when it
// has none.
float standing_radius(const rts_object_c& o) { return o.radius > 0.0f ? o.radius : o.box_radius(); }

} // namespace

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
        const float reach = standing_radius(*other) + r + (goals && !other->cannot_move() ? margin : 0.0f);
        if ((other->position - spot).Length() < reach)
            return false;
        if (goals && other->get_body() != nullptr && !other->get_body()->has_arrived() &&
            (other->get_body()->get_goal_point() - spot).Length() < reach)
            return false;
    }
    return world == nullptr || !world->is_goal_taken(spot, standing_radius(product));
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
        const float reach = standing_radius(*other) + r;
        if ((other->position - (from + way * along)).Length() < reach)
            return false;
    }
    return true;
}

float rts_object_c::launch_clearance(const rts_object_c& product) const
{
    // The reach of every distance test at the launch point: the radius, or the box's when that is more.
    const auto reach = [](const rts_object_c& o) { return std::max(o.radius, o.box_radius()); };
    float next = reach(product);
    for (const rts_object_c* p : product_templates_)
        if (p != nullptr && !p->cannot_move())
            next = std::max(next, reach(*p));
    for (const rts_object_c* c : cargo_)
        if (c != nullptr)
            next = std::max(next, reach(*c));
    return reach(product) + next + rts_motion_controller_c::kArrivalDistance;
}

float rts_object_c::launch_distance(const rts_object_c& product) const
{
    const float ahead = 2.0f * radius;
    return product.cannot_move() ? ahead : std::max(ahead, launch_clearance(product));
}

bool rts_object_c::find_launch_place(rts_environment_c* environment, const rts_object_c& product, bool goals,
                                     CVector3& place, bool clear_way, int rings) const
{
    const CVector3 point = to_world_point(launch_place.position);
    const CVector3 heading = rts_math_unit(to_world_direction(launch_place.direction));
    const CVector3 goal = point + heading * launch_distance(product);
    const float clearance = goals ? launch_clearance(product) : 0.0f;
    // A product sent on drives there straight from the launch point: past nobody.
    const auto free = [&](const CVector3& spot) {
        return launch_spot_free(environment, product, spot, goals, false) &&
               (!goals || !clear_way || launch_way_clear(environment, product, point, spot));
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
    // A turret stays where it is set down: moved off its destination, it is kept out of the enemy's base.
    const bool by_enemies =
        product.cannot_move() && gather_launch_enemies(environment, product, goal, step * static_cast<float>(rings));
    for (int ring = 1; ring <= rings; ++ring) {
        const int count = 6 * ring;
        for (int j = 0; j < count; ++j) {
            const float angle = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(count);
            const CVector3 candidate = goal + (forward * exactmath::Cos(angle) + right * exactmath::Sin(angle)) *
                                                  (step * static_cast<float>(ring));
            // On the lane: level with the strip before its end and nearer its middle line than the half width.
            const float along = lane_length_squared > 0.0f ? (candidate - point).Dot(lane) / lane_length_squared : 1.0f;
            if (along < 1.0f && (candidate - (point + lane * std::max(along, 0.0f))).Length() < lane_half_width)
                continue;
            // A unit sent there stops up to the arrival distance short of it, on its straight way from the
            // launch point: that must leave the launch point free.
            if ((candidate - point).Length() < clearance)
                continue;
            if (by_enemies && launch_place_by_enemy(product, candidate))
                continue;
            if (free(candidate)) {
                place = candidate;
                return true;
            }
        }
    }
    return false;
}

bool rts_object_c::gather_launch_enemies(rts_environment_c* environment, const rts_object_c& product,
                                         const CVector3& centre, float reach) const
{
    launch_enemies_.clear();
    if (environment == nullptr || product.side == nullptr)
        return false;
    // A hair beyond the reach, for the rounding of the places computed.
    reach += 1.0f;
    // An enemy building is nearer a place than this launcher only if its surface lies nearer the place
    // than this launcher's surface does from the farthest place within the reach.
    const float own_gap = (centre - position).Length() + reach - standing_radius(*this);
    for (const rts_object_c* e = environment->get_head(); e != nullptr; e = e->get_next()) {
        if (e == this || e == &product || e->side == nullptr || e->is_projectile() || e->is_finished() ||
            !product.side->is_enemy(e->side))
            continue;
        if (e->guns_reach(centre, standing_radius(product) + reach) ||
            (e->cannot_move() && (e->position - centre).Length() - reach - standing_radius(*e) < own_gap))
            launch_enemies_.push_back(e);
    }
    return !launch_enemies_.empty();
}

bool rts_object_c::launch_place_by_enemy(const rts_object_c& product, const CVector3& spot) const
{
    // The product waiting to come out has its box's reach: its radius is measured as it enters the world.
    const float r = standing_radius(product);
    const float own_gap = (spot - position).Length() - standing_radius(*this);
    for (const rts_object_c* e : launch_enemies_)
        if (e->guns_reach(spot, r) ||
            (e->cannot_move() && (spot - e->position).Length() - standing_radius(*e) < own_gap))
            return true;
    return false;
}

bool rts_object_c::find_unit_place(rts_environment_c* environment, const rts_object_c& product, CVector3& place) const
{
    // A place the unit reaches straight from the launch point; else any free place farther out, which it
    // steers to round whoever stands in its way (a crowd of its side about the launcher keeps every
    // near place within the margin of somebody).
    return find_launch_place(environment, product, true, place) ||
           find_launch_place(environment, product, true, place, false, kLaunchRingsFar);
}

bool rts_object_c::can_launch(rts_environment_c* environment, const rts_object_c& product) const
{
    CVector3 place;
    if (product.has_class(OBJECT_STATIONARY))
        return find_launch_place(environment, product, false, place, true, kLaunchRingsFar);
    return launch_spot_free(environment, product, to_world_point(launch_place.position), false, true) &&
           find_unit_place(environment, product, place);
}

bool rts_object_c::launch_product(rts_environment_c* environment, rts_object_c* o)
{
    if (o == nullptr)
        return false;
    const CVector3 point = to_world_point(launch_place.position);
    CVector3 place = point;
    CVector3 goal = point;
    if (o->has_class(OBJECT_STATIONARY)) {
        if (!find_launch_place(environment, *o, false, place, true, kLaunchRingsFar))
            return false;
        goal = place;
    } else if (!launch_spot_free(environment, *o, point, false, true) || !find_unit_place(environment, *o, goal)) {
        // Sent on to a free place, never into the back of the last one out nor onto a unit standing at
        // the destination: with no free place the object waits, as it does while the launch point is
        // taken, and idle units of its side are sent off to make room.
        send_off_launch_point(environment, *o);
        return false;
    }
    put_out(environment, o, place, goal);
    return true;
}

void rts_object_c::put_out(rts_environment_c* environment, rts_object_c* o, const CVector3& place, const CVector3& goal)
{
    const CVector3 heading = rts_math_unit(to_world_direction(launch_place.direction));
    last_launch = time;
    state_flags |= OBJECT_STATE_LAUNCHED;
    o->time = time;
    o->launch(environment, place, rts_angles_of_direction(heading), CVector3(), CVector3());
    if ((state_flags & OBJECT_STATE_RALLY_POINT) != 0)
        o->set_rally_point(rally_point, false);
    o->get_behaviour()->reissue_move(goal, environment, true);
    o->state_flags |= OBJECT_STATE_LAUNCH_WAITING | OBJECT_STATE_HARVEST_SEARCH;
}

void rts_object_c::send_off_launch_point(rts_environment_c* environment, const rts_object_c& product)
{
    if (environment == nullptr || product.side == nullptr)
        return;
    const CVector3 point = to_world_point(launch_place.position);
    const float r = product.box_radius();
    for (rts_object_c* other = environment->get_head(); other != nullptr; other = other->get_next()) {
        if (other == this || other == &product || other->side != product.side || other->is_projectile() ||
            other->cannot_move() || other->is_finished() || other->get_body() == nullptr)
            continue;
        const float reach = standing_radius(*other) + r;
        if ((other->position - point).Length() >= reach)
            continue;
        // Idle, or busy with nothing but aiming at enemies beyond its guns from where it stands.
        if ((other->get_behaviour()->get_mode() != rts_behaviour_c::kIdle || other->is_busy()) &&
            !other->defends_out_of_reach(environment))
            continue;
        CVector3 place;
        if (find_launch_place(environment, *other, true, place, false, kLaunchRingsFar))
            environment->move_group(rts_object_array_t(1, other), place, true, false, true);
    }
}

bool rts_object_c::find_place_beside(rts_environment_c* environment, const rts_object_c& unit, float reach,
                                     const rts_object_array_t& movers, CVector3& place) const
{
    const rts_world_c* world = environment != nullptr ? environment->get_world() : nullptr;
    const float margin = world != nullptr ? world->get_goal_margin() : 0.0f;
    // The launch reach: the lane out from the launch point to the launch's destination, with room for
    // whatever comes out and for the units' own reach; this object's own, and every other launcher's of
    // the environment (a factory, depot, portal or transporter), so that the units never stand where
    // another's products or a portal's travellers come out.
    struct lane_t {
        CVector3 point, exit;
        float keep;
    };
    const auto lane_of = [&](const rts_object_c& launcher) {
        const CVector3 from = launcher.to_world_point(launcher.launch_place.position);
        const CVector3 ahead = rts_math_unit(launcher.to_world_direction(launcher.launch_place.direction));
        return lane_t{from, from + ahead * launcher.launch_distance(unit),
                      reach + launcher.launch_clearance(unit) + margin};
    };
    const auto off = [](const lane_t& l, const CVector3& spot) {
        const CVector3 lane = l.exit - l.point;
        const float length_squared = lane.Dot(lane);
        const float along =
            length_squared > 0.0f ? std::clamp((spot - l.point).Dot(lane) / length_squared, 0.0f, 1.0f) : 0.0f;
        return (spot - (l.point + lane * along)).Length() >= l.keep;
    };
    const lane_t own = lane_of(*this);
    const auto off_the_lane = [&](const CVector3& spot) {
        if (!off(own, spot))
            return false;
        if (environment != nullptr)
            for (const rts_object_c* other = environment->get_head(); other != nullptr; other = other->get_next())
                if (other != this && !other->is_finished() &&
                    other->has_class(OBJECT_FACTORY | OBJECT_DEPOT | OBJECT_PORTAL | OBJECT_TRANSPORTER) &&
                    !off(lane_of(*other), spot))
                    return false;
        return true;
    };
    // Nobody else stands or is bound there.
    const auto free = [&](const CVector3& spot) {
        if (environment == nullptr)
            return true;
        for (const rts_object_c* other = environment->get_head(); other != nullptr; other = other->get_next()) {
            if (other == this || other->is_projectile() || other->is_finished() ||
                std::find(movers.begin(), movers.end(), other) != movers.end())
                continue;
            const float near = standing_radius(*other) + reach + margin;
            if ((other->position - spot).Length() < near)
                return false;
            if (other->get_body() != nullptr && !other->get_body()->has_arrived() &&
                (other->get_body()->get_goal_point() - spot).Length() < near)
                return false;
        }
        return true;
    };
    // From straight behind the launch direction round both ways in twelfths of a turn, ring after ring
    // outward, each ring clear of this object by the units' reach and the margin.
    const CVector3 heading = rts_math_unit(to_world_direction(launch_place.direction));
    CVector3 back(-heading.x, 0.0f, -heading.z);
    back = back.Length() > 0.0f ? rts_math_unit(back) : CVector3(0.0f, 0.0f, -1.0f);
    const CVector3 side(back.z, 0.0f, -back.x);
    const float gap = standing_radius(*this) + reach + margin;
    const float step = std::max(2.0f * reach + margin, 1.0f);
    for (int ring = 0; ring < kBesideRings; ++ring) {
        const float distance = gap + step * static_cast<float>(ring);
        for (int j = 0; j < kBesideDirections; ++j) {
            // 0, +1, -1, +2, -2, ... twelfths: the nearest to straight behind first.
            const int turns = (j + 1) / 2 * (j % 2 == 1 ? 1 : -1);
            const float angle = 2.0f * kPi * static_cast<float>(turns) / static_cast<float>(kBesideDirections);
            const CVector3 spot =
                position + (back * exactmath::Cos(angle) + side * exactmath::Sin(angle)) * distance;
            if (off_the_lane(spot) && free(spot)) {
                place = spot;
                return true;
            }
        }
    }
    // Nowhere free: straight behind, beyond the lane and this object alike.
    const float lane_reach = std::max((own.point - position).Length(), (own.exit - position).Length());
    place = position + back * std::max(gap, lane_reach + own.keep);
    return false;
}

// ---- production

uint32_t rts_object_c::count_queued(const rts_object_c* object) const
{
    if (object == nullptr)
        return 0;
    return static_cast<uint32_t>(
        std::count(queue_prototypes_.begin(), queue_prototypes_.end(), object->get_prototype()));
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

void rts_object_c::drop_waiting_product()
{
    if (waiting_product_ != nullptr)
        waiting_product_->release();
    waiting_product_ = nullptr;
}

void rts_object_c::remove_queue_entry(std::size_t i)
{
    queue_prototypes_.erase(queue_prototypes_.begin() + static_cast<std::ptrdiff_t>(i));
    queue_ids_.erase(queue_ids_.begin() + static_cast<std::ptrdiff_t>(i));
    queue_names_.erase(queue_names_.begin() + static_cast<std::ptrdiff_t>(i));
    queue_spent_.erase(queue_spent_.begin() + static_cast<std::ptrdiff_t>(i));
}
