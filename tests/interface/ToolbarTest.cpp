// The toolbar: each button's availability against the selection and its command, the dissolve of the
// buttons, the clicks (a dimmed button consumes and does nothing), the hot keys (actions 25 to 29
// consumed, 32 acting and passing on, Alt turning repair into stop repair) and the tooltips.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Scene.h"
#include "interface/FadingBox.h"
#include "interface/HudAssets.h"
#include "interface/Selection.h"
#include "interface/Toolbar.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/interface/SquareMesh.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

// Dissolve targets per button state, as the tests read them back: every button is kInactive while
// the pointer is off the toolbar; on it, the hovered button is kSelected, other available buttons
// kActive, and buttons without a target sit halfway between.
constexpr float kInactive = 0.8f, kActive = 0.2f, kSelected = 0.0f;
// The dissolve of a dimmed button while the pointer is on the toolbar: (0.8 + 0.2) / 2 = 0.5.
constexpr float kMean = 0.5f * (kInactive + kActive);
// Key codes the tests send for Alt (through key_down and key_up) and for the destroy hot key.
constexpr uint32_t kAlt = 18, kDelete = 46;

// Builds the hot key table the level is constructed with: each action owns three bytes starting at
// action * 3, and only the first byte of each is set here. The array is static, so every call
// returns the same filled buffer.
const uint8_t* hot_keys()
{
    static uint8_t keys[rts_layout_c::kHotkeyTableSize] = {};
    keys[rts_toolbar_c::kEvasiveAction * 3] = 'N';
    keys[rts_toolbar_c::kAggressiveAction * 3] = 'G';
    keys[rts_toolbar_c::kSellAction * 3] = 'E';
    keys[rts_toolbar_c::kRepairAction * 3] = 'R';
    keys[rts_toolbar_c::kBlastAction * 3] = 'B';
    keys[rts_toolbar_c::kDestroyAction * 3] = kDelete;
    return keys;
}

// A toolbar whose hovered button is chosen by the test through under_pointer instead of by a ray
// from the pointer; the real picking is checked in ToolbarPick below.
class TestToolbar : public rts_toolbar_c {
public:
    using rts_toolbar_c::rts_toolbar_c;
    // Set by point(); nullptr means no button is under the pointer.
    geom_object_c* under_pointer = nullptr;

protected:
    geom_object_c* pick() const override { return under_pointer; }
};

class ToolbarTest : public ::testing::Test {
protected:
    // register_all runs before anything is built, and bomb.obj is served from memory so
    // make_bomber's Annihilator command can load it. The active species gets nonzero retail and
    // repair ratios because sell and repair are only available when the side is paid for them.
    ToolbarTest()
    {
        startup::register_all();
        files.Add("bomb.obj", "OBJECT\nMissile 1\n");
        FileShell::SetCurrentDirectory("\\");
        renderer.set_screen_size(640, 480);
        environment = std::make_unique<rts_environment_c>("E", &level, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 1000.0f;
        environment->set_scene(scene);
        environment->activate();
        own.active = true;
        own.retail_ratio = 0.5f;
        own.repair_ratio = 0.1f;
        level.set_active_species(&own);

        rts_toolbar_c::config_t c;
        c.scene = hud_assets::make_overlay_scene("Build Menu", "Camera", &renderer);
        // Six placeholder buttons named by index; end_time 2.0 lets the dissolve test tell the
        // hovered button (which keeps it) from the others (which are cut to their start time).
        for (int i = 0; i < rts_toolbar_c::BUTTON_COUNT; ++i) {
            auto* b = new null_object_c(("Button " + std::to_string(i)).c_str());
            b->end_time = 2.0f;
            c.scene->insert_object(b);
        }
        // The toolbar's rectangle in screen fractions; the point inside() uses, (0.6, 0.95), falls
        // in it, while (0.1, 0.1) does not, so clicks there pass on.
        c.x = 0.5f;
        c.y = 0.9f;
        c.width = 0.3f;
        c.height = 0.1f;
        rts_tooltip_box_c::config_t t;
        t.font = texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, &renderer);
        t.time = 5.0f;
        c.tooltip = new rts_tooltip_box_c(t);
        // Tooltip texts in button order: evasive, aggressive, destroy, sell, repair, blast.
        const char* const texts[] = {"Evade", "Attack", "Destroy", "Sell", "Repair", "Blast"};
        for (int i = 0; i < rts_toolbar_c::BUTTON_COUNT; ++i)
            c.tooltips[i] = texts[i];
        // The fixture keeps the speech cues so spoken() can compare them by pointer against the
        // environment's queue.
        c.sell_speech = sell = new rts_speech_c("Sell", &level, nullptr, "", "", 1.0f, false);
        c.repair_speech = repair = new rts_speech_c("Repair", &level, nullptr, "", "", 1.0f, false);
        c.cancel_speech = cancel = new rts_speech_c("Cancel", &level, nullptr, "", "", 1.0f, false);
        c.dissolve_inactive = kInactive;
        c.dissolve_active = kActive;
        c.dissolve_selected = kSelected;
        toolbar = std::make_unique<TestToolbar>("Toolbar", &level, environment.get(), std::move(c));
        toolbar->activate();
    }
    // The toolbar goes first because it was built on the environment; every object is then
    // detached from the environment before the environment is reset, since the objects themselves
    // belong to the objects vector.
    ~ToolbarTest() override
    {
        toolbar.reset();
        while (rts_object_c* o = environment->get_head())
            environment->remove_object(o);
        environment.reset();
    }
    // Creates a unit of the own side, owned by the fixture and added to the environment. Energy
    // below 1.0 gives repair something to do; at the default 1.0 a repairable unit has nothing to
    // repair.
    rts_object_c* make(const char* name, uint32_t flags, float energy = 1.0f)
    {
        objects.push_back(std::make_unique<rts_object_c>(name, &level, &own, nullptr, &renderer));
        rts_object_c* o = objects.back().get();
        o->class_flags = flags;
        o->cost = 100.0f;
        o->energy = energy;
        environment->add_object(o);
        return o;
    }
    // A unit that can blast (an annihilator template) with the given charge.
    rts_object_c* make_bomber(float charge)
    {
        // No class flags: blast availability comes only from the annihilator template and the
        // charge, never from the selection.
        rts_object_c* o = make("bomber", 0);
        EXPECT_TRUE(o->execute_command("Annihilator bomb.obj QUOTA=1"));
        o->charged = charge;
        return o;
    }
    // One entry per button, in button order, from is_available.
    std::vector<bool> availability() const
    {
        std::vector<bool> a;
        for (int i = 0; i < rts_toolbar_c::BUTTON_COUNT; ++i)
            a.push_back(toolbar->is_available(i));
        return a;
    }
    // The last two arguments stay fixed across these tests; only the position differs from the
    // outside moves.
    void inside() { toolbar->mouse_move(0.6f, 0.95f, 0.01f, 0.0f); }
    // A negative index clears the hovered button. Rendering is needed because the toolbar takes
    // its hovered button during render, and render_over is where the tooltip text is drawn.
    void point(int button)
    {
        toolbar->under_pointer = button < 0 ? nullptr : toolbar->get_button(static_cast<uint32_t>(button));
        toolbar->render(1.0f, 0.05f, 0.0f);
        toolbar->render_over(1.0f, 0.05f, 0.0f);
    }
    bool spoken(const rts_speech_c* cue) const
    {
        for (const rts_speech_c* s : environment->speech_queue())
            if (s == cue)
                return true;
        return false;
    }

    CMemoryFileProvider files;
    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    // The level carries the hot key table, which is how key_hit maps 'G', 'R' and the rest to
    // toolbar actions.
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, hot_keys(), ""};
    rts_species_c own{"Own"};
    std::vector<std::unique_ptr<rts_object_c>> objects;
    std::unique_ptr<rts_environment_c> environment;
    std::unique_ptr<TestToolbar> toolbar;
    rts_speech_c *sell = nullptr, *repair = nullptr, *cancel = nullptr;
};

} // namespace

TEST_F(ToolbarTest, AvailabilityFollowsTheSelectionButtonByButton)
{
    rts_object_c* tank = make("tank", OBJECT_MILITARY | OBJECT_SELLABLE | OBJECT_REPAIRABLE, 0.5f);
    rts_object_c* crate = make("crate", 0);
    rts_object_c* healthy = make("healthy", OBJECT_REPAIRABLE);
    using v = std::vector<bool>;
    // evasive, aggressive, destroy, sell, repair, blast
    EXPECT_EQ(availability(), v({false, false, false, false, false, false})); // nothing selected
    hud_selection::select(crate);
    EXPECT_EQ(availability(), v({false, false, true, false, false, false}));
    hud_selection::select(healthy); // full energy: nothing to repair
    EXPECT_EQ(availability(), v({false, false, true, false, false, false}));
    healthy->state_flags |= OBJECT_STATE_REPAIRING; // ... unless a repair runs
    EXPECT_EQ(availability(), v({false, false, true, false, true, false}));
    healthy->state_flags &= ~OBJECT_STATE_REPAIRING;
    hud_selection::select(tank);
    // The military, sellable, repairable tank at half energy lights every button but blast, for
    // which there is no charged candidate.
    EXPECT_EQ(availability(), v({true, true, true, true, true, false}));
    // A side whose selling, then repairing, the mission script switched off.
    own.sell_allowed = false;
    EXPECT_EQ(availability(), v({true, true, true, false, true, false}));
    own.repair_allowed = false;
    EXPECT_EQ(availability(), v({true, true, true, false, false, false}));
    own.sell_allowed = true;
    own.repair_allowed = true;
    // A side that pays nothing for a sale or a repair.
    own.retail_ratio = 0.0f;
    own.repair_ratio = 0.0f;
    // Both remain allowed, yet a zero ratio alone turns sell and repair off.
    EXPECT_EQ(availability(), v({true, true, true, false, false, false}));
    // The blast candidate counts only fully charged, whatever is selected.
    environment->unselect_all();
    rts_object_c* bomber = make_bomber(0.5f);
    // The candidate is found at half charge; only the button's availability waits for a full
    // charge.
    EXPECT_EQ(rts_toolbar_c::find_blast_candidate(environment.get()), bomber);
    EXPECT_FALSE(toolbar->is_available(rts_toolbar_c::BUTTON_BLAST));
    bomber->charged = 1.0f;
    // With nothing selected the five selection buttons go dark and blast lights from the candidate
    // alone.
    EXPECT_EQ(availability(), v({false, false, false, false, false, true}));
    EXPECT_FALSE(toolbar->is_available(6)); // no seventh button
}

TEST_F(ToolbarTest, EachButtonsCommandActsOnTheSelectedUnits)
{
    rts_object_c* tank = make("tank", OBJECT_MILITARY | OBJECT_SELLABLE | OBJECT_REPAIRABLE, 0.5f);
    rts_object_c* escort = make("escort", OBJECT_MILITARY | OBJECT_ESCORT);
    rts_object_c* crate = make("crate", OBJECT_REPAIRABLE, 0.5f);
    rts_object_c* idle = make("idle", OBJECT_MILITARY); // not selected
    for (rts_object_c* o : {tank, escort, crate})
        hud_selection::select(o);
    inside();

    point(rts_toolbar_c::BUTTON_AGGRESSIVE);
    // False means the click was consumed.
    EXPECT_FALSE(toolbar->left_button_click());
    // The selected military tank goes aggressive (2) and the escort gets 1; the unselected idle
    // unit and the non-military crate keep 0.
    EXPECT_EQ(tank->tactics, 2u);
    EXPECT_EQ(escort->tactics, 1u);
    EXPECT_EQ(idle->tactics, 0u);
    EXPECT_EQ(crate->tactics, 0u);
    point(rts_toolbar_c::BUTTON_EVASIVE);
    toolbar->left_button_click();
    EXPECT_EQ(tank->tactics, 0u);
    EXPECT_EQ(escort->tactics, 0u);

    point(rts_toolbar_c::BUTTON_REPAIR);
    toolbar->left_button_click();
    EXPECT_NE(tank->state_flags & OBJECT_STATE_REPAIRING, 0u);
    EXPECT_NE(crate->state_flags & OBJECT_STATE_REPAIRING, 0u);
    EXPECT_TRUE(spoken(repair));
    // The right click cancels the repair just started and queues the cancel cue.
    EXPECT_FALSE(toolbar->right_button_click());
    EXPECT_EQ(tank->state_flags & OBJECT_STATE_REPAIRING, 0u);
    EXPECT_TRUE(spoken(cancel));

    point(rts_toolbar_c::BUTTON_SELL);
    toolbar->left_button_click();
    EXPECT_TRUE(tank->is_selling());
    EXPECT_FALSE(crate->is_selling()); // not sellable
    EXPECT_TRUE(spoken(sell));

    point(rts_toolbar_c::BUTTON_DESTROY);
    toolbar->left_button_click();
    // Destroy acts on whatever is still selected, here the escort and the crate; idle was never
    // selected.
    EXPECT_TRUE(escort->is_destroyed());
    EXPECT_TRUE(crate->is_destroyed());
    EXPECT_FALSE(idle->is_destroyed());

    // Nothing selected now: the dimmed buttons consume the click and do nothing.
    point(rts_toolbar_c::BUTTON_DESTROY);
    EXPECT_FALSE(toolbar->left_button_click());
    EXPECT_FALSE(idle->is_destroyed());

    rts_object_c* bomber = make_bomber(1.0f);
    point(rts_toolbar_c::BUTTON_BLAST);
    EXPECT_FALSE(toolbar->left_button_click());
    // Blast spends the whole charge and marks the bomber with the annihilators state.
    EXPECT_EQ(bomber->charged, 0.0f);
    EXPECT_NE(bomber->state_flags & OBJECT_STATE_ANNIHILATORS, 0u);

    // Outside, the click passes on.
    toolbar->mouse_move(0.1f, 0.1f, 0.01f, 0.0f);
    // True: with the pointer outside the toolbar, the click is left for others.
    EXPECT_TRUE(toolbar->left_button_click());
}

TEST_F(ToolbarTest, HotKeysRunTheCommandsAndOnlyDestroyPassesItsKeyOn)
{
    rts_object_c* tank = make("tank", OBJECT_MILITARY | OBJECT_SELLABLE | OBJECT_REPAIRABLE, 0.5f);
    hud_selection::select(tank);
    EXPECT_FALSE(toolbar->key_hit('G'));
    EXPECT_EQ(tank->tactics, 2u);
    EXPECT_FALSE(toolbar->key_hit('N'));
    EXPECT_EQ(tank->tactics, 0u);
    EXPECT_FALSE(toolbar->key_hit('R'));
    EXPECT_NE(tank->state_flags & OBJECT_STATE_REPAIRING, 0u);
    // Alt held: the repair key stops the repair.
    EXPECT_TRUE(toolbar->key_down(kAlt));
    EXPECT_FALSE(toolbar->key_hit('R'));
    EXPECT_EQ(tank->state_flags & OBJECT_STATE_REPAIRING, 0u);
    // Deactivating forgets the held Alt.
    toolbar->deactivate();
    toolbar->activate();
    EXPECT_FALSE(toolbar->is_alt_held());
    toolbar->key_hit('R');
    EXPECT_NE(tank->state_flags & OBJECT_STATE_REPAIRING, 0u);
    // Releasing Alt is also passed on.
    EXPECT_TRUE(toolbar->key_up(kAlt));

    // The blast key is consumed whether or not a candidate exists; the bomber made next is then
    // fired by the same key.
    EXPECT_FALSE(toolbar->key_hit('B')); // consumed even without a candidate
    rts_object_c* bomber = make_bomber(1.0f);
    toolbar->key_hit('B');
    EXPECT_EQ(bomber->charged, 0.0f);

    EXPECT_TRUE(toolbar->key_hit('X')); // not a toolbar key
    EXPECT_FALSE(toolbar->key_hit('E'));
    EXPECT_TRUE(tank->is_selling());
    rts_object_c* other = make("other", 0);
    hud_selection::select(other);
    // Unlike the other hot keys, the destroy key both acts and returns true.
    EXPECT_TRUE(toolbar->key_hit(kDelete)); // destroys, and the key goes on
    EXPECT_TRUE(other->is_destroyed());
}

TEST_F(ToolbarTest, ButtonsDimOutsideAndLightUpUnderThePointer)
{
    rts_object_c* tank = make("tank", OBJECT_MILITARY);
    hud_selection::select(tank);
    toolbar->mouse_move(0.1f, 0.1f, 0.01f, 0.0f);
    // Outside the toolbar every button takes kInactive, available or not.
    toolbar->update(1.0f, 0.05f);
    for (uint32_t i = 0; i < toolbar->get_button_count(); ++i)
        EXPECT_EQ(toolbar->get_button(i)->dissolve, kInactive) << i;

    inside();
    point(rts_toolbar_c::BUTTON_AGGRESSIVE);
    toolbar->update(1.1f, 0.05f);
    // Aggressive is hovered (0.0); evasive and destroy are available (0.2); sell, repair and blast
    // have no target for a plain military tank without a bomber (0.5).
    const float expected[] = {kActive, kSelected, kActive, kMean, kMean, kMean};
    for (int i = 0; i < rts_toolbar_c::BUTTON_COUNT; ++i)
        EXPECT_EQ(toolbar->get_button(static_cast<uint32_t>(i))->dissolve, expected[i]) << i;
    EXPECT_EQ(toolbar->get_button(1)->end_time, 2.0f); // the hovered button animates
    EXPECT_EQ(toolbar->get_button(0)->end_time, toolbar->get_button(0)->start_time);
}

TEST_F(ToolbarTest, TheTooltipNamesTheHoveredAvailableButton)
{
    rts_object_c* tank = make("tank", OBJECT_MILITARY);
    hud_selection::select(tank);
    inside();
    renderer.log.clear();
    point(rts_toolbar_c::BUTTON_DESTROY);
    // Exactly one text is drawn for the hovered available button, and it is its tooltip.
    ASSERT_EQ(renderer.log.count("draw_text_f"), 1);
    EXPECT_NE(renderer.log.lines("draw_text_f")[0].find("\"Destroy\""), std::string::npos);
    renderer.log.clear();
    // A button without a target draws no tooltip even when hovered.
    point(rts_toolbar_c::BUTTON_SELL); // dimmed: no tooltip
    EXPECT_EQ(renderer.log.count("draw_text_f"), 0);
}

TEST(ToolbarPick, TheRayThroughThePointerFindsTheButtonUnderIt)
{
    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    renderer.set_screen_size(640, 480);
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_environment_c environment("E", &level, &renderer, nullptr, nullptr);
    rts_toolbar_c::config_t c;
    c.scene = hud_assets::make_overlay_scene("Build Menu", "Camera", &renderer);
    // Two buttons of the overlay's 8 x 6 field: one left of the centre, one right of it.
    mesh_c* left = brktest::make_square("Left", &renderer, 1.0f);
    left->position = CVector3(-2.0f, 0.0f, 0.0f);
    mesh_c* right = brktest::make_square("Right", &renderer, 1.0f);
    right->position = CVector3(2.0f, 1.0f, 0.0f);
    c.scene->insert_object(left);
    c.scene->insert_object(right);
    // The toolbar's rectangle is made 1 by 1 so the pointer positions across the screen can all
    // reach the ray pick.
    c.width = c.height = 1.0f;
    rts_toolbar_c toolbar("Toolbar", &level, &environment, std::move(c));
    struct row_t {
        float x, y; // screen fractions
        geom_object_c* expected;
    };
    // At z = 0 the field spans 8 across and 6 down: (-2, 0) is at x 0.25, y 0.5; (2, 1) at 0.75, 1/3.
    const row_t rows[] = {
        {0.25f, 0.5f, left}, {0.75f, 1.0f / 3.0f, right}, {0.5f, 0.5f, nullptr}, {0.25f, 0.2f, nullptr}};
    for (const row_t& r : rows) {
        toolbar.mouse_move(r.x, r.y, 0.01f, 0.0f);
        toolbar.render(1.0f, 0.05f, 0.0f);
        // For (0.5, 0.5) the ray meets the field at (0, 0), 2 units from either square, so nothing
        // is hovered; for (0.25, 0.2) it meets (-2, 1.8), well above the left square.
        EXPECT_EQ(toolbar.get_hovered(), r.expected) << r.x << " " << r.y;
    }
}
