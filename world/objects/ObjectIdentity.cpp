// What an object is: its side, class and standing, and the object lists that find objects by name and id.

#include "world/objects/Object.h"

#include <atomic>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

// The object must not be a projectile, a portal, finished, launched from a carrier or still
// composing, and its side must be active.
bool rts_object_c::is_selectable() const
{
    return !is_projectile() && side != nullptr && side->active && !has_class(OBJECT_PORTAL) && !is_finished() &&
           (state_flags & OBJECT_STATE_FROM_CARRIER) == 0 && !is_composing();
}

bool rts_object_c::is_standing() const { return !is_projectile() && !is_finished(); }

// An object with no body, or one that cannot move, counts as arrived.
bool rts_object_c::has_arrived() const { return body_ == nullptr || cannot_move() || body_->has_arrived(); }

// Indices 0 to 3 select the speed limit, acceleration, deceleration and turning acceleration; any
// other index gives 0. is_harvestable_by compares these four between harvester and source.
float rts_object_c::get_motion_limit(int index) const
{
    const rts_motion_controller_c& c = body_->get_controller();
    switch (index) {
    case 0: return c.speed_limit;
    case 1: return c.acceleration;
    case 2: return c.deceleration;
    case 3: return c.turning_acceleration;
    default: return 0.0f;
    }
}

uint32_t rts_object_c::get_gun_count() const { return behaviour_ ? behaviour_->get_gun_count() : 0; }

bool rts_object_c::is_teleporting() const
{
    return behaviour_ && behaviour_->get_mode() == rts_behaviour_c::kTeleporting;
}

const char* rts_object_c::get_species_name() const { return side ? side->name.c_str() : "(None)"; }

const char* rts_object_c::get_class_name() const
{
    return object_class_ ? object_class_->get_name().c_str() : "(None)";
}

float rts_object_c::get_priority() const { return object_class_ ? object_class_->priority : 0.0f; }

float rts_object_c::get_distance_attack_weight() const { return side ? side->distance_attack_weight : 1.0f; }

float rts_object_c::get_priority_attack_weight() const { return side ? side->priority_attack_weight : 0.0f; }

// ---- the object list

rts_object_c* rts_object_list_c::find_object(const char* name) const
{
    // Names are matched case-insensitively, and the first match in list order wins. When nothing
    // matches, a fatal error is logged and null is returned.
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (StrCmpNoCase(o->name.c_str(), name) == 0)
            return o;
    ErrorLog::Fatal("RTS", name, "Could not find object!");
    return nullptr;
}

rts_object_c* rts_object_list_c::find_object_of_type(const rts_object_c* object) const
{
    // Returns the first object sharing the prototype. Unlike the name and id lookups, a miss
    // returns null without logging.
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (o->prototype == object->prototype)
            return o;
    return nullptr;
}

rts_object_c* rts_object_list_c::find_object_by_id(uint32_t id) const
{
    for (rts_object_c* o = head_; o != nullptr; o = o->next_)
        if (o->id == id)
            return o;
    ErrorLog::Fatal("RTS", "Could not find object!");
    return nullptr;
}

namespace {
// One counter is shared by all lists, so every link or unlink takes a stamp no other list holds,
// and a changed stamp shows that the list changed.
std::atomic<uint64_t> g_list_stamps{0}; // the last stamp that any object list took
} // namespace

void rts_object_list_c::link_head(rts_object_c* object)
{
    // An object already in any list is ignored, so an object sits in at most one list. The same
    // check is made in link_tail.
    if (object != nullptr && object->list_ == nullptr)
        link_between(object, nullptr, head_);
}

void rts_object_list_c::link_tail(rts_object_c* object)
{
    if (object != nullptr && object->list_ == nullptr)
        link_between(object, tail_, nullptr);
}

void rts_object_list_c::link_between(rts_object_c* object, rts_object_c* previous, rts_object_c* next)
{
    object->previous_ = previous;
    object->next_ = next;
    (previous != nullptr ? previous->next_ : head_) = object;
    (next != nullptr ? next->previous_ : tail_) = object;
    object->list_ = this;
    ++count_;
    stamp_ = g_list_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

void rts_object_list_c::unlink(rts_object_c* object)
{
    // Objects belonging to another list are left alone.
    if (object == nullptr || object->list_ != this)
        return;
    if (object->previous_ != nullptr)
        object->previous_->next_ = object->next_;
    else
        head_ = object->next_;
    if (object->next_ != nullptr)
        object->next_->previous_ = object->previous_;
    else
        tail_ = object->previous_;
    // Clearing the links and list_ lets the object be linked again later.
    object->previous_ = object->next_ = nullptr;
    object->list_ = nullptr;
    --count_;
    stamp_ = g_list_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}
