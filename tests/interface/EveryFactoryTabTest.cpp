// Every producing building of a side within the player's reach from the build menu, in the levels of the
// game's archive: a Stone player on Stone 2 and a Vav player on DEBRIS open their second factory's tab
// (the Metro, the Hi-Tech) where the tab is drawn, queue one of its units with a click where its icon is
// drawn, and see the unit come out; and in every level of the tables every producing type of every
// side has a build tab of its own (the table of them is printed for the sides that hold anything at the
// start, a * marking a type that stands there then). At 640 x 480 the name on every build tab's picture
// and on the research tab's shows about 8 pixels high, and while the pointer is over the grid the open tab
// stands plainly apart from the others.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "image/Image.h"
#include "interface/BuildMenu.h"
#include "tests/interface/PlayedLevel.h"
#include "tests/support/ContentText.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace {

using brktest::ArchiveFiles;
using brktest::ArchiveText;

const std::string kFactoryArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
constexpr uint32_t kProducing = OBJECT_BUILDER | OBJECT_FACTORY;

struct Spot {
    float x, y;
};

// Where the middle of an object drawn by `scene` appears on the screen (0..1 across and down).
Spot Middle(scene_c& scene, const geom_object_c& object)
{
    camera_c* camera = scene.get_selected_camera();
    const CVector3 clip = camera->clip_matrix.TransformPoint(object.world_matrix.TransformPoint(CVector3()));
    return {0.5f + 0.5f * clip.x / clip.z, 0.5f - 0.5f * clip.y / clip.z};
}

// How many pixels high an object drawn by `scene` (a unit quad in the overlay's plane) appears on a screen
// `height` pixels high.
float DrawnHeight(scene_c& scene, const geom_object_c& object, int height)
{
    camera_c* camera = scene.get_selected_camera();
    const auto screenY = [&](float localY) {
        const CVector3 clip =
            camera->clip_matrix.TransformPoint(object.world_matrix.TransformPoint(CVector3(0, localY, 0)));
        return 0.5f - 0.5f * clip.y / clip.z;
    };
    return std::fabs(screenY(0.5f) - screenY(-0.5f)) * static_cast<float>(height);
}

int CountOfType(const rts_environment_c& environment, const rts_object_c* prototype)
{
    int n = 0;
    for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next())
        n += o->get_prototype() == prototype && !o->is_destroyed();
    return n;
}

class EveryFactoryInReach : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(archives_.Exists("stone_02.layout")); }
    CArchivePair archives_{kFactoryArchive.c_str(), nullptr};
};

TEST_F(EveryFactoryInReach, TheSecondFactorysTabQueuesAUnitThatComesOut)
{
    struct Case {
        const char* layout;
        const char* factory; // the second factory's type
    };
    for (const Case& c : {Case{"stone_02", "Metro"}, Case{"vav_mp_01", "Hi-Tech"}}) {
        SCOPED_TRACE(c.layout);
        brktest::PlayedLevel game(c.layout, 640, 480);
        game.Frames(2);
        game.UntilPlayable();
        rts_environment_c* environment = game.level().get_active_environment();
        ASSERT_NE(environment, nullptr);
        rts_build_menu_c* menu = game.Menu(environment);
        ASSERT_NE(menu, nullptr);
        uint32_t tab = 0;
        for (uint32_t t = 1; t < menu->get_tab_count(); ++t)
            if (menu->get_tab_type(t) != nullptr && std::string(menu->get_tab_type(t)->nickname.c_str()) == c.factory)
                tab = t;
        ASSERT_NE(tab, 0u) << "no tab for the " << c.factory;
        rts_object_c* factory = menu->get_producer(tab);
        ASSERT_NE(factory, nullptr) << "the player owns no " << c.factory;
        ASSERT_EQ(factory->side, game.level().get_active_species());
        EXPECT_NE(menu->get_tab_icon(tab), nullptr); // the factory's own picture on its tab

        // The tab, where it is drawn; then the first unit the factory offers, where its icon is drawn.
        const Spot tabAt = Middle(*menu->get_tab_scene(), *menu->get_tab(tab));
        game.ClickAt(tabAt.x, tabAt.y);
        ASSERT_EQ(menu->get_current_tab(), tab);
        const rts_build_menu_item_c* unit = nullptr;
        for (const auto& item : menu->items())
            if (unit == nullptr && item->option != nullptr && !item->option->cannot_move())
                unit = item.get();
        ASSERT_NE(unit, nullptr) << "the " << c.factory << " offers no unit";
        rts_object_c* type = unit->option;
        const int before = CountOfType(*environment, type);
        const Spot unitAt = Middle(*menu->get_grid_scene(), *unit->icon);
        game.ClickAt(unitAt.x, unitAt.y);
        EXPECT_EQ(factory->count_queued(type), 1u) << type->nickname.c_str();

        // Built and launched within a minute and a half.
        int frames = 0;
        while (CountOfType(*environment, type) == before && frames < 1800) {
            game.Frames(10);
            frames += 10;
        }
        EXPECT_EQ(CountOfType(*environment, type), before + 1) << type->nickname.c_str() << " never came out";
    }
}

TEST_F(EveryFactoryInReach, EveryProducingTypeOfEverySideInEveryLevelHasABuildTab)
{
    std::vector<std::string> layouts = {"vav_00"};
    char name[32];
    for (const char* side : {"vav", "stone"}) {
        for (int n = 1; n <= 11; ++n) {
            std::snprintf(name, sizeof name, "%s_%02d", side, n);
            layouts.push_back(name);
        }
        for (int n = 1; n <= 7; ++n) {
            std::snprintf(name, sizeof name, "%s_mp_%02d", side, n);
            layouts.push_back(name);
        }
    }
    std::printf("%-18s %-10s %s\n", "level", "side", "producing types (tab), * where one stands at the start");
    for (const std::string& layout : layouts) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(archives_.Exists((layout + ".layout").c_str()));
        brktest::PlayedLevel game(layout, 640, 480);
        game.Frames(2);
        for (const auto& side : game.level().species()) {
            game.level().set_active_species(side.get());
            std::string row;
            for (const auto& object_class : side->object_classes())
                for (rts_object_c* p = object_class->get_head(); p != nullptr; p = p->get_next()) {
                    if (!p->has_class(kProducing))
                        continue;
                    // Its tab in every environment's menu, the same one; one that stands there is the
                    // producer its tab builds with.
                    uint32_t tab = 0;
                    int standing = 0;
                    for (const auto& environment : game.level().environments()) {
                        rts_build_menu_c* menu = game.Menu(environment.get());
                        ASSERT_NE(menu, nullptr) << environment->get_name().c_str();
                        menu->update(0.0f, 0.0f);
                        uint32_t here = 0;
                        for (uint32_t t = 1; t < menu->get_tab_count(); ++t)
                            if (menu->get_tab_type(t) == p)
                                here = t;
                        EXPECT_NE(here, 0u) << side->get_name().c_str() << ": no tab for " << p->nickname.c_str()
                                            << " in " << environment->get_name().c_str();
                        tab = here;
                        const int n = CountOfType(*environment, p);
                        standing += n;
                        if (n > 0 && here != 0) {
                            EXPECT_NE(menu->get_producer(here), nullptr) << p->nickname.c_str();
                        }
                    }
                    row += std::string(row.empty() ? "" : ", ") + p->nickname.c_str() + " (" + std::to_string(tab) +
                           ")" + (standing > 0 ? "*" : "");
                }
            // The table names the sides that hold anything at the start (a map's unseated colours hold
            // nothing, but are checked as well).
            bool present = false;
            for (const auto& environment : game.level().environments())
                for (const rts_object_c* o = environment->get_head(); o != nullptr && !present; o = o->get_next())
                    present = o->side == side.get();
            if (present)
                std::printf("%-18s %-10s %s\n", layout.c_str(), side->get_name().c_str(), row.c_str());
        }
    }
}

// The name along the foot of each tab's picture (a producing type's icon, the research tab's own
// picture) shows at least 8 pixels high on a 640 x 480 screen: its em height in the picture (as the icon
// generator lists it) over the picture's height, times the height the tab draws it at. Every producing
// type of every side's files counts, not only those of one level.
TEST_F(EveryFactoryInReach, EveryTabsNameShowsEightPixelsHighAt640x480)
{
    constexpr float kLeast = 8.0f;
    brktest::PlayedLevel game("vav_mp_01", 640, 480);
    game.Frames(2);
    rts_build_menu_c* menu = game.Menu(game.level().get_active_environment());
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->get_tab_count(), 4u);
    // The lowest a tab draws its picture: the research tab's own, a build tab's icon (or the tab itself).
    float tab = 1e9f;
    float research = 0.0f;
    for (uint32_t t = 0; t < menu->get_tab_count(); ++t) {
        const geom_object_c* picture = menu->get_tab_icon(t) != nullptr ? menu->get_tab_icon(t) : menu->get_tab(t);
        const float drawn = DrawnHeight(*menu->get_tab_scene(), *picture, 480);
        if (t == rts_build_menu_c::kResearchTab)
            research = drawn;
        else
            tab = std::min(tab, drawn);
    }

    // The captions' sizes by picture: "name em lines".
    ASSERT_TRUE(archives_.Exists("icons\\captions.txt"));
    std::map<std::string, int> em;
    std::istringstream lines(ArchiveText("icons\\captions.txt"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        int size = 0;
        if (line.empty() || line[0] == ';' || !(words >> name >> size))
            continue;
        em[name] = size;
    }
    const auto shown = [&](const std::string& picture, float drawn) {
        const image_c image(picture.c_str(), IMAGE_FORMAT_RGB);
        EXPECT_TRUE(image.is_valid()) << picture;
        EXPECT_TRUE(em.count(picture)) << picture << " has no caption";
        return image.is_valid() && em.count(picture) ? em[picture] * drawn / static_cast<float>(image.height) : 0.0f;
    };
    EXPECT_GE(shown("interface\\tab_research.png", research), kLeast) << "the research tab";
    std::printf("tabs drawn %.1f px high (research %.1f) at 640 x 480\n", tab, research);

    // Every producing type's object file: its icon's picture.
    int types = 0;
    for (const std::string& name : ArchiveFiles(archives_.GetMain(), "sides\\", ".obj")) {
        std::istringstream text(ArchiveText(name));
        bool producing = false;
        std::string icon;
        for (std::string line; std::getline(text, line);) {
            std::istringstream words(line);
            std::string keyword, value;
            words >> keyword >> value;
            producing = producing || ((keyword == "Builder" || keyword == "Factory") && value != "0");
            if (keyword == "Icon")
                icon = value;
        }
        if (!producing)
            continue;
        ++types;
        ASSERT_GT(icon.size(), 5u) << name << " has no icon";
        const std::string picture =
            icon.substr(icon[0] == '\\' ? 1 : 0, icon.size() - (icon[0] == '\\' ? 5 : 4)) + ".png";
        const float height = shown(picture, tab);
        EXPECT_GE(height, kLeast) << name;
        std::printf("%-28s %-28s %.1f px\n", name.c_str(), picture.c_str(), height);
    }
    EXPECT_GE(types, 7); // the two sides' three, the third side's one
}

// While the pointer is over the grid, the open tab stands plainly apart from every other tab the player
// can open, by the content's dissolve values (the open tab at the mean of the selected and the active
// value, the others at the active one), and the grid's items that the pointer is not on, at the active
// value, are no more than half dissolved, so that they read on the light glacier.
TEST_F(EveryFactoryInReach, WithThePointerOverTheGridTheOpenTabStandsApart)
{
    constexpr float kApart = 0.2f;
    brktest::PlayedLevel game("vav_mp_01", 640, 480);
    game.Frames(2);
    game.UntilPlayable();
    rts_build_menu_c* menu = game.Menu(game.level().get_active_environment());
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->items().size(), 2u);
    const rts_build_menu_item_c& first = *menu->items()[0];
    const Spot at = Middle(*menu->get_grid_scene(), *first.icon);
    game.level().mouse_move(at.x, at.y, 0.0f, 0.0f);
    game.Frames(1);
    ASSERT_TRUE(menu->is_pointer_inside());
    ASSERT_EQ(menu->get_hovered(), first.icon);

    const uint32_t open = menu->get_current_tab();
    const float dissolve = menu->get_tab(open)->dissolve;
    int others = 0;
    for (uint32_t t = 0; t < menu->get_tab_count(); ++t) {
        if (t == open || (t != rts_build_menu_c::kResearchTab && menu->get_producer(t) == nullptr))
            continue;
        ++others;
        EXPECT_GE(menu->get_tab(t)->dissolve - dissolve, kApart) << "tab " << t << " against the open tab " << open;
        if (menu->get_tab_icon(t) != nullptr) {
            EXPECT_EQ(menu->get_tab_icon(t)->dissolve, menu->get_tab(t)->dissolve) << t;
        }
    }
    EXPECT_GE(others, 2); // the research tab and the second factory's at least
    for (const auto& item : menu->items())
        if (item.get() != &first && item->option != nullptr) {
            EXPECT_LE(item->icon->dissolve, 0.5f) << item->option->nickname.c_str();
        }
}

} // namespace
