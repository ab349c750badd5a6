#pragma once
// A level of the game's archive played in the test's process frame by frame as the program plays it
// (frames of 0.05 s after a first one of 0, each drawn), on a screen of the given size, with the
// player's pointer and clicks given as the main window gives them. The archive must be open
// (CArchivePair) while it lives.

#include <string>

#include "app/startup/Startup.h"
#include "interface/BuildMenu.h"
#include "tests/support/LevelRun.h"
#include "world/environment/Environment.h"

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

} // namespace brktest
