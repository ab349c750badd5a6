#pragma once
// The single-precision 3-vector of the whole program. Angles are in radians.

#include <cmath>

#include "base/math/MathDispatch.h"

struct CVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CVector3() = default;
    constexpr CVector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    void set(float ax, float ay, float az)
    {
        x = ax;
        y = ay;
        z = az;
    }
    void assign(const CVector3& other) { *this = other; }
    // this = a - b.
    void subtract(const CVector3& a, const CVector3& b)
    {
        x = a.x - b.x;
        y = a.y - b.y;
        z = a.z - b.z;
    }
    void scale(float factor)
    {
        x *= factor;
        y *= factor;
        z *= factor;
    }

    // Inline: the hot walks (target choice, range tests) measure many candidates a tick.
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // 1 / |v| through the library's reciprocal square root; the zero vector gives infinity (above
    // FLT_MAX), which callers test before scaling.
    float InverseLength() const { return ReciprocalSqrt(x * x + y * y + z * z); }
    // Divides by the length; a zero vector is the math error "Could not divide by zero!".
    void Normalize();
    // Scales by InverseLength; a vector whose inverse length is not finite (zero) is left unchanged.
    void NormalizeFast();

    // A zero divisor is the math error "Could not divide by zero!".
    CVector3& operator/=(float s);

    CVector3 Cross(const CVector3& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
    float Dot(const CVector3& b) const { return x * b.x + y * b.y + z * b.z; }

    CVector3 operator+(const CVector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    CVector3 operator-(const CVector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    CVector3 operator-() const { return {-x, -y, -z}; }
    CVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    CVector3& operator+=(const CVector3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    CVector3& operator-=(const CVector3& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    CVector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    // Exact: equal unless some component is less or greater than the other's (no tolerance).
    bool operator==(const CVector3& b) const
    {
        return !(x < b.x || x > b.x || y < b.y || y > b.y || z < b.z || z > b.z);
    }
    bool operator!=(const CVector3& b) const { return !(*this == b); }

    // In-place rotations about the axes.
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
};

inline CVector3 operator*(float s, const CVector3& v) { return v * s; }
