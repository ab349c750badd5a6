// The simple screen effects: timing, alpha and colour of what they draw, guards for equal alphas and
// intervals of no length, state of the afterglow, counts, clones and descriptions.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/effects/SimpleEffects.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

const float kWhite[3] = {1, 1, 1};
const float kBlack[3] = {0, 0, 0};

// What one apply at time t drew: the renderer's lines.
std::vector<std::string> at(process_c& p, brktest::RecordingRenderer& r, float t)
{
    // Clearing first makes the result hold only the calls made by this one apply; without it,
    // lines from earlier times in the same test would pile into the comparison.
    r.log.clear();
    // The camera is null here, so every expected line comes only from what the effect sends to the
    // renderer it was built with.
    p.apply(nullptr, t);
    std::vector<std::string> out;
    for (const auto& c : r.log.calls())
        out.push_back(c.line());
    return out;
}

using lines = std::vector<std::string>;

} // namespace

TEST(Process, FlashTiming)
{
    brktest::RecordingRenderer r;
    flash_c flash("f", 10.0f, 11.0f, kWhite, 0.0f, 1.0f, &r); // TIME 2 at DELAY 10
    // The rows ramp the alpha from 0 at t = 9 up to 1 at the first time argument, 10, then back to
    // 0 at the second, 11. For example, t = 10.75 is three quarters of the way down, so the alpha
    // is 1 − 0.75 = 0.25. Times outside 9..11 draw nothing.
    struct row {
        float t;
        lines expected;
    } rows[] = {
        {8.9f, {}},
        {9.0f, {"blend_screen((1 1 1), 0)"}},
        {9.5f, {"blend_screen((1 1 1), 0.5)"}},
        {10.0f, {"blend_screen((1 1 1), 1)"}},
        {10.75f, {"blend_screen((1 1 1), 0.25)"}},
        {11.0f, {"blend_screen((1 1 1), 0)"}},
        {11.1f, {}},
    };
    // Streaming the time into the failure message names the row that failed.
    for (const row& x : rows)
        EXPECT_EQ(at(flash, r, x.t), x.expected) << "t " << x.t;
}

TEST(Process, BlendRangeAndAlpha)
{
    brktest::RecordingRenderer r;
    // Blend ramps linearly over 2..4 and includes both ends: at t = 3 the alpha is (3 − 2) / (4 −
    // 2) = 0.5, while 1.99 and 4.01, just outside, draw nothing.
    blend_c blend("b", 2.0f, 4.0f, kWhite, 0.0f, 1.0f, &r);
    EXPECT_EQ(at(blend, r, 1.99f), lines{});
    EXPECT_EQ(at(blend, r, 2.0f), lines{"blend_screen((1 1 1), 0)"});
    EXPECT_EQ(at(blend, r, 3.0f), lines{"blend_screen((1 1 1), 0.5)"});
    EXPECT_EQ(at(blend, r, 4.0f), lines{"blend_screen((1 1 1), 1)"});
    EXPECT_EQ(at(blend, r, 4.01f), lines{});

    // Alphas outside 0..1 are clamped before they reach the renderer.
    blend_c wide("w", 0.0f, 1.0f, kWhite, 0.25f, 0.75f, &r);
    EXPECT_EQ(at(wide, r, 0.0f), lines{"blend_screen((1 1 1), 0)"});
    EXPECT_EQ(at(wide, r, 1.0f), lines{"blend_screen((1 1 1), 1)"});
}

TEST(Process, EqualAlphasGiveAStepWithoutDividing)
{
    brktest::RecordingRenderer r;
    blend_c blend("b", 0.0f, 1.0f, kWhite, 0.0f, 0.0f, &r); // both alphas default to 0
    // With equal start and end alphas the expectations show a step instead of a ramp: nothing
    // early in the interval and full alpha 1 later. Each pair of rows checks one time on either
    // side of the step.
    EXPECT_EQ(at(blend, r, 0.0f), lines{});
    EXPECT_EQ(at(blend, r, 0.5f), lines{"blend_screen((1 1 1), 1)"});
    blend_c half("h", 0.0f, 1.0f, kWhite, 0.5f, 0.5f, &r);
    EXPECT_EQ(at(half, r, 0.25f), lines{});
    EXPECT_EQ(at(half, r, 0.75f), lines{"blend_screen((1 1 1), 1)"});

    // Flash follows the same step rule as blend when its two alphas match.
    flash_c flash("f", 0.0f, 1.0f, kWhite, 0.5f, 0.5f, &r);
    EXPECT_EQ(at(flash, r, 0.0f), lines{});
    EXPECT_EQ(at(flash, r, 0.75f), lines{"blend_screen((1 1 1), 1)"});
}

TEST(Process, IntervalsOfNoLengthNeverDraw)
{
    brktest::RecordingRenderer r;
    // Both time arguments are 3, so each of the three intervals has no length.
    flash_c flash("f", 3.0f, 3.0f, kWhite, 0.0f, 1.0f, &r);
    blend_c blend("b", 3.0f, 3.0f, kWhite, 0.0f, 1.0f, &r);
    fade_c fade("d", 3.0f, 3.0f, kWhite, kBlack, &r);
    // t = 3 lies on both ends of the interval. Blend draws at its ends when the interval is not
    // empty (2.0 and 4.0 above), so an empty result here shows that a zero-length interval is
    // refused outright, not merely clipped at its edges.
    for (float t : {2.0f, 3.0f, 4.0f}) {
        EXPECT_EQ(at(flash, r, t), lines{});
        EXPECT_EQ(at(blend, r, t), lines{});
        EXPECT_EQ(at(fade, r, t), lines{});
    }
}

TEST(Process, FadeMixesTheColours)
{
    brktest::RecordingRenderer r;
    const float from[3] = {1.0f, 0.5f, 0.0f};
    const float to[3] = {0.0f, 0.5f, 1.0f};
    // Fade mixes each channel separately over 0..2: at t = 1 the halfway mix of (1 0.5 0) and (0
    // 0.5 1) is (0.5 0.5 0.5). Unlike flash and blend it draws with multiply_screen, and it draws
    // nothing after its end.
    fade_c fade("d", 0.0f, 2.0f, from, to, &r);
    EXPECT_EQ(at(fade, r, 1.0f), lines{"multiply_screen((0.5 0.5 0.5))"});
    EXPECT_EQ(at(fade, r, 0.0f), lines{"multiply_screen((1 0.5 0))"});
    EXPECT_EQ(at(fade, r, 2.5f), lines{});
}

TEST(Process, AfterglowKeepsItsLastTime)
{
    brktest::RecordingRenderer r;
    // Afterglow keeps the time of its last apply and draws from the gap since then. With length
    // 0.5, a one-second gap gives 0.5 and a two-second gap gives 0.25. A gap of zero or a jump
    // backwards draws nothing and only stores the new time.
    afterglow_c glow("g", 0.5f, &r);
    EXPECT_EQ(at(glow, r, 5.0f), lines{});                                 // first frame: records only
    EXPECT_EQ(at(glow, r, 6.0f), lines{"multiply_screen((0.5 0.5 0.5))"}); // one second: 0.5
    EXPECT_EQ(at(glow, r, 6.0f), lines{});                                 // same time: nothing
    EXPECT_EQ(at(glow, r, 8.0f), lines{"multiply_screen((0.25 0.25 0.25))"});
    EXPECT_EQ(at(glow, r, 1.0f), lines{}); // a jump back: records only
    EXPECT_EQ(at(glow, r, 2.0f), lines{"multiply_screen((0.5 0.5 0.5))"});
}

TEST(Process, MultiplyEveryFrame)
{
    brktest::RecordingRenderer r;
    const float c[3] = {0.25f, 0.5f, 1.0f};
    // Multiply has no time window: it draws its colour unchanged at any time, here at -100 and at
    // 100.
    multiply_c m("m", c, &r);
    EXPECT_EQ(at(m, r, -100.0f), lines{"multiply_screen((0.25 0.5 1))"});
    EXPECT_EQ(at(m, r, 100.0f), lines{"multiply_screen((0.25 0.5 1))"});
}

TEST(Process, CountsClonesAndDescriptions)
{
    brktest::RecordingRenderer r;
    std::vector<std::unique_ptr<process_c>> all;
    all.emplace_back(new flash_c("f", 1, 2, kWhite, 0, 1, &r));
    all.emplace_back(new blend_c("b", 1, 2, kWhite, 0.25f, 0.5f, &r));
    all.emplace_back(new fade_c("d", 1, 2, kWhite, kBlack, &r));
    all.emplace_back(new afterglow_c("a", 0.9f, &r));
    all.emplace_back(new multiply_c("m", kWhite, &r));
    for (auto& p : all) {
        // All five effects report one primitive for the arguments 0 and 4 and none for 1.
        EXPECT_EQ(p->get_primitive_count(0), 1);
        EXPECT_EQ(p->get_primitive_count(4), 1);
        EXPECT_EQ(p->get_primitive_count(1), 0);
        EXPECT_GT(p->get_memory_size(), 0u);
        // The clone must describe itself exactly as the original does and must start with a null
        // next, so it is linked to nothing the original was.
        std::unique_ptr<process_c> copy(p->clone());
        std::ostringstream a, b;
        p->describe(a);
        copy->describe(b);
        EXPECT_EQ(a.str(), b.str());
        EXPECT_EQ(copy->next, nullptr);
    }
    std::ostringstream os;
    for (auto& p : all)
        p->describe(os);
    // Each description is the kind in capitals and the quoted name, then one "Label: value" line
    // per setting. Flash calls its first time "Flash Time", where blend and fade say "Start Time".
    EXPECT_EQ(os.str(), "FLASH \"f\"\nFlash Time: 1\nEnd Time: 2\nColor: 1 1 1\nMinimum Alpha: 0\nMaximum Alpha: 1\n"
                        "BLEND \"b\"\nStart Time: 1\nEnd Time: 2\nColor: 1 1 1\nStart Alpha: 0.25\nEnd Alpha: 0.5\n"
                        "FADE \"d\"\nStart Time: 1\nEnd Time: 2\nStart Color: 1 1 1\nEnd Color: 0 0 0\n"
                        "AFTERGLOW \"a\"\nLength: 0.9\n"
                        "MULTIPLY \"m\"\nColor: 1 1 1\n");
}

namespace {
// Overrides only apply, so clone, describe, memory size and primitive count all come from
// process_c itself.
class plain_process_c : public process_c {
public:
    plain_process_c() : process_c("plain") {}
    void apply(camera_c*, float) override {}
};
} // namespace

TEST(Process, BaseCannotClone)
{
    plain_process_c p;
    // The base clone does not return; it raises a fatal error from the Q5K module.
    EXPECT_FATAL(p.clone(), "Q5K", "Could not clone process!");
    std::ostringstream os;
    p.describe(os);
    // The base writes only the header line, with PROCESS as the kind, and reports zero size and
    // zero primitives, unlike the five effects above.
    EXPECT_EQ(os.str(), "PROCESS \"plain\"\n");
    EXPECT_EQ(p.get_memory_size(), 0u);
    EXPECT_EQ(p.get_primitive_count(0), 0);
}
