#include "base/math/ExactMath.h"

#include <cfloat>
#include <cstddef>
#include <limits>

// Every routine reduces its argument exactly or nearly so, then sums a fixed series by Horner's rule.
// The build forbids contracting a product and a sum into one fused instruction, so each step rounds
// the same way everywhere.

namespace exactmath {
namespace {

constexpr double kPi = 3.141592653589793116;         // pi rounded to double
constexpr double kHalfPi = 1.570796326794896558;     // pi / 2 rounded to double
constexpr double kQuarterPi = 0.7853981633974482790; // pi / 4 rounded to double
constexpr double kTwoOverPi = 0.6366197723675813824; // 2 / pi rounded to double

// pi / 2 as three parts whose leading two hold 33 bits each, so k x part is exact for |k| < 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;
// Beyond this many quarter turns the three-part reduction loses bits; such arguments are first taken
// modulo a double's 2 pi (exactly, by fmod), which is deterministic though no longer accurate.
constexpr double kMaxQuarterTurns = 1 << 19;

// ln 2 as a leading part with 32 bits and the rest.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrtHalf = 0.7071067811865475244;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A polynomial in z by Horner's rule, its coefficients from the highest power down.
template <std::size_t N> double Horner(const double (&coefficients)[N], double z)
{
    double p = coefficients[0];
    for (std::size_t i = 1; i < N; ++i)
        p = p * z + coefficients[i];
    return p;
}

// sin r for |r| <= pi/4: r - r^3/3! + ... - r^19/19! (the next term is below 2^-63 of r).
double SinKernel(double r)
{
    static constexpr double kCoefficients[] = {
        -1.0 / 121645100408832000.0,
        1.0 / 355687428096000.0,
        -1.0 / 1307674368000.0, // 1/19!, 1/17!, 1/15!
        1.0 / 6227020800.0,
        -1.0 / 39916800.0,
        1.0 / 362880.0, // 1/13!, 1/11!, 1/9!
        -1.0 / 5040.0,
        1.0 / 120.0,
        -1.0 / 6.0, // 1/7!, 1/5!, 1/3!
    };
    const double z = r * r;
    return r + r * z * Horner(kCoefficients, z);
}

// cos r for |r| <= pi/4: 1 - r^2/2! + ... + r^20/20!.
double CosKernel(double r)
{
    static constexpr double kCoefficients[] = {
        1.0 / 2432902008176640000.0,
        -1.0 / 6402373705728000.0,
        1.0 / 20922789888000.0, // 1/20!, 1/18!, 1/16!
        -1.0 / 87178291200.0,
        1.0 / 479001600.0,
        -1.0 / 3628800.0, // 1/14!, 1/12!, 1/10!
        1.0 / 40320.0,
        -1.0 / 720.0,
        1.0 / 24.0, // 1/8!, 1/6!, 1/4!
    };
    const double z = r * r;
    return (1.0 - 0.5 * z) + z * z * Horner(kCoefficients, z);
}

// x = quadrant x pi/2 + r with |r| <= about pi/4; answers the quadrant modulo 4.
int ReduceQuarterTurns(double x, double& r)
{
    if (std::fabs(x) * kTwoOverPi > kMaxQuarterTurns)
        x = std::fmod(x, 4.0 * kHalfPi);
    const double k = std::floor(x * kTwoOverPi + 0.5);
    r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const double quadrant = k - 4.0 * std::floor(k * 0.25);
    return static_cast<int>(quadrant);
}

// atan t for |t| <= tan(pi/16) (about 0.199): t - t^3/3 + ... - t^27/27.
double AtanKernel(double t)
{
    const double z = t * t;
    double p = -1.0 / 27.0;
    for (int k = 12; k >= 0; --k) {
        const double coefficient = (k % 2 == 0 ? 1.0 : -1.0) / static_cast<double>(2 * k + 1);
        p = p * z + coefficient;
    }
    return t * p;
}

// atan x for 0 <= x <= 1: two halvings, atan x = 2 atan(x / (1 + sqrt(1 + x^2))), bring x below 0.2.
double AtanUnit(double x)
{
    const double once = x / (1.0 + std::sqrt(1.0 + x * x));
    const double twice = once / (1.0 + std::sqrt(1.0 + once * once));
    return 4.0 * AtanKernel(twice);
}

} // namespace

namespace {

// sin(x + quarterTurns x pi/2): the reduced argument's kernel chosen by the quadrant.
double SinQuarterTurnsAhead(double x, int quarterTurns)
{
    if (!std::isfinite(x))
        return kNaN;
    double r;
    switch ((ReduceQuarterTurns(x, r) + quarterTurns) % 4) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
    }
}

} // namespace

double Sin(double x)
{
    if (x == 0.0)
        return x; // keeps the sign of a zero
    return SinQuarterTurnsAhead(x, 0);
}

double Cos(double x) { return SinQuarterTurnsAhead(x, 1); }

double Tan(double x)
{
    if (!std::isfinite(x))
        return kNaN;
    if (x == 0.0)
        return x; // keeps the sign of a zero

    double r;
    const int quadrant = ReduceQuarterTurns(x, r);
    const double s = SinKernel(r), c = CosKernel(r);
    return (quadrant % 2 == 0) ? s / c : -c / s;
}

double Atan(double x)
{
    if (std::isnan(x))
        return x;
    const double a = std::fabs(x);
    double angle;
    if (a <= 1.0)
        angle = AtanUnit(a);
    else if (a == kInf)
        angle = kHalfPi;
    else
        angle = kHalfPi - AtanUnit(1.0 / a);
    return std::copysign(angle, x);
}

double Atan2(double y, double x)
{
    if (std::isnan(x) || std::isnan(y))
        return kNaN;
    const bool left = std::signbit(x); // x < 0, or x is -0
    if (y == 0.0)
        return std::copysign(left ? kPi : 0.0, y);
    if (x == 0.0)
        return std::copysign(kHalfPi, y);
    const bool xInf = std::isinf(x), yInf = std::isinf(y);
    double angle;
    if (xInf && yInf)
        angle = left ? 3.0 * kQuarterPi : kQuarterPi;
    else if (xInf)
        angle = left ? kPi : 0.0;
    else if (yInf)
        angle = kHalfPi;
    else {
        const double ax = std::fabs(x), ay = std::fabs(y);
        // The smaller over the larger keeps the quotient in [0, 1] and the series accurate.
        const double base = ay <= ax ? AtanUnit(ay / ax) : kHalfPi - AtanUnit(ax / ay);
        angle = left ? kPi - base : base;
    }
    return std::copysign(angle, y);
}

double Asin(double x)
{
    if (!(std::fabs(x) <= 1.0))
        return kNaN;
    return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double Acos(double x)
{
    if (!(std::fabs(x) <= 1.0))
        return kNaN;
    return Atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double Exp(double x)
{
    if (std::isnan(x))
        return x;
    if (x > 709.79)
        return kInf;
    if (x < -745.2)
        return 0.0;
    // x = k ln 2 + r, |r| <= ln 2 / 2; e^r by its series to r^15/15!, then scaled by 2^k exactly.
    const double k = std::floor(x * kInvLn2 + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 1307674368000.0; // 1/15!
    static constexpr double kInverseFactorials[] = {
        1.0 / 87178291200.0,
        1.0 / 6227020800.0,
        1.0 / 479001600.0,
        1.0 / 39916800.0,
        1.0 / 3628800.0,
        1.0 / 362880.0,
        1.0 / 40320.0,
        1.0 / 5040.0,
        1.0 / 720.0,
        1.0 / 120.0,
        1.0 / 24.0,
        1.0 / 6.0,
        0.5,
        1.0,
        1.0,
    };
    for (double coefficient : kInverseFactorials)
        p = p * r + coefficient;
    return std::ldexp(p, static_cast<int>(k));
}

double Log(double x)
{
    if (std::isnan(x) || x < 0.0)
        return kNaN;
    if (x == 0.0)
        return -kInf;
    if (std::isinf(x))
        return x;
    // x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.172,
    // by its series to s^25/25.
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < kSqrtHalf) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 1.0 / 25.0;
    for (int k = 11; k >= 0; --k)
        p = p * z + 1.0 / static_cast<double>(2 * k + 1);
    const double lnM = 2.0 * s * p;
    const double exponent = static_cast<double>(e);
    return exponent * kLn2Hi + (exponent * kLn2Lo + lnM);
}

double Pow(double x, double y)
{
    if (y == 0.0)
        return 1.0;
    if (std::isnan(x) || std::isnan(y))
        return kNaN;
    if (x == 0.0)
        return y > 0.0 ? 0.0 : kInf;
    if (x < 0.0) {
        if (std::floor(y) != y)
            return kNaN;
        const double magnitude = Exp(y * Log(-x));
        const bool odd = std::fmod(std::fabs(y), 2.0) == 1.0;
        return odd ? -magnitude : magnitude;
    }
    return Exp(y * Log(x));
}

void NormalizeIfNonZero(CVector3& v)
{
    const float k = InverseLength(v);
    if (k <= FLT_MAX)
        v.scale(k);
}

} // namespace exactmath
