#pragma once
// The 3x3 matrix, stored row by row. Vectors are rows (d x M). Products go through the SSE-or-scalar
// dispatch table (MathDispatch.h).

#include "base/math/Vector3.h"

struct CMatrix3 {
    float e[9];

    // All zero.
    CMatrix3() : e{} {}

    static CMatrix3 Identity();
    // Rotations about the axes (radians), with the same entries as CMatrix34's.
    static CMatrix3 RotationX(float angle);
    static CMatrix3 RotationY(float angle);
    static CMatrix3 RotationZ(float angle);

    CVector3 Row(int i) const { return {e[3 * i], e[3 * i + 1], e[3 * i + 2]}; }

    // In place.
    void Transpose();
    // The inverse by cofactors over the determinant (a singular matrix is not tested). `out` may be
    // this matrix.
    void Inverse(CMatrix3& out) const;

    // out = a x b; `out` may be a or b.
    static void Multiply(CMatrix3& out, const CMatrix3& a, const CMatrix3& b);
    CMatrix3& operator*=(const CMatrix3& b);
    CMatrix3 operator*(const CMatrix3& b) const;

    // Row vector times matrix: out = v.x x row 0 + v.y x row 1 + v.z x row 2; `out` may be `vector`.
    static void RotateVector(CVector3& out, const CVector3& vector, const CMatrix3& m);
    CVector3 RotateVector(const CVector3& vector) const;
    // Matrix times column vector: (row 0 . v, row 1 . v, row 2 . v), the product with the transpose.
    CVector3 MultiplyColumn(const CVector3& vector) const;
};
