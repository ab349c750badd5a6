/*
 * Computes per-point texture coordinates for one polygon from a texture_projection_c. A cubic
 * projection picks a planar axis from the normal of the first three points and then runs as
 * planar. Each point is moved by the centre, and its heading, pitch and bank rotations are undone.
 * Planar maps divide two components by the size, while cylindrical and spherical maps turn the
 * point into a heading and pitch through around_axis. A last pass shifts cylindrical and spherical
 * U values that jumped across the seam by one wrap width, pair by pair round the polygon.
 */
#include "image/projection/TextureProjection.h"

#include <cmath>

#include "base/math/Vector3.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = 0.5f * kPi;
// Two consecutive corners whose U values lie this far apart went across the seam of the map.
constexpr float kSeamGap = 0.8125f;

// The planar axis of a cubic map: the dominant component of the polygon's normal.
uint32_t cubic_axis(const float* p0, const float* p1, const float* p2)
{
    // Edges from the first point to the second and third; their cross product is the polygon's
    // normal, and its largest absolute component decides the axis.
    const CVector3 a{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const CVector3 b{p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const CVector3 n = a.Cross(b);
    const float x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
    // Ties fall through in a fixed order: with |n| = (3, 3, 1) x is not above y and z is below y,
    // so Y wins; with (1, 1, 1) or (0, 0, 5) Z wins.
    if (x > y && x > z)
        return PROJECTION_AXIS_X;
    if (x > y && z >= x)
        return PROJECTION_AXIS_Z;
    if (z < y)
        return PROJECTION_AXIS_Y;
    return PROJECTION_AXIS_Z;
}

// The three components whose heading (and pitch) place a point on a cylinder or sphere round `axis`.
void around_axis(uint32_t axis, const CVector3& q, float& a, float& b, float& c)
{
    // a and c give the heading round the axis and b the height used for the pitch; any axis value
    // other than X or Y is treated as Z.
    switch (axis) {
    case PROJECTION_AXIS_X: a = q.z, b = q.x, c = -q.y; break;
    case PROJECTION_AXIS_Y: a = -q.x, b = q.y, c = q.z; break;
    default: a = -q.x, b = q.z, c = -q.y; break;
    }
}

float axis_component(const CVector3& q, uint32_t axis)
{
    return axis == PROJECTION_AXIS_X ? q.x : axis == PROJECTION_AXIS_Y ? q.y : q.z;
}

// When the U values of two neighbouring corners differ by kSeamGap or more, the second is moved by
// one wrap width towards the first.
void keep_continuous(float& first, float& second, float wrap)
{
    if (std::fabs(second - first) >= kSeamGap)
        second += second > first ? -wrap : wrap;
}

} // namespace

// For c > 0 the heading is -atan(a / c), in (-pi/2, pi/2); for c < 0 it is pi - atan(a / c), in
// (pi/2, 3pi/2). For a = 1 and c = 1 it is -pi/4, which the caller turns into U = 1.125 *
// wrap_width.
float projection_heading(float a, float c)
{
    if (a == 0.0f && c == 0.0f)
        return 0.0f;
    if (c == 0.0f)
        return a < 0.0f ? kHalfPi : -kHalfPi;
    const float t = std::atan(a / c);
    return c > 0.0f ? -t : kPi - t;
}

// Pitch is the angle of b above the a-c plane, with r the distance in that plane; straight up or
// down (r = 0) gives plus or minus pi/2, and the origin gives 0.
float projection_pitch(float a, float b, float c)
{
    const float r = std::sqrt(a * a + c * c);
    if (r == 0.0f)
        return b == 0.0f && a == 0.0f && c == 0.0f ? 0.0f : (b < 0.0f ? -kHalfPi : b > 0.0f ? kHalfPi : 0.0f);
    return std::atan(b / r);
}

void project_texture_coords(const texture_projection_c& projection, float* const* uv, const float* const* points,
                            uint32_t count)
{
    // Local copies, because a cubic projection rewrites kind and axis for this call without
    // touching the record.
    uint32_t kind = projection.kind;
    uint32_t axis = projection.axis;
    if (kind == PROJECTION_NONE)
        return;
    if (kind == PROJECTION_CUBIC) {
        // Fewer than three points give no normal to choose an axis from, so every point gets (0,
        // 0).
        if (count < 3) {
            for (uint32_t i = 0; i < count; ++i)
                uv[i][0] = uv[i][1] = 0.0f;
            return;
        }
        axis = cubic_axis(points[0], points[1], points[2]);
        kind = PROJECTION_PLANAR;
    }

    // A size of 0 along an axis would give coordinates that are not numbers: it counts as 1.
    float s[3];
    for (int k = 0; k < 3; ++k)
        s[k] = projection.size[k] != 0.0f ? projection.size[k] : 1.0f;
    for (uint32_t i = 0; i < count; ++i) {
        CVector3 q{points[i][0] - projection.centre[0], points[i][1] - projection.centre[1],
                   points[i][2] - projection.centre[2]};
        // Rotations are undone only when nonzero: heading about Y first, then pitch about X, then
        // bank about Z.
        if (projection.rotation[0] != 0.0f)
            q.RotateY(-projection.rotation[0]);
        if (projection.rotation[1] != 0.0f)
            q.RotateX(-projection.rotation[1]);
        if (projection.rotation[2] != 0.0f)
            q.RotateZ(-projection.rotation[2]);

        float u = 0.0f, v = 0.0f;
        if (kind == PROJECTION_PLANAR) {
            switch (axis) {
            // A point at the centre maps to (0.5, 0.5), and one half a size along the U direction
            // maps to U = 1.
            case PROJECTION_AXIS_X: u = 0.5f + q.z / s[2], v = 0.5f - q.y / s[1]; break;
            case PROJECTION_AXIS_Y: u = 0.5f + q.x / s[0], v = 0.5f - q.z / s[2]; break;
            default: u = 0.5f + q.x / s[0], v = 0.5f - q.y / s[1]; break;
            }
        } else if (kind == PROJECTION_CYLINDRICAL || kind == PROJECTION_SPHERICAL) {
            float a, b, c;
            around_axis(axis, q, a, b, c);
            // The heading is divided by a full turn, so headings from -pi/2 to 3pi/2 give U from
            // 1.25 down to 0.25 times wrap_width before the seam pass.
            u = (1.0f - projection_heading(a, c) / kTwoPi) * projection.wrap_width;
            if (kind == PROJECTION_CYLINDRICAL) {
                // An axis value above Z reads the Z component and the Z size.
                const uint32_t k = axis > PROJECTION_AXIS_Z ? PROJECTION_AXIS_Z : axis;
                v = 0.5f - axis_component(q, k) / s[k];
            } else {
                // A pitch of pi/2 gives V = 0, a pitch of -pi/2 gives V = wrap_height, and the
                // equator gives half of it.
                v = (0.5f - projection_pitch(a, b, c) / kPi) * projection.wrap_height;
            }
        }
        uv[i][0] = u;
        uv[i][1] = v;
    }

    // The chain runs from first to last and then from the last back to the first, so every edge of
    // the closed polygon is checked.
    if ((kind == PROJECTION_CYLINDRICAL || kind == PROJECTION_SPHERICAL) && count > 1) {
        for (uint32_t i = 0; i + 1 < count; ++i)
            keep_continuous(uv[i][0], uv[i + 1][0], projection.wrap_width);
        keep_continuous(uv[count - 1][0], uv[0][0], projection.wrap_width);
    }
}
