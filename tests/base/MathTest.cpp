// The math library: the random generator's sequence, both routine paths agreeing, products into their
// own operands, rotations, inverses and the division error.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "base/math/MathDispatch.h"
#include "base/math/Matrix3.h"
#include "base/math/Matrix34.h"
#include "base/math/Random.h"
#include "base/math/Vector3.h"
#include "base/sysinfo/CpuFeatures.h"

namespace {

// Half of pi as a float, the angle for the quarter-turn rotation checks.
constexpr float kHalfPi = 1.57079632679489661923f;
#if defined(__x86_64__) || defined(__SSE__)
// True when the build targets x86-64 or defines __SSE__; only then may a request for SSE actually
// pick the SSE routines.
constexpr bool kHaveSse = true;
#else
constexpr bool kHaveSse = false;
#endif

// Runs each test on one path and puts the first-call routines back afterwards.
class MathPathTest : public testing::TestWithParam<MathPath> {
protected:
    // The SSE case is skipped on processors without SSE; otherwise ForceMathPath binds the
    // routines of the chosen path before the test body runs.
    void SetUp() override
    {
        if (GetParam() == MathPath::Sse && !cpu_has_sse())
            GTEST_SKIP() << "no SSE on this processor";
        ForceMathPath(GetParam());
    }
    // Back to Automatic, so a later test chooses by the processor test on its first call.
    void TearDown() override { ForceMathPath(MathPath::Automatic); }
};

// Fills every element, translation included, uniformly from [-2, 2) using the caller's generator,
// so a fixed seed gives the same matrices each run.
CMatrix34 SomeMatrix(std::mt19937& generator)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    CMatrix34 m;
    for (float& e : m.e)
        e = value(generator);
    return m;
}

CMatrix3 SomeMatrix3(std::mt19937& generator)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    CMatrix3 m;
    for (float& e : m.e)
        e = value(generator);
    return m;
}

// Component-wise closeness with one tolerance for all three axes.
void ExpectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Exact float equality per element; a failure names the element index.
template <std::size_t N> void ExpectEqualFloats(const float (&a)[N], const float (&b)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        EXPECT_EQ(a[i], b[i]) << "element " << i;
}

// Twenty seeded rounds: a product or transform written into one of its own operands must give
// exactly the same floats as one written into a separate result, whether the output is the left
// operand, the right one or both (self *= self).
TEST_P(MathPathTest, ProductsIntoTheirOwnOperandMatchSeparateResults)
{
    std::mt19937 generator(11);
    for (int round = 0; round < 20; ++round) {
        CMatrix34 a = SomeMatrix(generator), b = SomeMatrix(generator);
        CMatrix34 separate;
        CMatrix34::Multiply(separate, a, b);
        CMatrix34 intoA = a;
        CMatrix34::Multiply(intoA, intoA, b);
        ExpectEqualFloats(intoA.e, separate.e);
        CMatrix34 intoB = b;
        CMatrix34::Multiply(intoB, a, intoB);
        ExpectEqualFloats(intoB.e, separate.e);
        CMatrix34 squared;
        CMatrix34::Multiply(squared, a, a);
        CMatrix34 self = a;
        self *= self;
        ExpectEqualFloats(self.e, squared.e);

        CMatrix3 c = SomeMatrix3(generator), d = SomeMatrix3(generator);
        CMatrix3 separate3;
        CMatrix3::Multiply(separate3, c, d);
        CMatrix3 into3 = c;
        into3 *= d;
        ExpectEqualFloats(into3.e, separate3.e);

        CVector3 p(1.5f, -2.0f, 0.25f);
        CVector3 moved;
        CMatrix34::TransformPoint(moved, p, a);
        CVector3 inPlace = p;
        CMatrix34::TransformPoint(inPlace, inPlace, a);
        EXPECT_EQ(inPlace, moved);
        CVector3 turned;
        CMatrix34::RotateVector(turned, p, a);
        inPlace = p;
        CMatrix34::RotateVector(inPlace, inPlace, a);
        EXPECT_EQ(inPlace, turned);
        inPlace = p;
        CMatrix3::RotateVector(inPlace, inPlace, c);
        EXPECT_EQ(inPlace, c.RotateVector(p));
    }
}

TEST_P(MathPathTest, ProductsFollowRowVectorConvention)
{
    CMatrix34 m;
    for (int i = 0; i < 12; ++i)
        m.e[i] = static_cast<float>(i + 1);
    // p x R + t with rows (1 2 3) (4 5 6) (7 8 9) and t = (10 11 12)
    ExpectNear(m.TransformPoint(CVector3(1, 2, 3)), CVector3(1 + 8 + 21 + 10, 2 + 10 + 24 + 11, 3 + 12 + 27 + 12));
    // RotateVector leaves out the translation, so (1, 0, 0) picks the first row, (1, 2, 3).
    ExpectNear(m.RotateVector(CVector3(1, 0, 0)), CVector3(1, 2, 3));
    // A x B applies A first: translate then rotate about Z.
    CMatrix34 ab = CMatrix34::Translation(CVector3(1, 0, 0)) * CMatrix34::RotationZ(kHalfPi);
    // The origin is first moved to (1, 0, 0), then turned a quarter turn about Z to (0, 1, 0); the
    // reverse order would leave it at (1, 0, 0).
    ExpectNear(ab.TransformPoint(CVector3(0, 0, 0)), CVector3(0, 1, 0));
}

TEST_P(MathPathTest, RotationAboutZBy90DegreesTurnsXIntoY)
{
    // Quarter turns: Z takes x to y, X takes y to z, Y takes z to x, for both matrix types.
    ExpectNear(CMatrix34::RotationZ(kHalfPi).TransformPoint(CVector3(1, 0, 0)), CVector3(0, 1, 0));
    ExpectNear(CMatrix34::RotationX(kHalfPi).RotateVector(CVector3(0, 1, 0)), CVector3(0, 0, 1));
    ExpectNear(CMatrix34::RotationY(kHalfPi).RotateVector(CVector3(0, 0, 1)), CVector3(1, 0, 0));
    ExpectNear(CMatrix3::RotationY(kHalfPi).RotateVector(CVector3(0, 0, 1)), CVector3(1, 0, 0));
}

TEST_P(MathPathTest, InversesUndoTheirMatrix)
{
    std::mt19937 generator(5);
    // Rotations, a non-uniform scale and a translation together, so the inverse must undo more
    // than an orthonormal part; the round trip is checked to 1e-4.
    CMatrix34 m = CMatrix34::RotationX(0.3f) * CMatrix34::RotationY(-1.1f) * CMatrix34::Scaling(CVector3(2, 3, 0.5f)) *
                  CMatrix34::Translation(CVector3(4, -5, 6));
    CMatrix34 inverse;
    m.Inverse(inverse);
    CVector3 p(0.7f, -1.3f, 2.2f);
    ExpectNear(inverse.TransformPoint(m.TransformPoint(p)), p, 1e-4f);
    CMatrix34 same = m;
    // Inverting into itself must match inverting into a separate result bit for bit.
    same.Inverse(same);
    ExpectEqualFloats(same.e, inverse.e);

    CMatrix3 r = SomeMatrix3(generator);
    CMatrix3 ri;
    r.Inverse(ri);
    // Product with its inverse compared element-wise with the identity.
    CMatrix3 identity = r * ri;
    CMatrix3 expected = CMatrix3::Identity();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(identity.e[i], expected.e[i], 1e-4f);
}

TEST_P(MathPathTest, InverseLengthOfZeroIsAboveTheLargestFloat)
{
    CVector3 zero;
    // The zero vector's inverse length exceeds the largest float, yet NormalizeFast leaves the
    // vector zero instead of ending the program as Normalize does.
    EXPECT_GT(zero.InverseLength(), FLT_MAX);
    zero.NormalizeFast();
    EXPECT_EQ(zero, CVector3());
    CVector3 v(3, 0, 4);
    v.NormalizeFast();
    // (3, 0, 4) has length 5; the fast normalization is only held to 1e-3.
    EXPECT_NEAR(v.Length(), 1.0f, 1e-3f);
}

// Each parameterized test runs once per path, named Sse or X87 in the output.
INSTANTIATE_TEST_SUITE_P(Paths, MathPathTest, testing::Values(MathPath::Sse, MathPath::X87),
                         [](const testing::TestParamInfo<MathPath>& info) {
                             return info.param == MathPath::Sse ? std::string("Sse") : std::string("X87");
                         });

TEST(Math, BothPathsAgree)
{
    if (!cpu_has_sse())
        GTEST_SKIP() << "no SSE on this processor";
    // Two hundred seeded rounds; the point's components are scaled down so x is the only value
    // spanning the full range [1e-3, 1e4).
    std::mt19937 generator(17);
    std::uniform_real_distribution<float> positive(1e-3f, 1e4f);
    for (int round = 0; round < 200; ++round) {
        CMatrix34 a = SomeMatrix(generator), b = SomeMatrix(generator);
        CVector3 p(positive(generator) / 1e3f, -positive(generator) / 1e3f, positive(generator) / 1e4f);
        float x = positive(generator);

        ForceMathPath(MathPath::Sse);
        CMatrix34 sseProduct = a * b;
        CVector3 ssePoint = a.TransformPoint(p), sseDirection = a.RotateVector(p);
        float sseRsqrt = ReciprocalSqrt(x), sseRcp = Reciprocal(x), sseSqrt = SquareRoot(x);
        ForceMathPath(MathPath::X87);
        CMatrix34 x87Product = a * b;
        CVector3 x87Point = a.TransformPoint(p), x87Direction = a.RotateVector(p);
        float x87Rsqrt = ReciprocalSqrt(x), x87Rcp = Reciprocal(x), x87Sqrt = SquareRoot(x);
        // Automatic again, so later tests are not left on X87.
        ForceMathPath(MathPath::Automatic);

        // The products are the same sums in the same order on both paths: the same bits.
        EXPECT_EQ(0, std::memcmp(sseProduct.e, x87Product.e, sizeof sseProduct.e));
        EXPECT_EQ(0, std::memcmp(&ssePoint, &x87Point, sizeof ssePoint));
        EXPECT_EQ(0, std::memcmp(&sseDirection, &x87Direction, sizeof sseDirection));
        // The SSE estimates are good to about 12 bits.
        EXPECT_NEAR(sseRsqrt / x87Rsqrt, 1.0f, 1.5f / 4096);
        EXPECT_NEAR(sseRcp / x87Rcp, 1.0f, 1.5f / 4096);
        EXPECT_EQ(sseSqrt, x87Sqrt);
        // The x87 reciprocal square root is held to one part in a million of the exact value.
        EXPECT_NEAR(x87Rsqrt, 1.0f / std::sqrt(x), 1e-6f / std::sqrt(x));
    }
}

// A product whose every term is -0 is -0 on both paths: neither may add a +0 it was not asked to.
TEST(Math, BothPathsKeepTheSignOfAZeroProduct)
{
    if (!cpu_has_sse())
        GTEST_SKIP() << "no SSE on this processor";
    CMatrix34 a, b;
    for (int i = 0; i < 12; ++i) {
        a.e[i] = -1.0f - static_cast<float>(i);
        // Entries 0, 3, 6 and 9 of B are +0 and every entry of A is negative, so each term of
        // column 0 of the product is negative times +0, which is -0; the sum of -0 terms stays -0,
        // and only an added +0 would turn it positive.
        b.e[i] = (i % 3 == 0) ? 0.0f : 2.0f; // the first column of B's 3x3 part is +0
    }
    const MathPath paths[] = {MathPath::Sse, MathPath::X87};
    for (MathPath path : paths) {
        ForceMathPath(path);
        const CMatrix34 product = a * b;
        CMatrix3 a3, b3;
        for (int i = 0; i < 9; ++i) {
            a3.e[i] = a.e[i];
            b3.e[i] = b.e[i];
        }
        const CMatrix3 product3 = a3 * b3;
        for (int row = 0; row < 3; ++row) {
            EXPECT_TRUE(std::signbit(product.e[3 * row])) << "row " << row << (path == MathPath::Sse ? " sse" : " x87");
            EXPECT_TRUE(std::signbit(product3.e[3 * row]))
                << "row " << row << (path == MathPath::Sse ? " sse" : " x87");
        }
    }
    ForceMathPath(MathPath::Automatic);
}

TEST(Math, ScalarReciprocalSquareRootOfFourIsAHalf)
{
    // The x87 path is exact at these powers of two; the SSE estimate below is held to the 12-bit
    // tolerance.
    ForceMathPath(MathPath::X87);
    EXPECT_FLOAT_EQ(ReciprocalSqrt(4.0f), 0.5f);
    EXPECT_FLOAT_EQ(ReciprocalSqrt(0.25f), 2.0f);
    EXPECT_FLOAT_EQ(Reciprocal(8.0f), 0.125f);
    ForceMathPath(MathPath::Automatic);
    if (cpu_has_sse()) {
        ForceMathPath(MathPath::Sse);
        EXPECT_NEAR(ReciprocalSqrt(4.0f), 0.5f, 0.5f * 1.5f / 4096);
        ForceMathPath(MathPath::Automatic);
    }
}

TEST(Math, TheFirstCallChoosesByTheProcessorTest)
{
    // With SSE reported absent, Automatic means undecided: the first Reciprocal call makes the
    // choice and picks X87.
    cpu_force_sse(0);
    ForceMathPath(MathPath::Automatic);
    EXPECT_EQ(CurrentMathPath(), MathPath::Automatic);
    EXPECT_FLOAT_EQ(Reciprocal(2.0f), 0.5f);
    EXPECT_EQ(CurrentMathPath(), MathPath::X87);
    cpu_force_sse(1);
    ForceMathPath(MathPath::Automatic);
    Reciprocal(2.0f);
    // With SSE reported present, the choice is Sse only when the build targets SSE.
    EXPECT_EQ(CurrentMathPath(), kHaveSse ? MathPath::Sse : MathPath::X87);
    // The reported answer and the chosen path are both reset, so later tests start undecided.
    cpu_force_sse(-1);
    ForceMathPath(MathPath::Automatic);
}

// BRANDELKORUM_MATH_PATH, read at the first call, forces a table over the processor test. Each case
// runs in a new process, where nothing has read the variable yet.
TEST(MathDeathTest, TheEnvironmentForcesATableOverTheProcessorTest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* value;
        MathPath expected;
    } cases[] = {{"x87", MathPath::X87}, {"sse", kHaveSse ? MathPath::Sse : MathPath::X87}};
    for (const auto& c : cases) {
        // The child process sets the variable, makes its first call and exits 0 only when the path
        // matches; "sse" gives Sse only when the build targets SSE.
        EXPECT_EXIT(
            {
                ::setenv("BRANDELKORUM_MATH_PATH", c.value, 1);
                ForceMathPath(MathPath::Automatic);
                Reciprocal(2.0f);
                std::exit(CurrentMathPath() == c.expected ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.value;
    }
}

TEST(Math, RandomGeneratorStartsTheSameEveryRun)
{
    std::int32_t saved = GetRandomWord();
    // From the initial word the first two values are fixed, so every run starts on the same
    // sequence.
    SetRandomWord(kRandomInitialWord);
    EXPECT_DOUBLE_EQ(Random01(), 86875383.0 / 2147483647.0);
    EXPECT_DOUBLE_EQ(Random01(), 1973165768.0 / 2147483647.0);
    // Equal bounds answer the bound itself; 10000 draws stay within the closed range.
    EXPECT_EQ(RandomRange(2.0f, 2.0f), 2.0f);
    for (int i = 0; i < 10000; ++i) {
        float r = RandomRange(-1.0f, 3.0f);
        ASSERT_GE(r, -1.0f);
        ASSERT_LE(r, 3.0f);
    }
    // The saved word is put back so other tests' random values are unchanged.
    SetRandomWord(saved);
}

TEST(Math, TheEffectsStreamNeverMovesTheWorldsAndSeedsPlaceTheWorldsStream)
{
    const std::int32_t saved = GetRandomWord();
    const std::int32_t savedEffects = EffectsRandom().Word();
    SetRandomWord(kRandomInitialWord);
    // Draws from the effects stream leave the world's word untouched, so the world's next value is
    // still the first of the sequence.
    for (int i = 0; i < 1000; ++i)
        EffectsRandomRange(0.0f, 1.0f);
    EXPECT_EQ(GetRandomWord(), kRandomInitialWord);
    EXPECT_DOUBLE_EQ(Random01(), 86875383.0 / 2147483647.0);

    // Seed 0 is the initial word; other seeds are other places, each a valid state of the generator.
    CRandomStream stream;
    stream.Seed(0);
    EXPECT_EQ(stream.Word(), kRandomInitialWord);
    std::set<std::int32_t> words;
    // The nine seeds, including those near 2^31 and the largest uint32, give nine different words,
    // and every one yields values strictly between 0 and 1.
    for (std::uint32_t seed : {0u, 1u, 2u, 3u, 1000u, 0x7FFFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        stream.Seed(seed);
        words.insert(stream.Word());
        for (int i = 0; i < 100; ++i) {
            const double r = stream.Next01();
            ASSERT_GT(r, 0.0) << seed;
            ASSERT_LT(r, 1.0) << seed;
        }
    }
    EXPECT_EQ(words.size(), 9u);
    SetRandomWord(saved);
    EffectsRandom().SetWord(savedEffects);
}

TEST(Math, VectorOperations)
{
    CVector3 a(1, 2, 3), b(4, 5, 6);
    // (1,2,3) x (4,5,6) = (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3); the dot product is 4 + 10 +
    // 18 = 32.
    EXPECT_EQ(a.Cross(b), CVector3(-3, 6, -3));
    EXPECT_EQ(a.Dot(b), 32.0f);
    EXPECT_EQ(a + b, CVector3(5, 7, 9));
    EXPECT_EQ(b - a, CVector3(3, 3, 3));
    EXPECT_EQ(-a, CVector3(-1, -2, -3));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    // Equality is exact, so a 0.0001 difference makes the vectors unequal.
    EXPECT_FALSE(a == CVector3(1, 2, 3.0001f));
    CVector3 v(1, 2, 3);
    // A quarter turn about X takes (y, z) to (-z, y): (1, 2, 3) becomes (1, -3, 2).
    v.RotateX(kHalfPi);
    ExpectNear(v, CVector3(1, -3, 2));
    v.set(1, 2, 3);
    v.RotateY(kHalfPi);
    ExpectNear(v, CVector3(3, 2, -1));
    v.set(1, 2, 3);
    v.RotateZ(kHalfPi);
    ExpectNear(v, CVector3(-2, 1, 3));
    v.set(0, 3, 4);
    // (0, 3, 4) has length 5, giving (0, 0.6, 0.8).
    v.Normalize();
    ExpectNear(v, CVector3(0, 0.6f, 0.8f));
    CMatrix3 t = CMatrix3::RotationZ(0.4f);
    CMatrix3 transposed = t;
    transposed.Transpose();
    // MultiplyColumn treats the vector as a column, which equals RotateVector with the transposed
    // matrix.
    ExpectNear(t.MultiplyColumn(CVector3(1, 2, 3)), transposed.RotateVector(CVector3(1, 2, 3)));
}

TEST(MathDeathTest, DivisionByZeroEndsTheProgram)
{
    // Normalizing the zero vector and dividing by zero both end the program with code 1 after the
    // message.
    EXPECT_EXIT(CVector3().Normalize(), testing::ExitedWithCode(1), "Could not divide by zero!");
    EXPECT_EXIT(CVector3(1, 1, 1) /= 0.0f, testing::ExitedWithCode(1), "Could not divide by zero!");
}

TEST(CpuFeatures, SseIsFoundOnThisProcessor)
{
#if defined(__x86_64__)
    // Every x86-64 processor has SSE, so detection must report it there.
    EXPECT_TRUE(cpu_has_sse());
#else
    GTEST_SKIP() << "not an x86-64 processor";
#endif
}

} // namespace
