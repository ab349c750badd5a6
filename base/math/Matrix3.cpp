/*
 * Implements the 3x3 matrix: the cofactor inverse and the axis rotations, both shared with
 * CMatrix34, plus products and vector rotations sent through g_mathDispatch. The static Multiply
 * and RotateVector compare addresses to pick the separate or self entry. The value-returning forms
 * write into a fresh local, so the separate entry always applies.
 */
#include "base/math/Matrix3.h"

#include <cmath>
#include <utility>

#include "base/math/ExactMath.h"
#include "base/math/MathRoutines.h"

// Every cofactor is held in a local before out is written, which is what lets out alias m.
// Example: diag(2,4,5) gives determinant 2*20 = 40 and inverse diag(0.5, 0.25, 0.2).
void Invert33(float* out, const float* m)
{
    // Cofactors of the first row give the determinant; each element of the inverse is the cofactor of
    // the transposed position over it.
    float c00 = m[4] * m[8] - m[5] * m[7];
    float c01 = m[5] * m[6] - m[3] * m[8];
    float c02 = m[3] * m[7] - m[4] * m[6];
    float c10 = m[2] * m[7] - m[1] * m[8];
    float c11 = m[0] * m[8] - m[2] * m[6];
    float c12 = m[1] * m[6] - m[0] * m[7];
    float c20 = m[1] * m[5] - m[2] * m[4];
    float c21 = m[2] * m[3] - m[0] * m[5];
    float c22 = m[0] * m[4] - m[1] * m[3];
    float k = 1.0f / (m[0] * c00 + m[1] * c01 + m[2] * c02);
    out[0] = c00 * k;
    out[1] = c10 * k;
    out[2] = c20 * k;
    out[3] = c01 * k;
    out[4] = c11 * k;
    out[5] = c21 * k;
    out[6] = c02 * k;
    out[7] = c12 * k;
    out[8] = c22 * k;
}

CMatrix3 CMatrix3::Identity()
{
    CMatrix3 m;
    m.e[0] = m.e[4] = m.e[8] = 1.0f;
    return m;
}

void SetAxisRotation33(float* e, int axis, float angle)
{
    const float c = exactmath::Cos(angle), s = exactmath::Sin(angle);
    // All nine entries are reset first, so the result never depends on what e held; any axis other
    // than 0 or 1 falls to the Z case.
    e[0] = e[4] = e[8] = 1.0f;
    e[1] = e[2] = e[3] = e[5] = e[6] = e[7] = 0.0f;
    switch (axis) {
    case 0:
        e[4] = c;
        e[5] = s;
        e[7] = -s;
        e[8] = c;
        break;
    case 1:
        e[0] = c;
        e[2] = -s;
        e[6] = s;
        e[8] = c;
        break;
    default:
        e[0] = c;
        e[1] = s;
        e[3] = -s;
        e[4] = c;
        break;
    }
}

CMatrix3 CMatrix3::RotationX(float angle) { return AxisRotation<CMatrix3>(0, angle); }

CMatrix3 CMatrix3::RotationY(float angle) { return AxisRotation<CMatrix3>(1, angle); }

CMatrix3 CMatrix3::RotationZ(float angle) { return AxisRotation<CMatrix3>(2, angle); }

// Swapping each above-diagonal entry with its mirror transposes in place; the diagonal stays.
void CMatrix3::Transpose()
{
    std::swap(e[1], e[3]);
    std::swap(e[2], e[6]);
    std::swap(e[5], e[7]);
}

void CMatrix3::Inverse(CMatrix3& out) const { Invert33(out.e, e); }

void CMatrix3::Multiply(CMatrix3& out, const CMatrix3& a, const CMatrix3& b)
{
    MultiplyInto(out, a, b, g_mathDispatch.multiply33, g_mathDispatch.multiply33Self);
}

CMatrix3& CMatrix3::operator*=(const CMatrix3& b)
{
    // Passing *this as both out and a makes MultiplyInto take the self entry.
    Multiply(*this, *this, b);
    return *this;
}

CMatrix3 CMatrix3::operator*(const CMatrix3& b) const
{
    // out is a new object, so the separate entry is enough.
    CMatrix3 out;
    g_mathDispatch.multiply33(out.e, e, b.e);
    return out;
}

void CMatrix3::RotateVector(CVector3& out, const CVector3& vector, const CMatrix3& m)
{
    RotateVectorInto(out, vector, m.e);
}

CVector3 CMatrix3::RotateVector(const CVector3& vector) const
{
    CVector3 out;
    g_mathDispatch.rotateVector(out, vector, e);
    return out;
}

CVector3 CMatrix3::MultiplyColumn(const CVector3& v) const
{
    // Computed inline without the dispatch table: each component is a row dotted with v.
    return {e[0] * v.x + e[1] * v.y + e[2] * v.z, e[3] * v.x + e[4] * v.y + e[5] * v.z,
            e[6] * v.x + e[7] * v.y + e[8] * v.z};
}
