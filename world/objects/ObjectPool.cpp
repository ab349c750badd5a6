// A prototype's pool: instances cloned from it, released back to it and reset for their next life.

#include "world/objects/Object.h"

#include <algorithm>
#include <cfloat>

#include "base/errors/ErrorLog.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectId.h"
#include "world/objects/ObjectInternals.h"
#include "world/volume/BoundingVolume.h"

using rts_object_internals::clone_node;

rts_object_c* rts_object_c::clone()
{
    // Always draws from this object's prototype. It reuses a pooled instance with a fresh id
    // carrying the pool bit, or copies the prototype when the pool is empty. Both cases count as
    // an instance out.
    rts_object_c* p = prototype;
    rts_object_c* o = nullptr;
    if (p->pool_.empty()) {
        o = new rts_object_c(*p);
    } else {
        o = p->pool_.back();
        p->pool_.pop_back();
        o->id = rts_next_object_id() | OBJECT_ID_FROM_POOL;
    }
    ++p->instances_out_;
    return o;
}

rts_object_c* rts_object_c::clone_with_id(uint32_t id)
{
    // Restoring the counter means the clone uses up no id, and the given id replaces whatever
    // clone assigned.
    const uint32_t last = rts_last_object_id();
    rts_object_c* o = clone();
    rts_set_object_ids(last);
    o->id = id;
    return o;
}

void rts_object_c::release()
{
    if (is_active())
        ErrorLog::Fatal("RTS", name.c_str(), "Could not release active object!");
    // A released prototype is deleted only once no instances remain out.
    if (is_prototype()) {
        // Its holder lets it go; instances still out read it when they come back: it waits for the last.
        released_ = true;
        end_if_let_go(this);
        return;
    }
    rts_object_c* p = prototype;
    reset_from_prototype();
    // Capacity doubles 0, 1, 2, 4 and so on, and is reserved ahead of the push.
    if (p->pool_.size() == p->pool_capacity_) {
        p->pool_capacity_ = p->pool_capacity_ == 0 ? 1 : p->pool_capacity_ * 2;
        p->pool_.reserve(p->pool_capacity_);
    }
    p->pool_.push_back(this);
    // Guarded so that the count never drops below zero.
    if (p->instances_out_ > 0)
        --p->instances_out_;
    // When the last instance of a released prototype returns, the prototype is deleted.
    end_if_let_go(p); // with its pool, this one too
}

void rts_object_c::end_if_let_go(rts_object_c* prototype)
{
    if (prototype->released_ && prototype->instances_out_ == 0)
        delete prototype;
}

void rts_object_c::reset_from_prototype()
{
    const rts_object_c& p = *prototype;
    // Brings a pooled instance back to its prototype's state. Cargo goes back into its own pools,
    // and every effect start returns to FLT_MAX, which effect_progress reads as not started.
    ranges_.rewind();
    sounds_.stop_all();
    operation_sounding_ = false;
    height_factor = p.height_factor;
    length_scale_ = p.length_scale_;
    // The body is a fresh copy of the prototype's.
    body_ = std::make_unique<rts_physical_object_c>(*p.body_);
    // The next life starts with a volume that has not swept anywhere yet.
    if (bounding_box_)
        volume_ = std::make_unique<rts_bounding_volume_c>(*bounding_box_, this);
    energy = p.energy;
    charged = p.charged;
    fill_fraction = p.fill_fraction;
    for (rts_object_c* o : cargo_)
        o->release();
    cargo_.clear();
    drop_waiting_product();
    obliterators_left_ = 0;
    last_launch = FLT_MAX;
    last_build = FLT_MAX;
    queue_prototypes_.clear();
    queue_ids_.clear();
    queue_names_.clear();
    queue_spent_.clear();
    composition_start = decomposition_start = shock_wave_start = explosion_start = FLT_MAX;
    tactics = p.tactics;
    target_id = 0;
    under_way_ = false;
    copy_behaviour_and_state(p);
}

bool rts_object_prototype_in_use(const rts_layout_c* level, const rts_object_c* prototype)
{
    // A null prototype is never in use. Without a level, only instances out count. Otherwise, any
    // object in the level that is an instance of the prototype, or has it among its product
    // templates or production queue, keeps it in use.
    if (prototype == nullptr)
        return false;
    if (prototype->get_instances_out() > 0)
        return true;
    if (level == nullptr)
        return false;
    for (const auto& environment : level->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            const auto& templates = o->product_templates();
            const auto& queued = o->get_queue_prototypes();
            if (o->get_prototype() == prototype ||
                std::find(templates.begin(), templates.end(), prototype) != templates.end() ||
                std::find(queued.begin(), queued.end(), prototype) != queued.end())
                return true;
        }
    return false;
}
