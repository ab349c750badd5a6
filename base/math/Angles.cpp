/*
 * Converts between direction vectors, angle triples and rotation matrices with the exact routines.
 */
#include "base/math/Angles.h"

#include <cmath>

#include "base/math/ExactMath.h"

float vector_heading(const CVector3& v) { return exactmath::Atan2(v.x, v.z); }

// Negated so that a vector pointing up (positive y) gives a negative pitch.
float vector_pitch(const CVector3& v) { return -exactmath::Atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)); }

CVector3 vector_from_angles(const CVector3& a)
{
    CVector3 v(0.0f, 0.0f, 1.0f);
    v.RotateX(a.y);
    v.RotateY(a.x);
    return v;
}

CMatrix3 matrix_from_angles(const CVector3& a)
{
    CMatrix3 m = CMatrix3::Identity();
    // Starting from the bank and multiplying on the right builds Rz x Rx x Ry, so with row vectors
    // a point turns by bank first; all three zero leaves the identity.
    if (a.z != 0.0f)
        m = CMatrix3::RotationZ(a.z);
    if (a.y != 0.0f)
        m *= CMatrix3::RotationX(a.y);
    if (a.x != 0.0f)
        m *= CMatrix3::RotationY(a.x);
    return m;
}

CMatrix34 matrix34_from_angles(const CVector3& a) { return to_matrix34(matrix_from_angles(a)); }

CMatrix34 to_matrix34(const CMatrix3& m)
{
    CMatrix34 r;
    for (int i = 0; i < 9; ++i)
        r.e[i] = m.e[i];
    r.e[9] = r.e[10] = r.e[11] = 0.0f;
    return r;
}

CMatrix3 to_matrix3(const CMatrix34& m)
{
    CMatrix3 r;
    for (int i = 0; i < 9; ++i)
        r.e[i] = m.e[i];
    return r;
}
