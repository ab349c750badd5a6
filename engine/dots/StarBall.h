#pragma once
// star_ball_c: a dot cloud filled once with random stars in a spherical shell around a centre, each
// coloured between two colours.

#include "engine/dots/Dots.h"

class star_ball_c : public dots_c {
public:
    // Near 1, far rmin + rmax, dot depths rmin and rmax; the stars come from the engine's random
    // generator, drawn in a fixed order per star.
    star_ball_c(const char* name, uint32_t count, const float* centre, float radius_min, float radius_max,
                const float* colour_min, const float* colour_max, float size_min, float size_max, bool additive,
                bool smooth, renderer_c* renderer);
    star_ball_c(const star_ball_c& other) = default;

    process_c* clone() const override { return new star_ball_c(*this); }
};
