#pragma once
// Pictures painted from numbers: the lens-flare picture of a flare definition and a round, soft light
// spot, both centred in the image. They work on every image format; an image that is not valid is
// left alone.

#include <cstdint>

class image_c;
class flare_desc_c;

// Fills the image with black (alpha 0) and adds glow, dot, disc, ring, rays and random streaks onto it.
void flare_texture_render(image_c& image, const flare_desc_c& flare);
// Writes a spot that is brightest at the centre and reaches 0 on the circle of diameter
// min(width, height): cos(d x pi / min(width, height))^exponent x intensity x 255.
void spot_texture_render(image_c& image, float exponent, float intensity);

// The random-streak state shared by every flare picture of the run (16 bits matter); it starts at
// 87968337 and carries on from picture to picture.
uint32_t flare_streak_state();
void set_flare_streak_state(uint32_t state);
