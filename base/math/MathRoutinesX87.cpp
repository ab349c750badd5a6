// The scalar path of the math library, used where the processor or the operating system offers no
// SSE (and when a test forces it). The reciprocal square root is the bit-level estimate refined by
// three Newton steps in extended precision.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/math/MathRoutines.h"
#include "base/math/Vector3.h"

namespace mathx87 {
namespace {

std::uint32_t BitsOf(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

float FloatOf(std::uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

constexpr std::uint32_t kEstimateMagic = 0xBE6EB508;
constexpr std::uint32_t kExponentOne = 0x800000; // lowering the exponent by one halves the value

} // namespace

float Reciprocal(float x) { return 1.0f / x; }

float ReciprocalSqrt(float x)
{
    std::uint32_t i = BitsOf(x);
    long double y = FloatOf((kEstimateMagic - i) >> 1);
    long double h = FloatOf(i - kExponentOne);
    for (int step = 0; step < 3; ++step)
        y = y * (1.5L - h * y * y);
    return static_cast<float>(y);
}

float SquareRoot(float x) { return std::sqrt(x); }

// The separate-result routines write the result while they still read the operand: the result must be
// another object. The self routines first read the whole vector (or row) they need.

void RotateVector(CVector3& out, const CVector3& v, const float* m)
{
    out.x = v.x * m[0] + v.y * m[3] + v.z * m[6];
    out.y = v.x * m[1] + v.y * m[4] + v.z * m[7];
    out.z = v.x * m[2] + v.y * m[5] + v.z * m[8];
}

void RotateVectorSelf(CVector3& out, const CVector3& v, const float* m)
{
    float x = v.x, y = v.y, z = v.z;
    out.x = x * m[0] + y * m[3] + z * m[6];
    out.y = x * m[1] + y * m[4] + z * m[7];
    out.z = x * m[2] + y * m[5] + z * m[8];
}

void TransformPoint(CVector3& out, const CVector3& p, const float* m)
{
    out.x = p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9];
    out.y = p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10];
    out.z = p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11];
}

void TransformPointSelf(CVector3& out, const CVector3& p, const float* m)
{
    float x = p.x, y = p.y, z = p.z;
    out.x = x * m[0] + y * m[3] + z * m[6] + m[9];
    out.y = x * m[1] + y * m[4] + z * m[7] + m[10];
    out.z = x * m[2] + y * m[5] + z * m[8] + m[11];
}

// One row of A (three floats) times the 3x3 part of B, into `out`; `add` is B's translation or null.
// Without a translation nothing is added: adding 0 would turn a -0 into +0, and the SSE path, which
// adds nothing, gives the same bits as this one.
static inline void RowTimes(float* out, float a0, float a1, float a2, const float* b, const float* add)
{
    out[0] = a0 * b[0] + a1 * b[3] + a2 * b[6];
    out[1] = a0 * b[1] + a1 * b[4] + a2 * b[7];
    out[2] = a0 * b[2] + a1 * b[5] + a2 * b[8];
    if (add) {
        out[0] += add[0];
        out[1] += add[1];
        out[2] += add[2];
    }
}

void Multiply34(float* out, const float* a, const float* b)
{
    RowTimes(out + 0, a[0], a[1], a[2], b, nullptr);
    RowTimes(out + 3, a[3], a[4], a[5], b, nullptr);
    RowTimes(out + 6, a[6], a[7], a[8], b, nullptr);
    RowTimes(out + 9, a[9], a[10], a[11], b, b + 9);
}

void Multiply34Self(float* out, const float* a, const float* b)
{
    for (int row = 0; row < 4; ++row) {
        float a0 = a[3 * row], a1 = a[3 * row + 1], a2 = a[3 * row + 2];
        RowTimes(out + 3 * row, a0, a1, a2, b, row == 3 ? b + 9 : nullptr);
    }
}

void Multiply33(float* out, const float* a, const float* b)
{
    RowTimes(out + 0, a[0], a[1], a[2], b, nullptr);
    RowTimes(out + 3, a[3], a[4], a[5], b, nullptr);
    RowTimes(out + 6, a[6], a[7], a[8], b, nullptr);
}

void Multiply33Self(float* out, const float* a, const float* b)
{
    for (int row = 0; row < 3; ++row) {
        float a0 = a[3 * row], a1 = a[3 * row + 1], a2 = a[3 * row + 2];
        RowTimes(out + 3 * row, a0, a1, a2, b, nullptr);
    }
}

} // namespace mathx87
