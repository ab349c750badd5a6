/*
 * Fills a flare description with its defaults: black parts, unit brightness and sizes, zero ray
 * and streak counts, and a quarter-turn rotation, ready for a reader to overwrite field by field.
 */
#include "engine/flare/FlareDesc.h"

flare_desc_c::flare_desc_c()
    : colour{0.0f, 0.0f, 0.0f}, brightness(1.0f), size(1.0f), glow_colour{0.0f, 0.0f, 0.0f}, glow_size(1.0f),
      glow_power(6.0f), dot_colour{0.0f, 0.0f, 0.0f}, dot_size(1.0f), dot_power(2.0f), ring_colour{0.0f, 0.0f, 0.0f},
      ring_size(0.22f), ring_thickness(0.02f), disc_colour{0.0f, 0.0f, 0.0f}, disc_size(0.97f), disc_rim(0.06f),
      rotation_angle(1.5707964f), primary_ray_count(0), primary_ray_size(1.0f), primary_ray_thickness(0.07f),
      primary_ray_brightness(0.18f), secondary_ray_count(0), secondary_ray_size(0.5f), secondary_ray_thickness(0.07f),
      secondary_ray_brightness(0.1f), random_streak_count(0), random_streak_size(1.0f),
      random_streak_thickness(0.016666668f), random_streak_brightness(0.03f)
{}
