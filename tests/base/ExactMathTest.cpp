// The world's own arithmetic routines: accurate against the C library's long-double routines over the
// ranges the game uses, the C library's special values, and the same bits whichever path the math
// table takes.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "base/math/ExactMath.h"
#include "base/math/MathDispatch.h"

namespace {

// Units in the last place of a double between an answer and a long-double reference.
double UlpsOff(double value, long double reference)
{
    // The reference rounded to double sets the size of one ulp: the gap to the next double away
    // from zero. Near 1.0 that gap is 2^-52, about 2.2e-16, so an error of 4.4e-16 counts as about
    // 2 ulps.
    const double nearest = static_cast<double>(reference);
    const double ulp = std::nextafter(std::fabs(nearest), DBL_MAX) - std::fabs(nearest);
    // The difference is taken in long double so that the answer's own rounding does not hide part
    // of the error.
    return static_cast<double>(::fabsl(static_cast<long double>(value) - reference) / ulp);
}

// One routine under test: its long-double reference, the range its arguments are drawn from, and
// the largest error allowed, in ulps.
struct UnaryCase {
    const char* name;
    double (*exact)(double);
    long double (*reference)(long double);
    double low, high;
    double maxUlps;
};

TEST(ExactMath, UnaryRoutinesStayWithinAFewUlpsOverTheGamesRanges)
{
    const UnaryCase cases[] = {
        {"Sin", &exactmath::Sin, [](long double x) { return ::sinl(x); }, -100.0, 100.0, 4.0},
        {"Cos", &exactmath::Cos, [](long double x) { return ::cosl(x); }, -100.0, 100.0, 4.0},
        {"Tan", &exactmath::Tan, [](long double x) { return ::tanl(x); }, -1.5, 1.5, 8.0},
        {"Atan", &exactmath::Atan, [](long double x) { return ::atanl(x); }, -50.0, 50.0, 4.0},
        {"Asin", &exactmath::Asin, [](long double x) { return ::asinl(x); }, -0.999, 0.999, 8.0},
        {"Acos", &exactmath::Acos, [](long double x) { return ::acosl(x); }, -0.999, 0.999, 8.0},
        {"Exp", &exactmath::Exp, [](long double x) { return ::expl(x); }, -50.0, 50.0, 4.0},
        {"Log", &exactmath::Log, [](long double x) { return ::logl(x); }, 1e-6, 1e6, 4.0},
    };
    // A fixed seed draws the same arguments on every run, so a failure at worstAt can be
    // reproduced.
    std::mt19937 generator(5);
    for (const UnaryCase& c : cases) {
        std::uniform_real_distribution<double> argument(c.low, c.high);
        double worst = 0.0, worstAt = 0.0;
        for (int i = 0; i < 20000; ++i) {
            const double x = argument(generator);
            const long double reference = c.reference(static_cast<long double>(x));
            // Results this close to zero are skipped, because there a tiny absolute error would
            // count as a very large number of ulps.
            if (::fabsl(reference) < 1e-300L)
                continue;
            const double off = UlpsOff(c.exact(x), reference);
            if (off > worst) {
                worst = off;
                worstAt = x;
            }
        }
        // The failure message names the routine and the argument with the largest error, not just
        // the first argument that failed.
        EXPECT_LE(worst, c.maxUlps) << c.name << " at " << worstAt;
    }
}

TEST(ExactMath, Atan2CoversEveryQuadrant)
{
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const double y = coordinate(generator), x = coordinate(generator);
        // Random signs for both coordinates spread the points over all four quadrants, so each
        // branch of Atan2 is reached.
        worst = std::max(worst, UlpsOff(exactmath::Atan2(y, x), ::atan2l(y, x)));
    }
    EXPECT_LE(worst, 8.0);
    const double powTable[][3] = {{2.0, 10.0, 1024.0}, {0.5773502691896258, 0.6, 0.0},
                                  {-2.0, 3.0, -8.0},   {-2.0, 2.0, 4.0},
                                  {9.0, 0.5, 3.0},     {0.75, 16.0, 0.0}};
    // Pow is compared with powl on a few fixed pairs, including a negative base raised to odd and
    // even integer powers and a fractional exponent.
    for (const auto& row : powTable) {
        const long double reference = ::powl(row[0], row[1]);
        EXPECT_LE(UlpsOff(exactmath::Pow(row[0], row[1]), reference), 8.0) << row[0] << " ^ " << row[1];
    }
}

// The special values the world can meet: signed zeros and infinities keep the C library's answers.
TEST(ExactMath, SpecialValuesFollowTheCLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Pairs of (y, x) with signed zeros and infinities, where the sign and the quadrant of atan2
    // depend on the sign of zero.
    const double pairs[][2] = {{0.0, 1.0},  {-0.0, 1.0},  {0.0, -1.0},  {-0.0, -1.0}, {0.0, 0.0},  {-0.0, 0.0},
                               {0.0, -0.0}, {-0.0, -0.0}, {1.0, 0.0},   {-1.0, 0.0},  {1.0, -0.0}, {inf, 1.0},
                               {1.0, inf},  {1.0, -inf},  {-1.0, -inf}, {inf, inf},   {-inf, -inf}};
    for (const auto& p : pairs) {
        const double expected = std::atan2(p[0], p[1]), got = exactmath::Atan2(p[0], p[1]);
        // The sign bit is compared on its own because EXPECT_NEAR treats -0.0 and 0.0 as equal.
        EXPECT_EQ(std::signbit(expected), std::signbit(got)) << "atan2(" << p[0] << ", " << p[1] << ")";
        EXPECT_NEAR(got, expected, 1e-15) << "atan2(" << p[0] << ", " << p[1] << ")";
    }
    EXPECT_TRUE(std::isnan(exactmath::Atan2(std::nan(""), 1.0)));
    EXPECT_TRUE(std::isnan(exactmath::Sin(inf)));
    EXPECT_TRUE(std::isnan(exactmath::Acos(1.5)));
    EXPECT_TRUE(std::isnan(exactmath::Log(-1.0)));
    EXPECT_TRUE(std::isnan(exactmath::Pow(-2.0, 0.5)));
    EXPECT_EQ(exactmath::Log(0.0), -inf);
    EXPECT_EQ(exactmath::Exp(1000.0), inf);
    EXPECT_EQ(exactmath::Exp(-1000.0), 0.0);
    EXPECT_EQ(exactmath::Pow(0.0, 2.0), 0.0);
    EXPECT_EQ(exactmath::Pow(5.0, 0.0), 1.0);
    EXPECT_EQ(exactmath::Atan(inf), std::atan(inf));
    // Odd functions must keep the sign of a negative-zero argument.
    EXPECT_TRUE(std::signbit(exactmath::Sin(-0.0)));
    EXPECT_TRUE(std::signbit(exactmath::Tan(-0.0)));
    EXPECT_TRUE(std::signbit(exactmath::Atan(-0.0)));
    EXPECT_EQ(exactmath::Cos(0.0), 1.0);
    EXPECT_EQ(exactmath::Acos(1.0), 0.0);
}

// The world's reciprocal and inverse length are the correctly rounded ones whatever the table holds:
// the SSE path's estimates must never reach them.
TEST(ExactMath, ReciprocalsAreCorrectlyRoundedOnEveryPath)
{
    const MathPath paths[] = {MathPath::Sse, MathPath::X87};
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> value(1e-3f, 1e4f);
    for (MathPath path : paths) {
        // Each path is forced in turn, and every result must equal plain division and std::sqrt
        // exactly, because EXPECT_EQ on floats allows no difference at all.
        ForceMathPath(path);
        for (int i = 0; i < 1000; ++i) {
            const float x = value(generator);
            EXPECT_EQ(exactmath::Reciprocal(x), 1.0f / x);
            EXPECT_EQ(exactmath::ReciprocalSqrt(x), 1.0f / std::sqrt(x));
            const CVector3 v(x, -x * 0.5f, 3.0f);
            EXPECT_EQ(exactmath::InverseLength(v), 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        }
    }
    // Automatic is restored so that later tests use the dispatcher's own choice of path.
    ForceMathPath(MathPath::Automatic);
    CVector3 zero;
    // A zero-length vector is left as it is rather than being scaled by the reciprocal of a zero
    // length.
    exactmath::NormalizeIfNonZero(zero);
    EXPECT_EQ(zero.x, 0.0f);
    CVector3 v(3.0f, 0.0f, 4.0f);
    exactmath::NormalizeIfNonZero(v);
    // For (3, 0, 4) the length is 5, and each component is multiplied by the rounded reciprocal of
    // 5 rather than divided by 5, so the expected values are written as 3 * (1/5) and 4 * (1/5).
    EXPECT_EQ(v.x, 3.0f * (1.0f / 5.0f));
    EXPECT_EQ(v.z, 4.0f * (1.0f / 5.0f));
}

} // namespace
