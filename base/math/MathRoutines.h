#pragma once
// The two sets of routines behind the dispatch table (internal to base/math).

#include "base/math/MathDispatch.h"

namespace mathx87 {
float Reciprocal(float x);
float ReciprocalSqrt(float x);
float SquareRoot(float x);
void RotateVector(CVector3& out, const CVector3& v, const float* m);
void RotateVectorSelf(CVector3& out, const CVector3& v, const float* m);
void TransformPoint(CVector3& out, const CVector3& p, const float* m);
void TransformPointSelf(CVector3& out, const CVector3& p, const float* m);
void Multiply34(float* out, const float* a, const float* b);
void Multiply34Self(float* out, const float* a, const float* b);
void Multiply33(float* out, const float* a, const float* b);
void Multiply33Self(float* out, const float* a, const float* b);
} // namespace mathx87

#if defined(__SSE__) || defined(__x86_64__)
#define BRK_MATH_HAS_SSE 1
namespace mathsse {
float Reciprocal(float x);
float ReciprocalSqrt(float x);
float SquareRoot(float x);
// Each SSE routine reads all of its operands before it writes, so it serves both table entries.
void RotateVector(CVector3& out, const CVector3& v, const float* m);
void TransformPoint(CVector3& out, const CVector3& p, const float* m);
void Multiply34(float* out, const float* a, const float* b);
void Multiply33(float* out, const float* a, const float* b);
} // namespace mathsse
#else
#define BRK_MATH_HAS_SSE 0
#endif

// The inverse of a 3x3 block by cofactors over the determinant (not tested for singularity); `out`
// may be `m`.
void Invert33(float* out, const float* m);

// Writes the whole 3x3 block e[0..8] as the rotation by `angle` (radians) about one axis (0 x, 1 y,
// 2 z). About X: e[4] = cos, e[5] = sin, e[7] = -sin, e[8] = cos; about Y: e[0] = cos, e[2] = -sin,
// e[6] = sin, e[8] = cos; about Z: e[0] = cos, e[1] = sin, e[3] = -sin, e[4] = cos; the rest identity.
void SetAxisRotation33(float* e, int axis, float angle);

// A matrix of either kind whose 3x3 block is that rotation (the rest as its constructor leaves it).
template <class Matrix> Matrix AxisRotation(int axis, float angle)
{
    Matrix m;
    SetAxisRotation33(m.e, axis, angle);
    return m;
}

// out = a x b through a pair of dispatch entries: `multiply` when `out` is neither operand,
// `multiplySelf` when it is `a`. When it is `b`, which is read for every row, the product goes through
// a temporary so that b is never written while multiplying.
template <class Matrix>
void MultiplyInto(Matrix& out, const Matrix& a, const Matrix& b, void (*multiply)(float*, const float*, const float*),
                  void (*multiplySelf)(float*, const float*, const float*))
{
    if (&out == &b) {
        Matrix product;
        multiply(product.e, a.e, b.e);
        out = product;
    } else if (&out == &a) {
        multiplySelf(out.e, a.e, b.e);
    } else {
        multiply(out.e, a.e, b.e);
    }
}

// A direction through the rotation part `m`; `out` may be `vector`.
inline void RotateVectorInto(CVector3& out, const CVector3& vector, const float* m)
{
    if (&out == &vector)
        g_mathDispatch.rotateVectorSelf(out, vector, m);
    else
        g_mathDispatch.rotateVector(out, vector, m);
}
