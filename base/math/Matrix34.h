#pragma once
// The affine 3x4 matrix: e[0..8] a 3x3 rotation part stored row by row (the three axis vectors),
// e[9..11] the translation. Vectors are rows: a point p maps to p x R + t, a direction d to d x R.
// A product A x B applies A first, then B. Products and transforms go through the SSE-or-scalar
// dispatch table (MathDispatch.h).

#include "base/math/Vector3.h"

struct CMatrix34 {
    float e[12];

    // The identity.
    CMatrix34() : e{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0} {}

    static CMatrix34 Translation(const CVector3& t);
    static CMatrix34 Scaling(const CVector3& s);
    // Rotations about the axes (radians), zero translation. About X: e[4] = cos, e[5] = sin,
    // e[7] = -sin, e[8] = cos; about Y: e[0] = cos, e[2] = -sin, e[6] = sin, e[8] = cos; about Z:
    // e[0] = cos, e[1] = sin, e[3] = -sin, e[4] = cos.
    static CMatrix34 RotationX(float angle);
    static CMatrix34 RotationY(float angle);
    static CMatrix34 RotationZ(float angle);

    CVector3 Row(int i) const { return {e[3 * i], e[3 * i + 1], e[3 * i + 2]}; }
    CVector3 GetTranslation() const { return {e[9], e[10], e[11]}; }
    void SetTranslation(const CVector3& t)
    {
        e[9] = t.x;
        e[10] = t.y;
        e[11] = t.z;
    }

    // The inverse: the 3x3 part by cofactors over the determinant (a singular matrix is not tested),
    // the translation -(t x R^-1). `out` may be this matrix.
    void Inverse(CMatrix34& out) const;

    // out = a x b; `out` may be a or b.
    static void Multiply(CMatrix34& out, const CMatrix34& a, const CMatrix34& b);
    // this = this x b.
    CMatrix34& operator*=(const CMatrix34& b);
    CMatrix34 operator*(const CMatrix34& b) const;

    // out = p x R + t; `out` may be `point`.
    static void TransformPoint(CVector3& out, const CVector3& point, const CMatrix34& m);
    // out = d x R; `out` may be `vector`.
    static void RotateVector(CVector3& out, const CVector3& vector, const CMatrix34& m);
    CVector3 TransformPoint(const CVector3& point) const;
    CVector3 RotateVector(const CVector3& vector) const;
};
