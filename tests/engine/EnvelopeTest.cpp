// Envelope evaluation: behaviours before and after the keys, the three key shapes, and the guards for
// ranges of no length.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Envelope.h"

namespace {

struct key_spec {
    float time;
    float value;
    int shape;
};

// A one-channel envelope bound to `target`.
envelope_c make(std::initializer_list<key_spec> keys, float* target, int pre = 1, int post = 1)
{
    envelope_c e(1, static_cast<int>(keys.size()));
    for (const key_spec& k : keys) {
        envelope_c::key_c* key = e.add_key();
        key->time = k.time;
        key->values[0] = k.value;
        key->shape = k.shape;
    }
    e.pre_behaviour = pre;
    e.post_behaviour = post;
    e.bind(target);
    return e;
}

float eval(const envelope_c& e, float t)
{
    e.evaluate(t);
    return *e.target();
}

} // namespace

TEST(Envelope, BehavioursOutsideTheKeys)
{
    // Keys (0, 0) and (10, 20), linear.
    struct row {
        int pre, post;
        float t;
        float expected;
    } rows[] = {
        {0, 1, -3.0f, 0.0f},          // reset
        {1, 1, -3.0f, 0.0f},          // constant: first key
        {2, 1, -3.0f, 14.0f},         // repeat: as t = 7
        {3, 1, -3.0f, 6.0f},          // oscillate: as t = 3
        {4, 1, -3.0f, 14.0f - 20.0f}, // offset repeat: as t = 7 minus one range
        {5, 1, -3.0f, -6.0f},         // linear extrapolation
        {1, 0, 13.0f, 0.0f},          // post reset
        {1, 1, 13.0f, 20.0f},         // post constant
        {1, 2, 13.0f, 6.0f},          // post repeat: as t = 3
        {1, 3, 13.0f, 14.0f},         // post oscillate: as t = 7
        {1, 4, 13.0f, 6.0f + 20.0f},  // post offset repeat
        {1, 5, 13.0f, 26.0f},         // post linear
        {1, 3, 23.0f, 6.0f},          // two ranges on: not mirrored
        {1, 1, 0.0f, 0.0f},           // on the first key
        {1, 1, 10.0f, 20.0f},         // on the last key
    };
    for (const row& r : rows) {
        float v = -99.0f;
        envelope_c e = make({{0, 0, envelope_c::SHAPE_LINEAR}, {10, 20, envelope_c::SHAPE_LINEAR}}, &v, r.pre, r.post);
        EXPECT_NEAR(eval(e, r.t), r.expected, 1e-4f) << "pre " << r.pre << " post " << r.post << " t " << r.t;
    }
}

TEST(Envelope, LinearPreBehaviourFromTheFirstTwoKeys)
{
    float v = 0.0f;
    envelope_c e = make({{0, 0, 1}, {1, 2, 1}}, &v, envelope_c::BEHAVIOUR_LINEAR);
    EXPECT_FLOAT_EQ(eval(e, -1.0f), -2.0f);
}

TEST(Envelope, OneKeyWritesItsValuesAtEveryTime)
{
    float v = 0.0f;
    envelope_c e = make({{5, 7, 0}}, &v, 2, 3);
    for (float t : {-100.0f, 0.0f, 5.0f, 1e6f})
        EXPECT_FLOAT_EQ(eval(e, t), 7.0f);
}

TEST(Envelope, StepAndSegmentEnds)
{
    float v = 0.0f;
    envelope_c e = make({{0, 1, 1}, {1, 2, envelope_c::SHAPE_STEPPED}, {2, 5, 1}}, &v);
    EXPECT_FLOAT_EQ(eval(e, 0.5f), 1.0f); // a stepped key holds the previous value up to its time
    EXPECT_FLOAT_EQ(eval(e, 1.0f), 1.0f); // on a key time: the segment ending there, u = 1, still stepped
    EXPECT_FLOAT_EQ(eval(e, 1.5f), 3.5f);
    EXPECT_FLOAT_EQ(eval(e, 2.0f), 5.0f);
}

TEST(Envelope, TcbSplineWithDefaultsPassesThroughTheKeysAndIsSmooth)
{
    float v = 0.0f;
    envelope_c e = make({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, &v);
    EXPECT_NEAR(eval(e, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(eval(e, 2.0f), 0.0f, 1e-6f);
    // Midway in the first segment: h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125; d_out = (1 - 0) x 0.5 x 2
    // at the first key, d_in = (1 x 1 + 1 x (0 - 1)) x 1 / 2 = 0.
    EXPECT_NEAR(eval(e, 0.5f), 0.5f + 0.125f * 1.0f, 1e-6f);
    // Continuity across key 1: values just left and right of it agree.
    EXPECT_NEAR(eval(e, 0.999f), eval(e, 1.001f), 1e-2f);
}

// Keys with tension, continuity and bias of their own, worked by hand. Keys (time, value; tension,
// continuity, bias): k0 (0, 0; 0, 0.5, 0), k1 (1, 10; 0.5, 0.25, -0.5), k2 (3, 4; -0.5, -0.5, 0.5),
// k3 (4, 8; 0.25, 0, 0.5). Outgoing factors of a key: a = (1 + c)(1 + b)(1 - t), b' = (1 - c)(1 - b)
// (1 - t); incoming: c' = (1 + b)(1 - c)(1 - t), d = (1 - b)(1 + c)(1 - t).
TEST(Envelope, TcbSplineWithTensionContinuityAndBias)
{
    float v = 0.0f;
    envelope_c e(1, 4);
    const struct {
        float time, value, tension, continuity, bias;
    } keys[] = {{0, 0, 0, 0.5f, 0}, {1, 10, 0.5f, 0.25f, -0.5f}, {3, 4, -0.5f, -0.5f, 0.5f}, {4, 8, 0.25f, 0, 0.5f}};
    for (const auto& k : keys)
        e.add_keys(&k.value, k.time, envelope_c::SHAPE_TCB, k.tension, k.continuity, k.bias);
    e.bind(&v);

    struct Case {
        float t, want;
        const char* working;
    } cases[] = {
        // u = 0.5: h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125.
        // First key: d_out = (a + b') x (10 - 0) x 0.5 = (1.5 + 0.5) x 5 = 10. k1 in: c' = 0.1875,
        // d = 0.9375, d_in = (0.1875 x 10 + 0.9375 x (4 - 10)) x 1 / 3 = -1.25.
        {0.5f, 6.40625f, "5 + 0.125 x 10 - 0.125 x -1.25"},
        // k1 out: a = 0.3125, b' = 0.5625, d_out = (0.5625 x -6 + 0.3125 x 10) x 2 / 3 = -1/6.
        // k2 in: c' = 3.375, d = 0.375, d_in = (3.375 x -6 + 0.375 x 4) x 2 / 3 = -12.5.
        {2.0f, 8.5416667f, "5 + 2 + 0.125 x -1/6 - 0.125 x -12.5"},
        // u = 0.25: h1 = 0.84375, h2 = 0.15625, h3 = 0.140625, h4 = -0.046875.
        {1.5f, 9.625f, "8.4375 + 0.625 + 0.140625 x -1/6 - 0.046875 x -12.5"},
        // k2 out: a = b' = 1.125, d_out = (1.125 x 4 + 1.125 x -6) x 1 / 3 = -0.75. Last key in:
        // d_in = (c' + d) x (8 - 4) x 0.5 = (1.125 + 0.375) x 2 = 3.
        {3.5f, 5.53125f, "2 + 4 + 0.125 x -0.75 - 0.125 x 3"},
        // On the keys themselves.
        {1.0f, 10.0f, "k1"},
        {3.0f, 4.0f, "k2"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(eval(e, c.t), c.want, 1e-5f) << c.t << ": " << c.working;
}

TEST(Envelope, RangesOfNoLengthUseTheKeyValues)
{
    float v = 0.0f;
    // Two keys at one time: wrapping and extrapolation would divide by zero.
    for (int b = 2; b <= 5; ++b) {
        envelope_c e = make({{3, 4, 1}, {3, 9, 1}}, &v, b, b);
        EXPECT_FLOAT_EQ(eval(e, 1.0f), 4.0f) << "pre " << b;
        EXPECT_FLOAT_EQ(eval(e, 5.0f), 9.0f) << "post " << b;
        EXPECT_FALSE(std::isnan(eval(e, 3.0f)));
    }
    // A segment of no length inside the keys.
    envelope_c e = make({{0, 0, 1}, {1, 1, 0}, {1, 5, 0}, {2, 6, 0}}, &v);
    EXPECT_FALSE(std::isnan(eval(e, 1.0f)));
    EXPECT_FALSE(std::isnan(eval(e, 1.5f)));
}

TEST(Envelope, AddKeyRepointsValuesAndCopiesAreIndependent)
{
    envelope_c e(3, 0);
    for (int k = 0; k < 20; ++k) {
        envelope_c::key_c* key = e.add_key();
        key->time = static_cast<float>(k);
        key->shape = 1;
        for (int c = 0; c < 3; ++c)
            key->values[c] = static_cast<float>(k * 10 + c);
    }
    for (int k = 0; k < 20; ++k)
        EXPECT_FLOAT_EQ(e.key(k).values[2], static_cast<float>(k * 10 + 2));

    envelope_c copy(e);
    EXPECT_EQ(copy.target(), nullptr);
    ASSERT_EQ(copy.key_count(), 20);
    EXPECT_NE(copy.key(0).values, e.key(0).values);
    float out[3];
    copy.bind(out);
    copy.evaluate(4.5f);
    EXPECT_FLOAT_EQ(out[0], 45.0f);
    EXPECT_FLOAT_EQ(out[2], 47.0f);
}

TEST(Envelope, AddKeysFillsTheRecord)
{
    envelope_c e(2, 0);
    const float a[2] = {1, 2}, b[2] = {3, 6};
    e.add_keys(a, 0.0f, envelope_c::SHAPE_LINEAR);
    envelope_c::key_c* k = e.add_keys(b, 2.0f, envelope_c::SHAPE_LINEAR, 0.5f, -0.5f, 0.25f);
    EXPECT_FLOAT_EQ(k->tension, 0.5f);
    EXPECT_FLOAT_EQ(k->continuity, -0.5f);
    EXPECT_FLOAT_EQ(k->bias, 0.25f);
    float out[2];
    e.bind(out);
    e.evaluate(1.0f);
    EXPECT_FLOAT_EQ(out[0], 2.0f);
    EXPECT_FLOAT_EQ(out[1], 4.0f);
}

TEST(Envelope, NothingHappensWithoutTargetOrKeys)
{
    envelope_c e(1, 4);
    float v = 3.0f;
    e.bind(&v);
    e.evaluate(1.0f);
    EXPECT_FLOAT_EQ(v, 3.0f);
    envelope_c unbound(1, 1);
    unbound.add_key()->values[0] = 1.0f;
    unbound.evaluate(0.0f); // must not write anywhere
}
