#pragma once
// Ray-test primitives: analytic surfaces that answer how far along a ray the ray first meets them.
// A ray is six floats, origin x, y, z then direction x, y, z; the direction is expected to be of unit
// length (no primitive divides by it). A distance of FLT_MAX (kNoHit) means the ray misses.

#include <cfloat>
#include <cstdint>

// The distance of a miss.
inline constexpr float kNoHit = FLT_MAX;

class rt_primitive_c {
public:
    virtual ~rt_primitive_c() = default;
    // A copy of every field; the base reports the fatal "Could not clone primitive!" and answers null.
    virtual rt_primitive_c* clone() const;
    // The distance along `ray` (six floats) to the first hit at or ahead of the origin, or kNoHit.
    virtual float intersect(const float* ray) const = 0;

protected:
    rt_primitive_c() = default;
    rt_primitive_c(const rt_primitive_c&) = default;
    rt_primitive_c& operator=(const rt_primitive_c&) = default;
};

// The rule of the two-root kinds: the nearer root at or ahead of the origin (t2 when they are equal),
// kNoHit when both lie behind. A root that is not a number does not count as a hit.
float rt_choose_root(float t1, float t2);

class rt_sphere_c : public rt_primitive_c {
public:
    rt_sphere_c(const float* centre, float radius);
    rt_primitive_c* clone() const override { return new rt_sphere_c(*this); }
    float intersect(const float* ray) const override;

    float centre[3];
    float radius_squared;
};

// The plane a·x + b·y + c·z + D = 0 of the file, held as a unit normal and the offset d = -D / |n|,
// so that it is the set of points p with normal·p = d. Rays meet both faces.
class rt_plane_c : public rt_primitive_c {
public:
    // The normal must not be zero (the reader rejects such a plane).
    rt_plane_c(const float* normal, float D);
    rt_primitive_c* clone() const override { return new rt_plane_c(*this); }
    float intersect(const float* ray) const override;

    float normal[3];
    float d;
};

// Two parallel planes of one normal, offsets d1 and d2.
class rt_double_plane_c : public rt_primitive_c {
public:
    rt_double_plane_c(const float* normal, float D1, float D2);
    rt_primitive_c* clone() const override { return new rt_double_plane_c(*this); }
    float intersect(const float* ray) const override;

    float normal[3];
    float d1;
    float d2;
};

// An infinite cylinder of elliptic cross-section whose axis runs through the centre parallel to X, Y
// or Z. Across the axis the coordinates (a, b) are (y, z) for X, (z, x) for Y, (y, x) for Z, and the
// cross-section is a²/r2² + b²/r1² = 1.
class rt_cylinder_c : public rt_primitive_c {
public:
    enum axis_e : uint32_t { AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 3 };

    rt_cylinder_c(const float* centre, float r1, float r2, uint32_t axis);
    rt_primitive_c* clone() const override { return new rt_cylinder_c(*this); }
    // An axis other than 1, 2 or 3 answers distance 0.
    float intersect(const float* ray) const override;

    float centre[3];
    float r1r2;
    float r1_squared;
    float r2_squared;
    uint32_t axis;
};
