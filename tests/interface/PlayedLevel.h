#pragma once
// A level of the game's archive played in the test's process frame by frame as the program plays it
// (frames of 0.05 s after a first one of 0, each drawn), on a screen of the given size, with the
// player's pointer and clicks given as the main window gives them. The archive must be open
// (CArchivePair) while it lives.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "interface/BuildMenu.h"
#include "tests/support/LevelRun.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace brktest {

class PlayedLevel : public LevelRun {
public:
    // The level NAME (NAME.layout).
    PlayedLevel(const std::string& name, int width, int height) : LevelRun(Registered(name))
    {
        renderer().set_screen_size(width, height);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame(0.05f, true);
    }
    // Frames until no cut scene runs and the curtain is open, at most a minute.
    void UntilPlayable()
    {
        for (int i = 0; i < 1200 && (level().get_active_cut_scene() != nullptr || level().get_first_factor() > 0.0f);
             ++i)
            Frames(1);
    }
    // The pointer moved to (x, y) and left-clicked there, a frame between the two as a player's hand gives.
    void ClickAt(float x, float y)
    {
        level().mouse_move(x, y, 0.0f, 0.0f);
        Frames(1);
        level().left_button_down();
        level().left_button_up();
        level().left_button_click();
        Frames(1);
    }
    // The build menu of an environment's HUD, or null.
    static rts_build_menu_c* Menu(rts_environment_c* environment)
    {
        return dynamic_cast<rts_build_menu_c*>(environment->hud().find_or_null("Building"));
    }

private:
    // The registrations the level's loading needs, made before it loads.
    static const std::string& Registered(const std::string& name)
    {
        startup::register_all();
        return name;
    }
};

// A level of each of the game's four worlds: "Stone 4" holds the dunes and the highland, "Stone 9" the
// crater, DEBRIS the glacier.
inline const char* const kLevelOfEachWorld[] = {"stone_04", "stone_09", "stone_mp_01"};

// Each world of those levels in turn, its level played at 1024 x 768 from the game's archive until it is
// playable and the world made the shown one: `check(game, environment)`, traced with the level's and the
// world's names. A fatal failure ends the walk; at its end every one of the four worlds has been checked.
template <class Check> void ForEachWorld(Check check)
{
    const std::string archive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
    CArchivePair archives(archive.c_str(), nullptr);
    std::set<std::string> worlds;
    for (const char* name : kLevelOfEachWorld) {
        SCOPED_TRACE(name);
        PlayedLevel game(name, 1024, 768);
        game.UntilPlayable();
        for (const auto& owned : game.level().environments()) {
            rts_environment_c* environment = owned.get();
            SCOPED_TRACE(environment->get_name().c_str());
            worlds.insert(environment->get_name().c_str());
            game.level().set_active_environment(environment);
            check(game, *environment);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    EXPECT_EQ(worlds.size(), 4u);
}

} // namespace brktest
