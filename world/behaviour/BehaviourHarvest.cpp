// The harvester's own step over its harvest record's sources, and its choice of source: bind the
// nearest free source, drive to it, turn the work point toward it, load until full or the source is
// gone, turn away, then take the next free source or finish.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/math/ExactMath.h"
#include "base/containers/CList.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

namespace {

using source_node_t = CListNode<rts_object_c>;

// A bodiless object counts as facing and still, so states 2 and 4 pass at once for it.
bool facing_and_still(const rts_object_c& o)
{
    const rts_physical_object_c* body = o.get_body();
    return body == nullptr || (body->is_facing_goal() && !body->is_moving());
}

// An empty list counts as all occupied, which ends harvesting in state 4.
bool all_occupied(const CList<R<rts_object_c>>& sources)
{
    for (const source_node_t* n = sources.GetHeadNode(); n != sources.GetSentinel(); n = n->next)
        if (!n->element->get_behaviour()->is_occupied())
            return false;
    return true;
}

// The plain and the parasitic choice differ only in the second filter.
template <class Skip>
bool choose(const CList<R<rts_object_c>>& sources, const CVector3& from, R<rts_object_c>& out, Skip skip)
{
    // Keeps the nearest source that is neither occupied nor skipped. A later source replaces the
    // chosen one only when nearer by more than 0.001, so with distances 5.0 then 4.9995 the first
    // is kept. With no eligible source, out is left untouched and false is returned.
    const source_node_t* chosen = nullptr;
    float best = 0.0f;
    for (const source_node_t* n = sources.GetHeadNode(); n != sources.GetSentinel(); n = n->next) {
        const rts_object_c& s = *n->element;
        if (s.get_behaviour()->is_occupied() || skip(s))
            continue;
        const float d = (s.position - from).Length();
        if (chosen == nullptr || d + 0.001f < best) {
            chosen = n;
            best = d;
        }
    }
    if (chosen == nullptr)
        return false;
    out = chosen->element;
    return true;
}

} // namespace

bool rts_behaviour_c::choose_source(const CList<R<rts_object_c>>& sources, R<rts_object_c>& out) const
{
    // Once a source has been bound, distances are measured from that source's position in
    // harvest_point_, not from where the harvester now is. Empty sources (fill fraction 0) are
    // skipped.
    const CVector3 from = harvest_bound_ ? harvest_point_ : owner_->position;
    return choose(sources, from, out, [](const rts_object_c& s) { return s.get_fill_fraction() == 0.0f; });
}

bool rts_behaviour_c::choose_parasitic_source(const CList<R<rts_object_c>>& sources, R<rts_object_c>& out) const
{
    const CVector3 from = harvest_bound_ ? harvest_point_ : owner_->position;
    // The parasitic choice skips sources whose bodies are moving. It still takes empty ones.
    return choose(sources, from, out,
                  [](const rts_object_c& s) { return s.get_body() != nullptr && s.get_body()->is_moving(); });
}

CVector3 rts_behaviour_c::get_source_approach(R<rts_object_c> source) const
{
    // Puts the source's centre at the distance the owner's work point lies from the owner's
    // centre, on the line from the source's work point toward the owner. For example, with the
    // work point 3 ahead of the owner, the goal is 3 from the source's centre on the owner's side.
    const float r = (owner_->get_work_point() - owner_->position).Length();
    const CVector3 u = rts_math_unit(owner_->position - source->get_work_point());
    return source->position + u * r;
}

CVector3 rts_behaviour_c::get_parasitic_approach(R<rts_object_c> source) const
{
    const CVector3 work = owner_->get_work_point();
    const float r = (work - owner_->position).Length();
    const CVector3 u = rts_math_unit(owner_->position - work);
    // Clamping keeps Acos inside its domain when rounding pushes the dot product just past ±1.
    const float c = std::clamp(u.Dot(-owner_->direction), -1.0f, 1.0f);
    const CMatrix3 turn = CMatrix3::RotationX(exactmath::Acos(c));
    const CVector3 q = turn.RotateVector(source->get_approach_point()) * r;
    return source->get_work_point() + q;
}

void rts_behaviour_c::harvest_step(const CList<R<rts_object_c>>& sources, float t1, float t2,
                                   rts_environment_c* target_environment)
{
    rts_physical_object_c* body = owner_->get_body();
    const bool maneuverable = owner_->has_class(OBJECT_MANEUVERABLE);
    // States that continue run again within the same call, so binding a new source and steering to
    // it happen in one step. States that return wait for a later call.
    for (;;) {
        switch (harvest_state_) {
        case 0: {
            const bool parasitic = owner_->has_class(OBJECT_HARVESTER) && owner_->has_class(OBJECT_PARASITIC);
            R<rts_object_c> chosen;
            // Without a free source, the state stays 0 and the choice is retried on the next call.
            if (!(parasitic ? choose_parasitic_source(sources, chosen) : choose_source(sources, chosen)))
                return;
            harvest_source_ = chosen;
            // Marking the source occupied keeps other harvesters' choose calls from taking it.
            chosen->get_behaviour()->set_occupied(true);
            harvest_engaged_ = true;
            harvest_bound_ = true;
            harvest_point_ = chosen->position;
            const CVector3 point = parasitic ? get_parasitic_approach(chosen) : get_source_approach(chosen);
            steer_to(target_environment, point, CMatrix3::Identity(), true);
            harvest_state_ = 1;
            continue;
        }
        case 1:
            // If harvest_engaged_ has been cleared since binding, the harvester chooses again at
            // once.
            if (!harvest_engaged_) {
                harvest_state_ = 0;
                continue;
            }
            if (body != nullptr && !body->has_arrived())
                return;
            hold_upright(false);
            if (maneuverable && body != nullptr && harvest_source_) {
                const CVector3 w = rts_math_unit(owner_->get_work_point() - owner_->position);
                const CVector3 s = rts_math_unit(harvest_source_->position - owner_->position);
                // Turns so that the work point's side faces the source. If the work point lies
                // straight ahead, w equals the direction and the goal reduces to s, facing the
                // source directly.
                body->turn_to(owner_->direction - w + s);
            }
            harvest_state_ = 2;
            return;
        case 2:
            if (!harvest_engaged_) {
                release_upright();
                if (body != nullptr)
                    body->free_turning();
                harvest_state_ = 0;
                continue;
            }
            if (facing_and_still(*owner_))
                harvest_state_ = 3;
            return;
        case 3:
            // loading_ is set again on every step while loading lasts. Loading ends when the
            // harvester is exactly full or is disengaged.
            if (owner_->get_fill_fraction() != 1.0f && harvest_engaged_) {
                loading_ = true;
                return;
            }
            set_harvest_engaged(false);
            if (maneuverable && body != nullptr)
                body->turn_to(-body->get_direction());
            harvest_state_ = 4;
            return;
        case 4:
            if (!facing_and_still(*owner_))
                return;
            release_upright();
            if (body != nullptr)
                body->free_turning();
            // Another source is taken only if some source is still free, the harvester is not full
            // and it is not engaged. Otherwise state 5, which does nothing further.
            if (!all_occupied(sources) && owner_->get_fill_fraction() != 1.0f && !harvest_engaged_) {
                harvest_state_ = 0;
                continue;
            }
            harvest_state_ = 5;
            return;
        default: return;
        }
    }
    (void)t1;
    (void)t2;
}
