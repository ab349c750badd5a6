// The pointer element: the focus distance's limits under the wheel and the zoom keys, resting on a unit (as
// the environment picks it), the order the pointer announces, the world marker at the focus point, and the
// distance lines' blend.
#include <gtest/gtest.h>

#include <memory>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/Cursor.h"
#include "interface/HudAssets.h"
#include "interface/Selection.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

constexpr uint32_t kCursorControl = 17;
constexpr uint32_t kAlt = 18;
constexpr uint32_t kCursorUp = 38;

const uint8_t* zoom_keys()
{
    static uint8_t keys[rts_layout_c::kHotkeyTableSize] = {};
    keys[rts_cursor_c::kZoomInRow * 3] = kCursorUp;
    return keys;
}

class TestCursor : public rts_cursor_c {
public:
    using rts_cursor_c::rts_cursor_c;
    rts_object_c* hovered = nullptr;

protected:
    rts_object_c* pointed() const override { return hovered; }
};

class CursorTest : public ::testing::Test {
protected:
    CursorTest()
    {
        own.active = true;
        environment = std::make_unique<rts_environment_c>("E", &level, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 200.0f;
        scene->add_camera(new camera_c("C"));
        environment->set_scene(scene);
        environment->set_pointer_in_scene(true);
    }
    ~CursorTest() override
    {
        cursor.reset();
        while (rts_object_c* o = environment->get_head())
            environment->remove_object(o);
        environment.reset();
    }
    void make_cursor(float zooming_speed, bool with_markers = false)
    {
        rts_cursor_c::models_t models;
        models.pointer_scene = pointer_scene =
            hud_assets::make_overlay_scene("Pointer Scene", "Pointer Camera", &renderer);
        models.pointer_scale = 2.0f;
        models.default_pointer = new null_object_c("Default Pointer");
        pointer_scene->insert_object(models.default_pointer);
        models.default_pointer->set_flags(false, false);
        if (with_markers)
            for (auto*& m : models.markers) {
                m = new null_object_c("Marker");
                environment->add_scene_object(m);
            }
        cursor =
            std::make_unique<TestCursor>("Cursor", &level, environment.get(), models, 5.0f, 1.0f, zooming_speed, 1.0f);
        cursor->activate();
        cursor->update(0.0f, 0.0f); // the first update sets the focus distance between the limits
    }
    rts_object_c* make(const char* name, uint32_t flags, rts_species_c* side)
    {
        objects.push_back(std::make_unique<rts_object_c>(name));
        rts_object_c* o = objects.back().get();
        o->class_flags = flags;
        o->side = side;
        environment->add_object(o);
        return o;
    }

    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, zoom_keys(), ""};
    rts_species_c own{"Own"};
    std::vector<std::unique_ptr<rts_object_c>> objects;
    std::unique_ptr<rts_environment_c> environment;
    std::unique_ptr<TestCursor> cursor;
    scene_c* pointer_scene = nullptr;
};

bool shown(const geom_object_c* o) { return o != nullptr && (o->flags & OBJECT_SHOWN) != 0; }

} // namespace

TEST_F(CursorTest, ADepthSetBeforeTheFirstUpdateByALoadIsKept)
{
    environment->set_focus_distance(37.5f); // a savegame loaded at the level's start
    make_cursor(2.0f);
    EXPECT_EQ(environment->get_focus_distance(), 37.5f);
}

TEST_F(CursorTest, TheWheelKeepsTheFocusDistanceWithinItsLimits)
{
    make_cursor(2.0f);
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 102.5f);
    EXPECT_FALSE(cursor->mouse_wheel(-1.0f));
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 51.25f);
    cursor->mouse_wheel(10.0f);
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 200.0f);
    cursor->mouse_wheel(-20.0f);
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 5.0f);
    // Control with the zoom-in key zooms by the movement speed x dt.
    cursor->key_down(kCursorUp);
    cursor->update(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 5.0f);
    cursor->key_down(kCursorControl);
    cursor->update(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 10.0f);
    // With something pointed the wheel is the camera's.
    cursor->hovered = make("u", OBJECT_MILITARY, &own);
    EXPECT_TRUE(cursor->mouse_wheel(1.0f));
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 10.0f);
}

TEST_F(CursorTest, AZoomingSpeedOfOneLeavesTheDistance)
{
    make_cursor(1.0f);
    cursor->mouse_wheel(7.0f);
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 102.5f);
}

TEST_F(CursorTest, RestingOnAUnitTakesItsDistanceOnlyAfterTheDelay)
{
    make_cursor(2.0f);
    cursor->hovered = make("u", OBJECT_MILITARY, &own);
    cursor->update(10.0f, 0.1f);
    cursor->update(10.9f, 0.1f);
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 102.5f);
    cursor->update(11.0f, 0.1f);
    // The pointed object's distance as the environment keeps it (none picked here: 0), within the limits.
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 5.0f);
}

TEST_F(CursorTest, RestingBesideAUnitTheRayMissesTakesItsDistanceFromTheCamera)
{
    // The environment's own pick: the unit has no shape for the ray to hit, but its position projects
    // within the pick's reach of the pointer, which rests just beside it.
    renderer.set_screen_size(1024, 768);
    rts_cursor_c picking("Picking Cursor", &level, environment.get(), {}, 5.0f, 1.0f, 2.0f, 1.0f);
    picking.activate();
    picking.update(0.0f, 0.0f);
    rts_object_c* unit = make("u", OBJECT_MILITARY, &own);
    unit->position = CVector3(0.0f, 0.0f, 30.0f);
    unit->radius = 2.0f;
    environment->activate();
    environment->mouse_move(0.51f, 0.5f, 0.0f, 0.0f);
    for (float time : {10.0f, 10.5f, 11.0f}) {
        environment->render(time, 0.1f, 0.0f);
        ASSERT_EQ(environment->get_hovered_object(), unit);
        picking.update(time, 0.1f);
    }
    // The unit's distance, as the ray's pick gives it; not the least depth, which would stand the markers
    // at the camera once the pointer moves on.
    EXPECT_FLOAT_EQ(environment->get_focus_distance(), 30.0f);
    EXPECT_EQ(picking.get_distance_unit(), unit->get_id());
}

TEST_F(CursorTest, TheOrderAnnouncedAndTheMarkerAtTheFocusPoint)
{
    make_cursor(2.0f, true);
    rts_object_c* harvester = make("h", OBJECT_HARVESTER, &own);
    cursor->update(1.0f, 0.1f);
    EXPECT_EQ(cursor->shown_marker(), rts_cursor_c::MARKER_TARGET);
    hud_selection::select(harvester);
    cursor->update(1.1f, 0.1f);
    EXPECT_EQ(cursor->shown_marker(), rts_cursor_c::MARKER_MOVE);
    cursor->key_down(kAlt);
    cursor->update(1.2f, 0.1f);
    EXPECT_EQ(cursor->shown_marker(), rts_cursor_c::MARKER_TARGET);
    rts_object_c* factory = make("f", OBJECT_FACTORY, &own);
    hud_selection::select(factory);
    cursor->update(1.3f, 0.1f);
    EXPECT_EQ(cursor->shown_marker(), rts_cursor_c::MARKER_RALLY);

    // One own harvester selected and pointed: Alt announces the unload (send home); without Alt nothing.
    hud_selection::unselect(factory);
    cursor->hovered = harvester;
    cursor->update(1.4f, 0.1f);
    EXPECT_EQ(cursor->choose_order(harvester, true), rts_cursor_c::ORDER_KIND_UNLOAD);
    EXPECT_EQ(cursor->shown_marker(), rts_cursor_c::MARKER_UNLOAD);
    EXPECT_EQ(cursor->choose_order(harvester, false), rts_cursor_c::ORDER_KIND_NONE);
    cursor->key_up(kAlt);
    cursor->update(1.5f, 0.1f);
    EXPECT_EQ(cursor->shown_marker(), rts_cursor_c::MARKER_COUNT);
}

TEST_F(CursorTest, ThePointerCameraPutsThePointerUnderTheMouse)
{
    renderer.set_screen_size(640, 480);
    make_cursor(2.0f);
    const struct {
        float x, y;
    } rows[] = {{0.5f, 0.5f}, {0.25f, 0.75f}, {1.0f, 0.0f}};
    for (const auto& r : rows) {
        EXPECT_TRUE(cursor->mouse_move(r.x, r.y, 0.01f, 0.0f));
        const camera_c* camera = pointer_scene->get_selected_camera();
        // At the depth zoom / pointer scale ...
        EXPECT_FLOAT_EQ(camera->position.z, -0.5f);
        // ... the scene's origin projects to the mouse: (2x - 1, 1 - 2y) of the view.
        ASSERT_GT(camera->projection_scale_x, 0.0f);
        const CVector3 origin = CVector3(0.0f, 0.0f, 0.0f) - camera->position;
        EXPECT_NEAR(origin.x / origin.z / camera->projection_scale_x, 2.0f * r.x - 1.0f, 1e-5f) << r.x;
        EXPECT_NEAR(origin.y / origin.z / camera->projection_scale_y, 1.0f - 2.0f * r.y, 1e-5f) << r.y;
    }
}

TEST_F(CursorTest, ThePointedUnitsSideGivesThePointerAndAnOwnUnitItsMarker)
{
    startup::register_all(); // the model readers
    CMemoryFileProvider files;
    files.Add("shape.ase", "*3DSMAX_ASCIIEXPORT\t200\n");
    FileShell::SetCurrentDirectory("\\");
    rts_species_c painted{"Painted", &level, &renderer};
    painted.active = true;
    ASSERT_TRUE(painted.execute_command("Pointer shape.ase"));
    ASSERT_TRUE(painted.execute_command("Cursor shape.ase"));
    rts_species_c plain{"Plain"};
    make_cursor(2.0f);
    EXPECT_EQ(cursor->get_current_pointer(), nullptr); // nothing pointed yet

    rts_object_c* unit = make("u", OBJECT_MILITARY, &painted);
    unit->position = CVector3(3.0f, 4.0f, 5.0f);
    cursor->hovered = unit;
    cursor->update(1.0f, 0.1f);
    geom_object_c* pointer = cursor->get_current_pointer();
    ASSERT_NE(pointer, nullptr);
    EXPECT_NE(pointer, painted.get_pointer_shape()); // a clone in the pointer scene
    EXPECT_TRUE(pointer_scene->objects().contains(pointer));
    EXPECT_STREQ(pointer->get_name(), painted.get_pointer_shape()->get_name());
    EXPECT_TRUE(shown(pointer));
    geom_object_c* marker = cursor->get_unit_marker();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(environment->get_scene()->objects().contains(marker));
    EXPECT_EQ(vec(marker->position), vec(unit->position));
    EXPECT_TRUE(shown(marker));

    // Alt takes the marker away at once (the pointer stays); releasing it brings a marker back.
    cursor->key_down(kAlt);
    cursor->update(1.1f, 0.1f);
    EXPECT_EQ(cursor->get_unit_marker(), nullptr);
    EXPECT_EQ(cursor->get_current_pointer(), pointer);
    EXPECT_FALSE(environment->get_scene()->objects().contains(marker));
    cursor->key_up(kAlt);
    cursor->update(1.2f, 0.1f);
    EXPECT_NE(cursor->get_unit_marker(), nullptr);

    // A unit of a side without shapes, and an object without a side: the default pointer, no marker.
    for (rts_species_c* side : {&plain, static_cast<rts_species_c*>(nullptr)}) {
        cursor->hovered = make("o", 0, side);
        cursor->update(1.3f, 0.1f);
        ASSERT_NE(cursor->get_current_pointer(), nullptr);
        EXPECT_STREQ(cursor->get_current_pointer()->get_name(), "Default Pointer");
        EXPECT_TRUE(shown(cursor->get_current_pointer()));
        EXPECT_EQ(cursor->get_unit_marker(), nullptr);
    }
    EXPECT_FALSE(pointer_scene->objects().contains(pointer)); // the earlier clones are gone

    // Nothing pointed: no pointer model.
    cursor->hovered = nullptr;
    cursor->update(1.4f, 0.1f);
    EXPECT_EQ(cursor->get_current_pointer(), nullptr);
    cursor.reset();
    while (rts_object_c* o = environment->get_head())
        environment->remove_object(o);
}

TEST_F(CursorTest, ADistanceLineIsSolidWhereTheDepthPassesTheUnitsCentreAndFaintAtItsEdges)
{
    // A unit 5 ahead of the camera (the nearest depth: resting on it takes that depth), radius 2.
    auto* distance_line = new null_object_c("Distance Line");
    environment->add_scene_object(distance_line);
    rts_cursor_c::models_t models;
    models.distance_line = distance_line;
    cursor = std::make_unique<TestCursor>("Cursor", &level, environment.get(), models, 5.0f, 1.0f, 2.0f, 1.0f);
    cursor->activate();
    cursor->update(0.0f, 0.0f);
    rts_object_c* unit = make("u", OBJECT_MILITARY, &own);
    unit->position = CVector3(0.0f, 0.0f, 5.0f);
    unit->radius = 2.0f;
    cursor->hovered = unit;
    cursor->update(1.0f, 0.1f);
    cursor->update(2.5f, 0.1f);
    ASSERT_EQ(cursor->get_distance_unit(), unit->get_id());
    cursor->hovered = nullptr;
    // The blend is a transparency (0 solid): 1 - sin²(pi (z - (d - r)) / 2r).
    const struct {
        float depth, dissolve;
    } rows[] = {{3.0f, 1.0f}, {4.0f, 0.5f}, {5.0f, 0.0f}, {6.0f, 0.5f}, {6.9f, 0.99384417f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.depth);
        environment->set_focus_distance(row.depth);
        cursor->update(3.0f, 0.1f);
        ASSERT_EQ(cursor->shown_distance_lines(), 1u);
        EXPECT_TRUE(shown(distance_line));
        EXPECT_NEAR(distance_line->dissolve, row.dissolve, 1e-5f);
    }
}

TEST(CursorBlendTest, DistanceLineBlend)
{
    EXPECT_FLOAT_EQ(rts_cursor_c::distance_line_blend(8.0f, 10.0f, 2.0f), 1.0f); // at the near edge
    EXPECT_NEAR(rts_cursor_c::distance_line_blend(10.0f, 10.0f, 2.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(rts_cursor_c::distance_line_blend(12.0f, 10.0f, 2.0f), 1.0f, 1e-6f);
    // A point object at exactly the focus distance: fully blended, not 0 / 0.
    EXPECT_EQ(rts_cursor_c::distance_line_blend(10.0f, 10.0f, 0.0f), 1.0f);
}
