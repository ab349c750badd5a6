// Cargo: what a depot or transporter takes aboard, carries and unloads.

#include "world/objects/Object.h"

#include <algorithm>

#include "base/strings/StrUtil.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"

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
