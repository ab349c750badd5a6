// The spatial index of the environment's objects and the searches that read it (objects near a point,
// the steering's neighbours, the search for a shut way), and the surroundings the environment answers
// a body's steering with.

#include "world/environment/Environment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "world/behaviour/Behaviour.h"
#include "world/body/BodySteering.h"
#include "world/environment/WorldSimulation.h"

// ---- the spatial index

namespace {

// World units a side of the index's cells: about the reach of the steering's and the guard's searches.
constexpr float kIndexCell = 32.0f;

} // namespace

const rts_environment_c::index_entry_t* rts_environment_c::index_entry_of(const rts_object_c* object) const
{
    const uint32_t slot = object->spatial_slot;
    if (slot < index_entries_.size() && index_entries_[slot].object == object)
        return &index_entries_[slot];
    return nullptr;
}

void rts_environment_c::index_add(rts_object_c* object, bool unit)
{
    if (index_entry_of(object) != nullptr)
        return;
    uint32_t slot;
    if (!index_free_.empty()) {
        slot = index_free_.back();
        index_free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(index_entries_.size());
        index_entries_.emplace_back();
    }
    index_entry_t& e = index_entries_[slot];
    e.object = object;
    e.unit = unit;
    e.in_snapshot = !updating_objects_; // an object added during the updates is no neighbour until the next
    object->spatial_slot = slot;
    // The key where link_tail and link_head placed it: a projectile's after the last, another's before
    // the first.
    const int64_t key = object->is_projectile() ? tail_key_ : head_key_ - 1;
    const std::size_t live = index_entries_.size() - index_free_.size();
    if (key < 0 || (key >= static_cast<int64_t>(by_rank_.size()) &&
                    tail_key_ - head_key_ > static_cast<int64_t>(2 * live + 1024))) {
        index_rekey();
    } else {
        if (key >= static_cast<int64_t>(by_rank_.size())) {
            by_rank_.resize(std::max<std::size_t>(2 * by_rank_.size(), 1024), nullptr);
            rank_marks_.resize(by_rank_.size());
        }
        e.list_key = key;
        by_rank_[static_cast<std::size_t>(key)] = object;
        if (object->is_projectile())
            tail_key_ = key + 1;
        else
            head_key_ = key;
    }
    grid_.insert(slot, object->position);
    index_radius_ = std::max(index_radius_, object->radius);
    index_note_place(object->position);
}

void rts_environment_c::index_note_place(const CVector3& p)
{
    if (!updating_objects_ && std::isfinite(p.x) && std::isfinite(p.z) && !grid_.covers(p))
        index_layout_stale_ = true;
}

void rts_environment_c::index_lay_out()
{
    rts_ground_rect_t rect;
    for (const index_entry_t& e : index_entries_)
        if (e.object != nullptr)
            rect.add(e.object->position);
    grid_.layout_over(rect, kIndexCell);
    for (uint32_t slot = 0; slot < index_entries_.size(); ++slot)
        if (index_entries_[slot].object != nullptr)
            grid_.move(slot, index_entries_[slot].object->position);
    index_layout_stale_ = false;
}

void rts_environment_c::index_rekey()
{
    // Room for as many more objects as half the list at the head, and at the tail before the ranks grow.
    const std::size_t count = get_object_count();
    const std::size_t room = count / 2 + 256;
    head_key_ = static_cast<int64_t>(room);
    tail_key_ = head_key_;
    by_rank_.assign(count + 2 * room, nullptr);
    rank_marks_.resize(by_rank_.size());
    for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
        if (index_entry_of(o) != nullptr) {
            index_entries_[o->spatial_slot].list_key = tail_key_;
            by_rank_[static_cast<std::size_t>(tail_key_)] = o;
            ++tail_key_;
        }
}

void rts_environment_c::index_remove(rts_object_c* object)
{
    if (index_entry_of(object) == nullptr)
        return;
    const uint32_t slot = object->spatial_slot;
    grid_.erase(slot);
    by_rank_[static_cast<std::size_t>(index_entries_[slot].list_key)] = nullptr;
    index_entries_[slot] = index_entry_t();
    index_free_.push_back(slot);
    object->spatial_slot = rts_spatial_grid_c::kNone;
}

void rts_environment_c::refresh_index(rts_object_c* object)
{
    if (object == nullptr || index_entry_of(object) == nullptr)
        return;
    grid_.move(object->spatial_slot, object->position);
    index_radius_ = std::max(index_radius_, object->radius);
    index_note_place(object->position);
}

void rts_environment_c::index_refresh_all()
{
    bool outside = !grid_.is_laid_out() || index_layout_stale_;
    float radius = 0.0f;
    for (index_entry_t& e : index_entries_) {
        if (e.object == nullptr)
            continue;
        e.in_snapshot = true;
        const CVector3& p = e.object->position;
        radius = std::max(radius, e.object->radius);
        if (!outside && std::isfinite(p.x) && std::isfinite(p.z) && !grid_.covers(p))
            outside = true;
    }
    index_radius_ = radius;
    if (outside) {
        index_lay_out();
        return;
    }
    for (uint32_t slot = 0; slot < index_entries_.size(); ++slot)
        if (index_entries_[slot].object != nullptr)
            grid_.move(slot, index_entries_[slot].object->position);
}

template <class Keep>
bool rts_environment_c::index_gather(const CVector3& centre, float reach, near_order_t order, bool snapshot_only,
                                     const rts_object_c* skip, Keep&& keep, rts_object_array_t& out)
{
    if (index_layout_stale_)
        index_lay_out();
    // A query over more cells than there are objects costs more than the walk.
    const std::size_t cells = grid_.count_query_cells(centre, reach);
    if (cells == 0 || cells > index_entries_.size())
        return false;
    const bool units_only = order == near_order_t::units;
    // The cells' entries first, then the tests: the objects lie scattered in memory, so each is fetched
    // some entries before its test reads it, and the fetches overlap rather than wait one after another.
    gathered_slots_.clear();
    grid_.visit(centre, reach, [&](uint32_t slot) { gathered_slots_.push_back(slot); });
    const std::size_t count = gathered_slots_.size();
    constexpr std::size_t kAhead = 8;
    auto fetch = [&](std::size_t i) {
        if (const rts_object_c* o = index_entries_[gathered_slots_[i]].object)
            __builtin_prefetch(&o->position);
    };
    for (std::size_t i = 0; i < std::min(count, kAhead); ++i)
        fetch(i);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            fetch(i + kAhead);
        const index_entry_t& e = index_entries_[gathered_slots_[i]];
        if (e.object == skip || (snapshot_only && !e.in_snapshot) || (units_only && !e.unit) || !keep(*e.object))
            continue;
        rank_marks_.mark(static_cast<std::size_t>(e.list_key));
    }
    // The list holds the units latest first; units() earliest first.
    out.clear();
    rank_marks_.drain(units_only, [&](std::size_t rank) { out.push_back(by_rank_[rank]); });
    return true;
}

const rts_object_array_t& rts_environment_c::objects_near(const CVector3& centre, float distance, near_order_t order)
{
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    const float reach = std::fabs(distance) * (1.0f + 1e-4f) + 1e-2f;
    // Every object within the distance (3D), with room for the rounding of the callers' own tests; a
    // position that is not finite passes.
    const float reach_squared = reach * reach;
    auto within_reach = [&](const rts_object_c& o) {
        const CVector3 d = o.position - centre;
        return !(d.Dot(d) > reach_squared);
    };
    near_narrowed_ = false;
    if (mode == kSpatialIndexOff || !index_gather(centre, reach, order, false, nullptr, within_reach, near_)) {
        if (order == near_order_t::units)
            return units_;
        near_.clear();
        for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
            near_.push_back(o);
        return near_;
    }
    near_narrowed_ = true;
    if (mode == kSpatialIndexChecked) {
        // The objects within the distance, in order: the walk's and the index's.
        const float squared = distance * distance;
        auto within = [&](const rts_object_c* o) {
            const CVector3 d = o->position - centre;
            return !(d.Dot(d) > squared);
        };
        std::size_t at = 0;
        auto meet = [&](const rts_object_c* o) {
            if (!within(o))
                return;
            while (at < near_.size() && !within(near_[at]))
                ++at;
            if (at == near_.size() || near_[at] != o)
                rts_spatial_index_differs("objects near");
            ++at;
        };
        if (order == near_order_t::units) {
            for (const rts_object_c* o : units_)
                meet(o);
        } else {
            for (const rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
                meet(o);
        }
        for (; at < near_.size(); ++at)
            if (within(near_[at]))
                rts_spatial_index_differs("objects near");
    }
    return near_;
}

// ---- steering

rts_body_surroundings_i* rts_environment_c::surroundings_for(rts_object_c* object)
{
    neighbours_narrowed_ = false;
    shut_scope_gathered_ = false;
    if (!updating_objects_) {
        neighbours_.clear();
        for (rts_object_c* o = get_head(); o != nullptr; o = o->get_next())
            neighbours_.push_back(o);
    }
    steered_ = object;
    if (updating_objects_ && update_cursor_ < neighbours_.size() && neighbours_[update_cursor_] == object) {
        steered_index_ = update_cursor_;
    } else {
        auto it = std::find(neighbours_.begin(), neighbours_.end(), object);
        steered_index_ = static_cast<std::size_t>(it - neighbours_.begin());
    }
    return this;
}

CVector3 rts_environment_c::get_object_position() const { return steered_ ? steered_->position : CVector3(); }

float rts_environment_c::get_object_radius() const { return steered_ ? steered_->radius : 0.0f; }

void rts_environment_c::narrow_neighbours(const rts_way_scope_t& scope)
{
    // The search for a shut way has just gathered them for this scope.
    neighbours_narrowed_ = shut_scope_gathered_ && same_scope(scope, shut_scope_);
    shut_scope_gathered_ = false;
    if (neighbours_narrowed_)
        return;
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    if (mode == kSpatialIndexOff || steered_ == nullptr)
        return;
    // Each candidate within the steering's reach is kept when it may block the way (a position that is
    // not finite passes the reach).
    const float own = scope.spacing + scope.radius;
    const float scale = std::fabs(scope.spacing) + std::fabs(scope.radius);
    auto may_block = [&](const rts_object_c& o) {
        const float within = own + o.radius;
        const float room = within + (scale + std::fabs(o.radius)) * 1e-4f + 1e-2f;
        const CVector3 d = o.position - scope.position;
        return !(d.Dot(d) > room * room) && rts_way_may_block(scope, o.position, o.radius);
    };
    if (!index_gather(scope.position, steering_reach(scope), near_order_t::list, updating_objects_, steered_, may_block,
                      near_steered_))
        return;
    neighbours_narrowed_ = true;
    if (mode == kSpatialIndexChecked)
        check_neighbours(scope);
}

void rts_environment_c::check_neighbours(const rts_way_scope_t& scope) const
{
    // The neighbours that may block the way, in the order the steering meets them: the walk's and the
    // index's.
    auto counts = [&](const rts_object_c* o) { return rts_way_may_block(scope, o->position, o->radius); };
    std::size_t at = 0;
    for (std::size_t i = 0; i < neighbours_.size(); ++i) {
        if (i == steered_index_ || !counts(neighbours_[i]))
            continue;
        while (at < near_steered_.size() && !counts(near_steered_[at]))
            ++at;
        if (at == near_steered_.size() || near_steered_[at] != neighbours_[i])
            rts_spatial_index_differs("steering neighbours");
        ++at;
    }
    for (; at < near_steered_.size(); ++at)
        if (counts(near_steered_[at]))
            rts_spatial_index_differs("steering neighbours");
}

// The steerings an object skips the search for a shut way after a search that found its way open.
constexpr uint8_t kShutSearchPause = 7;

bool rts_environment_c::is_way_surely_shut(const rts_way_scope_t& scope, bool skip_own_group)
{
    const rts_spatial_index_mode_t mode = rts_spatial_index_mode();
    if (mode == kSpatialIndexOff || steered_ == nullptr || !(scope.distance > 0.0f))
        return false;
    index_entry_t* own = index_entry_of(steered_);
    if (own != nullptr && own->shut_search_pause > 0) {
        --own->shut_search_pause;
        return false;
    }
    if (index_layout_stale_)
        index_lay_out();
    // The neighbours the steering counts (as narrow_neighbours finds them), in the cells' order, until
    // those met shut every way.
    const rts_group_c* group = skip_own_group ? steered_group() : nullptr;
    rts_way_candidates_c candidates(scope.straight);
    float stretch[kRtsWayCandidates] = {};
    std::size_t added = 0;
    bool shut = false;
    // Those met are marked by their list keys: when they do not shut the way, they are the narrowed
    // neighbours the search reads next (every neighbour that adds to the sums), in order.
    const bool visited = grid_.visit(scope.position, steering_reach(scope), [&](uint32_t slot) {
        const index_entry_t& e = index_entries_[slot];
        if (shut || e.object == steered_ || (updating_objects_ && !e.in_snapshot))
            return;
        rts_way_sphere_t sphere;
        const unsigned rings = rts_way_blocking(scope, e.object->position, e.object->radius, sphere);
        if (rings == 0 || (group != nullptr && is_in_group(*e.object, group)))
            return;
        rank_marks_.mark(static_cast<std::size_t>(e.list_key));
        rts_way_add_stretch(candidates, rings, sphere, stretch);
        ++added;
        if (added % 8 == 0)
            shut = rts_way_surely_shut(scope, stretch, added);
    });
    shut = shut || rts_way_surely_shut(scope, stretch, added);
    near_steered_.clear();
    rank_marks_.drain(false, [&](std::size_t rank) { near_steered_.push_back(by_rank_[rank]); });
    // The checked mode narrows again, and compares with the walk.
    shut_scope_gathered_ = visited && !shut && mode != kSpatialIndexChecked;
    shut_scope_ = scope;
    if (shut && mode == kSpatialIndexChecked) {
        narrow_neighbours(scope);
        const rts_way_t way = rts_find_way(scope, *this, skip_own_group);
        if (way.free() || way.straight_blocked < kRtsFreeWayFraction)
            rts_spatial_index_differs("shut way");
    }
    if (own != nullptr)
        own->shut_search_pause = shut ? 0 : kShutSearchPause;
    return shut;
}

float rts_environment_c::steering_reach(const rts_way_scope_t& scope) const
{
    // A neighbour counts when |centre distance| - both radii <= spacing: its centre lies within the
    // spacing plus both radii, the other's at most the largest indexed radius (with room for the rounding).
    const float reach = scope.spacing + scope.radius + index_radius_;
    return reach + std::fabs(reach) * 1e-4f + 1e-2f;
}

bool rts_environment_c::same_scope(const rts_way_scope_t& a, const rts_way_scope_t& b)
{
    return std::memcmp(&a.position, &b.position, sizeof(CVector3)) == 0 &&
           std::memcmp(&a.goal, &b.goal, sizeof(CVector3)) == 0 &&
           std::memcmp(&a.radius, &b.radius, sizeof(float)) == 0 &&
           std::memcmp(&a.spacing, &b.spacing, sizeof(float)) == 0;
}

bool rts_environment_c::is_in_group(const rts_object_c& o, const rts_group_c* group)
{
    const rts_behaviour_c* b = o.get_behaviour();
    return group != nullptr && b != nullptr && b->in_group() && b->get_group() == group;
}

std::size_t rts_environment_c::get_neighbour_count() const
{
    if (neighbours_narrowed_)
        return near_steered_.size();
    return neighbours_.size() - (steered_index_ < neighbours_.size() ? 1 : 0);
}

const rts_object_c* rts_environment_c::neighbour(std::size_t index) const
{
    return neighbours_narrowed_ ? near_steered_[index] : neighbours_[index >= steered_index_ ? index + 1 : index];
}

rts_body_neighbour_t rts_environment_c::get_neighbour_place(std::size_t index) const
{
    const rts_object_c* o = neighbour(index);
    rts_body_neighbour_t n;
    n.position = o->position;
    n.radius = o->radius;
    return n;
}

rts_body_neighbour_t rts_environment_c::get_neighbour(std::size_t index) const
{
    const rts_object_c* o = neighbour(index);
    rts_body_neighbour_t n = get_neighbour_place(index);
    n.same_group = is_in_group(*o, steered_group());
    return n;
}

float rts_environment_c::get_group_spacing() const
{
    return steered_ != nullptr && world_ != nullptr ? world_->get_group_spacing(steered_) : 0.0f;
}

CVector3 rts_environment_c::command_goal(const CVector3& destination, bool exact)
{
    // A member of a formation group goes where its group's reservation holds a place for all of them;
    // the world sets its goal again on its group's step. A goal of its own would be left behind in the
    // world's list (and searched clear of its own group's place, far aside).
    if (steered_ == nullptr || world_ == nullptr || steered_group() != nullptr)
        return destination;
    return world_->command_object(steered_, destination, CMatrix3::Identity(), exact);
}

const rts_group_c* rts_environment_c::steered_group() const
{
    const rts_behaviour_c* b = steered_ != nullptr ? steered_->get_behaviour() : nullptr;
    return b != nullptr && b->in_group() ? b->get_group() : nullptr;
}
