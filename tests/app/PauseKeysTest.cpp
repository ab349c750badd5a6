// Every level of two or more environments, loaded from the game's archive and played in this process:
// the Pause key pauses it, and then any key ends the pause, Space and the environment keys included,
// which then only resume (the view stays where it is); outside a pause Space still switches the view to
// the next environment the player has a unit in.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/HotkeyTable.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "interface/HudQueries.h"
#include "tests/support/LevelRun.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/level/Layout.h"

namespace {

const std::string kPauseArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

// Key codes of the default hot keys.
constexpr uint32_t kPause = 19, kSpace = 32, kF1 = 112;

// The layouts of the archive with two or more environments and a PAUSE window, by name without ".layout".
std::vector<std::string> LayoutsOfSeveralEnvironments()
{
    CPackedArchive archive(kPauseArchive.c_str());
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < archive.GetEntryCount(); ++i) {
        const ZrkEntry& entry = archive.GetEntry(i);
        const std::string name = entry.name;
        if (name.size() < 8 || name.compare(name.size() - 7, 7, ".layout") != 0)
            continue;
        std::string bytes(entry.size, '\0');
        bytes.resize(archive.ReadEntry(&entry, bytes.data(), entry.size));
        std::istringstream lines(bytes);
        int environments = 0;
        bool pause = false;
        for (std::string line; std::getline(lines, line);) {
            environments += line.rfind("AddEnvironment ", 0) == 0 ? 1 : 0;
            pause = pause || (line.rfind("AddWindow ", 0) == 0 && line.find(" PAUSE ") != std::string::npos);
        }
        if (environments >= 2 && pause)
            names.push_back(name.substr(0, name.size() - 7));
    }
    return names;
}

class Played : public brktest::LevelRun {
public:
    // With the program's default hot keys.
    explicit Played(const std::string& name) : LevelRun(Registered(name), name, nullptr, DefaultHotkeys().data()) {}
    // Frames of 0.05 s, each drawn: the level's windows step as it draws.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame(0.05f, true);
    }
    // A key pressed and let go, as the main window gives it.
    void Press(uint32_t code)
    {
        level().key_down(code);
        level().key_up(code);
        level().key_hit(code);
    }

private:
    static const std::string& Registered(const std::string& name)
    {
        startup::register_all();
        return name;
    }
};

} // namespace

TEST(PauseKeys, AnyKeyEndsAPauseAndTheEnvironmentKeysThenOnlyResumeInEveryLevelOfSeveralEnvironments)
{
    CArchivePair archives(kPauseArchive.c_str(), nullptr);
    const std::vector<std::string> layouts = LayoutsOfSeveralEnvironments();
    EXPECT_GE(layouts.size(), 28u);
    for (const std::string& name : layouts) {
        SCOPED_TRACE(name);
        Played game(name);
        rts_layout_c& level = game.level();
        // Played until no cut scene runs and the curtain is open: a pause waits for that.
        game.Frames(1);
        for (int i = 0; i < 2400 && (level.get_active_cut_scene() != nullptr || level.get_first_factor() > 0.0f); ++i)
            game.Frames(1);
        ASSERT_EQ(level.get_active_cut_scene(), nullptr);
        const auto& environments = level.environments();
        rts_environment_c* first = environments[0].get();
        rts_environment_c* second = environments[1].get();
        // The player's units stand in the first environment; one more of them in the second makes both
        // places the environment keys may switch to.
        ASSERT_EQ(level.get_active_environment(), first);
        rts_object_c* own = nullptr;
        for (rts_object_c* o = first->get_head(); o != nullptr && own == nullptr; o = o->get_next())
            own = o->is_selectable() ? o : nullptr;
        ASSERT_NE(own, nullptr);
        if (!hud_queries::has_selectable_object(second)) {
            rts_object_c* copy = own->get_prototype()->clone();
            copy->name = "Second place";
            const CVector3 still(0.0f, 0.0f, 0.0f);
            copy->place_body(CVector3(0.0f, 60.0f, 0.0f), still, still, still);
            copy->set_energy(1.0f);
            second->add_object(copy);
        }
        ASSERT_TRUE(hud_queries::has_selectable_object(second));

        // Outside a pause Space switches the view to the next place with a unit of the player's.
        game.Press(kSpace);
        rts_environment_c* viewed = level.get_active_environment();
        EXPECT_NE(viewed, first);
        // Pause, then Space: the pause ends and the view stays; the level's clock, which stood still,
        // moves on.
        game.Press(kPause);
        game.Frames(10);
        ASSERT_TRUE(level.is_paused());
        const double paused_at = level.get_level_clock();
        game.Frames(5);
        EXPECT_EQ(level.get_level_clock(), paused_at);
        game.Press(kSpace);
        EXPECT_FALSE(level.is_paused()) << "Space did not end the pause";
        EXPECT_EQ(level.get_active_environment(), viewed);
        game.Frames(10);
        EXPECT_GT(level.get_level_clock(), paused_at);
        // Pause, then F1: the pause ends, the view stays where it is.
        game.Press(kPause);
        game.Frames(10);
        ASSERT_TRUE(level.is_paused());
        game.Press(kF1);
        EXPECT_FALSE(level.is_paused()) << "F1 did not end the pause";
        EXPECT_EQ(level.get_active_environment(), viewed) << "F1 during a pause switched the view";
        // Outside a pause F1 switches to the first place.
        game.Frames(10);
        game.Press(kF1);
        EXPECT_EQ(level.get_active_environment(), first);
    }
}
