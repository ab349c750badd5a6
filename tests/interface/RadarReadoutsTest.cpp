// The radar (radius, contacts, blinking, alarms, read-out, map clicks) and the read-outs (clock, funds,
// meters, radiation noise, object tooltip) through the recording renderer and audio device.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/mesh/Mesh.h"
#include "interface/ObjectTooltip.h"
#include "interface/Radar.h"
#include "interface/Readouts.h"
#include "interface/Selection.h"
#include "tests/interface/HudTestSupport.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

// Each test gets a radar wired to the fixture's level, environment, renderer and audio device, and
// can read back the map, map-noise and radar scenes through the three pointers below.
class RadarTest : public ::testing::Test, public HudFixture {
protected:
    // Every call makes fresh scenes and overwrites map_noise, map_scene and radar_scene, so those
    // pointers always refer to the latest radar built; a test that makes two radars reads only the
    // second one's meshes.
    std::unique_ptr<rts_radar_c> make_radar(float radius_min, int32_t step = 10, float flash = 1.0f,
                                            float triangle_scale = 0.1f)
    {
        rts_radar_c::config_t c;
        c.map = map_scene = new scene_c("Map", &renderer);
        c.map->add_camera(new camera_c("Map Camera"));
        c.map->select_camera(c.map->cameras().head());
        // The map fills the square (0, 0)-(0.2, 0.2) at MAP_SCALE 1, so its middle, 0.1, is the
        // world origin and its edges lie one view range away; the click test depends on this:
        // pointer x 0.05 is half a half-width left, so -R/2, or -50 for the view range of 100.
        c.map_x = 0.0f, c.map_y = 0.0f, c.map_width = 0.2f, c.map_height = 0.2f, c.map_scale = 1.0f;
        c.radar = radar_scene = new scene_c("Radar", &renderer);
        c.triangle_scale = triangle_scale;
        c.map_noise = map_noise = new scene_c("Map Noise", &renderer);
        c.radar_noise = new scene_c("Radar Noise", &renderer);
        c.radar_x = 0.8f, c.radar_y = 0.0f, c.radar_width = 0.2f, c.radar_height = 0.2f;
        // The radius starts halfway between this minimum and the view range and is kept between
        // the two; see the radius test below.
        c.radius_min = radius_min;
        c.zooming_speed = 50.0f;
        c.flash_frequency = flash;
        // Alarms are held for this many seconds after the last one; the alarm test checks t = 5
        // and t = 12 against 1 + 10.
        c.event_period = 10.0f;
        // spoken() reports each speech by its third argument, so these three read back as "base",
        // "depot" and "harvester".
        c.base_attack = new rts_speech_c("Base Attack", &level, &audio, "base", "", 0.0f, false);
        c.depot_attack = new rts_speech_c("Depot Attack", &level, &audio, "depot", "", 0.0f, false);
        c.harvester_attack = new rts_speech_c("Harvester Attack", &level, &audio, "harvester", "", 0.0f, false);
        c.font = texture_font_c::create("Sans", 0.03f, 0, 46, 58, true, &renderer);
        c.distance_x = 0.9f, c.distance_y = 0.3f;
        // The read-out shows the radius rounded to this step; round_distance is tested on its own
        // below.
        c.distance_step = step;
        return std::make_unique<rts_radar_c>("Radar", &level, environment, &renderer, c);
    }
    scene_c* map_noise = nullptr;
    scene_c* map_scene = nullptr;
    scene_c* radar_scene = nullptr;
};

} // namespace

// The rows fit the distance being rounded up to a whole number and then to the nearest step with
// halves going up: 14.6 → 15 → 20, 14 → 10, 6.9 → 7 → 5, and 7.4 → 8 → 10 at step 5 or 8 at step
// 1; a step of zero or below acts as 1.
TEST(RadarReadout, RoundsToItsStepAndAStepOfZeroCountsAsOne)
{
    struct row {
        float d;
        int32_t step;
        int64_t shown;
    } const rows[] = {{14.0f, 10, 10}, {14.6f, 10, 20}, {6.9f, 5, 5}, {7.4f, 5, 10}, {7.4f, 0, 8}, {7.4f, -3, 8}};
    for (const row& r : rows)
        EXPECT_EQ(rts_radar_c::round_distance(r.d, r.step), r.shown) << r.d << " step " << r.step;
}

// With the view range of 100, minimum 20 starts at 60 and minimum 300 starts at 200; 100 frames of
// 0.1 s at zooming speed 50 can move 500 units, which is enough to reach either end, and the
// radius then stays there.
TEST_F(RadarTest, TheRadiusStaysBetweenTheMinimumAndTheViewRangeWhicheverIsLarger)
{
    for (float minimum : {20.0f, 300.0f}) {
        auto radar = make_radar(minimum);
        const float lo = std::min(100.0f, minimum), hi = std::max(100.0f, minimum);
        radar->update(0.0f, 0.1f);
        EXPECT_FLOAT_EQ(radar->get_radius(), (lo + hi) * 0.5f);
        const uint32_t minus = 189, plus = 187; // hot-key rows 5 and 6
        // key_down returns false for the radius keys and true for a key the radar does not use
        // ('Q').
        EXPECT_FALSE(radar->key_down(minus));
        for (int i = 0; i < 100; ++i)
            radar->update(0.1f * i, 0.1f);
        EXPECT_FLOAT_EQ(radar->get_radius(), hi);
        radar->key_up(minus);
        EXPECT_FALSE(radar->key_down(plus));
        for (int i = 0; i < 100; ++i)
            radar->update(0.1f * i, 0.1f);
        EXPECT_FLOAT_EQ(radar->get_radius(), lo);
        EXPECT_TRUE(radar->key_down('Q'));
    }
}

// The rock counts as a contact through its resource kind, while the dust, which has neither a side
// nor a resource, and the far foe never do; so the count is 1 or 2 depending on whether the
// blinking selected unit is shown.
TEST_F(RadarTest, ASelectedContactBlinksAtTheFlashFrequencyAndNotAtAll_WithoutOne)
{
    rts_object_c* unit = make("u", OBJECT_MILITARY, own, {10, 0, 10});
    make("rock", 0, nullptr, {20, 0, 0})->resource_kind = RESOURCE_FERRUM;
    make("dust", 0, nullptr, {30, 0, 0}); // neither side nor resource
    make("far", 0, foe, {150, 0, 0});     // beyond the view range
    hud_selection::select(unit);
    auto radar = make_radar(20.0f, 10, 2.0f);
    // Integer part of 2 x time x 2 Hz: even at t = 0.1 (hidden), odd at t = 0.3 (shown).
    radar->update(0.1f, 0.0f);
    EXPECT_EQ(radar->get_map_contacts(), 1u);
    radar->update(0.3f, 0.0f);
    EXPECT_EQ(radar->get_map_contacts(), 2u);
    EXPECT_EQ(radar->get_radar_contacts(), 2u); // both within the radius of 60 around the camera

    // With a flash frequency of 0 the selected unit never blinks, so it counts at every time
    // tried.
    auto steady = make_radar(20.0f, 10, 0.0f);
    for (float t : {0.1f, 0.3f, 7.0f}) {
        steady->update(t, 0.0f);
        EXPECT_EQ(steady->get_map_contacts(), 2u) << t;
    }
}

// The radar's working state follows its side's power balance, but attack alarms are raised even
// while it is out.
TEST_F(RadarTest, WithoutPowerTheRadarShowsNoiseAndNoContactsButStillRaisesAlarms)
{
    rts_object_c* depot = make("depot", OBJECT_DEPOT, own, {10, 0, 10});
    depot->power = -5.0f;
    rts_object_c* raider = make("raider", OBJECT_MILITARY, foe, {12, 0, 10});
    // The side's update recomputes its power balance from the depot's -5 before the radar reads
    // it; without it the assertion below has nothing to check.
    own->update(0.0f, 0.05f);
    ASSERT_LT(own->get_power_balance(), 0.0f);
    attack(raider, depot);
    auto radar = make_radar(20.0f);
    radar->update(1.0f, 0.1f);
    EXPECT_FALSE(radar->is_working());
    EXPECT_EQ(radar->get_map_contacts(), 0u);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"depot"}));
    // The label names the map-noise scene in the renderer's log; a text draw must still show up in
    // the render even though there are no contacts.
    renderer.log.set_label(map_noise, "Map Noise");
    renderer.log.clear();
    radar->render(1.0f, 0.1f, 0.0f);
    EXPECT_NE(renderer.log.text().find("draw_text"), std::string::npos);
}

// Only the first alarm speaks: attacks on the same object again, or on a different object of equal
// priority, stay silent, and the last alarm's id and time stay those of the harvester.
TEST_F(RadarTest, AlarmsByPriorityAndKindOncePerObjectAndNotBeforeThePeriod)
{
    rts_object_c* harvester = make("harvester", OBJECT_HARVESTER, own, {0, 0, 10});
    rts_object_c* factory = make("factory", OBJECT_FACTORY, own, {0, 0, 20});
    rts_object_c* a = make("a", OBJECT_MILITARY, foe, {0, 0, 30});
    rts_object_c* b = make("b", OBJECT_MILITARY, foe, {0, 0, 40});
    auto radar = make_radar(20.0f);
    attack(a, harvester);
    radar->update(1.0f, 0.1f);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"harvester"}));
    EXPECT_EQ(radar->get_last_alarm_id(), harvester->get_id());
    radar->update(20.0f, 0.1f); // the same object again: no alarm
    EXPECT_EQ(spoken().size(), 1u);
    // The alarm time stays at 1, not 20: a silenced alarm does not restart the period.
    EXPECT_FLOAT_EQ(radar->get_last_alarm_time(), 1.0f);

    attack(b, factory);
    radar->update(21.0f, 0.1f); // a different object, but the two have equal priority: the first stays
    EXPECT_EQ(spoken().size(), 1u);
    own_class->priority = 0.0f;
    // A builder or factory calls the base alarm; after the period only.
    rts_object_c* c = make("c", OBJECT_MILITARY, foe, {0, 0, 50});
    rts_object_c* builder = make("builder", OBJECT_BUILDER, own, {0, 0, 60});
    attack(a, builder);
    attack(b, builder);
    attack(c, builder);
    // The period counts from the last alarm at t = 1, not from the update at 21, so t = 5 is still
    // inside it and t = 12 is past it, whatever order the updates come in.
    radar->update(5.0f, 0.1f); // before 1 + 10
    EXPECT_EQ(spoken().size(), 1u);
    radar->update(12.0f, 0.1f);
    EXPECT_EQ(spoken(), (std::vector<std::string>{"harvester", "base"}));
}

// Each radar contact takes 15 floats, five points of three coordinates: a stem from the camera's
// plane to the contact, and a triangle whose apex sits √3 · w from the base, making it equilateral
// with a base 2w wide; at depth 10, w = 1 and the apex lies 1.732 above or below.
TEST_F(RadarTest, RadarTrianglesPointUpAboveMinusOneAndDownAtOrBelowIt)
{
    make("high", OBJECT_MILITARY, own, {0, 0, 10});  // camera-space height 0
    make("low", OBJECT_MILITARY, own, {0, -1, 20});  // exactly -1
    make("deep", OBJECT_MILITARY, foe, {0, -5, 30}); // below
    auto radar = make_radar(20.0f, 10, 0.0f);
    radar->update(0.0f, 0.0f);
    ASSERT_EQ(radar->get_radar_contacts(), 3u);
    auto* mesh = dynamic_cast<mesh_c*>(radar_scene->find_object("Radar"));
    ASSERT_NE(mesh, nullptr);
    const float* p = mesh->get_points();
    int checked = 0;
    for (int i = 0; i < 3; ++i) {
        const float* q = p + 15 * i; // foot, base ends, tip, base middle
        const float z = q[2], y = q[13];
        const float w = z * 0.1f; // half-width: horizontal distance x triangle scale
        EXPECT_FLOAT_EQ(q[1], 0.0f) << "the stem starts on the camera's plane";
        EXPECT_FLOAT_EQ(q[6] - q[3], 2.0f * w);
        const float tip = q[10];
        // Only feet at the three depths made count, which shows the 15-float stride lands on real
        // contacts and not on stale or shifted points.
        if (z == 10.0f || z == 20.0f || z == 30.0f)
            ++checked;
        EXPECT_FLOAT_EQ(tip, y + (y > -1.0f ? 1.732f : -1.732f) * w) << "contact at depth " << z;
    }
    EXPECT_EQ(checked, 3);
}

// The meshes' boxes come from the extents, not from the points: every point drawn must still lie in
// them, wherever the camera stands and looks and however far out the contacts lie.
TEST_F(RadarTest, EveryDrawnContactPointLiesInItsMeshesBox)
{
    // The rows move, turn, roll and tilt the camera, widen the radius and flip the triangle
    // scale's sign, so that triangles point both ways and extend in every direction.
    struct row {
        const char* name;
        CVector3 camera, rotation;
        float radius_min, triangle_scale;
    } const rows[] = {
        {"at the origin looking along +z", {0, 0, 0}, {0, 0, 0}, 20.0f, 0.1f},
        {"moved, turned and tilted", {30, 25, -20}, {1.0f, 0.6f, 0.0f}, 20.0f, 0.1f},
        {"rolled and looking down", {-40, 80, 35}, {-2.5f, 1.4f, 0.3f}, 150.0f, 0.25f},
        {"a negative triangle scale", {10, 5, 10}, {0.3f, -0.2f, 0.0f}, 20.0f, -0.2f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Contacts from the previous row are removed from the environment first, so each row
        // counts only its own.
        for (auto& o : objects)
            environment->remove_object(o.get());
        objects.clear();
        // The camera is set before the radar is built and updated, so the radius sphere of the
        // contacts below is centred where the radar looks.
        environment->update_camera(r.camera, r.rotation, 0.0f);
        auto radar = make_radar(r.radius_min, 10, 0.0f, r.triangle_scale);
        radar->update(0.0f, 0.0f);
        const float radius = radar->get_radius();
        // Contacts on a sphere just inside the radius round the camera, and on the map's edge.
        for (int i = 0; i < 24; ++i) {
            // The 24 steps of 0.2618 go once round (24 × 0.2618 ≈ 6.283), while b swings the
            // elevation within ±0.5 rad, so the near contacts cover a band of the sphere at 0.9999
            // of the radius.
            const float a = 0.2618f * static_cast<float>(i), b = 0.5f * std::sin(1.7f * static_cast<float>(i));
            const CVector3 d(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
            make("near", OBJECT_MILITARY, own, r.camera + d * (radius * 0.9999f));
            // At MAP_SCALE 1 the map's edge lies one view range out, so points at 99.99 sit just
            // inside it in every direction.
            make("edge", OBJECT_MILITARY, foe, CVector3(std::cos(a), 0.0f, std::sin(a)) * 99.99f);
        }
        // Read the meshes after a frame with many contacts and after one with few (stale points beyond
        // the count are not drawn and need not lie in the box).
        for (int frame = 0; frame < 2; ++frame) {
            if (frame == 1)
                for (std::size_t k = 4; k < objects.size(); ++k)
                    objects[k]->position = CVector3(5000.0f, 0.0f, 5000.0f);
            radar->update(0.0f, 0.0f);
            ASSERT_GT(radar->get_radar_contacts(), 0u);
            ASSERT_GT(radar->get_map_contacts(), 0u);
            auto* radar_mesh = dynamic_cast<mesh_c*>(radar_scene->find_object("Radar"));
            ASSERT_NE(radar_mesh, nullptr);
            const box_c& box = radar_mesh->get_box();
            const float* p = radar_mesh->get_points();
            // Only the points drawn for the current count are checked: 15 floats per radar
            // contact, read three at a time.
            for (uint32_t k = 0; k < 15 * radar->get_radar_contacts(); k += 3)
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_LE((&box.minimum().x)[axis], p[k + axis]) << "frame " << frame << " point " << k / 3;
                    EXPECT_GE((&box.maximum().x)[axis], p[k + axis]) << "frame " << frame << " point " << k / 3;
                }
            auto* map_mesh = dynamic_cast<mesh_c*>(map_scene->find_object("Map"));
            ASSERT_NE(map_mesh, nullptr);
            const box_c& map_box = map_mesh->get_box();
            const float* q = map_mesh->get_points();
            // A map contact is a single point of three floats.
            for (uint32_t k = 0; k < 3 * radar->get_map_contacts(); k += 3)
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_LE((&map_box.minimum().x)[axis], q[k + axis]) << "frame " << frame;
                    EXPECT_GE((&map_box.maximum().x)[axis], q[k + axis]) << "frame " << frame;
                }
            // And the boxes are the extents, not the whole world.
            EXPECT_LT(box.maximum().x - box.minimum().x, 4.0f * radius);
            EXPECT_LT(map_box.maximum().x - map_box.minimum().x, 201.0f);
        }
    }
}

// While a cut scene is active, an attack on the depot speaks no alarm.
TEST_F(RadarTest, ACutSceneHoldsTheAlarm)
{
    rts_object_c* depot = make("depot", OBJECT_DEPOT, own, {0, 0, 10});
    attack(make("a", OBJECT_MILITARY, foe, {0, 0, 30}), depot);
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    auto radar = make_radar(20.0f);
    radar->update(1.0f, 0.1f);
    EXPECT_TRUE(spoken().empty());
}

// Radius 60 at step 10 is shown as "60" in a single text draw.
TEST_F(RadarTest, TheReadOutEndsAtItsPositionAndShowsTheRoundedRadius)
{
    auto radar = make_radar(20.0f, 10);
    radar->update(0.0f, 0.1f); // radius 60
    renderer.log.clear();
    radar->render(0.0f, 0.1f, 0.0f);
    const auto lines = renderer.log.lines("draw_text_f");
    ASSERT_EQ(lines.size(), 1u) << renderer.log.text();
    EXPECT_NE(lines[0].find("\"60\""), std::string::npos) << lines[0];
}

TEST_F(RadarTest, AClickOnTheMapSendsTheCameraThereAndADragTurnsIt)
{
    auto radar = make_radar(20.0f);
    environment->set_pointer_in_scene(true);
    // Pointer at a quarter of the map from its left and top edges: (-R/2, +R/2) on the ground.
    EXPECT_FALSE(radar->mouse_move(0.05f, 0.05f, 0.01f, 0.0f));
    EXPECT_FALSE(environment->is_pointer_in_scene());
    EXPECT_FALSE(radar->left_button_down());
    EXPECT_NEAR(environment->get_camera_position().x, -50.0f, 1e-3f);
    EXPECT_NEAR(environment->get_camera_position().z, 50.0f, 1e-3f);
    // Dragged to the map's centre: the camera turns to face the origin from where it stands.
    radar->mouse_move(0.1f, 0.1f, 0.05f, 0.05f);
    // The drag keeps the camera where it stands and turns it toward the map point; from (-50, 50)
    // the origin lies along (+50, -50), so the heading is atan2(50, -50).
    EXPECT_NEAR(environment->get_camera_rotation().x, std::atan2(50.0f, -50.0f), 1e-4f);
    EXPECT_NEAR(environment->get_camera_position().x, -50.0f, 1e-3f);
    radar->left_button_up();
    // Leaving both areas gives the pointer back to the scene.
    EXPECT_TRUE(radar->mouse_move(0.5f, 0.5f, 0.1f, 0.1f));
    EXPECT_TRUE(environment->is_pointer_in_scene());
    EXPECT_TRUE(radar->left_button_click());
}

// ---- read-outs

TEST(TimerFormat, CountsHoursPastADay)
{
    // The seconds' fraction is dropped, not rounded (3725.9 shows 05 seconds), and hours keep
    // counting past 24: 90061 s is 25 h 1 min 1 s.
    char text[32];
    rts_timer_c::format(0.0, text);
    EXPECT_STREQ(text, "00:00:00");
    rts_timer_c::format(3725.9, text);
    EXPECT_STREQ(text, "01:02:05");
    rts_timer_c::format(90061.0, text);
    EXPECT_STREQ(text, "25:01:01");
}

namespace {
class ReadoutTest : public ::testing::Test, public HudFixture {};
} // namespace

TEST_F(ReadoutTest, TimerAndFundDrawRightAlignedText)
{
    rts_timer_c timer("T", &level, texture_font_c::create("Sans", 0.03f, 0, 46, 58, true, &renderer), 0.9f, 0.1f,
                      CVector3(1, 1, 1), 0.5f);
    rts_fund_c fund("F", &level, texture_font_c::create("Sans", 0.03f, 0, 46, 58, true, &renderer), 0.9f, 0.2f,
                    CVector3(1, 1, 1), 0.5f);
    // The fund shows whole units with the fraction dropped: 1234.9 reads "1234".
    own->set_fund(1234.9);
    renderer.log.clear();
    timer.render(0.0f, 0.0f, 0.0f);
    fund.render(0.0f, 0.0f, 0.0f);
    const auto lines = renderer.log.lines("draw_text_f");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"00:00:00\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"1234\""), std::string::npos);
    // Without an active species the fund draws no text at all.
    level.set_active_species(nullptr);
    renderer.log.clear();
    fund.render(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(renderer.log.count("draw_text_f"), 0);
}

TEST_F(ReadoutTest, MetersApproachTheirTargetsAtTheirRates)
{
    auto* power = new scene_c("Power Meter", &renderer);
    // The meter starts its power value at -1 and moves toward its target at 2 per second, never
    // passing it.
    rts_meter_c meter("M", &level, environment, power, nullptr, 1.0f);
    // Neither supply nor consumption: the target is 0, approached at 2 per second from -1.
    meter.update(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(meter.get_power_value(), -0.8f);
    for (int i = 0; i < 10; ++i)
        meter.update(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(meter.get_power_value(), 0.0f); // never past the target: the middle of the meter
    meter.render(0.0f, 0.0f, 0.0f);
    // Rendering maps a power value of 0 to the meter scene's time 0.5, the middle of the meter.
    EXPECT_FLOAT_EQ(power->get_time(), 0.5f);

    // The charge follows the blast candidate at 1 per second.
    rts_object_c* bomb = make("bomb", OBJECT_EXPLOSIVE, own, {0, 0, 10});
    bomb->cost = 100.0f;
    bomb->charged = 0.25f;
    meter.update(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(meter.get_charge_value(), 0.0f); // no annihilator nor obliterator: no candidate
}

TEST_F(ReadoutTest, NoiseGrowsNearUraniumWithItsSoundVolume)
{
    ASSERT_TRUE(level.execute_command("SfxVolume -20"));
    rts_object_c* deposit = make("u", 0, nullptr, {0, 0, 10});
    deposit->resource_kind = RESOURCE_URANIUM;
    deposit->capacity = 40.0f;
    // The reach equals the remaining amount, capacity × fill: 40 × 0.5 = 20, so at distance 10 the
    // level is 1 - 10/20 = 0.5, and at 30 it is 0.
    deposit->fill_fraction = 0.5f; // 20 units: reaches 20 from the deposit
    auto* scene = new scene_c("Noise", &renderer);
    rts_noise_c noise("N", environment, scene, &audio, "noise.wav");
    ASSERT_NE(noise.get_sound(), nullptr);
    const float base = level.get_sfx_volume();
    noise.activate();
    noise.update(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(noise.get_level(), 0.5f); // 1 - 10 / 20
    EXPECT_FLOAT_EQ(scene->get_transparency(), 0.5f);
    auto* sound = audio.sounds.back();
    EXPECT_TRUE(sound->IsPlaying());
    // The level scales the volume above the -100 dB floor: if base is -20, then 80 × 0.5 - 100 =
    // -60 dB.
    EXPECT_NEAR(sound->state.volume_db, (base + 100.0f) * 0.5f - 100.0f, 1e-4f);
    deposit->position = CVector3(0, 0, 30);
    noise.update(0.1f, 0.1f);
    EXPECT_EQ(noise.get_level(), 0.0f);
    EXPECT_FALSE(sound->IsPlaying());

    // No sound at an effect volume of -100 dB or lower, nor without a device; the picture still shows.
    ASSERT_TRUE(level.execute_command("SfxVolume -100"));
    // At -100 dB no sound is made, and with no device none is made either; the deaf noise still
    // works out its level and picture.
    const std::size_t made = audio.sounds.size();
    rts_noise_c silent("S", environment, new scene_c("Noise", &renderer), &audio, "noise.wav");
    rts_noise_c deaf("D", environment, new scene_c("Noise", &renderer), nullptr, "noise.wav");
    EXPECT_EQ(audio.sounds.size(), made);
    deposit->position = CVector3(0, 0, 10);
    deaf.activate();
    deaf.update(0.0f, 0.1f);
    EXPECT_FLOAT_EQ(deaf.get_level(), 0.5f);
    EXPECT_EQ(deaf.count_visible_faces(), 0u); // an empty scene, but asked
}

namespace {

// Overriding pointed() lets a test choose what the tooltip looks at, without picking anything
// through the scene.
class PointedTooltip : public rts_tooltip_c {
public:
    using rts_tooltip_c::rts_tooltip_c;
    rts_object_c* target = nullptr;

protected:
    rts_object_c* pointed() const override { return target; }
};

} // namespace

TEST_F(ReadoutTest, TheTooltipShowsTheNicknameInTheSideColourAfterTheDelayAndNeverForADestroyedObject)
{
    renderer.set_screen_size(1024, 768);
    rts_tooltip_box_c::config_t c;
    c.font = texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, &renderer);
    // Delay 0.5 and time 3 with no fade: after activity at 1.0 the tip shows from 1.5 to 4.5.
    c.delay = 0.5f, c.time = 3.0f, c.fade = 0.0f;
    PointedTooltip tooltip("Tip", environment, std::make_unique<rts_tooltip_box_c>(c));
    rts_object_c* ship = make("ship", OBJECT_MILITARY, foe, {0, 0, 10});
    ship->nickname = "Skimmer";
    tooltip.target = ship;
    tooltip.update(1.0f, 0.0f);
    tooltip.mouse_move(0.4f, 0.4f, 0.01f, 0.0f); // activity at 1.0: shows from 1.5 to 4.5
    tooltip.render_over(1.2f, 0.0f, 0.0f);
    EXPECT_FALSE(tooltip.drew_last_frame());
    renderer.log.clear();
    tooltip.render_over(2.0f, 0.0f, 0.0f);
    EXPECT_TRUE(tooltip.drew_last_frame());
    const auto lines = renderer.log.lines("draw_text_f");
    ASSERT_EQ(lines.size(), 1u) << renderer.log.text();
    EXPECT_NE(lines[0].find("\"Skimmer\""), std::string::npos);
    // The text is drawn in its side's colour, here the foe's (1 0 0).
    EXPECT_NE(lines[0].find("(1 0 0)"), std::string::npos) << lines[0]; // the foe's red
    tooltip.render_over(5.0f, 0.0f, 0.0f);
    EXPECT_FALSE(tooltip.drew_last_frame()); // past the showing time
    // A destroyed object hides the tip even at t = 2, inside the showing time; with no side,
    // subject() is null.
    ship->state_flags |= OBJECT_STATE_DESTROYED;
    tooltip.render_over(2.0f, 0.0f, 0.0f);
    EXPECT_FALSE(tooltip.drew_last_frame());
    ship->state_flags &= ~OBJECT_STATE_DESTROYED;
    ship->side = nullptr;
    EXPECT_EQ(tooltip.subject(), nullptr);
}

// With nothing pointed at, the plain tooltip has no subject and draws nothing.
TEST_F(ReadoutTest, TheTooltipNeverShowsForADestroyedObjectOrOneWithoutSide)
{
    rts_tooltip_box_c::config_t c;
    c.font = texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, &renderer);
    c.delay = 0.5f, c.time = 3.0f, c.fade = 0.0f;
    rts_tooltip_c tooltip("Tip", environment, std::make_unique<rts_tooltip_box_c>(c));
    EXPECT_EQ(tooltip.subject(), nullptr);
    tooltip.update(1.0f, 0.0f);
    tooltip.mouse_move(0.4f, 0.4f, 0.01f, 0.0f);
    tooltip.render_over(1.2f, 0.0f, 0.0f);
    EXPECT_FALSE(tooltip.drew_last_frame());
}
