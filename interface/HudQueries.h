#pragma once
// What the read-outs, the radar, the overlays and the prompts ask of the game model, in one place: an
// object's attack, its ranges, its value and whether an environment holds anything the player can
// select.
//
// Main thread only.

class rts_environment_c;
class rts_object_c;

namespace hud_queries {

// The object's behaviour state attacks (false without one).
bool is_attacking(const rts_object_c* object);
// Where the object's attack aims: a shot's or beam's target; any other object's aim target while it
// attacks; null for none.
rts_object_c* attack_target(const rts_object_c* object);
// The object's value (its cost), never negative.
float positive_value(const rts_object_c* object);
// Capacity x fill fraction of a uranium deposit, else 0.
float uranium_amount(const rts_object_c* object);
// Bounding radius x the side's sensor range x the object's sensor efficiency; 0 without a side or while
// the object is destroyed or sold.
float sensor_range(const rts_object_c* object);
// The side's shock-wave range x the bounding radius x the object's shock-wave efficiency; 0 without a
// side.
float shock_wave_range(const rts_object_c* object);
// The charge efficiency times the side's power factor; 0 without a side.
float charge_rate(const rts_object_c* object);
// Selectable, or not hidden.
bool is_selectable_or_visible(const rts_object_c* object);
// Some object of the environment is selectable.
bool has_selectable_object(const rts_environment_c* environment);
} // namespace hud_queries
