// Unit status indicators: which units get which bars and marks, where and how large they stand, and the
// team number drawn through the renderer.
#include <gtest/gtest.h>

#include <memory>

#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/Indicator.h"
#include "interface/Selection.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

bool shown(const geom_object_c* o) { return (o->flags & OBJECT_SHOWN) != 0; }

class IndicatorTest : public ::testing::Test {
protected:
    IndicatorTest()
    {
        own.active = true;
        environment = std::make_unique<rts_environment_c>("E", &level, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 200.0f;
        auto* camera = new camera_c("C");
        camera->zoom = 2.0f;
        scene->add_camera(camera);
        environment->set_scene(scene);

        rts_indicator_c::config_t c;
        c.scene = new scene_c("Indicator", &renderer);
        auto model = [&](const char* name) {
            auto* m = new null_object_c(name);
            c.scene->insert_object(m);
            return m;
        };
        c.place = 1.0f;
        c.scale = 0.5f;
        c.repair = repair = model("Repair");
        c.repair_scale_max = 0.1f;
        c.energy = energy = model("Energy");
        c.energy_y = 0.01f;
        c.resource = resource = model("Resource");
        c.resource_y = 0.02f;
        c.charge = charge = model("Charge");
        c.charge_y = 0.03f;
        c.evasive = evasive = model("Evasive");
        c.aggressive = aggressive = model("Aggressive");
        c.tactics_x = 0.01f;
        c.tactics_y = 0.02f;
        c.tactics_scale = 0.05f;
        c.font = texture_font_c::create("Sans", 0.03f, 0, 46, 58, true, &renderer);
        c.team_transparency = 0.5f;
        c.plate = plate = model("Team Background");
        c.border_x = 0.01f;
        c.border_y = 0.01f;
        c.icons = {model("Icon"), model("Icon")};
        icons = c.icons;
        c.icon_x = 0.03f;
        c.icon_y = 0.04f;
        c.icon_scale = 0.02f;
        indicator = std::make_unique<rts_indicator_c>("Indicator", environment.get(), c);
    }
    ~IndicatorTest() override
    {
        indicator.reset();
        while (rts_object_c* o = environment->get_head())
            environment->remove_object(o);
        environment.reset();
    }
    rts_object_c* make(const char* name, uint32_t flags, rts_species_c* side, CVector3 at)
    {
        objects.push_back(std::make_unique<rts_object_c>(name));
        rts_object_c* o = objects.back().get();
        o->class_flags = flags;
        o->side = side;
        o->position = at;
        o->radius = 2.0f;
        environment->add_object(o);
        return o;
    }

    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c own{"Own"};
    std::vector<std::unique_ptr<rts_object_c>> objects;
    std::unique_ptr<rts_environment_c> environment;
    std::unique_ptr<rts_indicator_c> indicator;
    geom_object_c *repair, *energy, *resource, *charge, *evasive, *aggressive, *plate;
    std::vector<geom_object_c*> icons;
};

} // namespace

TEST_F(IndicatorTest, ASelectedMilitaryUnitShowsEnergyTacticsAndItsTeam)
{
    rts_object_c* u = make("u", OBJECT_MILITARY, &own, {0, 0, 20});
    u->set_energy(0.5f);
    u->team = 7;
    hud_selection::select(u);
    renderer.log.clear();
    indicator->render(1.0f, 0.1f, 0.0f);
    EXPECT_EQ(indicator->get_drawn(), 1u);
    // k = zoom x radius / depth = 0.2: size 0.1, lift 0.2; the block's top line b = 0 - 0.2.
    EXPECT_TRUE(shown(energy));
    EXPECT_EQ(vec(energy->position), vec(CVector3(0.0f, 3.0f * (-0.2f - 0.02f), 0.0f)));
    EXPECT_EQ(vec(energy->scale), vec(CVector3(0.4f, 1.0f, 1.0f)));
    EXPECT_TRUE(shown(evasive));
    EXPECT_FALSE(shown(aggressive));
    EXPECT_EQ(vec(evasive->scale), vec(CVector3(0.15f, 0.15f, 0.15f)));
    EXPECT_FALSE(shown(resource)); // not a harvester
    EXPECT_FALSE(shown(charge));   // no charge rate
    EXPECT_FALSE(shown(repair));
    EXPECT_TRUE(shown(plate));
    ASSERT_EQ(renderer.log.count("draw_text_f"), 1);
    EXPECT_NE(renderer.log.lines("draw_text_f")[0].find("\"7\""), std::string::npos) << renderer.log.text();

    u->tactics = 1;
    u->team = 0;
    renderer.log.clear();
    indicator->render(1.1f, 0.1f, 0.0f);
    EXPECT_TRUE(shown(aggressive));
    EXPECT_FALSE(shown(evasive));
    EXPECT_FALSE(shown(plate)); // team 0: no plate, no number
    EXPECT_EQ(renderer.log.count("draw_text_f"), 0);
}

TEST_F(IndicatorTest, TheBarsWidthIsAsAskedUpToTwelvePercentOfTheScreenAndTheLiftFollowsTheUnitOnTheScreen)
{
    // Null models have no bounds: the bar spans x - size to x + size, one screen width per unit of size
    // on the 4:3 field. k = zoom 2 x radius 2 / depth; size = k x SCALE 0.5; lift = k x PLACE 1, the
    // block at y - lift (y = 0 here), unless that would carry its lowest bar (CHARGE_POSITION_Y 0.03)
    // past the screen's bottom edge less its margin of 0.05: -1 + 0.05 + 2 x 0.03 = -0.89.
    struct Case {
        float depth;
        float size;  // as drawn
        float block; // the block's place as drawn
    };
    const Case cases[] = {
        {2.0f, 0.12f, -0.89f},                   // near: 1.0 wide asked, the widest drawn; lifted 2, held at the edge
        {20.0f, 0.1f, -0.2f},                    // below the widest: as asked
        {100.0f, 0.02f, -0.04f},                 // far: as asked
        {190.0f, 2.0f / 190.0f, -4.0f / 190.0f}, // farther: as asked, however narrow (a hundredth)
    };
    rts_object_c* u = make("u", OBJECT_MILITARY, &own, {0, 0, 20});
    hud_selection::select(u);
    for (const Case& c : cases) {
        u->position = CVector3(0, 0, c.depth);
        indicator->render(1.0f, 0.1f, 0.0f);
        ASSERT_TRUE(shown(energy)) << c.depth;
        EXPECT_NEAR(energy->scale.x, 4.0f * c.size, 1e-5f) << c.depth;
        EXPECT_NEAR(energy->position.y, 3.0f * (c.block - 0.02f), 1e-5f) << c.depth;
        // The bar lies on the field (3 units either side of its middle).
        EXPECT_GT(energy->position.y, -3.0f) << c.depth;
        // The tactics icon stands at the clamped block's left end.
        EXPECT_NEAR(evasive->position.x, 4.0f * (-c.size + 0.02f), 1e-5f) << c.depth;
    }
}

TEST_F(IndicatorTest, OnlyTheRepairIconOverAnUnselectedUnitUnderRepair)
{
    rts_object_c* u = make("u", OBJECT_HARVESTER, &own, {0, 0, 20});
    u->state_flags |= OBJECT_STATE_REPAIRING;
    indicator->render(1.0f, 0.1f, 0.0f);
    EXPECT_EQ(indicator->get_drawn(), 1u);
    EXPECT_TRUE(shown(repair));
    EXPECT_EQ(vec(repair->scale), vec(CVector3(0.3f, 0.3f, 0.3f))); // 3 x min(size 0.1, max 0.1)
    EXPECT_FALSE(shown(energy));
}

TEST_F(IndicatorTest, UnitsOffScreenUnselectedOrWithoutSideGetNothing)
{
    rts_object_c* off = make("off", OBJECT_MILITARY, &own, {100, 0, 20});
    make("plain", OBJECT_MILITARY, &own, {0, 0, 20});
    rts_object_c* rock = make("rock", 0, nullptr, {0, 0, 20});
    hud_selection::select(off);
    rock->state_flags |= OBJECT_STATE_SELECTED;
    indicator->render(1.0f, 0.1f, 0.0f);
    EXPECT_EQ(indicator->get_drawn(), 0u);
}

TEST_F(IndicatorTest, TheSideShowsItsEmblemOnlyForANumberFromOneToTheEmblemCount)
{
    rts_object_c* u = make("u", OBJECT_HARVESTER, &own, {0, 0, 20});
    hud_selection::select(u);
    struct row_t {
        uint32_t emblem;
        int shown; // index of the emblem shown, -1 for none
    };
    const row_t rows[] = {{0, -1}, {1, 0}, {2, 1}, {3, -1}};
    for (const row_t& r : rows) {
        own.emblem = r.emblem;
        indicator->render(1.0f, 0.1f, 0.0f);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(shown(icons[i]), i == r.shown) << "emblem " << r.emblem << " icon " << i;
    }
    // Size 0.1 and top line b = -0.2 as above: beside the block's left end, scaled by 3 x ICON_SCALE.
    own.emblem = 2;
    indicator->render(1.0f, 0.1f, 0.0f);
    EXPECT_EQ(vec(icons[1]->position), vec(CVector3(4.0f * (0.0f - 0.1f + 0.06f), 3.0f * (-0.2f - 0.08f), 0.0f)));
    EXPECT_EQ(vec(icons[1]->scale), vec(CVector3(0.06f, 0.06f, 0.06f)));
    // Another unit of a side without emblem hides it again.
    own.emblem = 0;
    indicator->render(1.0f, 0.1f, 0.0f);
    EXPECT_FALSE(shown(icons[1]));
}
