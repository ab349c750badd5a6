// Dot clouds: the limits' normalisation, drawing, counts, clones and descriptions; star balls (the
// shell, the order of random draws, colours); plotters (sums of waves, modulation, the transform,
// colours, the reader's commands and errors); the STARBALL and PLOTTER processes of the scene file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "base/math/Random.h"
#include "engine/dots/Plotter.h"
#include "engine/dots/StarBall.h"
#include "engine/objects/ObjectFlags.h"
#include "tests/engine/GridDotReaderScope.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr float kPi = 3.1415927f;

// One row holds the six limits passed to the constructor, then the six values expected back.
struct limits_row {
    float near_plane, far_plane, smin, smax, dmin, dmax;
    float e_near, e_far, e_smin, e_smax, e_dmin, e_dmax;
};

} // namespace

TEST(DotCloud, LimitsAreNormalised)
{
    const float nan = std::nanf("");
    // Each pair of limits comes back in order. Near, far and the depths are held at least 1, the
    // sizes at least 0.00001, and NaN is replaced by those floors. In row two, near 0.5 and far
    // 0.2 both become 1, sizes 0.3 and 0.1 swap to 0.1 and 0.3, and depths 9 and 4 swap to 4 and
    // 9.
    const limits_row rows[] = {
        {50, 10, 0.1f, 0.2f, 2, 3, 10, 50, 0.1f, 0.2f, 2, 3},
        {0.5f, 0.2f, 0.3f, 0.1f, 9, 4, 1, 1, 0.1f, 0.3f, 4, 9},
        {1, 1000, 0, 0, 0, 0, 1, 1000, 0.00001f, 0.00001f, 1, 1},
        {-5, 5, -1, 0.01f, -3, 0.5f, 1, 5, 0.00001f, 0.01f, 1, 1},
        {nan, nan, nan, nan, nan, nan, 1, 1, 0.00001f, 0.00001f, 1, 1},
    };
    brktest::RecordingRenderer r;
    for (const limits_row& x : rows) {
        const dots_c d("d", 4, x.near_plane, x.far_plane, x.smin, x.smax, x.dmin, x.dmax, false, false, &r);
        SCOPED_TRACE(::testing::Message() << x.near_plane << " " << x.far_plane << " " << x.smin << " " << x.smax);
        EXPECT_EQ(d.get_near(), x.e_near);
        EXPECT_EQ(d.get_far(), x.e_far);
        EXPECT_EQ(d.get_size_min(), x.e_smin);
        EXPECT_EQ(d.get_size_max(), x.e_smax);
        EXPECT_EQ(d.get_depth_min(), x.e_dmin);
        EXPECT_EQ(d.get_depth_max(), x.e_dmax);
    }
}

TEST(DotCloud, DrawsCountsClonesDescribes)
{
    brktest::RecordingRenderer r;
    // Three dots, near 2, far 20, sizes 0.001 to 0.004, depths 1 to 10, with both flags set.
    dots_c d("cloud", 3, 2, 20, 0.001f, 0.004f, 1, 10, true, true, &r);
    d.get_dots()[1].position[0] = 7.0f;
    camera_c camera("c");
    camera.clip_matrix = CMatrix34::Translation(CVector3(1, 2, 3));
    // apply draws all dots in a single draw_dots call that carries the camera's clip matrix,
    // logged as the nine rotation entries followed by the translation 1 2 3.
    d.apply(&camera, 0.0f);
    EXPECT_EQ(r.log.names(), std::vector<std::string>{"draw_dots"});
    EXPECT_NE(r.log.text().find("{1 0 0 0 1 0 0 0 1 1 2 3}"), std::string::npos) << r.log.text();

    EXPECT_EQ(d.get_primitive_count(0), 3);
    EXPECT_EQ(d.get_primitive_count(1), 3);
    EXPECT_EQ(d.get_primitive_count(4), 0);
    // Memory size counts the object plus one dot_c for each dot.
    EXPECT_EQ(d.get_memory_size(), sizeof(dots_c) + 3 * sizeof(dot_c));

    // The clone owns a copy of the dot array, with the same values at a new address, and keeps the
    // flags and limits.
    std::unique_ptr<process_c> copy(d.clone());
    auto* c = dynamic_cast<dots_c*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->get_dots(), d.get_dots());
    EXPECT_EQ(c->get_dots()[1].position[0], 7.0f);
    EXPECT_TRUE(c->is_additive());
    EXPECT_TRUE(c->is_smooth());
    EXPECT_EQ(c->get_far(), 20.0f);

    std::ostringstream os;
    d.describe(os);
    // Only the additive flag is described; the smooth flag adds no line.
    EXPECT_EQ(os.str(), "DOTS \"cloud\" (0 KB)\nAdditive\nPoints: 3\nNear Clip Plane: 2\nFar Clip Plane: 20\n"
                        "Minimum Dot Size: 0.001\nMaximum Dot Size: 0.004\nMinimum Dot Depth: 1\n"
                        "Maximum Dot Depth: 10\n");

    // Zero dots is fatal, and the error's location is the cloud's name.
    EXPECT_FATAL(dots_c("none", 0, 1, 2, 1, 1, 1, 1, false, false, &r), "Q5K", "Invalid number of dots!");
    const auto fatal = brktest::CatchFatal([&] { dots_c("none", 0, 1, 2, 1, 1, 1, 1, false, false, &r); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->location(), "none");
}

TEST(StarBall, ShellColoursAndDrawOrder)
{
    brktest::RecordingRenderer r;
    const float centre[3] = {1, -2, 3};
    const float cmin[3] = {0.0f, 0.2f, 1.0f};
    const float cmax[3] = {1.0f, 0.4f, 0.0f};
    // Seeding the effects generator makes the star positions repeatable, and the later reseeding
    // lets the test replay the draws of the first star.
    EffectsRandom().SetWord(kRandomInitialWord);
    // With both radii at 2, every star lies on a shell of radius 2 about the centre. The depth
    // limits take the two radii, and the far plane comes out at 4, their sum; the scene case below
    // likewise gets 6 from radii 1 and 5.
    const star_ball_c ball("stars", 50, centre, 2.0f, 2.0f, cmin, cmax, 0.001f, 0.005f, false, false, &r);
    EXPECT_EQ(ball.get_near(), 1.0f);
    EXPECT_EQ(ball.get_far(), 4.0f);
    EXPECT_EQ(ball.get_depth_min(), 2.0f);
    EXPECT_EQ(ball.get_depth_max(), 2.0f);
    // Each star draws one k in 0..1, and each channel is cmin + k x (cmax - cmin), so red equals
    // k, green is 0.2 + 0.2k and blue is 1 - k.
    for (uint32_t i = 0; i < ball.get_count(); ++i) {
        const dot_c& d = ball.get_dots()[i];
        const float dx = d.position[0] - 1, dy = d.position[1] + 2, dz = d.position[2] - 3;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f, 1e-5f) << i;
        // One k for all three channels.
        const float k = d.colour[0];
        EXPECT_NEAR(d.colour[1], 0.2f + 0.2f * k, 1e-6f);
        EXPECT_NEAR(d.colour[2], 1.0f - k, 1e-6f);
    }

    // The draws of the first star, in order: radius, heading, pitch, colour.
    EffectsRandom().SetWord(kRandomInitialWord);
    const float radius = EffectsRandomRange(1.0f, 3.0f);
    const float heading = EffectsRandomRange(0.0f, 2.0f * kPi);
    const float pitch = EffectsRandomRange(0.0f, kPi);
    const float k = EffectsRandomRange(0.0f, 1.0f);
    EffectsRandom().SetWord(kRandomInitialWord);
    const float zero[3] = {0, 0, 0};
    // A single star at the origin with radii 1 and 3 consumes exactly the draws replayed above.
    const star_ball_c one("one", 1, zero, 1.0f, 3.0f, cmin, cmax, 0.001f, 0.005f, false, false, &r);
    const float y = -radius * std::cos(heading) * std::sin(pitch);
    const float x = radius * std::sin(heading);
    const float z = radius * std::cos(heading) * std::cos(pitch);
    EXPECT_NEAR(one.get_dots()[0].position[0], x, 1e-5f);
    EXPECT_NEAR(one.get_dots()[0].position[1], y, 1e-5f);
    EXPECT_NEAR(one.get_dots()[0].position[2], z, 1e-5f);
    EXPECT_NEAR(one.get_dots()[0].colour[0], k, 1e-6f);

    // The clone stays a star ball and keeps the dots.
    std::unique_ptr<process_c> copy(one.clone());
    ASSERT_NE(dynamic_cast<star_ball_c*>(copy.get()), nullptr);
    EXPECT_EQ(static_cast<star_ball_c*>(copy.get())->get_dots()[0].position[2], one.get_dots()[0].position[2]);
}

// ---- plotters ------------------------------------------------------------------------------------

namespace {

// Writes "PLOTTER" plus the body as p.plt and builds a plotter over it with the given dot count
// and frame rate, near 1, far 100, a fixed dot size of 0.003, depth 1 and a first frame of 0.
class Plotter : public ::testing::Test {
protected:
    std::unique_ptr<plotter_c> make(const std::string& body, uint32_t count = 8, float fps = 30.0f)
    {
        files.Add("p.plt", "PLOTTER\n" + body + "\n");
        return std::make_unique<plotter_c>("p", "p.plt", count, 1.0f, 100.0f, 0.003f, 0.003f, 1.0f, 1.0f, false, false,
                                           0.0f, fps, &renderer);
    }
    // Position of dot i after the last apply.
    const float* at(const plotter_c& p, uint32_t i) { return p.get_dots()[i].position; }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    camera_c camera{"c"};
};

} // namespace

TEST_F(Plotter, WithoutWavesEveryDotIsAtThePosition)
{
    // Angle and scale do not move the Position itself, so with no waves every dot sits on it.
    const auto p = make("Position {1 2 3}\nAngle {10 20 30}\nScale {2 2 2}");
    p->apply(&camera, 0.5f);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(at(*p, i)[0], 1.0f, 1e-6f);
        EXPECT_NEAR(at(*p, i)[1], 2.0f, 1e-6f);
        EXPECT_NEAR(at(*p, i)[2], 3.0f, 1e-6f);
    }
    EXPECT_EQ(renderer.log.names(), std::vector<std::string>{"draw_dots"});
}

TEST_F(Plotter, SumsOfWavesThroughTheTransform)
{
    // Each wave adds sin(x x frequency) x amplitude along its axis, with x = 2πi / count for dot
    // i, so with AM_BASE and FM_BASE at 1, dot i gets s times the row's factor. Two waves on one
    // axis add, 2 + 1 = 3. The axis letter may be lower case. RemoveWave takes away the wave added
    // last, which leaves the one of amplitude 1.
    struct {
        const char* body;
        float x, y, z; // per dot: multiples of s = sin(2πi / count)
    } rows[] = {
        {"AddWave X AM_BASE=1 FM_BASE=1", 1, 0, 0},
        {"AddWave Y AM_BASE=1 FM_BASE=1", 0, -0.75f, 0}, // default scale 0.75, then mirrored
        {"AddWave Z AM_BASE=2 FM_BASE=1\nAddWave z AM_BASE=1 FM_BASE=1", 0, 0, 3},
        {"AddWave X AM_BASE=1 FM_BASE=1\nAddWave X AM_BASE=5 FM_BASE=1\nRemoveWave X", 1, 0, 0},
        {"AddWave X AM_BASE=1 FM_BASE=1\nAngle {0 0 90}", 0, -1, 0},    // about Z, then mirrored
        {"AddWave X AM_BASE=1 FM_BASE=1\nRotation {0 0 45}", 0, -1, 0}, // 45° a frame at frame 2
        {"AddWave X AM_BASE=1 FM_BASE=1\nScale {3 1 1}", 3, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        const auto p = make(row.body, 8, 2.0f);
        // 1 s at 2 frames per second is frame 2, so Rotation 45 has turned 90° and matches Angle
        // {0 0 90}.
        p->apply(&camera, 1.0f); // frame 2
        for (uint32_t i = 0; i < 8; ++i) {
            const float s = std::sin(static_cast<float>(i) * (2.0f * kPi / 8.0f));
            EXPECT_NEAR(at(*p, i)[0], row.x * s, 1e-5f) << i;
            EXPECT_NEAR(at(*p, i)[1], row.y * s, 1e-5f) << i;
            EXPECT_NEAR(at(*p, i)[2], row.z * s, 1e-5f) << i;
        }
    }
}

TEST_F(Plotter, ModulationPhaseAndColours)
{
    // Frame f = time x fps + first = 3, w = f x speed = 1.5.
    const auto p = make("Speed 0.5\nAddWave X AM_BASE=1 AM_AMP=2 AM_FREQ=60 FM_BASE=3 FM_AMP=1 FM_FREQ=30 "
                        "PHASE=90\nColorBase {0.5 0.9 0}\nColorAmplitude {0.5 0.5 0.25}\n"
                        "ColorFrequency {1 1 0}\nColorShift {0 0 2}",
                        4, 1.0f);
    // Amplitude is AM_BASE + AM_AMP x sin(AM_FREQ° x w) = 1 + 2 x sin 90° = 3, and frequency is
    // FM_BASE + FM_AMP x sin(FM_FREQ° x w) = 3 + sin 45°. PHASE 90 adds π/2 to x before the
    // frequency multiplies it.
    p->apply(&camera, 3.0f);
    // waves(0) holds the X wave here, and apply writes the modulated amplitude and frequency back
    // into it.
    const plotter_wave_c& wave = p->waves(0)[0];
    const float w = 1.5f, deg = kPi / 180.0f;
    EXPECT_NEAR(wave.amplitude, std::sin(60 * deg * w) * 2 + 1, 1e-5f);
    EXPECT_NEAR(wave.frequency, std::sin(30 * deg * w) * 1 + 3, 1e-5f);
    for (uint32_t i = 0; i < 4; ++i) {
        const float x = static_cast<float>(i) * (2.0f * kPi / 4.0f);
        EXPECT_NEAR(at(*p, i)[0], std::sin((x + kPi / 2) * wave.frequency) * wave.amplitude, 1e-4f) << i;
        // Each colour channel is base + amplitude x sin(frequency x x + shift x w), clamped to
        // 0..1. Blue has frequency 0, so for every dot its sine is of 2 x 1.5 = 3.
        const float* c = p->get_dots()[i].colour;
        EXPECT_NEAR(c[0], 0.5f + 0.5f * std::sin(x), 1e-5f) << i;
        EXPECT_NEAR(c[1], std::min(1.0f, 0.9f + 0.5f * std::sin(x)), 1e-5f) << i; // clamped at 1
        EXPECT_NEAR(c[2], std::max(0.0f, 0.25f * std::sin(3.0f)), 1e-5f) << i;    // shift w x 2
    }
}

// The clone owns its waves and dot array; applied at the same time, it fills its dots with the
// same bytes as the original.
TEST_F(Plotter, CloneKeepsWavesAndDots)
{
    const auto p = make("AddWave X AM_BASE=1 FM_BASE=1\nPosition {0 1 0}");
    p->apply(&camera, 0.0f);
    std::unique_ptr<process_c> copy(p->clone());
    auto* c = dynamic_cast<plotter_c*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->waves(0).size(), 1u);
    EXPECT_NE(c->get_dots(), p->get_dots());
    c->apply(&camera, 0.0f);
    EXPECT_EQ(std::memcmp(c->get_dots(), p->get_dots(), 8 * sizeof(dot_c)), 0);
}

TEST_F(Plotter, ReaderErrors)
{
    struct {
        const char* text;
        const char* module;
        const char* message;
    } rows[] = {
        {"", "Q5K", "Unknown file format!"},
        {"plotter\n", "Q5K", "Unknown file format!"},
        {"PLOTTER\nAddWave W\n", "Q5K", "Invalid axis!"},
        {"PLOTTER\nRemoveWave Y\n", "Q5K", "Wave does not exist!"},
        {"PLOTTER\nAddWave X\nRemoveWave X\nRemoveWave X\n", "Q5K", "Wave does not exist!"},
        {"PLOTTER\nWobble 1\n", "Q5K", "Unknown command!"},
        {"PLOTTER\nSpeed\n", "SCRIPT", "Invalid number of parameters!"},
        {"PLOTTER\nAddWave\n", "SCRIPT", "Invalid number of parameters!"},
    };
    // Format and command errors come from Q5K and missing parameters from SCRIPT. An empty file
    // and a lower-case header are both unknown formats. RemoveWave fails on an axis with no wave
    // left, including after its only wave was removed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        files.Add("p.plt", row.text);
        // The plotter reads its file in the constructor, so the fatal error comes from building
        // it.
        const auto fatal = brktest::CatchFatal(
            [&] { plotter_c p("p", "p.plt", 4, 1, 100, 0.003f, 0.003f, 1, 1, false, false, 0, 30, &renderer); });
        ASSERT_TRUE(fatal.has_value());
        EXPECT_STREQ(fatal->module(), row.module);
        EXPECT_STREQ(fatal->message(), row.message);
    }
}

TEST(DotCloudScene, StarBallAndPlotterProcesses)
{
    const brktest::grid_dot_reader_scope_c readers;
    CMemoryFileProvider files;
    brktest::RecordingRenderer r;
    files.Add("p.plt", "PLOTTER\nAddWave X AM_BASE=1 FM_BASE=1\n");
    // The process kind is matched in any case, as "starball" for T shows. S gives one DOT size,
    // which becomes both size limits; P sets every limit plus FIRST and FPS; Q gives only DOTS and
    // takes the defaults checked below.
    files.Add("a.scene", "SCENE\nAntialiasing 1\n"
                         "AddPreProcess S STARBALL STARS=10 RMIN=1 R=5 COLMIN={255 0 0} COL={0 0 1} DOT=0.002 ADD=1\n"
                         "AddPreProcess T starball S=3 RADIUS_MAX=4 RADIUS=9 DOTMAX=0.01\n"
                         "AddPostProcess P PLOTTER p.plt DOTS=16 NEAR=2 FAR=50 DOT_SIZE=0.004 DOT_SIZE_MAX=0.008 "
                         "DOT_DEPTH_MIN=3 DOT_DEPTH_MAX=30 FIRST=5 FPS=25\n"
                         "AddPostProcess Q PLOTTER p.plt DOTS=2\n");
    std::unique_ptr<scene_c> scene(scene_c::load("a", "a.scene", &r));

    auto* s = dynamic_cast<star_ball_c*>(scene->find_preprocess("S"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->get_count(), 10u);
    EXPECT_EQ(s->get_far(), 6.0f);
    EXPECT_EQ(s->get_size_min(), 0.002f);
    EXPECT_EQ(s->get_size_max(), 0.002f);
    // S is additive from ADD=1; S and P are both smooth, though neither names smoothing among its
    // parameters.
    EXPECT_TRUE(s->is_additive());
    EXPECT_TRUE(s->is_smooth());
    for (uint32_t i = 0; i < 10; ++i) {
        const float* c = s->get_dots()[i].colour;
        EXPECT_NEAR(c[0] + c[2], 1.0f, 1e-5f); // between red and blue
    }
    auto* t = dynamic_cast<star_ball_c*>(scene->find_preprocess("T"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_depth_max(), 4.0f); // RADIUS_MAX before RADIUS
    EXPECT_EQ(t->get_depth_min(), 1.0f); // RADIUS_MIN 0, held at least 1
    EXPECT_EQ(t->get_size_min(), 0.001f);
    EXPECT_EQ(t->get_size_max(), 0.01f);
    EXPECT_EQ(t->get_dots()[0].colour[1], 1.0f); // white without colours

    auto* p = dynamic_cast<plotter_c*>(scene->find_postprocess("P"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_count(), 16u);
    EXPECT_EQ(p->get_near(), 2.0f);
    EXPECT_EQ(p->get_far(), 50.0f);
    EXPECT_EQ(p->get_size_min(), 0.004f);
    EXPECT_EQ(p->get_size_max(), 0.008f);
    EXPECT_EQ(p->get_depth_min(), 3.0f);
    EXPECT_EQ(p->get_depth_max(), 30.0f);
    EXPECT_EQ(p->first_frame, 5.0f);
    EXPECT_EQ(p->frames_per_second, 25.0f);
    EXPECT_TRUE(p->is_smooth());
    auto* q = dynamic_cast<plotter_c*>(scene->find_postprocess("Q"));
    ASSERT_NE(q, nullptr);
    // Q's defaults are far 1000, dot size 0.003 and 30 frames per second, and Q is not additive.
    EXPECT_EQ(q->get_far(), 1000.0f);
    EXPECT_EQ(q->get_size_min(), 0.003f);
    EXPECT_EQ(q->frames_per_second, 30.0f);
    EXPECT_FALSE(q->is_additive());

    // A STARS count of 0 fails with the dots constructor's error. A star ball without R and a
    // plotter without DOTS fail for the missing parameter, unlike the parameters Q leaves out.
    files.Add("b.scene", "SCENE\nAddPreProcess S STARBALL STARS=0 R=1\n");
    EXPECT_FATAL(scene_c::load("b", "b.scene", &r), "Q5K", "Invalid number of dots!");
    files.Add("c.scene", "SCENE\nAddPreProcess S STARBALL STARS=5\n");
    EXPECT_FATAL(scene_c::load("c", "c.scene", &r), "SCRIPT", "Parameter not found!");
    files.Add("d.scene", "SCENE\nAddPreProcess P PLOTTER p.plt\n");
    EXPECT_FATAL(scene_c::load("d", "d.scene", &r), "SCRIPT", "Parameter not found!");
}
