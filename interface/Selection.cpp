/*
 * Implements the HUD's shared selection helpers. The selected state is one bit of each object's
 * state flags. Group speech runs from collect_selected, which walks the environment's object list,
 * to highest_priority, which picks the speaker, to play_from, which picks one cue at random and
 * queues it through the environment. play_selection_speech stays silent while the environment is
 * inactive, but play_order_speech has no such test.
 */
#include "interface/Selection.h"

#include <cfloat>
#include <cstdlib>

#include "base/math/Random.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/sound/Speech.h"

namespace hud_selection {

bool select(rts_object_c* object)
{
    if (!object->is_selectable())
        return false;
    // Setting the flag only for selectable objects means callers that select every object of a
    // kind leave the unselectable ones out without a test of their own.
    object->state_flags |= OBJECT_STATE_SELECTED;
    return true;
}

void unselect(rts_object_c* object) { object->state_flags &= ~OBJECT_STATE_SELECTED; }

bool is_selected(const rts_object_c* object) { return (object->state_flags & OBJECT_STATE_SELECTED) != 0; }

bool can_receive_orders(const rts_object_c* object)
{
    if (object->is_projectile() || object->is_destroyed() || object->is_teleporting())
        return false;
    return object->get_species() != nullptr || object->resource_kind != RESOURCE_NONE;
}

rts_object_c* find_nearest_depot(rts_environment_c* environment, const rts_object_c* object)
{
    return object->find_nearest_depot(environment);
}

rts_object_c* highest_priority(const rts_object_array_t& objects, float floor)
{
    rts_object_c* best = nullptr;
    // Starting at `floor` means an object whose priority only equals the floor is never picked.
    // With priorities 2, 5, 5 the first 5 replaces the 2 and the second 5 does not replace it, so
    // the earlier object speaks.
    float top = floor;
    for (rts_object_c* o : objects)
        if (o->get_priority() > top) {
            top = o->get_priority();
            best = o;
        }
    return best;
}

namespace {

void play_from(rts_environment_c* environment, rts_speech_list_c& list)
{
    // An empty speech list returns here, so no random number is drawn and nothing is queued.
    if (list.get_count() == 0)
        return;
    const float r = EffectsRandomRange(0.0f, 1.0f);
    // The pick may come back null, and then no speech is queued.
    if (rts_speech_c* cue = list.pick(r))
        environment->play_speech(cue);
}

} // namespace

void play_request_speech(rts_environment_c* environment, rts_object_c* object)
{
    if (object != nullptr && object->get_object_class() != nullptr)
        play_from(environment, object->get_object_class()->requests());
}

void play_acknowledge_speech(rts_environment_c* environment, rts_object_c* object)
{
    if (object != nullptr && object->get_object_class() != nullptr)
        play_from(environment, object->get_object_class()->acknowledges());
}

void collect_selected(rts_environment_c* environment, rts_object_array_t& out)
{
    // The output is cleared first, so it holds only this call's selection, in list order.
    out.clear();
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (is_selected(o))
            out.push_back(o);
}

void play_selection_speech(rts_environment_c* environment)
{
    if (!environment->is_active())
        return;
    rts_object_array_t selected;
    collect_selected(environment, selected);
    // With nothing selected highest_priority gives null, and play_request_speech then plays
    // nothing.
    play_request_speech(environment, highest_priority(selected, -FLT_MAX));
}

void play_order_speech(rts_environment_c* environment)
{
    rts_object_array_t selected;
    collect_selected(environment, selected);
    play_acknowledge_speech(environment, highest_priority(selected, -FLT_MAX));
}

} // namespace hud_selection
