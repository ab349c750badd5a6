// The game's own build menu, as a level of the game's archive builds it: a click at a point where an item
// or a tab is drawn (the point projected through the menu's own camera) hits that item or tab and queues
// its job, and this from the level's first pointer move on, with no drag before it; the toolbar likewise
// takes the pointer over each of its buttons where the button is drawn, and the radar's buttons work where
// they are drawn. Every side's inventions and objects each show a picture of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "image/Image.h"
#include "interface/BuildMenu.h"
#include "interface/Radar.h"
#include "interface/Toolbar.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/interface/PlayedLevel.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace {

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

struct ScreenPoint {
    float x, y;
};

// Where a point of an object drawn by `scene` appears on the screen (0..1 across and down).
ScreenPoint Project(scene_c& scene, const geom_object_c& object, float localX, float localY)
{
    camera_c* camera = scene.get_selected_camera();
    const CVector3 world = object.world_matrix.TransformPoint(CVector3(localX, localY, 0.0f));
    const CVector3 clip = camera->clip_matrix.TransformPoint(world);
    return {0.5f + 0.5f * clip.x / clip.z, 0.5f - 0.5f * clip.y / clip.z};
}

// The tutorial's level of the archive, loaded and played frame by frame in this process.
class TutorialLevel : public brktest::PlayedLevel {
public:
    TutorialLevel() : PlayedLevel("vav_00", 320, 240) {}
    void ClickAt(const ScreenPoint& p) { PlayedLevel::ClickAt(p.x, p.y); }
};

// The tutorial's level of the game's archive, two frames in.
class BuildMenuInTheGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archives_.Exists("vav_00.layout"));
        game_.emplace();
        game_->Frames(2);
    }
    // A HUD element of the active environment, by its window name.
    template <class T> T* Hud(const char* name)
    {
        return dynamic_cast<T*>(game_->level().get_active_environment()->hud().find(name));
    }

    CArchivePair archives_{kArchive.c_str(), nullptr};
    std::optional<TutorialLevel> game_;
};

TEST_F(BuildMenuInTheGame, AClickWhereAnItemOrTabIsDrawnHitsItFromTheFirstPointerMove)
{
    TutorialLevel& game = *game_;
    rts_environment_c* highland = game.level().get_active_environment();
    ASSERT_NE(highland, nullptr);
    // Before any input the pointer counts as in the scene, so any HUD element may take it on its way in.
    EXPECT_TRUE(highland->is_pointer_in_scene());
    auto* menu = dynamic_cast<rts_build_menu_c*>(highland->hud().find("Building"));
    ASSERT_NE(menu, nullptr);
    rts_species_c* side = game.level().get_active_species();
    ASSERT_NE(side, nullptr);
    rts_object_c* headquarters = menu->get_producer(menu->get_current_tab());
    ASSERT_NE(headquarters, nullptr);
    ASSERT_GE(menu->items().size(), 2u);
    scene_c& grid = *menu->get_grid_scene();

    // The build tab: the two fighters of the headquarters, each hit at its middle and near its corners.
    const float corners[][2] = {{0, 0}, {-0.4f, -0.4f}, {0.4f, 0.4f}, {-0.4f, 0.4f}, {0.4f, -0.4f}};
    for (std::size_t i = 0; i < 2; ++i) {
        const rts_build_menu_item_c& item = *menu->items()[i];
        ASSERT_NE(item.option, nullptr);
        for (const auto& c : corners) {
            const ScreenPoint p = Project(grid, *item.icon, c[0], c[1]);
            ASSERT_GT(p.x, 0.0f);
            ASSERT_LT(p.x, 1.0f);
            ASSERT_GT(p.y, 0.0f);
            ASSERT_LT(p.y, 1.0f);
            const uint32_t before = headquarters->count_queued(item.option);
            game.ClickAt(p);
            EXPECT_TRUE(menu->is_pointer_inside()) << i << " at " << p.x << " " << p.y;
            EXPECT_EQ(headquarters->count_queued(item.option), before + 1) << i << " at " << p.x << " " << p.y;
        }
    }

    // The research tab, then the invention the lesson offers (the item of the one class in the side's
    // research options).
    const geom_object_c* researchTab = menu->get_tab(rts_build_menu_c::kResearchTab);
    ASSERT_NE(researchTab, nullptr);
    game.ClickAt(Project(*menu->get_tab_scene(), *researchTab, 0, 0));
    ASSERT_EQ(menu->get_current_tab(), rts_build_menu_c::kResearchTab);
    ASSERT_EQ(side->research_options().size(), 1u);
    const rts_build_menu_item_c* offered = nullptr;
    for (const auto& item : menu->items())
        if (item->invention != nullptr && item->invention->get_invention_class() == side->research_options()[0])
            offered = item.get();
    ASSERT_NE(offered, nullptr);
    game.ClickAt(Project(grid, *offered->icon, 0, 0));
    EXPECT_EQ(side->count_research_of(offered->invention), 1u);
}

// Every entry of a tab has its item, drawn where the pointer reaches it inside the menu: all the producer's
// options on its build tab and all the side's invention classes on the research tab (a grid of one short
// row showed the first three of each and hid the rest).
TEST_F(BuildMenuInTheGame, EveryOptionOfTheProducerAndEveryInventionClassOfTheSideHasAnItemThePointerReaches)
{
    TutorialLevel& game = *game_;
    auto* menu = Hud<rts_build_menu_c>("Building");
    ASSERT_NE(menu, nullptr);
    rts_species_c* side = game.level().get_active_species();
    ASSERT_NE(side, nullptr);
    scene_c& grid = *menu->get_grid_scene();
    // The pointer over an item's middle: the menu holds the pointer and the item's icon is the hovered one.
    const auto reaches = [&](const rts_build_menu_item_c& item) {
        const ScreenPoint p = Project(grid, *item.icon, 0, 0);
        game.level().mouse_move(p.x, p.y, 0.0f, 0.0f);
        game.Frames(1);
        return menu->is_pointer_inside() && menu->get_hovered() == item.icon;
    };

    const rts_object_c* headquarters = menu->get_producer(menu->get_current_tab());
    ASSERT_NE(headquarters, nullptr);
    const auto& options = headquarters->product_templates();
    ASSERT_GE(options.size(), 2u);
    ASSERT_GE(menu->items().size(), options.size());
    // A producer given no list of its own offers every priced prototype of its side: those fit too.
    uint32_t priced = 0;
    for (const auto& cls : side->object_classes())
        for (const rts_object_c* p = cls->get_head(); p != nullptr; p = p->get_next())
            priced += p->cost > 0.0f ? 1u : 0u;
    EXPECT_GE(priced, 10u);
    EXPECT_GE(menu->get_slots_per_row(), priced);
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(menu->items()[i]->option, options[i]) << i;
        EXPECT_TRUE(reaches(*menu->items()[i])) << "option " << i;
    }

    game.ClickAt(Project(*menu->get_tab_scene(), *menu->get_tab(rts_build_menu_c::kResearchTab), 0, 0));
    ASSERT_EQ(menu->get_current_tab(), rts_build_menu_c::kResearchTab);
    const auto& classes = side->invention_classes();
    ASSERT_GE(classes.size(), 4u);
    ASSERT_GE(menu->items().size(), classes.size());
    for (std::size_t c = 0; c < classes.size(); ++c) {
        ASSERT_FALSE(classes[c]->inventions().empty());
        EXPECT_EQ(menu->items()[c]->invention, classes[c]->inventions().front().get()) << c;
        EXPECT_TRUE(reaches(*menu->items()[c])) << "class " << c;
    }
}

TEST_F(BuildMenuInTheGame, TheToolbarTakesThePointerOverEveryButtonWhereItIsDrawn)
{
    TutorialLevel& game = *game_;
    auto* toolbar = Hud<rts_toolbar_c>("Toolbar");
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->get_button_count(), 6u);
    const float corners[][2] = {{0, 0}, {-0.4f, -0.4f}, {0.4f, 0.4f}, {-0.4f, 0.4f}, {0.4f, -0.4f}};
    for (uint32_t i = 0; i < 6; ++i)
        for (const auto& c : corners) {
            const ScreenPoint p = Project(*toolbar->get_scene(), *toolbar->get_button(i), c[0], c[1]);
            game.level().mouse_move(p.x, p.y, 0.0f, 0.0f);
            game.Frames(1);
            EXPECT_TRUE(toolbar->is_pointer_inside()) << i << " at " << p.x << " " << p.y;
            EXPECT_EQ(toolbar->get_hovered(), toolbar->get_button(i)) << i << " at " << p.x << " " << p.y;
        }
}

TEST_F(BuildMenuInTheGame, TheRadarsButtonsWidenAndNarrowItsRadiusWhereTheyAreDrawn)
{
    TutorialLevel& game = *game_;
    auto* radar = Hud<rts_radar_c>("Radar");
    ASSERT_NE(radar, nullptr);
    ASSERT_NE(radar->get_buttons(), nullptr);
    geom_object_c* widen = radar->get_buttons()->objects().head();
    ASSERT_NE(widen, nullptr);
    geom_object_c* narrow = widen->next;
    ASSERT_NE(narrow, nullptr);
    // Held down a second on each button, at its middle: the radius grows, then shrinks.
    const auto hold = [&](geom_object_c* button) {
        const ScreenPoint p = Project(*radar->get_buttons(), *button, 0, 0);
        game.level().mouse_move(p.x, p.y, 0.0f, 0.0f);
        game.Frames(1);
        game.level().left_button_down();
        const float before = radar->get_radius();
        game.Frames(20);
        game.level().left_button_up();
        game.Frames(1);
        return radar->get_radius() - before;
    };
    EXPECT_GT(hold(widen), 0.0f);
    EXPECT_LT(hold(narrow), 0.0f);
}

// The research icons tell the inventions apart: within each side no two of its inventions' pictures
// are alike, and every one is a whole icon.
TEST(ResearchIcons, EveryInventionOfASideHasAPictureOfItsOwn)
{
    startup::register_all();
    CArchivePair archives(kArchive.c_str(), nullptr);
    const char* const inventions[] = {"harvest", "harvester", "mothership", "power", "production", "sell",    "shield",
                                      "spark",   "blast",     "chaos",      "shock", "nullify",    "outburst"};
    for (const char* side : {"vav", "stone", "davozad"}) {
        std::vector<std::vector<uint8_t>> pictures;
        for (const char* invention : inventions) {
            const std::string name = std::string("icons\\") + side + "\\research_" + invention + ".png";
            ASSERT_TRUE(archives.Exists(name.c_str())) << name;
            const image_c image(name.c_str(), IMAGE_FORMAT_RGB);
            ASSERT_TRUE(image.is_valid()) << name;
            ASSERT_EQ(image.width, 64) << name;
            ASSERT_EQ(image.height, 64) << name;
            std::vector<uint8_t> bytes;
            for (int y = 0; y < image.height; ++y)
                bytes.insert(bytes.end(), image.row(y), image.row(y) + image.width * 3);
            for (std::size_t k = 0; k < pictures.size(); ++k)
                EXPECT_NE(pictures[k], bytes) << side << ": " << invention << " looks like " << inventions[k];
            pictures.push_back(std::move(bytes));
        }
    }
}

// Every object of a side shows a picture of its own in the build menu, objects that share a model
// included, so a player tells a side's variants of one craft apart at a glance: two pictures differ in
// at least a tenth of their pixels (a name written small in each differs in far fewer).
TEST(ObjectIcons, EveryObjectOfASideHasAPictureOfItsOwn)
{
    startup::register_all();
    CArchivePair archives(kArchive.c_str(), nullptr);
    std::map<std::string, std::vector<std::string>> icons; // side -> its objects' pictures
    const CPackedArchive& main = archives.GetMain();
    for (std::uint32_t i = 0; i < main.GetEntryCount(); ++i) {
        std::string name = main.GetEntry(i).name;
        std::replace(name.begin(), name.end(), '/', '\\');
        const std::size_t slash = name.rfind('\\');
        if (name.rfind("icons\\", 0) != 0 || slash == std::string::npos || name.size() < 4 ||
            name.compare(name.size() - 4, 4, ".png") != 0 || name.compare(slash + 1, 9, "research_") == 0)
            continue;
        icons[name.substr(6, slash - 6)].push_back(name);
    }
    ASSERT_GE(icons["vav"].size(), 10u);
    ASSERT_GE(icons["stone"].size(), 10u);
    for (const auto& [side, names] : icons) {
        std::vector<std::vector<uint8_t>> pictures;
        for (const std::string& name : names) {
            const image_c image(name.c_str(), IMAGE_FORMAT_RGB);
            ASSERT_TRUE(image.is_valid()) << name;
            std::vector<uint8_t> bytes;
            for (int y = 0; y < image.height; ++y)
                bytes.insert(bytes.end(), image.row(y), image.row(y) + image.width * 3);
            for (std::size_t k = 0; k < pictures.size(); ++k) {
                ASSERT_EQ(pictures[k].size(), bytes.size()) << name << " and " << names[k];
                std::size_t differing = 0;
                for (std::size_t p = 0; p + 2 < bytes.size(); p += 3) {
                    int most = 0;
                    for (std::size_t c = 0; c < 3; ++c)
                        most = std::max(most, std::abs(int(bytes[p + c]) - int(pictures[k][p + c])));
                    differing += most > 24 ? 1 : 0;
                }
                EXPECT_GE(differing * 10, bytes.size() / 3) << name << " looks like " << names[k];
            }
            pictures.push_back(std::move(bytes));
        }
    }
}

} // namespace
