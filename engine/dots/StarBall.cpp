/*
 * Fills a dot table once at construction with stars at random radii and directions around a
 * centre. Each star gets one random share along the line between two colours. Nothing changes
 * afterwards, and the inherited apply draws the table as it was filled.
 */
#include "engine/dots/StarBall.h"

#include "base/math/Random.h"
#include "base/math/Vector3.h"

namespace {
constexpr float kStarBallPi = 3.1415927f;
constexpr float kStarBallTwoPi = 6.2831855f;
} // namespace

star_ball_c::star_ball_c(const char* name, uint32_t count, const float* centre, float radius_min, float radius_max,
                         const float* colour_min, const float* colour_max, float size_min, float size_max,
                         bool additive, bool smooth, renderer_c* renderer)
    : dots_c(name, count, 1.0f, radius_min + radius_max, size_min, size_max, radius_min, radius_max, additive, smooth,
             renderer)
{
    dot_c* dots = get_dots();
    // When the table could not be allocated the count is 0, so the loop is skipped.
    const uint32_t n = get_count();
    for (uint32_t i = 0; i < n; ++i) {
        // A point on Z at a random radius, turned by a random angle in 0..2π about Y and then 0..π
        // about X.
        CVector3 p(0.0f, 0.0f, EffectsRandomRange(radius_min, radius_max));
        p.RotateY(EffectsRandomRange(0.0f, kStarBallTwoPi));
        p.RotateX(EffectsRandomRange(0.0f, kStarBallPi));
        dots[i].position[0] = p.x + centre[0];
        dots[i].position[1] = p.y + centre[1];
        dots[i].position[2] = p.z + centre[2];
        // One share serves all three channels, so each colour lies on the line from colour_min to
        // colour_max; 0.5 gives the midpoint.
        const float k = EffectsRandomRange(0.0f, 1.0f);
        for (int c = 0; c < 3; ++c)
            dots[i].colour[c] = colour_min[c] + (colour_max[c] - colour_min[c]) * k;
    }
}
