// The build menu: its tabs and their producers, when the items are rebuilt (producer, options, research
// chains held open while the pointer rests inside on nothing), the dissolve table of items and tabs,
// the clicks that queue and cancel (an "Empty" slot does nothing), the tooltip texts, the pointer's
// hand-over, and a row count at or below 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/BuildMenu.h"
#include "interface/FadingBox.h"
#include "interface/HudAssets.h"
#include "interface/Toolbar.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/interface/SquareMesh.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

using namespace brktest;

namespace {

constexpr float kInactive = 0.8f, kActive = 0.2f, kSelected = 0.0f;
constexpr float kMean = 0.5f * (kInactive + kActive);

void add_files(CMemoryFileProvider& files)
{
    files.Add("shape.ase", "*3DSMAX_ASCIIEXPORT\t200\n");
    files.Add("yards.cls",
              "OBJECT_CLASS\nAddObject Yard yard.obj\nAddObject Tank tank.obj\nAddObject Skiff skiff.obj\n");
    files.Add("yard.obj", "OBJECT\nFactory 1\nNickname \"Ship yard\"\nCost 500\n");
    files.Add("tank.obj", "OBJECT\nMilitary 1\nNickname Tank\nCost 100\nIcon shape.ase\n");
    files.Add("skiff.obj", "OBJECT\nNickname Skiff\nCost 49.2\n");
    files.Add("rocks.cls", "OBJECT_CLASS\nAddObject Rock rock.obj\n");
    files.Add("rock.obj", "OBJECT\nCost 1\n");
    files.Add("docks.cls", "OBJECT_CLASS\nAddObject Dock dock.obj\n");
    files.Add("dock.obj", "OBJECT\nBuilder 1\nNickname Dock\nCost 300\n");
    files.Add("armour.icl", "INVENTION_CLASS\nAddInvention Plates plates.inv\nAddInvention Heavy heavy.inv\n"
                            "AddInvention Extra extra.inv\n");
    files.Add("plates.inv", "INVENTION\nNickname Plates\nDescription \"Thicker hulls\"\nCost 20\n");
    files.Add("heavy.inv", "INVENTION\nNickname Heavy\nCost 30\n");
    files.Add("extra.inv", "INVENTION\nNickname Extra\nCost 40\n");
    files.Add("engines.icl", "INVENTION_CLASS\nAddInvention Turbo turbo.inv\n");
    files.Add("turbo.inv", "INVENTION\nNickname Turbo\nCost 10.5\n");
}

class TestMenu : public rts_build_menu_c {
public:
    using rts_build_menu_c::rts_build_menu_c;
    geom_object_c* under_pointer = nullptr;

protected:
    geom_object_c* pick() const override { return under_pointer; }
};

class BuildMenuTest : public ::testing::Test {
protected:
    BuildMenuTest()
    {
        startup::register_all();
        add_files(files);
        FileShell::SetCurrentDirectory("\\");
        renderer.set_screen_size(640, 480);
        environment = new rts_environment_c("Field", &level, &renderer, nullptr, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 1000.0f;
        scene->add_camera(new camera_c("C"));
        environment->set_scene(scene);
        level.add_environment(environment);
        level.activate();
        level.set_active_environment(environment);
        side = new rts_species_c("Own", &level, &renderer, nullptr, nullptr);
        for (const char* line :
             {"AddObjectClass Yards yards.cls", "AddObjectClass Rocks rocks.cls", "AddObjectClass Docks docks.cls",
              "AddInventionClass Armour armour.icl", "AddInventionClass Engines engines.icl"})
            EXPECT_TRUE(side->execute_command(line)) << line;
        side->collect_research_options({side->find_invention_class("Armour"), side->find_invention_class("Engines")});
        side->set_fund(1000.0);
        side->research_efficiency = 10.0f;
        side->retail_ratio = 0.5f;
        level.add_species(side);
        level.set_active_species(side);
        prototype("Yard")->product_templates() = {prototype("Tank"), prototype("Skiff")};
    }
    ~BuildMenuTest() override
    {
        menu.reset();
        while (rts_object_c* o = environment->get_head()) {
            environment->remove_object(o);
            o->release();
        }
    }

    rts_object_c* prototype(const char* name) const
    {
        for (const char* c : {"Yards", "Docks"})
            for (rts_object_c* p = side->find_object_class(c)->get_head(); p != nullptr; p = p->get_next())
                if (p->get_name() == name)
                    return p;
        return nullptr;
    }
    rts_object_c* place(const char* name)
    {
        rts_object_c* o = prototype(name)->clone();
        environment->add_object(o);
        return o;
    }
    void remove(rts_object_c* o)
    {
        environment->remove_object(o);
        o->release();
    }

    // A grid of 3 slots per row over `lines` rows (or of `children` slots), `tabs` tabs. On the screen
    // the tabs stand side by side in a row at y 0.65 to 0.7, each 0.08 wide and 0.02 apart from x 0.11;
    // the slots below, 0.1 wide and 0.05 high, fill x 0.1 to 0.4 from y 0.7 down, row by row. The
    // configured area runs from (0.1, 0.65), 0.3 wide, `line_height` high for each row in use.
    void make_menu(int32_t lines = 2, int children = -1, int tabs = 3, float line_height = 0.1f)
    {
        if (children < 0)
            children = 3 * lines;
        rts_build_menu_c::config_t c;
        c.grid = hud_assets::make_overlay_scene("Build Menu", "Grid Camera", &renderer);
        for (int i = 0; i < children; ++i) {
            // A frame behind its item, as the game's slots are: not seen by the pointer's rays.
            mesh_c* slot = make_square(("Slot " + std::to_string(i)).c_str(), &renderer, 0.5f);
            slot->set_flags(true, false);
            place_on_screen(slot, 0.15f + 0.1f * static_cast<float>(i % 3), 0.725f + 0.05f * static_cast<float>(i / 3),
                            0.1f, 0.05f);
            c.grid->insert_object(slot);
        }
        c.tabs = hud_assets::make_overlay_scene("Build Menu Selector", "Tab Camera", &renderer);
        for (int i = 0; i < tabs; ++i) {
            mesh_c* tab = make_square(i == 0 ? "Research" : ("Tab " + std::to_string(i)).c_str(), &renderer, 0.5f);
            place_on_screen(tab, 0.15f + 0.1f * static_cast<float>(i), 0.675f, 0.08f, 0.05f);
            tab->end_time = 2.0f;
            c.tabs->insert_object(tab);
        }
        c.x = 0.1f;
        c.y = 0.65f;
        c.width = 0.3f;
        c.line_height = line_height;
        c.lines = lines;
        c.empty = new null_object_c("Empty");
        c.empty->end_time = 3.0f;
        c.time = new null_object_c("Time");
        c.stack = new null_object_c("Stack");
        rts_tooltip_box_c::config_t t;
        t.font = texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, &renderer);
        t.delay = 0.5f;
        t.time = 5.0f;
        c.tooltip = new rts_tooltip_box_c(t);
        c.research_text = "Research";
        c.dissolve_inactive = kInactive;
        c.dissolve_active = kActive;
        c.dissolve_selected = kSelected;
        c.build_speech = build = new rts_speech_c("Build", &level, nullptr, "", "", 1.0f, false);
        c.research_speech = research = new rts_speech_c("Research", &level, nullptr, "", "", 1.0f, false);
        c.cancel_speech = cancel = new rts_speech_c("Cancel", &level, nullptr, "", "", 1.0f, false);
        menu = std::make_unique<TestMenu>("Build", &level, environment, std::move(c));
    }
    // Places a unit square of a menu scene so that it covers the screen from (x, y) - (width, height) / 2
    // to (x, y) + (width, height) / 2, in screen fractions: the overlay's field spans 8 units across and
    // 6 down.
    static void place_on_screen(geom_object_c* o, float x, float y, float width, float height)
    {
        o->position = CVector3((x - 0.5f) * 8.0f, (0.5f - y) * 6.0f, 0.0f);
        o->scale = CVector3(width * 8.0f, height * 6.0f, 1.0f);
    }
    void frame(float time = 1.0f)
    {
        menu->update(time, 0.05f);
        menu->render(time, 0.05f, 0.0f);
    }
    // The item on a grid slot, or null.
    rts_build_menu_item_c* item(uint32_t slot) const
    {
        for (const auto& i : menu->items())
            if (i->index == slot)
                return i.get();
        return nullptr;
    }
    // Points at an object (null: nothing) with the pointer inside the menu.
    void point(geom_object_c* o)
    {
        menu->under_pointer = o;
        menu->render(1.0f, 0.05f, 0.0f);
    }
    bool spoken(const rts_speech_c* cue) const
    {
        for (const rts_speech_c* s : environment->speech_queue())
            if (s == cue)
                return true;
        return false;
    }

    CMemoryFileProvider files;
    LevelManagerScope managers;
    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_environment_c* environment = nullptr;
    rts_species_c* side = nullptr;
    std::unique_ptr<TestMenu> menu;
    rts_speech_c *build = nullptr, *research = nullptr, *cancel = nullptr;
};

} // namespace

TEST_F(BuildMenuTest, TabsFollowTheProducersOfTheSidesProducingClasses)
{
    make_menu();
    frame();
    // No producer: the first build tab falls back to research, whose top row holds the first inventions.
    EXPECT_EQ(menu->get_current_tab(), rts_build_menu_c::kResearchTab);
    ASSERT_EQ(menu->items().size(), 3u);
    EXPECT_STREQ(item(0)->invention->nickname.c_str(), "Plates");
    EXPECT_STREQ(item(1)->invention->nickname.c_str(), "Turbo");
    EXPECT_FALSE(item(2)->has_entry()); // a third invention class does not exist: "Empty"
    EXPECT_STREQ(item(2)->icon->get_name(), "Empty");

    // The rock class produces nothing: the yard's class is tab 1, the dock's tab 2.
    rts_object_c* yard = place("Yard");
    rts_object_c* dock = place("Dock");
    frame();
    EXPECT_EQ(menu->get_producer(1), yard);
    EXPECT_EQ(menu->get_producer(2), dock);
    point(menu->get_tab(1));
    EXPECT_FALSE(menu->left_button_click()); // consumed: the pointer is inside
    EXPECT_EQ(menu->get_current_tab(), 1u);
    frame();
    ASSERT_EQ(menu->items().size(), 3u);
    EXPECT_EQ(item(0)->option, prototype("Tank"));
    EXPECT_STREQ(item(0)->icon->get_name(), "Icon"); // the option's own icon
    EXPECT_EQ(item(1)->option, prototype("Skiff"));
    EXPECT_STREQ(item(1)->icon->get_name(), "Empty"); // no icon of its own
    EXPECT_FALSE(item(2)->has_entry());

    // The producer goes: the first build tab with a producer takes over, then research.
    remove(yard);
    frame();
    EXPECT_EQ(menu->get_current_tab(), 2u);
    remove(dock);
    frame();
    EXPECT_EQ(menu->get_current_tab(), rts_build_menu_c::kResearchTab);
}

// A class may hold several producing types (a headquarters and a second factory): each has a tab of its
// own, in the class's order, with the type's icon on it, so that the second is not hidden behind the
// first while both stand.
TEST_F(BuildMenuTest, EachProducingTypeOfAClassHasATabOfItsOwn)
{
    files.Add("works.cls",
              "OBJECT_CLASS\nAddObject Hall hall.obj\nAddObject Crate crate.obj\nAddObject Mill mill.obj\n");
    files.Add("hall.obj", "OBJECT\nFactory 1\nNickname Hall\nCost 700\nIcon shape.ase\n");
    files.Add("crate.obj", "OBJECT\nNickname Crate\nCost 5\n");
    files.Add("mill.obj", "OBJECT\nFactory 1\nNickname Mill\nCost 900\n");
    ASSERT_TRUE(side->execute_command("AddObjectClass Works works.cls"));
    rts_object_class_c* works = side->find_object_class("Works");
    ASSERT_NE(works, nullptr);
    rts_object_c* hall = works->get_head();
    rts_object_c* mill = hall->get_next()->get_next();
    ASSERT_STREQ(mill->nickname.c_str(), "Mill");
    make_menu(2, -1, 5);
    frame();
    // The yard's class, the dock's, then the works' two producing types; the crate produces nothing.
    EXPECT_EQ(menu->get_tab_type(1), prototype("Yard"));
    EXPECT_EQ(menu->get_tab_type(2), prototype("Dock"));
    EXPECT_EQ(menu->get_tab_type(3), hall);
    EXPECT_EQ(menu->get_tab_type(4), mill);
    ASSERT_NE(menu->get_tab_icon(3), nullptr); // the hall's own icon
    // In front of its tab (towards the overlay's camera), so that the tab is drawn behind it.
    EXPECT_LT(menu->get_tab_icon(3)->position.z, 0.0f);
    EXPECT_EQ(menu->get_tab_icon(4), nullptr); // the mill has none
    EXPECT_EQ(menu->get_tab_icon(0), nullptr);

    rts_object_c* standing_hall = hall->clone();
    environment->add_object(standing_hall);
    rts_object_c* standing_mill = mill->clone();
    standing_mill->product_templates() = {prototype("Tank")};
    environment->add_object(standing_mill);
    frame();
    EXPECT_EQ(menu->get_producer(3), standing_hall);
    EXPECT_EQ(menu->get_producer(4), standing_mill);
    point(menu->get_tab(4));
    EXPECT_FALSE(menu->left_button_click());
    EXPECT_EQ(menu->get_current_tab(), 4u);
    frame();
    ASSERT_FALSE(menu->items().empty());
    ASSERT_EQ(item(0)->option, prototype("Tank"));
    point(item(0)->icon);
    menu->left_button_click();
    EXPECT_EQ(standing_mill->count_queued(item(0)->option), 1u);
    EXPECT_EQ(standing_hall->get_queue_prototypes().size(), 0u);
}

// A side with more producing types than the tab scene has build tabs: the types beyond them have no
// tab, and each is named in a warning, once however many frames pass.
TEST_F(BuildMenuTest, AProducingTypeBeyondTheTabsIsWarnedOfOnceByName)
{
    files.Add("works.cls", "OBJECT_CLASS\nAddObject Hall hall.obj\nAddObject Mill mill.obj\n");
    files.Add("hall.obj", "OBJECT\nFactory 1\nNickname Hall\nCost 700\n");
    files.Add("mill.obj", "OBJECT\nBuilder 1\nNickname Mill\nCost 900\n");
    ASSERT_TRUE(side->execute_command("AddObjectClass Works works.cls"));
    brktest::ErrorCapture errors;
    make_menu(2, -1, 3); // research and two build tabs for the yard, the dock, the hall and the mill
    for (float t = 1.0f; t < 2.0f; t += 0.1f)
        frame(t);
    EXPECT_EQ(menu->get_tab_type(1), prototype("Yard"));
    EXPECT_EQ(menu->get_tab_type(2), prototype("Dock"));
    const std::string text = errors.Text();
    for (const char* type : {"Hall", "Mill"}) {
        const std::size_t at = text.find(std::string("[") + type + "]");
        ASSERT_NE(at, std::string::npos) << type << " not named:\n" << text;
        EXPECT_EQ(text.find(std::string("[") + type + "]", at + 1), std::string::npos) << type << " twice:\n" << text;
    }
    EXPECT_EQ(text.find("[Yard]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Dock]"), std::string::npos) << text;
}

TEST_F(BuildMenuTest, ItemsAreRebuiltWhenTheProducerOrItsOptionsChange)
{
    rts_object_c* yard = place("Yard");
    make_menu();
    frame();
    EXPECT_EQ(menu->get_current_tab(), 1u);
    const uint32_t built = menu->get_rebuild_count();
    frame(1.1f);
    frame(1.2f);
    EXPECT_EQ(menu->get_rebuild_count(), built); // nothing changed

    yard->product_templates() = {prototype("Skiff")};
    frame(1.3f);
    EXPECT_EQ(menu->get_rebuild_count(), built + 1);
    EXPECT_EQ(item(0)->option, prototype("Skiff"));
    EXPECT_EQ(item(1)->option, nullptr);

    // Another yard replaces the first as the producer.
    rts_object_c* second = place("Yard");
    remove(yard);
    frame(1.4f);
    EXPECT_EQ(menu->get_producer(1), second);
    EXPECT_EQ(menu->get_rebuild_count(), built + 2);
    EXPECT_EQ(item(0)->option, prototype("Tank"));
}

TEST_F(BuildMenuTest, AChainOpensWithResearchAndStaysOpenWhileThePointerRestsInside)
{
    make_menu(/*lines*/ 3);
    frame();
    EXPECT_EQ(menu->get_rows_in_use(), 1u);
    side->start_research(side->find_invention("Plates"), true);
    frame();
    // Plates' further inventions stand below it, one per row.
    ASSERT_EQ(menu->items().size(), 5u);
    EXPECT_STREQ(item(3)->invention->nickname.c_str(), "Heavy");
    EXPECT_EQ(menu->get_rows_in_use(), 3u);

    // Research given up: with the pointer inside on nothing the chain stays ...
    side->terminate_research(side->find_invention("Plates"), true);
    menu->mouse_move(0.2f, 0.72f, 0.01f, 0.0f);
    ASSERT_TRUE(menu->is_pointer_inside());
    point(nullptr);
    frame();
    EXPECT_EQ(menu->items().size(), 5u);
    // ... and resting on one of its items keeps it open too (that invention is hovered).
    point(item(3)->icon);
    menu->update(1.0f, 0.05f);
    EXPECT_EQ(menu->items().size(), 5u);
    // Leaving the menu closes it (once a frame has drawn without anything hovered).
    menu->mouse_move(0.9f, 0.1f, 0.01f, 0.0f);
    frame();
    frame();
    EXPECT_EQ(menu->items().size(), 3u);
    EXPECT_EQ(menu->get_rows_in_use(), 1u);
}

TEST_F(BuildMenuTest, ChainRowsStopAtTheRowCount)
{
    make_menu(/*lines*/ 2);
    side->start_research(side->find_invention("Plates"), true);
    frame();
    ASSERT_EQ(menu->items().size(), 4u); // Extra would need a third row
    EXPECT_STREQ(item(3)->invention->nickname.c_str(), "Heavy");
    EXPECT_EQ(menu->get_rows_in_use(), 2u);
}

TEST_F(BuildMenuTest, ARowCountAtOrBelowZeroGivesNoSlots)
{
    for (int32_t lines : {0, -2, 7}) {
        make_menu(lines, 6);
        frame();
        EXPECT_EQ(menu->get_slots_per_row(), 0u) << lines; // 7 rows over 6 children: none per row either
        EXPECT_TRUE(menu->items().empty()) << lines;
    }
}

TEST_F(BuildMenuTest, TheDissolveOfItemsAndTabs)
{
    rts_object_c* yard = place("Yard");
    make_menu();
    menu->mouse_move(0.9f, 0.1f, 0.01f, 0.0f); // outside
    frame();
    ASSERT_EQ(menu->get_current_tab(), 1u);
    rts_build_menu_item_c* tank = item(0);
    rts_build_menu_item_c* empty = item(2);
    // Outside, nothing queued: everything inactive.
    for (rts_build_menu_item_c* i : {tank, empty})
        EXPECT_EQ(i->icon->dissolve, kInactive);
    EXPECT_EQ(menu->get_tab(0)->dissolve, kInactive);
    // Each tab stands on a frame (a clone of "Empty") just behind it, which keeps its own transparency
    // whatever the tab's state, as a slot behind an item does: a dissolved tab shows against it.
    for (uint32_t t = 0; t < menu->get_tab_count(); ++t) {
        geom_object_c* frame = menu->get_tab_frame(t);
        ASSERT_NE(frame, nullptr);
        EXPECT_STREQ(frame->get_name(), "Empty");
        EXPECT_EQ(frame->dissolve, 0.0f);
        EXPECT_GT(frame->position.z, 0.0f); // away from the overlay's camera
    }
    // A queued job lights its item even outside: icon active, marks selected; the stack shows the count.
    yard->build_object(prototype("Tank"), nullptr, 0, true);
    yard->build_object(prototype("Tank"), nullptr, 0, true);
    frame();
    EXPECT_EQ(tank->icon->dissolve, kActive);
    EXPECT_EQ(tank->progress->dissolve, kSelected);
    EXPECT_EQ(tank->stack->dissolve, kSelected);
    EXPECT_EQ(tank->stack->start_time, 2.0f);
    EXPECT_EQ(tank->stack->end_time, 2.0f);
    EXPECT_EQ(empty->icon->dissolve, kInactive);
    EXPECT_EQ(menu->get_tab(1)->dissolve, 0.5f * (kSelected + kActive)); // the current tab, with a queue

    // Inside: an empty slot is unavailable, a free option active, the hovered one selected and animated.
    menu->mouse_move(0.2f, 0.72f, 0.01f, 0.0f);
    point(item(1)->icon);
    frame();
    EXPECT_EQ(empty->icon->dissolve, kMean);
    EXPECT_EQ(item(1)->icon->dissolve, kSelected);
    EXPECT_EQ(item(1)->icon->end_time, 3.0f); // the "Empty" master's animation end as cloned
    EXPECT_EQ(item(1)->stack->dissolve, kSelected);
    EXPECT_EQ(tank->icon->end_time, 0.0f); // not hovered: held at 0
    // Tabs: research always available, tab 2 without producer unavailable, the hovered tab selected.
    EXPECT_EQ(menu->get_tab(0)->dissolve, kActive);
    EXPECT_EQ(menu->get_tab(2)->dissolve, kMean);
    point(menu->get_tab(0));
    frame();
    EXPECT_EQ(menu->get_tab(0)->dissolve, kSelected);
    EXPECT_EQ(menu->get_tab(0)->end_time, 2.0f);
    EXPECT_EQ(menu->get_tab(1)->end_time, menu->get_tab(1)->start_time);

    // A research item whose class is researched is unavailable (and gets no tooltip).
    side->find_invention("Turbo")->set_researched(true);
    point(menu->get_tab(0));
    menu->left_button_click();
    frame();
    ASSERT_EQ(menu->get_current_tab(), 0u);
    point(item(1)->icon);
    frame();
    EXPECT_FALSE(menu->is_available(*item(1)));
    EXPECT_EQ(item(1)->icon->dissolve, kMean);
}

TEST_F(BuildMenuTest, ClicksQueueAndCancelWithTheirSpeech)
{
    rts_object_c* yard = place("Yard");
    make_menu();
    frame();
    menu->mouse_move(0.2f, 0.72f, 0.01f, 0.0f);
    point(item(0)->icon);
    EXPECT_FALSE(menu->left_button_click());
    EXPECT_EQ(yard->get_queue_prototypes().size(), 1u);
    EXPECT_TRUE(spoken(build));
    environment->clear_speech_queue();
    menu->left_button_click(); // already queued: no speech
    EXPECT_EQ(yard->get_queue_prototypes().size(), 2u);
    EXPECT_FALSE(spoken(build));
    // One of several cancelled: no "Cancel".
    EXPECT_FALSE(menu->right_button_click());
    EXPECT_EQ(yard->get_queue_prototypes().size(), 1u);
    EXPECT_FALSE(spoken(cancel));
    // A click on an "Empty" slot does nothing.
    point(item(2)->icon);
    menu->left_button_click();
    menu->right_button_click();
    EXPECT_EQ(yard->get_queue_prototypes().size(), 1u);

    // Research: the last running entry with progress cancelled says "Cancel".
    point(menu->get_tab(0));
    menu->left_button_click();
    frame();
    point(item(0)->icon);
    menu->left_button_click();
    EXPECT_TRUE(spoken(research));
    side->update(2.0f, 0.5f); // 5 of 20 paid
    ASSERT_GT(menu->progress_of(*item(0)), 0.0f);
    environment->clear_speech_queue();
    menu->right_button_click();
    EXPECT_EQ(side->get_research_count(), 0u);
    EXPECT_TRUE(spoken(cancel));
    EXPECT_EQ(side->get_fund(), 1000.0); // refunded

    // Outside the menu clicks pass on and do nothing.
    menu->mouse_move(0.9f, 0.1f, 0.01f, 0.0f);
    EXPECT_TRUE(menu->left_button_click());
    EXPECT_EQ(side->get_research_count(), 0u);
}

TEST_F(BuildMenuTest, TooltipTextsOfOptionsInventionsAndTabs)
{
    place("Yard");
    make_menu();
    frame();
    menu->mouse_move(0.2f, 0.72f, 0.01f, 0.0f);
    auto tooltip = [&](geom_object_c* o) {
        renderer.log.clear();
        menu->under_pointer = o;
        menu->render(3.0f, 0.05f, 0.0f); // past the delay after the last movement (at 0)
        menu->render_over(3.0f, 0.05f, 0.0f);
        const auto lines = renderer.log.lines("draw_text_f");
        return lines.empty() ? std::string("none") : lines[0];
    };
    EXPECT_NE(tooltip(item(1)->icon).find("\"Skiff 50\""), std::string::npos); // the cost rounded up
    EXPECT_NE(tooltip(menu->get_tab(1)).find("\"Ship yard\""), std::string::npos);
    EXPECT_NE(tooltip(menu->get_tab(0)).find("\"Research\""), std::string::npos);
    EXPECT_EQ(tooltip(menu->get_tab(2)), "none"); // no producer: unavailable
    EXPECT_EQ(tooltip(item(2)->icon), "none");    // "Empty"
    point(menu->get_tab(0));
    menu->left_button_click();
    frame();
    EXPECT_NE(tooltip(item(0)->icon).find("\"Plates 20\nThicker hulls\""), std::string::npos);
    EXPECT_NE(tooltip(item(1)->icon).find("\"Turbo 11\n\""), std::string::npos) << tooltip(item(1)->icon);
}

TEST_F(BuildMenuTest, ThePointerIsHeldOnlyByOneElementAtATime)
{
    make_menu();
    frame();
    // Starting inside and holding: a move inside keeps the pointer and consumes the event.
    EXPECT_FALSE(menu->mouse_move(0.2f, 0.72f, 0.01f, 0.0f));
    EXPECT_FALSE(environment->is_pointer_in_scene());
    // Leaving hands the pointer back to the view.
    EXPECT_TRUE(menu->mouse_move(0.9f, 0.72f, 0.01f, 0.0f));
    EXPECT_TRUE(environment->is_pointer_in_scene());
    EXPECT_TRUE(menu->left_button_down());
    // Coming back while another element holds the pointer (the flag clear): the event passes.
    environment->set_pointer_in_scene(false);
    EXPECT_TRUE(menu->mouse_move(0.2f, 0.72f, 0.01f, 0.0f));
    EXPECT_FALSE(menu->is_pointer_inside());
    environment->set_pointer_in_scene(true);
    EXPECT_FALSE(menu->mouse_move(0.21f, 0.72f, 0.01f, 0.0f));
    EXPECT_TRUE(menu->is_pointer_inside());
    EXPECT_FALSE(menu->left_button_down());
    // The area is as tall as the rows in use: one row here.
    EXPECT_TRUE(menu->mouse_move(0.2f, 0.76f, 0.01f, 0.0f));
}

// Within its configured area the menu takes the pointer only where it draws: over its row of tabs (the
// gaps between two tabs included) and over the grid's rows in use, each as its objects cover the screen.
// Beside the tab row and below the rows in use the pointer stays the view's, so that a press there
// reaches the lasso and the object selector.
TEST_F(BuildMenuTest, ThePointerIsOverTheMenuOnlyOnItsTabRowAndTheGridRowsInUse)
{
    // Two tabs (x 0.11 to 0.29), three rows of slots; the configured area 0.2 high for each row in use.
    make_menu(/*lines*/ 3, -1, /*tabs*/ 2, /*line_height*/ 0.2f);
    frame();
    struct row_t {
        float x, y;
        bool over;
        const char* what;
    };
    const auto check = [&](const row_t& r) {
        menu->mouse_move(r.x, r.y, 0.01f, 0.0f);
        EXPECT_EQ(menu->is_pointer_inside(), r.over) << r.what << " at " << r.x << " " << r.y;
        EXPECT_EQ(environment->is_pointer_in_scene(), !r.over) << r.what;
    };
    const row_t one_row[] = {
        {0.15f, 0.675f, true, "the research tab"},
        {0.2f, 0.69f, true, "between the two tabs"},
        {0.35f, 0.675f, false, "open field beside the tab row"},
        {0.35f, 0.72f, true, "the first row's last slot"},
        {0.15f, 0.77f, false, "the second row, not in use"},
        {0.395f, 0.72f, true, "the first row's right edge"},
        {0.45f, 0.72f, false, "beside the configured area"},
    };
    for (const row_t& r : one_row)
        check(r);
    // A research chain opens: its rows are in use, and the menu takes them.
    side->start_research(side->find_invention("Plates"), true);
    frame();
    ASSERT_EQ(menu->get_rows_in_use(), 3u);
    const row_t three_rows[] = {
        {0.15f, 0.77f, true, "the second row"},
        {0.35f, 0.82f, true, "the third row's last slot"},
        {0.15f, 0.86f, false, "below the third row"},
        {0.35f, 0.675f, false, "open field beside the tab row"},
    };
    for (const row_t& r : three_rows)
        check(r);
}

TEST_F(BuildMenuTest, TheInterfaceBlockMakesTheBuildMenuAndTheToolbar)
{
    std::string grid = "SCENE\nAddCamera Eye\n";
    for (int i = 0; i < 6; ++i)
        grid += "LoadObject Slot" + std::to_string(i) + " shape.ase\n";
    files.Add("grid.scene", grid);
    files.Add("tabs.scene", "SCENE\nAddCamera Eye\nLoadObject R shape.ase\nLoadObject A shape.ase\n");
    files.Add("research.txt", "Research");
    files.Add("tip.txt", "Tip");
    const std::string box = "FONT_NAME=Sans FONT_SIZE=0.03 FONT_BOLD=0 TOOLTIP_POSITION_X=0.01 TOOLTIP_POSITION_Y=0.02 "
                            "TOOLTIP_TRANSPARENCY=0.1 TOOLTIP_BACKGROUND=shape.ase TOOLTIP_BACKGROUND_BORDER_X=0.01 "
                            "TOOLTIP_BACKGROUND_BORDER_Y=0.01 TOOLTIP_DELAY=0.5 TOOLTIP_TIME=4 TOOLTIP_FADE_TIME=0.25 "
                            "DISSOLVE_INACTIVE=0.8 DISSOLVE_ACTIVE=0.2 DISSOLVE_SELECTED=0 ";
    ASSERT_TRUE(environment->execute_command(
        ("AddWindow Build BUILD_MENU grid.scene SELECTOR=tabs.scene POSITION_X=0.1 POSITION_Y=0.7 WIDTH=0.3 "
         "LINE_HEIGHT=0.05 LINES=2 ICON_EMPTY=shape.ase ICON_TIME=shape.ase ICON_STACK=shape.ase "
         "TOOLTIP_RESEARCH=research.txt BUILD_SPEECH=build.wav RESEARCH_SPEECH=research.wav CANCEL_SPEECH=cancel.wav " +
         box)
            .c_str()));
    ASSERT_TRUE(environment->execute_command(
        ("AddWindow Tools TOOLBAR grid.scene POSITION_X=0.5 POSITION_Y=0.9 WIDTH=0.3 HEIGHT=0.1 "
         "SELL_SPEECH=sell.wav REPAIR_SPEECH=repair.wav CANCEL_SPEECH=cancel.wav TOOLTIP_EVASIVE=tip.txt "
         "TOOLTIP_AGGRESSIVE=tip.txt TOOLTIP_DESTROY=tip.txt TOOLTIP_SELL=tip.txt TOOLTIP_REPAIR=tip.txt "
         "TOOLTIP_BLAST=tip.txt " +
         box)
            .c_str()));
    auto* built = dynamic_cast<rts_build_menu_c*>(environment->hud().find("Build"));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->get_slots_per_row(), 3u);
    EXPECT_EQ(built->get_tab_count(), 2u);
    ASSERT_NE(built->get_tab_progress(1), nullptr); // a clone of "Time" on every tab
    EXPECT_STREQ(built->get_tab_progress(1)->get_name(), "Time");
    ASSERT_NE(built->get_tooltip()->get_box(), nullptr);
    built->update(1.0f, 0.05f);
    EXPECT_EQ(built->items().size(), 3u);
    auto* tools = dynamic_cast<rts_toolbar_c*>(environment->hud().find("Tools"));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->get_button_count(), 6u);
}

TEST_F(BuildMenuTest, TheRayThroughThePointerFindsAnIconElseATab)
{
    // Slots along y = 0 of the overlay's 8 x 6 field at x = -2, 0, 2; tabs along y = 2 at x = -2, 2.
    rts_build_menu_c::config_t c;
    c.grid = hud_assets::make_overlay_scene("Build Menu", "Grid Camera", &renderer);
    for (int i = 0; i < 3; ++i) {
        mesh_c* slot = brktest::make_square("Slot", &renderer, 0.5f);
        slot->set_flags(true, false); // a frame behind its item
        slot->position = CVector3(-2.0f + 2.0f * static_cast<float>(i), 0.0f, 0.0f);
        c.grid->insert_object(slot);
    }
    c.tabs = hud_assets::make_overlay_scene("Build Menu Selector", "Tab Camera", &renderer);
    for (float x : {-2.0f, 2.0f}) {
        mesh_c* tab = brktest::make_square("Tab", &renderer, 0.5f);
        tab->position = CVector3(x, 2.0f, 0.0f);
        c.tabs->insert_object(tab);
    }
    c.width = 1.0f;
    c.line_height = 1.0f;
    c.lines = 1;
    c.empty = brktest::make_square("Empty", &renderer, 0.5f); // every research slot shows it here
    rts_build_menu_c real("Build", &level, environment, std::move(c));
    real.update(1.0f, 0.05f);
    ASSERT_EQ(real.items().size(), 3u);
    struct row_t {
        float x, y; // screen fractions: x = 0.5 + X / 8, y = 0.5 - Y / 6
        geom_object_c* expected;
    };
    const row_t rows[] = {{0.25f, 0.5f, real.items()[0]->icon},
                          {0.75f, 0.5f, real.items()[2]->icon},
                          {0.75f, 0.5f - 2.0f / 6.0f, real.get_tab(1)},
                          {0.5f, 0.5f - 2.0f / 6.0f, nullptr},
                          {0.5f, 0.9f, nullptr}};
    for (const row_t& r : rows) {
        real.mouse_move(r.x, r.y, 0.01f, 0.0f);
        real.render(1.0f, 0.05f, 0.0f);
        EXPECT_EQ(real.get_hovered(), r.expected) << r.x << " " << r.y;
    }
}
