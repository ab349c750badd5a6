// The SSE path of the math library. Vectors and rows hold three floats; they are loaded and stored
// three at a time so that nothing past the end of a CVector3 or a 3x3 matrix is touched.

#include "base/math/MathRoutines.h"

#if BRK_MATH_HAS_SSE

#include <xmmintrin.h>

#include "base/math/Vector3.h"

namespace mathsse {
namespace {

inline __m128 Load3(const float* p)
{
    __m128 low = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)); // p[0], p[1]
    return _mm_movelh_ps(low, _mm_load_ss(p + 2));
}

inline void Store3(float* p, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

// x x r0 + y x r1 + z x r2 for the three components of `v` (lanes 0..2).
inline __m128 Combine(__m128 v, __m128 r0, __m128 r1, __m128 r2)
{
    __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, r0), _mm_mul_ps(y, r1)), _mm_mul_ps(z, r2));
}

} // namespace

float Reciprocal(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }
float ReciprocalSqrt(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }
float SquareRoot(float x) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))); }

void RotateVector(CVector3& out, const CVector3& v, const float* m)
{
    __m128 r = Combine(Load3(&v.x), Load3(m), Load3(m + 3), Load3(m + 6));
    Store3(&out.x, r);
}

void TransformPoint(CVector3& out, const CVector3& p, const float* m)
{
    __m128 r = _mm_add_ps(Combine(Load3(&p.x), Load3(m), Load3(m + 3), Load3(m + 6)), Load3(m + 9));
    Store3(&out.x, r);
}

void Multiply34(float* out, const float* a, const float* b)
{
    __m128 b0 = Load3(b), b1 = Load3(b + 3), b2 = Load3(b + 6), bt = Load3(b + 9);
    __m128 r0 = Combine(Load3(a), b0, b1, b2);
    __m128 r1 = Combine(Load3(a + 3), b0, b1, b2);
    __m128 r2 = Combine(Load3(a + 6), b0, b1, b2);
    __m128 rt = _mm_add_ps(Combine(Load3(a + 9), b0, b1, b2), bt);
    Store3(out, r0);
    Store3(out + 3, r1);
    Store3(out + 6, r2);
    Store3(out + 9, rt);
}

void Multiply33(float* out, const float* a, const float* b)
{
    __m128 b0 = Load3(b), b1 = Load3(b + 3), b2 = Load3(b + 6);
    __m128 r0 = Combine(Load3(a), b0, b1, b2);
    __m128 r1 = Combine(Load3(a + 3), b0, b1, b2);
    __m128 r2 = Combine(Load3(a + 6), b0, b1, b2);
    Store3(out, r0);
    Store3(out + 3, r1);
    Store3(out + 6, r2);
}

} // namespace mathsse

#endif
