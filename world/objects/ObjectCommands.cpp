// The commands to one object: each is carried out here and sent through the command hook as the hook
// decides.

#include "world/objects/Object.h"

#include <algorithm>

#include "engine/objects/GeomObject.h"
#include "world/body/PhysicalBody.h"
#include "world/hooks/NetCommandFront.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"

// A destroyed or undamageable object ignores the command entirely, so a repeated destroy neither
// changes state nor reaches the hook.
void rts_object_c::destroy(bool issued_locally)
{
    if (is_destroyed() || !is_damageable())
        return;
    hook_carry_out(
        hook_, issued_locally,
        [&] {
            // One assignment drops every bit covered by OBJECT_STATE_FINISH_CLEARS and marks the
            // object destroyed, so no cleared state survives alongside the destroyed flag.
            state_flags = (state_flags & ~OBJECT_STATE_FINISH_CLEARS) | OBJECT_STATE_DESTROYED;
            set_energy(0.0f); // refused now that the object is destroyed: the energy stays as it was
            state_flags &= ~(OBJECT_STATE_SELECTED | OBJECT_STATE_POINTED);
            if (side != nullptr && !is_projectile()) // a shot that lands is spent, not lost
                side->note_lost();
            // The refund is paid only when refund_ratio times cost is positive, and it is computed
            // in double: a ratio of 0.5 on a cost of 200 credits 100.0.
            if (side != nullptr && side->refund_ratio * cost > 0.0f)
                credit(static_cast<double>(side->refund_ratio) * cost);
            // The explosion starts last, after the flags, the loss count and the refund are
            // settled.
            start_explosion(time);
        },
        [&](CNetCommandFront& hook) {
            // A destroyed projectile is never reported through the hook; only other objects send
            // event__destroyObject.
            if (!is_projectile())
                hook.event__destroyObject(this);
        });
}

void rts_object_c::sell(bool issued_locally)
{
    if (!can_be_sold())
        return;
    hook_carry_out(
        hook_, issued_locally,
        [&] {
            // The selling flag replaces the cleared states, and decomposition_start stamps the
            // current time so that the decomposition can be measured from it.
            state_flags = (state_flags & ~OBJECT_STATE_FINISH_CLEARS) | OBJECT_STATE_SELLING;
            state_flags &= ~(OBJECT_STATE_SELECTED | OBJECT_STATE_POINTED);
            decomposition_start = time;
            if (composition_node_ != nullptr)
                composition_node_->start_animation(time, false);
            // Without a decomposition to pay over, the whole retail value is paid now.
            if (!(composition_duration > 0.0f))
                credit(get_retail_value());
        },
        [&](CNetCommandFront& hook) { hook.event__sellObject(this); });
}

// Repair needs an owning side that allows repair and an object that is not finished; otherwise
// nothing runs and nothing is sent.
void rts_object_c::repair(bool issued_locally)
{
    if (side == nullptr || !side->repair_allowed || is_finished())
        return;
    hook_carry_out(
        hook_, issued_locally,
        [&] {
            // A running burst (the perturbation that apply_impact starts) is stopped on every
            // accepted repair, even when the repairing flag is not set afterwards.
            if (body_->is_burst_running())
                body_->stop_burst();
            const bool priced = side->repair_ratio * cost > 0.0f;
            // The flag is set only once, only on repairable objects, only when the side's
            // repair_ratio times cost is positive, and only below full energy; for example, energy
            // 1.0 or repair_ratio 0 leaves it off.
            if ((state_flags & OBJECT_STATE_REPAIRING) == 0 && has_class(OBJECT_REPAIRABLE) && priced && energy < 1.0f)
                state_flags |= OBJECT_STATE_REPAIRING;
        },
        [&](CNetCommandFront& hook) { hook.event__repairObject(this); });
}

void rts_object_c::disrepair(bool issued_locally)
{
    // Disrepair has no guard: it always clears the flag, and it goes to the hook even when the
    // object was not repairing.
    hook_carry_out(
        hook_, issued_locally, [&] { state_flags &= ~OBJECT_STATE_REPAIRING; },
        [&](CNetCommandFront& hook) { hook.event__disrepairObject(this); });
}

void rts_object_c::blast(bool issued_locally)
{
    // Only an exact full charge of 1.0 allows a blast; any partial charge ignores the command.
    if (charged != 1.0f)
        return;
    hook_carry_out(
        hook_, issued_locally,
        [&] {
            charged = 0.0f;
            // The shock-wave clock is stamped when either a node or a positive duration exists, so
            // a wave with a duration but no node is still timed.
            if (shock_wave_node_ != nullptr || shock_wave_duration > 0.0f) {
                shock_wave_start = time;
                if (shock_wave_node_ != nullptr)
                    shock_wave_node_->start_animation(time, false);
            }
            if (annihilator_ != nullptr && annihilator_quota > 0)
                state_flags |= OBJECT_STATE_ANNIHILATORS;
            if (obliterator_ != nullptr && obliterator_quota > 0) {
                state_flags |= OBJECT_STATE_OBLITERATORS;
                // Obliterators accumulate: two blasts with a quota of 3 before any is launched
                // leave 6 pending, while annihilators only get their flag.
                obliterators_left_ += obliterator_quota;
            }
        },
        [&](CNetCommandFront& hook) { hook.event__blast(this); });
}

void rts_object_c::set_rally_point(const CVector3& point, bool issued_locally)
{
    hook_carry_out(
        hook_, issued_locally,
        [&] {
            rally_point = point;
            state_flags |= OBJECT_STATE_RALLY_POINT;
        },
        [&](CNetCommandFront& hook) { hook.event__setRallyPoint(this, point); });
}

void rts_object_c::unload(bool issued_locally)
{
    // Unloading needs the depot or transporter role, an unfinished object, no unload already
    // running, and cargo to unload.
    if (!has_class(OBJECT_DEPOT | OBJECT_TRANSPORTER) || is_finished() || (state_flags & OBJECT_STATE_UNLOADING) != 0 ||
        cargo_.empty())
        return;
    hook_carry_out(
        hook_, issued_locally, [&] { state_flags |= OBJECT_STATE_UNLOADING; },
        [&](CNetCommandFront& hook) { hook.event__unload(this); });
}

bool rts_object_c::build_object(rts_object_c* product, const char* product_name, uint32_t queued_id,
                                bool issued_locally)
{
    // The product must be one of this builder's own template pointers, compared by identity; a
    // rejected order returns false and never reaches the hook.
    if (side == nullptr || !has_class(OBJECT_BUILDER | OBJECT_FACTORY) ||
        std::find(product_templates_.begin(), product_templates_.end(), product) == product_templates_.end())
        return false;
    hook_carry_out(
        hook_, issued_locally,
        [&] {
            queue_prototypes_.push_back(product);
            // A zero id draws a fresh one from rts_next_object_id with OBJECT_ID_QUEUED or-ed in;
            // a non-zero id is kept as given.
            queue_ids_.push_back(queued_id != 0 ? queued_id : (rts_next_object_id() | OBJECT_ID_QUEUED));
            // A null or empty display name falls back to the prototype's own name.
            queue_names_.emplace_back(product_name != nullptr && *product_name ? product_name : product->name.c_str());
            // The four queues grow together, so index i describes one entry in each; the spent
            // amount starts at zero and is what cancel_build refunds.
            queue_spent_.push_back(0.0);
        },
        [&](CNetCommandFront& hook) { hook.event__buildObject(product, this, queued_id, product_name); });
    return true;
}

void rts_object_c::cancel_build(rts_object_c* product, bool issued_locally)
{
    if (side == nullptr || !has_class(OBJECT_BUILDER | OBJECT_FACTORY))
        return;
    hook_carry_out(
        hook_, issued_locally,
        [&] {
            // The scan runs from the back, so only the most recently queued entry of that product
            // is cancelled: in a queue A, B, A, cancelling A removes index 2 and credits its spent
            // amount.
            for (std::size_t i = queue_prototypes_.size(); i-- > 0;)
                if (queue_prototypes_[i] == product) {
                    credit(queue_spent_[i]);
                    remove_queue_entry(i);
                    break;
                }
        },
        [&](CNetCommandFront& hook) { hook.event__cancelBuildObject(product, this, 0); });
}

void rts_object_c::set_tactics(uint32_t value, bool issued_locally)
{
    // Only military objects accept tactics; the value goes to the hook as a signed 32-bit number.
    if (!has_class(OBJECT_MILITARY))
        return;
    hook_carry_out(
        hook_, issued_locally, [&] { tactics = value; },
        [&](CNetCommandFront& hook) { hook.event__setTactic(this, static_cast<int32_t>(value)); });
}
