// The selection list: its lines by prototype in the side's class order, the pointer over a line, and
// narrowing or shrinking the selection by clicking a line.
#include <gtest/gtest.h>

#include <memory>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/opengl/TextureFont.h"
#include "interface/SelectionList.h"
#include "interface/Selection.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

class SelectionListTest : public ::testing::Test {
protected:
    SelectionListTest()
    {
        files.Add("empty.cls", "OBJECT_CLASS\n");
        own.active = true;
        level.set_active_species(&own);
        // Two classes, the second's prototype listed first in the list of objects.
        EXPECT_TRUE(own.execute_command("AddObjectClass Ships empty.cls"));
        EXPECT_TRUE(own.execute_command("AddObjectClass Yards empty.cls"));
        scout = prototype("Ships", "Scout");
        cruiser = prototype("Ships", "Cruiser");
        yard = prototype("Yards", "Yard");
        environment = std::make_unique<rts_environment_c>("E", &level, &renderer, nullptr, nullptr);
        environment->set_pointer_in_scene(true);
        renderer.set_screen_size(640, 480);
        static const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        renderer.set_viewport_normalised(whole);
        font = texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, &renderer);
        list = std::make_unique<rts_object_list_display_c>("List", &level, environment.get(), font, 0.1f, 0.2f, 0.5f);
    }
    ~SelectionListTest() override
    {
        list.reset();
        while (rts_object_c* o = environment->get_head())
            environment->remove_object(o);
        environment.reset();
        level.set_active_species(nullptr);
    }
    // The class owns its prototypes.
    rts_object_c* prototype(const char* class_name, const char* nickname)
    {
        auto* p = new rts_object_c(nickname);
        p->nickname = nickname;
        own.find_object_class(class_name)->add_object(p);
        return p;
    }
    rts_object_c* unit(const char* name, rts_object_c* of)
    {
        objects.push_back(std::make_unique<rts_object_c>(name));
        rts_object_c* o = objects.back().get();
        o->side = &own;
        o->prototype = of;
        environment->add_object(o);
        return o;
    }

    CMemoryFileProvider files;
    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c own{"Own"};
    rts_object_c *scout = nullptr, *cruiser = nullptr, *yard = nullptr;
    std::vector<std::unique_ptr<rts_object_c>> objects;
    std::unique_ptr<rts_environment_c> environment;
    texture_font_c* font = nullptr;
    std::unique_ptr<rts_object_list_display_c> list;
};

} // namespace

TEST_F(SelectionListTest, LinesGroupTheSelectionByPrototypeInClassOrder)
{
    rts_object_c* y1 = unit("y1", yard);
    rts_object_c* c1 = unit("c1", cruiser);
    rts_object_c* s1 = unit("s1", scout);
    rts_object_c* s2 = unit("s2", scout);
    list->update(0.0f, 0.0f);
    EXPECT_TRUE(list->lines().empty()); // nothing selected
    for (rts_object_c* o : {y1, c1, s1, s2})
        hud_selection::select(o);
    list->update(0.0f, 0.0f);
    EXPECT_EQ(list->lines(), (std::vector<std::string>{"2 x Scout", "1 x Cruiser", "1 x Yard"}));
}

TEST_F(SelectionListTest, ClickingALineNarrowsOrShrinksTheSelection)
{
    rts_object_c* c1 = unit("c1", cruiser);
    rts_object_c* s1 = unit("s1", scout);
    rts_object_c* s2 = unit("s2", scout);
    for (rts_object_c* o : {c1, s1})
        hud_selection::select(o);
    list->update(0.0f, 0.0f);
    ASSERT_EQ(list->lines().size(), 2u);
    const float h = font->line_height();
    // Off the lines: the pointer is released to the view and events pass.
    EXPECT_TRUE(list->mouse_move(0.9f, 0.9f, 0.0f, 0.0f));
    EXPECT_TRUE(environment->is_pointer_in_scene());
    EXPECT_TRUE(list->left_button_click());
    // Over the first line (Scout): the list holds the pointer and takes the click.
    EXPECT_FALSE(list->mouse_move(0.1f + 0.001f, 0.2f + 0.5f * h, 0.0f, 0.0f));
    EXPECT_EQ(list->get_hovered(), 0);
    EXPECT_FALSE(environment->is_pointer_in_scene());
    EXPECT_FALSE(list->left_button_click());
    EXPECT_FALSE(hud_selection::is_selected(c1));
    EXPECT_TRUE(hud_selection::is_selected(s1) && hud_selection::is_selected(s2));
    EXPECT_FALSE(list->right_button_click());
    EXPECT_EQ(environment->count_selected(), 0u);
}

// A selection of more kinds than there is room for below the list's position keeps its lines inside the
// window: the last line that fits stands for the kinds left out, and its clicks select or drop every
// object of those kinds; a selection that fits has a line per kind.
TEST_F(SelectionListTest, KindsBeyondTheWindowsFootGoIntoOneLastLineThatClicksAsThemAll)
{
    const float h = font->line_height();
    ASSERT_GT(h, 0.0f);
    rts_object_list_display_c low("Low", &level, environment.get(),
                                  texture_font_c::create("Sans", 0.03f, 0, 32, 126, true, &renderer), 0.1f,
                                  1.0f - 2.5f * h, 0.5f);
    rts_object_c* s1 = unit("s1", scout);
    rts_object_c* c1 = unit("c1", cruiser);
    rts_object_c* c2 = unit("c2", cruiser);
    rts_object_c* y1 = unit("y1", yard);
    for (rts_object_c* o : {s1, c1})
        hud_selection::select(o);
    low.update(0.0f, 0.0f);
    EXPECT_EQ(low.lines(), (std::vector<std::string>{"1 x Scout", "1 x Cruiser"})); // room for both
    EXPECT_TRUE(low.folded_kinds().empty());

    hud_selection::select(y1);
    low.update(0.0f, 0.0f);
    EXPECT_EQ(low.lines(), (std::vector<std::string>{"1 x Scout", "and 2 more kinds"}));
    EXPECT_EQ(low.folded_kinds(), (std::vector<rts_object_c*>{cruiser, yard}));
    for (std::size_t i = 0; i < low.lines().size(); ++i)
        EXPECT_LE(low.line_y(i) + h, 1.0f) << low.lines()[i];

    // A left click on the last line selects every cruiser and yard (the unselected c2 too), nothing else.
    EXPECT_FALSE(low.mouse_move(0.1f + 0.001f, low.line_y(1) + 0.5f * h, 0.0f, 0.0f));
    ASSERT_EQ(low.get_hovered(), 1);
    EXPECT_FALSE(low.left_button_click());
    EXPECT_FALSE(hud_selection::is_selected(s1));
    for (rts_object_c* o : {c1, c2, y1})
        EXPECT_TRUE(hud_selection::is_selected(o)) << o->get_name().c_str();
    // Two kinds now fit: a line each. With the scout back there are three again, and a right click on the
    // last line drops the cruisers and the yard.
    low.update(0.0f, 0.0f);
    EXPECT_EQ(low.lines(), (std::vector<std::string>{"2 x Cruiser", "1 x Yard"}));
    hud_selection::select(s1);
    low.update(0.0f, 0.0f);
    ASSERT_EQ(low.lines().back(), "and 2 more kinds");
    low.mouse_move(0.1f + 0.001f, low.line_y(1) + 0.5f * h, 0.0f, 0.0f);
    EXPECT_FALSE(low.right_button_click());
    EXPECT_EQ(environment->count_selected(), 1u);
    EXPECT_TRUE(hud_selection::is_selected(s1));
}
