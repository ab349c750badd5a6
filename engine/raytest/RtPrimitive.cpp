/*
 * Computes hit distances for the analytic ray-test primitives: constructors turn the file's
 * parameters into the form intersect uses (unit normals with scaled offsets, squared radii), and
 * each intersect solves for where the ray meets the surface. Sphere, double plane and cylinder
 * pass both roots to rt_choose_root; the plane checks its single root itself.
 */
#include "engine/raytest/RtPrimitive.h"

#include <cmath>

#include "base/errors/ErrorLog.h"
#include "base/math/MathDispatch.h"

rt_primitive_c* rt_primitive_c::clone() const
{
    ErrorLog::Fatal("Q5K", nullptr, "Could not clone primitive!");
    return nullptr;
}

float rt_choose_root(float t1, float t2)
{
    // Tested first because the comparisons below are all false for NaN, which could then be
    // returned as a distance.
    if (std::isnan(t1) || std::isnan(t2))
        return kNoHit;
    if (t1 < 0.0f)
        return t2 >= 0.0f ? t2 : kNoHit;
    if (t2 < 0.0f)
        return t1;
    return t1 < t2 ? t1 : t2;
}

namespace {

// The unit normal of (a, b, c) and the factor 1 / |n| that scales the offsets with it.
float unit_normal(const float* in, float* out)
{
    const float k = ReciprocalSqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] * k;
    return k;
}

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

rt_sphere_c::rt_sphere_c(const float* c, float radius) : centre{c[0], c[1], c[2]}, radius_squared(radius * radius) {}

float rt_sphere_c::intersect(const float* ray) const
{
    const float v[3] = {centre[0] - ray[0], centre[1] - ray[1], centre[2] - ray[2]};
    const float b = dot(v, ray + 3);
    // With a unit direction the roots reduce to b ± √(b² - |v|² + r²). Example: origin 0,
    // direction (0,0,1), centre (0,0,5), radius 1: b = 5, disc = 4, roots 4 and 6, answer 4.
    const float disc = (2.0f * b) * (2.0f * b) - 4.0f * (dot(v, v) - radius_squared);
    if (!(disc >= 0.0f))
        return kNoHit;
    const float root = std::sqrt(disc);
    return rt_choose_root((2.0f * b - root) * 0.5f, (2.0f * b + root) * 0.5f);
}

rt_plane_c::rt_plane_c(const float* n, float D)
{
    const float k = unit_normal(n, normal);
    // Example: n = (0,0,2), D = -10 gives normal (0,0,1) and d = 5, the plane z = 5.
    d = -D * k;
}

float rt_plane_c::intersect(const float* ray) const
{
    const float den = dot(normal, ray + 3);
    if (den == 0.0f)
        return kNoHit;
    const float t = (d - dot(normal, ray)) / den;
    return t >= 0.0f ? t : kNoHit;
}

rt_double_plane_c::rt_double_plane_c(const float* n, float D1, float D2)
{
    const float k = unit_normal(n, normal);
    d1 = -D1 * k;
    d2 = -D2 * k;
}

float rt_double_plane_c::intersect(const float* ray) const
{
    const float den = dot(normal, ray + 3);
    if (den == 0.0f)
        return kNoHit;
    const float along = dot(normal, ray);
    return rt_choose_root((d1 - along) / den, (d2 - along) / den);
}

rt_cylinder_c::rt_cylinder_c(const float* c, float r1, float r2, uint32_t axis_)
    : centre{c[0], c[1], c[2]}, r1r2(r1 * r2), r1_squared(r1 * r1), r2_squared(r2 * r2), axis(axis_)
{}

float rt_cylinder_c::intersect(const float* ray) const
{
    // Indices of the coordinates a and b across the axis.
    int ia, ib;
    switch (axis) {
    case AXIS_X:
        ia = 1;
        ib = 2;
        break;
    case AXIS_Y:
        ia = 2;
        ib = 0;
        break;
    case AXIS_Z:
        ia = 1;
        ib = 0;
        break;
    default: return 0.0f;
    }
    const float a0 = ray[ia] - centre[ia];
    const float b0 = ray[ib] - centre[ib];
    const float da = ray[3 + ia];
    const float db = ray[3 + ib];
    // These terms come from r1²a² + r2²b² = r1²r2² with a = a0 + t·da, b = b0 + t·db; the reduced
    // discriminant simplifies to r1²r2²(A - cross²). A is zero for a ray along the axis.
    const float A = r1_squared * da * da + r2_squared * db * db;
    if (A == 0.0f)
        return kNoHit;
    const float cross = da * b0 - db * a0;
    const float q = A - cross * cross;
    if (!(q >= 0.0f))
        return kNoHit;
    const float s = std::sqrt(q) * r1r2;
    const float h = r1_squared * da * a0 + r2_squared * db * b0;
    return rt_choose_root((-s - h) / A, (s - h) / A);
}
