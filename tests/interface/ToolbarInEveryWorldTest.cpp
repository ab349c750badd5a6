// The toolbar of each of the game's four worlds, as a player sees it with the pointer on the toolbar: a
// button whose command has no target stands plainly apart from one that has (by at least 0.15 in
// dissolve), and with the pointer away the buttons are no more than half dissolved, so that they and their
// labels read on the glacier's ice and the dunes' sand.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/archive/ArchivePair.h"
#include "engine/objects/GeomObject.h"
#include "interface/Selection.h"
#include "interface/Toolbar.h"
#include "tests/interface/PlayedLevel.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"

namespace {

constexpr float kApart = 0.15f;
constexpr float kMostFaint = 0.5f;

TEST(ToolbarInEveryWorld, AButtonWithoutATargetStandsApartAndNoneIsMoreThanHalfDissolved)
{
    const std::string archive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
    CArchivePair archives(archive.c_str(), nullptr);
    ASSERT_TRUE(archives.Exists("stone_04.layout"));
    std::set<std::string> worlds;
    for (const char* name : brktest::kLevelOfEachWorld) {
        SCOPED_TRACE(name);
        brktest::PlayedLevel game(name, 640, 480);
        game.Frames(2);
        for (const auto& environment : game.level().environments()) {
            SCOPED_TRACE(environment->get_name().c_str());
            auto* toolbar = dynamic_cast<rts_toolbar_c*>(environment->hud().find_or_null("Toolbar"));
            ASSERT_NE(toolbar, nullptr);
            ASSERT_EQ(toolbar->get_button_count(), 6u);
            worlds.insert(environment->get_name().c_str());

            // One unit of the environment selected: destroy has a target, blast (no charged candidate at
            // the start) has none.
            ASSERT_FALSE(environment->units().empty());
            rts_object_c* any = environment->units().front();
            any->state_flags |= OBJECT_STATE_SELECTED;
            toolbar->mouse_move(0.3f, 0.93f, 0.0f, 0.0f); // on the toolbar, between its buttons' picks
            ASSERT_TRUE(toolbar->is_pointer_inside());
            toolbar->update(1.0f, 0.05f);
            ASSERT_TRUE(toolbar->is_available(rts_toolbar_c::BUTTON_DESTROY));
            ASSERT_FALSE(toolbar->is_available(rts_toolbar_c::BUTTON_BLAST));
            const float available = toolbar->get_button(rts_toolbar_c::BUTTON_DESTROY)->dissolve;
            const float unavailable = toolbar->get_button(rts_toolbar_c::BUTTON_BLAST)->dissolve;
            EXPECT_GE(unavailable - available, kApart - 1e-6f); // (0.5 + 0.2) / 2 - 0.2 in floats

            toolbar->mouse_move(0.5f, 0.4f, 0.0f, 0.0f); // away, over the field
            ASSERT_FALSE(toolbar->is_pointer_inside());
            toolbar->update(1.05f, 0.05f);
            for (uint32_t b = 0; b < toolbar->get_button_count(); ++b)
                EXPECT_LE(toolbar->get_button(b)->dissolve, kMostFaint + 1e-6f) << "button " << b;
            hud_selection::unselect(any);
        }
    }
    EXPECT_EQ(worlds.size(), 4u);
}

} // namespace
