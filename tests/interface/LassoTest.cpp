// The lasso: when a drag begins, what it selects with and without Shift, the targets it marks and the
// attack it orders with Alt, and its counter.
#include <gtest/gtest.h>

#include <memory>

#include "engine/objects/GeomObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/Lasso.h"
#include "interface/Selection.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

// Codes handed to the lasso's key_down to hold Shift and Alt; no test releases them, so each stays
// held until the fixture is torn down.
constexpr uint32_t kShift = 16;
constexpr uint32_t kAlt = 18;

// One environment whose camera sits at the origin, with the test objects at z 20 in front of it;
// the lasso is built over that environment with its attack marker, and every drag starts from the
// screen centre.
class LassoTest : public ::testing::Test {
protected:
    LassoTest()
    {
        own.active = true;
        environment = std::make_unique<rts_environment_c>("E", &level, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 1000.0f;
        scene->add_camera(new camera_c("C")); // at the origin, looking along +z
        environment->set_scene(scene);
        // The pointer starts in the scene so that APressWithoutMovingSelectsNothing can see a drag
        // turn it off and the release turn it back on.
        environment->set_pointer_in_scene(true);
        environment->set_focus_distance(50.0f);
        const float white[3] = {1.0f, 1.0f, 1.0f};
        // As the game hands it over: in the environment's scene, which the lasso takes it out of.
        auto* marker = new null_object_c("Attack Marker");
        environment->add_scene_object(marker);
        lasso = std::make_unique<rts_lasso_c>("Lasso", environment.get(), nullptr, nullptr, nullptr, 0.0f, 0.0f, white,
                                              0.0f, marker);
        lasso->activate();
    }
    // Tear-down order matters: the lasso goes first since it was built over the environment, then
    // every object is unlinked, because the objects vector owns them and frees them only after the
    // environment is gone.
    ~LassoTest() override
    {
        lasso.reset();
        while (rts_object_c* o = environment->get_head())
            environment->remove_object(o);
        environment.reset();
    }

    rts_object_c* make(const char* name, uint32_t flags, rts_species_c* side, CVector3 at)
    {
        // Unlike OrderInputTest, each object enters the environment as soon as it is made, which
        // is why the targets come out as foe2 before foe1, the reverse of their making.
        objects.push_back(std::make_unique<rts_object_c>(name));
        rts_object_c* o = objects.back().get();
        o->class_flags = flags;
        o->side = side;
        o->position = at;
        environment->add_object(o);
        return o;
    }
    void point(float x, float y)
    {
        // The environment and the lasso both hear of the move, so their idea of the pointer stays
        // the same.
        environment->cursor_moved(x, y);
        lasso->mouse_move(x, y, 0.0f, 0.0f);
    }
    // Press at the centre, drag to (x, y), one update.
    void drag_to(float x, float y)
    {
        point(0.5f, 0.5f);
        lasso->left_button_down();
        point(x, y);
        // One update at time zero lets the lasso judge the drag; selection, markers and counter
        // are checked after it.
        lasso->update(0.0f, 0.0f);
    }
    // Selected names in making order (the objects vector), separated by spaces; empty when nothing
    // is selected.
    std::string selected() const
    {
        std::string s;
        for (const auto& o : objects)
            if (hud_selection::is_selected(o.get()))
                s += std::string(s.empty() ? "" : " ") + o->name.c_str();
        return s;
    }

    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c own{"Own"};
    rts_species_c enemy{"Enemy"};
    std::vector<std::unique_ptr<rts_object_c>> objects;
    std::unique_ptr<rts_environment_c> environment;
    std::unique_ptr<rts_lasso_c> lasso;
};

} // namespace

TEST_F(LassoTest, APressWithoutMovingSelectsNothing)
{
    rts_object_c* a = make("a", OBJECT_MILITARY, &own, {0, 0, 20});
    hud_selection::select(a);
    // No movement between press and update: no drag, so the release is passed on (true) and a
    // keeps its selection.
    drag_to(0.5f, 0.5f);
    EXPECT_FALSE(lasso->is_dragging());
    EXPECT_TRUE(lasso->left_button_up());
    EXPECT_EQ(selected(), "a");
    // Just under the threshold angle: still no drag.
    drag_to(0.5f, 0.53f);
    EXPECT_FALSE(lasso->is_dragging());
    // A move of 0.1 down the screen is past the threshold.
    drag_to(0.5f, 0.6f);
    EXPECT_TRUE(lasso->is_dragging());
    EXPECT_FALSE(environment->is_pointer_in_scene()); // focus mode off while dragging
    lasso->left_button_up();
    EXPECT_TRUE(environment->is_pointer_in_scene());
}

TEST_F(LassoTest, DragReplacesShiftAddsAndTheCounterCounts)
{
    // a and b lie within the box dragged from the centre to (0.8, 0.6), far lies well left of it,
    // and foe lies in it but belongs to the enemy.
    rts_object_c* a = make("a", OBJECT_MILITARY, &own, {0.5f, -0.5f, 20});
    make("b", OBJECT_MILITARY, &own, {2, -0.5f, 20});
    rts_object_c* far = make("far", OBJECT_MILITARY, &own, {-15, 0, 20});
    make("foe", OBJECT_MILITARY, &enemy, {1, -0.5f, 20});
    ASSERT_FALSE(lasso->inside(a)); // no box yet
    // far is selected first so the drag's effect shows: without Shift it is dropped, with Shift it
    // stays.
    hud_selection::select(far);
    drag_to(0.8f, 0.6f);
    ASSERT_TRUE(lasso->is_dragging());
    EXPECT_EQ(selected(), "a b");
    EXPECT_EQ(lasso->counter_text(), "02/03");
    lasso->left_button_up();

    hud_selection::select(far);
    lasso->key_down(kShift);
    drag_to(0.8f, 0.6f);
    EXPECT_EQ(selected(), "a b far");
    lasso->left_button_up();
}

TEST_F(LassoTest, AltMarksTargetsAndTheReleaseOrdersTheAttack)
{
    // The gunner stands outside the box; foe1, foe2 and the rock lie inside it.
    rts_object_c* gunner = make("gunner", OBJECT_MILITARY, &own, {-15, 0, 20});
    make("foe1", OBJECT_MILITARY, &enemy, {0.5f, -0.5f, 20});
    make("foe2", OBJECT_MILITARY, &enemy, {2, -0.5f, 20});
    make("rock", 0, nullptr, {1, -0.5f, 20})->resource_kind = RESOURCE_FERRUM;
    lasso->key_down(kAlt);
    // No selected military unit: no marker, no order.
    drag_to(0.8f, 0.6f);
    // Nothing selected can attack, so no marker shows and the release gives no order.
    EXPECT_EQ(lasso->shown_markers(), 0u);
    lasso->left_button_up();
    EXPECT_EQ(environment->orders().get_count(), 0u);

    hud_selection::select(gunner);
    drag_to(0.8f, 0.6f);
    EXPECT_EQ(selected(), "gunner"); // Alt selects nothing
    // The rock has no side and sides are inside: no target.
    EXPECT_EQ(lasso->shown_markers(), 2u);
    EXPECT_EQ(lasso->counter_text(), "02/03");
    lasso->left_button_up();
    ASSERT_EQ(environment->orders().get_count(), 1u);
    const rts_order_c& order = environment->orders().get(0);
    EXPECT_EQ(order.type, ORDER_ATTACK);
    EXPECT_EQ(names(order.sources), "[gunner]");
    // Targets in the environment's list order, foe2 before foe1.
    EXPECT_EQ(names(order.targets), "[foe2 foe1]");
}

TEST_F(LassoTest, ObjectsWithoutASideAreTargetsOnlyWhenNoSideIsInside)
{
    // Here the rock is the only object inside the box, so the rule for objects without a side lets
    // it become the target.
    rts_object_c* gunner = make("gunner", OBJECT_MILITARY, &own, {-15, 0, 20});
    make("rock", 0, nullptr, {1, -0.5f, 20})->resource_kind = RESOURCE_FERRUM;
    hud_selection::select(gunner);
    lasso->key_down(kAlt);
    drag_to(0.8f, 0.6f);
    EXPECT_EQ(lasso->shown_markers(), 1u);
    EXPECT_EQ(lasso->counter_text(), "01/02");
}
