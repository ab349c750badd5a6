// The fading boxes: the shared sin^2 timing, and the tooltip box's placement, clamping and drawing
// through the recording renderer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/FadingBox.h"
#include "interface/HudAssets.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"

using namespace brktest;

TEST(FadingBoxTiming, ShowsBetweenStartAndEndAndFadesWithSineSquared)
{
    struct row_t {
        float now, start, end, fade, expected;
    };
    const row_t rows[] = {
        {0.99f, 1.0f, 5.0f, 1.0f, 0.0f},       // before the start
        {1.0f, 1.0f, 5.0f, 1.0f, 0.0f},        // the fade-in starts from nothing
        {1.5f, 1.0f, 5.0f, 1.0f, 0.5f},        // sin^2(pi/4)
        {2.0f, 1.0f, 5.0f, 1.0f, 1.0f},        // fully in
        {3.0f, 1.0f, 5.0f, 1.0f, 1.0f},        // between the fades
        {4.5f, 1.0f, 5.0f, 1.0f, 0.5f},        // half-way out
        {5.0f, 1.0f, 5.0f, 1.0f, 0.0f},        // the end
        {5.01f, 1.0f, 5.0f, 1.0f, 0.0f},       // after the end
        {1.0f, 1.0f, 5.0f, 0.0f, 1.0f},        // no fade time: no fade, even at the edges
        {5.0f, 1.0f, 5.0f, 0.0f, 1.0f},        //
        {6.0f, 1.0f, 5.0f, 0.0f, 0.0f},        // but still only while shown
        {2.0f, 1.0f, 3.0f, 2.0f, 0.25f},       // fades overlap and multiply: 0.5 x 0.5
        {1e6f, 1.0f, FLT_MAX, 1.0f, 1.0f},     // an open end never fades out
        {0.0f, FLT_MAX, -FLT_MAX, 1.0f, 0.0f}, // nothing up
    };
    for (const row_t& r : rows)
        EXPECT_NEAR(fading_box::visibility(r.now, r.start, r.end, r.fade), r.expected, 1e-5f)
            << "now " << r.now << " start " << r.start << " end " << r.end << " fade " << r.fade;
}

namespace {

class TooltipBoxTest : public ::testing::Test {
protected:
    TooltipBoxTest()
    {
        renderer.set_screen_size(640, 480);
        rts_tooltip_box_c::config_t c;
        c.font = texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, &renderer);
        c.scene = hud_assets::make_overlay_scene("Tooltip Background", "Tooltip Camera", &renderer);
        c.box = box = new null_object_c("Tooltip Object");
        c.scene->insert_object(box);
        c.offset_x = 0.02f;
        c.offset_y = 0.03f;
        c.transparency = 0.2f;
        c.border_x = 0.01f;
        c.border_y = 0.005f;
        c.delay = 0.5f;
        c.time = 4.0f;
        c.fade = 1.0f;
        tooltip = std::make_unique<rts_tooltip_box_c>(c);
        tooltip->get_font()->measure_text(w, h, "Skimmer 250");
    }

    RecordingRenderer renderer;
    geom_object_c* box = nullptr;
    std::unique_ptr<rts_tooltip_box_c> tooltip;
    float w = 0.0f, h = 0.0f;
    const float colour[3] = {1.0f, 0.5f, 0.0f};
};

} // namespace

TEST_F(TooltipBoxTest, PlacementFollowsThePointerAndStaysOnTheScreen)
{
    ASSERT_GT(w, 0.0f);
    ASSERT_GT(h, 0.0f);
    struct row_t {
        float px, py, x, y;
    };
    const float right = 1.0f - w - 0.02f, bottom = 1.0f - h - 0.01f;
    const row_t rows[] = {
        {0.3f, 0.4f, 0.32f, 0.43f},    // pointer plus offset
        {0.99f, 0.99f, right, bottom}, // kept inside at the right and bottom edges
        {-0.5f, -0.5f, 0.0f, 0.0f},    // and at the left and top ones
    };
    for (const row_t& r : rows) {
        float x = -1.0f, y = -1.0f;
        tooltip->place(r.px, r.py, w, h, x, y);
        EXPECT_NEAR(x, r.x, 1e-6f) << r.px;
        EXPECT_NEAR(y, r.y, 1e-6f) << r.py;
    }
    // A text wider than the screen starts at the left edge.
    float x = -1.0f, y = -1.0f;
    tooltip->place(0.5f, 0.5f, 1.5f, h, x, y);
    EXPECT_EQ(x, 0.0f);
}

TEST_F(TooltipBoxTest, DrawsOnlyAfterTheDelayAndUntilTheShowingTimeIsOver)
{
    // Last pointer activity at 10: shown from 10.5 to 14.5, fading over a second at each end.
    EXPECT_FALSE(tooltip->render(10.4f, 10.0f, 0.3f, 0.4f, "Skimmer 250", colour, 0.0f));
    EXPECT_EQ(renderer.log.count("draw_text_f"), 0);
    EXPECT_FALSE(tooltip->render(14.6f, 10.0f, 0.3f, 0.4f, "Skimmer 250", colour, 0.0f));
    EXPECT_FALSE(tooltip->render(12.0f, 10.0f, 0.3f, 0.4f, "", colour, 0.0f));
    EXPECT_EQ(renderer.log.count("draw_text_f"), 0);

    EXPECT_NEAR(tooltip->visibility(11.0f, 10.0f), 0.8f * 0.5f, 1e-5f); // half-way into the fade-in
    EXPECT_NEAR(tooltip->visibility(12.0f, 10.0f), 0.8f, 1e-6f);

    ASSERT_TRUE(tooltip->render(12.0f, 10.0f, 0.3f, 0.4f, "Skimmer 250", colour, 0.0f));
    ASSERT_EQ(renderer.log.count("draw_text_f"), 1);
    const std::string line = renderer.log.lines("draw_text_f")[0];
    EXPECT_NE(line.find("0.32, 0.43, \"Skimmer 250\", (1 0.5 0), 0.2"), std::string::npos) << line;
    EXPECT_NEAR(tooltip->get_scene()->get_transparency(), 0.2f, 1e-6f);
    // The box stands around the text with the margins: centre and size in the overlay's 8 x 6 field.
    EXPECT_NEAR(box->position.x, (0.32f + 0.5f * w - 0.5f) * 8.0f, 1e-5f);
    EXPECT_NEAR(box->position.y, (0.5f - (0.43f + 0.5f * h)) * 6.0f, 1e-5f);
    EXPECT_NEAR(box->scale.x, (w + 0.02f) * 4.0f, 1e-5f);
    EXPECT_NEAR(box->scale.y, (h + 0.01f) * 3.0f, 1e-5f);
    EXPECT_EQ(box->scale.z, 1.0f);
    EXPECT_NE(box->flags & OBJECT_SHOWN, 0u);

    // The curtain closes over it: 1 - (1 - curtain) x visibility.
    renderer.log.clear();
    ASSERT_TRUE(tooltip->render(12.0f, 10.0f, 0.3f, 0.4f, "Skimmer 250", colour, 0.5f));
    EXPECT_NEAR(tooltip->get_scene()->get_transparency(), 1.0f - 0.5f * 0.8f, 1e-6f);
}
