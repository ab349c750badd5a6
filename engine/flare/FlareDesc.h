#pragma once
// flare_desc_c: the plain record from which a lens-flare picture is painted (ProceduralTextures.h):
// main colour, brightness and size; glow, dot, ring and disc; the rotation angle; and three families
// of rays and streaks. The FLARE file reader and the model-scene readers fill it; a flare texture
// request points to one. The field order is the record's order (the texture cache prints it as 38
// words in this order).

#include <cstdint>

class flare_desc_c {
public:
    // The defaults: every colour black, brightness and size 1, no rays or streaks.
    flare_desc_c();

    float colour[3];
    float brightness;
    float size;

    float glow_colour[3];
    float glow_size;
    float glow_power;

    float dot_colour[3];
    float dot_size;
    float dot_power;

    float ring_colour[3];
    float ring_size;
    float ring_thickness;

    float disc_colour[3];
    float disc_size;
    float disc_rim;

    float rotation_angle; // radians

    int32_t primary_ray_count;
    float primary_ray_size;
    float primary_ray_thickness;
    float primary_ray_brightness;

    int32_t secondary_ray_count;
    float secondary_ray_size;
    float secondary_ray_thickness;
    float secondary_ray_brightness;

    int32_t random_streak_count;
    float random_streak_size;
    float random_streak_thickness;
    float random_streak_brightness;
};
