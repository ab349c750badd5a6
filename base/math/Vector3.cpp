/*
 * Implements the CVector3 members that call other libraries: normalization, division raising the
 * divide-by-zero math error, and in-place axis rotations using exactmath's cosine and sine.
 */
#include "base/math/Vector3.h"

#include <cfloat>
#include <cmath>

#include "base/math/ExactMath.h"
#include "base/math/MathError.h"

void CVector3::Normalize() { *this /= Length(); }

void CVector3::NormalizeFast()
{
    float k = InverseLength();
    // k <= FLT_MAX is false for infinity and NaN, so a zero vector is left unchanged.
    if (k <= FLT_MAX)
        scale(k);
}

CVector3& CVector3::operator/=(float s)
{
    if (s == 0.0f) {
        MathError(kMathErrorDivideByZero);
        return *this;
    }
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

void CVector3::RotateX(float angle)
{
    const float c = exactmath::Cos(angle), s = exactmath::Sin(angle);
    // Both new components are computed before either is stored, since each reads the old y and z.
    float ny = y * c - z * s;
    float nz = y * s + z * c;
    y = ny;
    z = nz;
}

void CVector3::RotateY(float angle)
{
    const float c = exactmath::Cos(angle), s = exactmath::Sin(angle);
    float nx = x * c + z * s;
    float nz = z * c - x * s;
    x = nx;
    z = nz;
}

void CVector3::RotateZ(float angle)
{
    const float c = exactmath::Cos(angle), s = exactmath::Sin(angle);
    float nx = x * c - y * s;
    float ny = x * s + y * c;
    x = nx;
    y = ny;
}
