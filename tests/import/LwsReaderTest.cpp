// The LightWave scene reader, both dialects, over inline text: times, values and envelopes, motions,
// lights and flares, duplicate names, parents and targets, cameras, and the fatal messages.
#include <gtest/gtest.h>

#include <cmath>

#include <sstream>

#include "engine/flare_object/Flare.h"
#include "engine/maps/Map.h"
#include "engine/texture/Texture.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/import/ImportTestSupport.h"

using brktest::ChunkWriter;

namespace {

// Degrees-to-radians factor: the reader stores angles in radians, so angles written in degrees in
// the scene text are multiplied by it before comparing, e.g. 30 degrees gives about 0.5236.
constexpr float kDeg = 3.14159265358979f / 180.0f;

// A one-triangle object file of the second format, for LoadObject.
std::string Triangle()
{
    ChunkWriter w(true);
    w.begin_iff("FORM").id("LWO2");
    w.begin_iff("TAGS").str("S", true).end();
    w.begin_iff("PNTS").vec(0, 0, 0).vec(1, 0, 0).vec(0, 1, 0).end();
    w.begin_iff("POLS").id("FACE").u16(3).u16(0).u16(1).u16(2).end();
    // The polygon tag links polygon 0 to tag 0, the "S" entry written in TAGS, so the single face
    // gets a surface.
    w.begin_iff("PTAG").id("SURF").u16(0).u16(0).end();
    w.end();
    return w.data();
}

// The dialect-3 envelope block of one key, and of two keys.
std::string OneKey(float v)
{
    // One key at time 0 whose remaining fields are all zero. std::to_string prints six decimals,
    // so 0.25 is written as "0.250000". A single key is expected to collapse into a plain value
    // with no envelope.
    return "{ Envelope\n  1\n  Key " + std::to_string(v) + " 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
}
std::string TwoKeys(float a, float b)
{
    // Keys at times 0 and 1. In the second key the field after the time is 3, which the tests
    // expect to read back as SHAPE_LINEAR. "Behaviors 1 2" is expected to give BEHAVIOUR_REPEAT as
    // the post behaviour.
    return "{ Envelope\n  2\n  Key " + std::to_string(a) + " 0 0 0 0 0 0 0 0\n  Key " + std::to_string(b) +
           " 1 3 0 0 0 0 0 0\n  Behaviors 1 2\n}\n";
}

// Builds a motion block of `channels` envelopes, numbered from 0. Channel 0 can take two keys (1
// then 5), which makes the item's only envelope and starts x at 1. Channels 0 to 5 hold 0.5 and
// channels 6 and above hold 1.0. With channels = 6 the block stops before the scale channels.
std::string Motion9(bool animate_x, int channels = 9)
{
    std::string s = "NumChannels " + std::to_string(channels) + "\n";
    for (int i = 0; i < channels; ++i)
        s += "Channel " + std::to_string(i) + "\n" +
             (i == 0 && animate_x ? TwoKeys(1, 5) : OneKey(i >= 6 ? 1.0f : 0.5f));
    return s;
}

class LwsTest : public ::testing::Test {
protected:
    // Clears the scenes kept by LoadWithRenderer in the destructor body, which runs before any
    // member is destroyed, so they go while the renderer they were loaded with still exists.
    ~LwsTest() override { scenes_.clear(); }
    std::unique_ptr<scene_c> Load(const std::string& text)
    {
        // Each call stores its text under the same name, t.lws, so a test can load several scenes
        // one after another.
        files.Add("t.lws", text);
        return brktest::ReadScene("t.lws");
    }
    // With a renderer, so that flares get their pictures; the scene lives as long as the test.
    scene_c* LoadWithRenderer(const std::string& text)
    {
        files.Add("t.lws", text);
        // The scene is kept in scenes_, so the raw pointer returned here stays valid until the
        // fixture is destroyed.
        scenes_.push_back(brktest::ReadScene("t.lws", &renderer));
        return scenes_.back().get();
    }
    brktest::ModelFiles files;
    brktest::RecordingRendererT<zbuffer_renderer_c> renderer;

private:
    std::vector<std::unique_ptr<scene_c>> scenes_;
};

const flare_c* Flare(const scene_c& scene, const std::string& name)
{
    // Returns the first object whose name matches exactly, cast to flare_c. The result is null
    // when no object has that name or when the match is not a flare.
    for (const geom_object_c* o = scene.objects().head(); o; o = o->next)
        if (name == o->get_name())
            return dynamic_cast<const flare_c*>(o);
    return nullptr;
}

// The words of the flare definition the flare's picture was painted from, as its texture key lists
// them: 0 colour, 12 ring colour, 13 ring size, 16 primary ray count, 20 secondary ray count, 24
// random streak count.
std::vector<std::string> FlareWords(const flare_c* flare)
{
    std::vector<std::string> words;
    if (flare == nullptr || flare->get_map() == nullptr || flare->get_map()->get_texture() == nullptr)
        return words;
    const std::string key = flare->get_map()->get_texture()->get_name().c_str();
    const std::size_t open = key.find('{'), close = key.find('}');
    // Only the text between the first '{' and the first '}' of the texture name is split on
    // whitespace into words.
    std::istringstream in(key.substr(open + 1, close - open - 1));
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace

TEST_F(LwsTest, HeadersPickTheDialect)
{
    // Only "LWSC" followed by 3 or 1 loads. Version 2 and a lowercase magic both give a null scene
    // rather than a fatal error.
    EXPECT_TRUE(Load("LWSC\n3\n"));
    EXPECT_TRUE(Load("LWSC\n1\n"));
    EXPECT_EQ(Load("LWSC\n2\n"), nullptr);
    EXPECT_EQ(Load("lwsc\n3\n"), nullptr);
}

TEST_F(LwsTest, FramesBecomeSeconds)
{
    auto scene = Load("LWSC\n3\nFirstFrame 1\nLastFrame 60\nFrameStep 1\nFramesPerSecond 30\n");
    // Frames divide by the rate: frame 1 at 30 fps is 1/30 s, and frame 60 is 2 s.
    EXPECT_FLOAT_EQ(scene->start_time, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(scene->end_time, 2.0f);
    // Without a rate, 30 frames per second stand in (with a warning).
    brktest::ErrorCapture capture;
    // LastFrame 60 at the assumed 30 frames per second gives 2 s.
    auto plain = Load("LWSC\n3\nLastFrame 60\n");
    EXPECT_FLOAT_EQ(plain->end_time, 2.0f);
    EXPECT_NE(capture.Text().find("30 frames per second assumed!"), std::string::npos);
}

TEST_F(LwsTest, ValuesAndOneKeyEnvelopesMakeNoEnvelope)
{
    // Light A has plain values. Light B mixes a one-key envelope (kept as the value 0.25, with no
    // envelope) and a two-key edge envelope. So B ends with exactly one envelope, and spot_edge
    // starts at its first key, 10 degrees.
    auto scene = Load("LWSC\n3\nAddLight\nLightName A\nLightIntensity 0.8\nLightConeAngle 30\n"
                      "AddLight\nLightName B\nLightIntensity (envelope)\n" +
                      OneKey(0.25f) + "LightEdgeAngle (envelope)\n" + TwoKeys(10, 20) + "LightType 2\n");
    const light_c* a = scene->lights().head();
    ASSERT_TRUE(a && a->next);
    EXPECT_FLOAT_EQ(a->intensity, 0.8f);
    EXPECT_NEAR(a->cone_angle, 30 * kDeg, 1e-6f);
    EXPECT_EQ(a->envelopes().count(), 0);
    const light_c* b = a->next;
    EXPECT_FLOAT_EQ(b->intensity, 0.25f);
    ASSERT_EQ(b->envelopes().count(), 1);
    const envelope_c* e = b->envelopes().head();
    EXPECT_EQ(e->target(), &b->spot_edge);
    EXPECT_NEAR(b->spot_edge, 10 * kDeg, 1e-6f);
    EXPECT_EQ(e->key(1).shape, envelope_c::SHAPE_LINEAR);
    EXPECT_EQ(e->post_behaviour, envelope_c::BEHAVIOUR_REPEAT);
    // LightType 2 is expected to make the light a spot.
    EXPECT_TRUE(b->is_spot());
}

TEST_F(LwsTest, MotionsBindTheirChannels)
{
    // Pivot animates channel 0, so it gets one envelope. The light's nine single-key channels
    // leave it none. The camera's six channels, with x animated, give it one.
    auto scene = Load("LWSC\n3\nAddNullObject Pivot\nObjectMotion\n" + Motion9(true) +
                      "AddLight\nLightName L\nLightMotion\n" + Motion9(false) +
                      "AddCamera\nCameraName C\n"
                      "CameraMotion\n" +
                      Motion9(true, 6));
    const geom_object_c* pivot = scene->objects().head();
    ASSERT_TRUE(pivot);
    EXPECT_EQ(pivot->envelopes().count(), 1);
    // x takes the first key, 1, of TwoKeys(1, 5). y comes from a one-key channel holding 0.5, and
    // scale.z from channel 8, which holds 1.0.
    EXPECT_FLOAT_EQ(pivot->position.x, 1.0f);
    EXPECT_FLOAT_EQ(pivot->position.y, 0.5f);
    EXPECT_FLOAT_EQ(pivot->scale.z, 1.0f);
    const light_c* light = scene->lights().head();
    EXPECT_EQ(light->envelopes().count(), 0);
    // The light's channels 0 to 5 all hold 0.5, so every position and rotation value is 0.5.
    EXPECT_FLOAT_EQ(light->rotation.z, 0.5f);
    EXPECT_FLOAT_EQ(light->scale.x, 1.0f); // channels 6 to 8 skipped: the default scale
    EXPECT_EQ(scene->cameras().head()->envelopes().count(), 1);
}

TEST_F(LwsTest, MotionFaults)
{
    struct Case {
        std::string motion;
        const char* message;
    };
    // Each case breaks the motion block at a different step. Taken together they show the reader
    // requires the NumChannels keyword, a count of 9 (5 is refused), the Channel keyword, a
    // channel number that follows in order from 0, the opening brace, the Envelope word, a
    // non-zero key count matching the keys given, and text that does not end mid-key.
    const Case cases[] = {
        {"NumChannel 9\n", "Information channels not found!"},
        {"NumChannels 5\n", "Invalid number of information channels!"},
        {"NumChannels 9\nChannels 0\n", "Information channel not found!"},
        {"NumChannels 9\nChannel 1\n", "Invalid information channel number!"},
        {"NumChannels 9\nChannel 0\nEnvelope\n", "Begin of envelope not found!"},
        {"NumChannels 9\nChannel 0\n{ Curve\n", "Envelope identifier not found!"},
        {"NumChannels 9\nChannel 0\n{ Envelope 0\n", "Invalid number of keys!"},
        {"NumChannels 9\nChannel 0\n{ Envelope 3 Key 1 0 0 0 0 0 0 0 0 }\n", "Invalid number of keys!"},
        {"NumChannels 9\nChannel 0\n{ Envelope 2 Key 1 0 0 0 0 0 0", "Unexpected end of file!"},
    };
    for (const Case& c : cases) {
        // Every case loads into the same t.lws. The lambda lets CatchFatal capture the fatal error
        // so the loop can go on to the next case.
        auto fatal = brktest::CatchFatal([&] { Load("LWSC\n3\nAddNullObject N\nObjectMotion\n" + c.motion); });
        ASSERT_TRUE(fatal) << c.motion;
        EXPECT_STREQ(fatal->message(), c.message) << c.motion;
    }
}

TEST_F(LwsTest, DuplicateNamesAndFlares)
{
    // "Lamp" and "lamp" differ only in case, yet the test expects both to be numbered as
    // duplicates, while "Other" keeps its name. Other comes after EnableLensFlares 0, so its
    // LensFlare 1 is expected to produce no flare.
    scene_c* scene =
        LoadWithRenderer("LWSC\n3\nAddLight\nLightName Lamp\nLightColor 1 0.5 0\nLensFlare 1\nFlareStarFilter 5\n"
                         "AddLight\nLightName lamp\nLensFlare 1\nFlareStarFilter 4\nLensFlareFade 8\n"
                         "AddLight\nLightName Other\nEnableLensFlares 0\nLensFlare 1\n");
    ASSERT_EQ(scene->lights().count(), 3);
    EXPECT_STREQ(scene->lights().head()->get_name(), "Lamp (1)");
    EXPECT_STREQ(scene->lights().head()->next->get_name(), "lamp (2)");
    // A flare is named after its light, with ".Flare" placed before the light's duplicate suffix.
    const auto* first = Flare(*scene, "Lamp.Flare (1)");
    const auto* second = Flare(*scene, "lamp.Flare (2)");
    ASSERT_TRUE(first && second);
    const auto a = FlareWords(first), b = FlareWords(second);
    ASSERT_EQ(a.size(), 28u);
    ASSERT_EQ(b.size(), 28u);
    // The test expects FlareStarFilter 5 to give 6 primary and 0 secondary rays, and
    // FlareStarFilter 4 to give 4 and 4.
    EXPECT_EQ(a[16], "6");
    EXPECT_EQ(a[20], "0");
    EXPECT_EQ(b[16], "4");
    EXPECT_EQ(b[20], "4");
    EXPECT_EQ(a[0], "0xFF7F00");  // the light's colour
    EXPECT_EQ(a[12], "0x4F140A"); // 79, 20, 10
    EXPECT_EQ(first->get_parent(), scene->lights().head());
    // LensFlareFade 8 on the second light is expected to set FADE_BEHIND_OBJECTS.
    EXPECT_TRUE(second->flags & flare_c::FADE_BEHIND_OBJECTS);
    EXPECT_EQ(Flare(*scene, "Other.Flare"), nullptr); // lens flares were switched off before
}

TEST_F(LwsTest, ItemIdsNameParentsAndTargets)
{
    // The test expects item id 10000000 to resolve to Root, the first object, and 20000000 to the
    // first light. TargetObject 2 on the light counts objects from 1, so it names Child.
    auto scene = Load("LWSC\n3\nAddNullObject Root\nAddNullObject Child\nParentItem 10000000\nTargetItem 20000000\n"
                      "AddLight\nLightName L\nTargetObject 2\n");
    const geom_object_c* root = scene->objects().head();
    const geom_object_c* child = root->next;
    EXPECT_EQ(child->get_parent(), root);
    EXPECT_EQ(child->get_target(), scene->lights().head());
    EXPECT_EQ(scene->lights().head()->get_target(), child);
    // 20000005 cannot resolve with only three lights, and MorphTarget 4 has no fourth object; both
    // end in a fatal error.
    EXPECT_FATAL(Load("LWSC\n3\nAddLight\nLightName A\nAddLight\nLightName B\nAddLight\nLightName C\n"
                      "ParentItem 20000005\n"),
                 "Q5K", "Could not find item!");
    EXPECT_FATAL(Load("LWSC\n3\nAddNullObject A\nMorphTarget 4\n"), "Q5K", "Could not find object!");
}

TEST_F(LwsTest, DialectOneColoursFramesAndMotions)
{
    scene_c* scene =
        LoadWithRenderer("LWSC\n1\nFirstFrame 0\nLastFrame 30\nFrameStep 1\nFramesPerSecond 30\n"
                         "AddNullObject N\nObjectMotion (unnamed)\n 9\n 1\n 1 2 3 90 0 0 1 1 1\n 0 0 0 0 0\n"
                         "EndBehavior 1\n"
                         "AddLight\nLightName L\nLightColor 255 128 0\nLgtIntensity (envelope)\n 1\n 2\n"
                         " 0.5\n 0 0 0 0 0\n 1.0\n 30 1 0 0 0\nEndBehavior 2\n"
                         "LensFlare 1\nFlareRingColor 255 0 0\n");
    const geom_object_c* null_object = scene->objects().head();
    EXPECT_EQ(null_object->envelopes().count(), 0);
    EXPECT_EQ(null_object->position, CVector3(1, 2, 3));
    EXPECT_NEAR(null_object->rotation.x, 90 * kDeg, 1e-6f);
    const light_c* light = scene->lights().head();
    EXPECT_FLOAT_EQ(light->color[0], 1.0f);
    // Dialect 1 colours run from 0 to 255 and are divided by 255, so 128 becomes about 0.50196.
    EXPECT_NEAR(light->color[1], 0.50196f, 1e-5f);
    EXPECT_EQ(light->color[2], 0.0f);
    ASSERT_EQ(light->envelopes().count(), 1);
    const envelope_c* e = light->envelopes().head();
    EXPECT_FLOAT_EQ(e->key(1).time, 1.0f);
    EXPECT_EQ(e->key(1).shape, envelope_c::SHAPE_LINEAR);
    EXPECT_EQ(e->post_behaviour, envelope_c::BEHAVIOUR_REPEAT);
    const auto words = FlareWords(Flare(*scene, "L.Flare"));
    ASSERT_EQ(words.size(), 28u);
    // A ring colour of 255 0 0 is expected to appear unchanged as 0xFF0000.
    EXPECT_EQ(words[12], "0xFF0000");
}

TEST_F(LwsTest, DialectOneObjectsCamerasAndFaults)
{
    // The same triangle is registered under a backslash path while the scene writes a forward
    // slash, so the first LoadObject only resolves if the reader maps one separator to the other.
    files.Add("tri.lwo", Triangle());
    files.Add("models\\tri.lwo", Triangle());
    auto scene = Load("LWSC\n1\nLoadObject models/tri.lwo\nParticle/LineSize 4\nLoadObject tri.lwo\n"
                      "Particle/LineSize 7\nParentObject 1\nShowCamera 1 2\nShowCamera 3 4\n");
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->objects().count(), 2);
    const auto* first = dynamic_cast<const mesh_c*>(scene->objects().head());
    const auto* second = dynamic_cast<const mesh_c*>(first->next);
    ASSERT_TRUE(first && second);
    EXPECT_STREQ(first->get_name(), "tri (1)");
    EXPECT_STREQ(second->get_name(), "tri (2)");
    // The test expects Particle/LineSize 4 to give a point size of 1.5 and Particle/LineSize 7 to
    // give 1.0.
    EXPECT_FLOAT_EQ(brktest::Elements(*first)[0]->material.point_size, 1.5f);
    EXPECT_FLOAT_EQ(brktest::Elements(*second)[0]->material.point_size, 1.0f);
    // ParentObject counts objects from 1, so ParentObject 1 makes the first mesh the second one's
    // parent.
    EXPECT_EQ(second->get_parent(), first);
    // Two ShowCamera lines still give a single camera, named "Camera".
    ASSERT_EQ(scene->cameras().count(), 1);
    EXPECT_STREQ(scene->cameras().head()->get_name(), "Camera");

    EXPECT_FATAL(Load("LWSC\n1\nAddNullObject N\nParentObject 3\n"), "Q5K", "Could not find object!");
    // Envelope data may continue on the same line. A count of 2 channels is refused for intensity,
    // and "End 1" is not taken as EndBehavior. EndBehavior 7 only warns, so this load completes
    // and its warnings are inspected afterwards.
    EXPECT_FATAL(Load("LWSC\n1\nAddLight\nLightName L\nLgtIntensity (envelope) 2 1 1 0 0 0 0 0\n"), "Q5K",
                 "Invalid number of information channels!");
    EXPECT_FATAL(Load("LWSC\n1\nAddLight\nLightName L\nLgtIntensity (envelope) 1 1 1 0 0 0 0 0 End 1\n"), "Q5K",
                 "Unable to determine end behavior!");
    brktest::ErrorCapture capture;
    Load("LWSC\n1\nAddLight\nLightName L\nLgtIntensity (envelope) 1 2 1 0 0 0 0 0 2 5 0 0 0 0 EndBehavior 7\n");
    EXPECT_NE(capture.Text().find("30 frames per second assumed!"), std::string::npos);
    EXPECT_NE(capture.Text().find("Unsupported end behavior!"), std::string::npos);
}

TEST_F(LwsTest, SceneThatLoadsItselfStops)
{
    // The scene loads itself as an object layer, which nests until the reader's depth limit stops
    // it with a fatal error.
    EXPECT_FATAL(Load("LWSC\n3\nLoadObjectLayer 1 t.lws\n"), "Q5K", "Scene files nested too deep!");
}

TEST_F(LwsTest, FlareRayCountsAreHeld)
{
    // Out-of-range values are expected to be capped: a star filter of 2147483647 gives 1000
    // primary rays and 0 secondary, and a streak density of 1e9 gives 1000 streaks.
    scene_c* scene = LoadWithRenderer("LWSC\n3\nAddLight\nLightName L\nLensFlare 1\nFlareStarFilter 2147483647\n"
                                      "FlareRandStreakDens 1e9\n");
    const auto words = FlareWords(Flare(*scene, "L.Flare"));
    ASSERT_EQ(words.size(), 28u);
    EXPECT_EQ(words[16], "1000");
    EXPECT_EQ(words[20], "0");
    EXPECT_EQ(words[24], "1000");
}
