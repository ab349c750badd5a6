/*
 * Implements the affine 3x4 matrix on top of the shared 3x3 helpers and g_mathDispatch. The static
 * Multiply, TransformPoint and RotateVector pick the self entry when the result is the first
 * operand. The value-returning forms write into a new local and use the separate entry.
 */
#include "base/math/Matrix34.h"

#include "base/math/MathRoutines.h"

CMatrix34 CMatrix34::Translation(const CVector3& t)
{
    CMatrix34 m;
    m.SetTranslation(t);
    return m;
}

CMatrix34 CMatrix34::Scaling(const CVector3& s)
{
    // Starts from the identity constructor, so only the diagonal changes and the translation stays
    // zero.
    CMatrix34 m;
    m.e[0] = s.x;
    m.e[4] = s.y;
    m.e[8] = s.z;
    return m;
}

CMatrix34 CMatrix34::RotationX(float angle) { return AxisRotation<CMatrix34>(0, angle); }

CMatrix34 CMatrix34::RotationY(float angle) { return AxisRotation<CMatrix34>(1, angle); }

CMatrix34 CMatrix34::RotationZ(float angle) { return AxisRotation<CMatrix34>(2, angle); }

void CMatrix34::Inverse(CMatrix34& out) const
{
    // The 3x3 inverse and the old translation are held in locals before out is written, which lets
    // out be this matrix.
    float inverse[9];
    Invert33(inverse, e);
    float tx = e[9], ty = e[10], tz = e[11];
    for (int i = 0; i < 9; ++i)
        out.e[i] = inverse[i];
    // Transforming the old translation by the result gives t x R^-1 - t x R^-1 = 0. Example:
    // translation (1,2,3) with an identity rotation inverts to (-1,-2,-3).
    out.e[9] = -(tx * inverse[0] + ty * inverse[3] + tz * inverse[6]);
    out.e[10] = -(tx * inverse[1] + ty * inverse[4] + tz * inverse[7]);
    out.e[11] = -(tx * inverse[2] + ty * inverse[5] + tz * inverse[8]);
}

void CMatrix34::Multiply(CMatrix34& out, const CMatrix34& a, const CMatrix34& b)
{
    MultiplyInto(out, a, b, g_mathDispatch.multiply34, g_mathDispatch.multiply34Self);
}

CMatrix34& CMatrix34::operator*=(const CMatrix34& b)
{
    Multiply(*this, *this, b);
    return *this;
}

CMatrix34 CMatrix34::operator*(const CMatrix34& b) const
{
    CMatrix34 out;
    g_mathDispatch.multiply34(out.e, e, b.e);
    return out;
}

void CMatrix34::TransformPoint(CVector3& out, const CVector3& point, const CMatrix34& m)
{
    if (&out == &point)
        g_mathDispatch.transformPointSelf(out, point, m.e);
    else
        g_mathDispatch.transformPoint(out, point, m.e);
}

void CMatrix34::RotateVector(CVector3& out, const CVector3& vector, const CMatrix34& m)
{
    RotateVectorInto(out, vector, m.e);
}

CVector3 CMatrix34::TransformPoint(const CVector3& point) const
{
    CVector3 out;
    g_mathDispatch.transformPoint(out, point, e);
    return out;
}

CVector3 CMatrix34::RotateVector(const CVector3& vector) const
{
    CVector3 out;
    g_mathDispatch.rotateVector(out, vector, e);
    return out;
}
