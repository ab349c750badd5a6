#pragma once
// What the HUD elements that select and command share: selecting and unselecting one object, the tests
// of an order's target, the speaker of a group and the speeches the HUD plays through the environment.
//
// Main thread only.

#include <cstdint>

#include "world/hooks/ObjectArray.h"

class rts_environment_c;
class rts_object_c;

namespace hud_selection {

// Sets the selected state of a selectable object; answers whether it did.
bool select(rts_object_c* object);
void unselect(rts_object_c* object);
bool is_selected(const rts_object_c* object);

// Whether orders may name the object as their target or member: not a shot or beam, not teleporting,
// not destroyed, and with a side or a resource kind.
bool can_receive_orders(const rts_object_c* object);

// The nearest depot of the object's side in the environment (by distance between positions; the first
// of equal ones), null when there is none.
rts_object_c* find_nearest_depot(rts_environment_c* environment, const rts_object_c* object);

// The object with the highest class priority above `floor` (strictly greater replaces, so the first
// wins ties); null when none is above it.
rts_object_c* highest_priority(const rts_object_array_t& objects, float floor);

// The object's class speeches, one picked at random, queued in the environment (nothing without a class
// or speeches).
void play_request_speech(rts_environment_c* environment, rts_object_c* object);
void play_acknowledge_speech(rts_environment_c* environment, rts_object_c* object);
// The selected object with the highest class priority: its request speech (selection) or its
// acknowledge speech (order).
void play_selection_speech(rts_environment_c* environment);
void play_order_speech(rts_environment_c* environment);

// Every object of the environment's list that is selected, in list order.
void collect_selected(rts_environment_c* environment, rts_object_array_t& out);

} // namespace hud_selection
