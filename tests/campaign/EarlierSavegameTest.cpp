// Savegames that the game program of an earlier build wrote with its quick save (tests/fixtures/saves)
// load into this build's missions and play on: VAV 1 at 89 s and Stone 3 at 122 s (seed 1, ticks of
// 0.05 s), and Stone 9 at 201 s (seed 3, frames of 0.25 s), while a Davozad fighter had been waiting
// inside Portal Highland South for 40 s, its exit in the dunes taken by VAV2's idle units. That build
// kept no line for a traveller's hold on a taken exit: its save loads with the hold starting afresh, and
// every traveller inside a portal at the load comes out within ten seconds. The loaded games play 600
// ticks without an error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/support/LevelRun.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"

namespace earlier_portal_hold {
namespace {

const std::string kEarlierArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
const std::string kSaves = std::string(BRK_SOURCE_DIR) + "/tests/fixtures/saves/";
constexpr float kEarlierTick = 0.05f;
constexpr long kPlayedOn = 600;
// A traveller inside a portal comes out within ten seconds.
constexpr long kMostInside = 200;

struct EarlierSave {
    const char* level;
    const char* title; // the level's name in the game program's tables
    const char* file;
    const char* entry; // the entry inside the file: the name the game gave the save
    bool holdsATraveller;
};

void PrintTo(const EarlierSave& s, std::ostream* os) { *os << s.level; }

// The objects inside a portal (teleport state 3) of every environment.
std::vector<rts_object_c*> Inside(rts_layout_c& level)
{
    std::vector<rts_object_c*> inside;
    for (const auto& environment : level.environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            const rts_behaviour_c* b = o->get_behaviour();
            if (b != nullptr && b->get_mode() == rts_behaviour_c::kTeleporting && b->get_teleport_state() == 3)
                inside.push_back(o);
        }
    return inside;
}

bool InLevel(rts_layout_c& level, const rts_object_c* o, rts_environment_c** where)
{
    for (const auto& environment : level.environments())
        for (const rts_object_c* x = environment->get_head(); x != nullptr; x = x->get_next())
            if (x == o) {
                *where = environment.get();
                return true;
            }
    return false;
}

class EarlierSavegame : public ::testing::TestWithParam<EarlierSave> {};

TEST_P(EarlierSavegame, LoadsAndPlaysOn)
{
    const EarlierSave& save = GetParam();
    {
        CArchivePair archives(kEarlierArchive.c_str(), nullptr);
        if (!archives.Exists((std::string(save.level) + ".layout").c_str()))
            GTEST_SKIP() << "the archive holds no " << save.level;
    }
    startup::register_all();
    brktest::ErrorCapture errors;
    CArchivePair archives(kEarlierArchive.c_str(), nullptr);
    struct Run : brktest::LevelRun {
        using brktest::LevelRun::LevelRun;
        bool Step() { return Frame(kEarlierTick, false); }
    } run(save.level, save.title);
    const auto loaded = run.level().load_game((kSaves + save.file).c_str(), save.entry);
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    run.ContinueAt(0, 0.0f);

    // Each traveller inside a portal, with the environment it stood in at the load.
    struct Held {
        rts_object_c* traveller;
        rts_environment_c* from;
        long out = -1;
    };
    std::vector<Held> held;
    for (rts_object_c* o : Inside(run.level())) {
        rts_environment_c* from = nullptr;
        InLevel(run.level(), o, &from);
        held.push_back({o, from});
    }
    EXPECT_EQ(!held.empty(), save.holdsATraveller);
    for (long tick = 1; tick <= kPlayedOn && run.level().get_outcome() == 0; ++tick) {
        ASSERT_TRUE(run.Step()) << "the loaded game stopped at tick " << tick;
        for (Held& h : held) {
            rts_environment_c* now = nullptr;
            if (h.out < 0 && InLevel(run.level(), h.traveller, &now) && now != h.from)
                h.out = tick;
        }
    }
    for (const Held& h : held) {
        EXPECT_GE(h.out, 0) << h.traveller->get_name().c_str() << " never came out";
        EXPECT_LE(h.out, kMostInside) << h.traveller->get_name().c_str();
    }
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(QuickSaves, EarlierSavegame,
                         ::testing::Values(EarlierSave{"vav_01", "VAV 1", "vav_01.sav", "earth_forces_01.sav", false},
                                           EarlierSave{"stone_03", "Stone 3", "stone_03.sav", "daemons_03.sav", false},
                                           EarlierSave{"stone_09", "Stone 9", "stone_09.sav", "daemons_09.sav", true}),
                         [](const ::testing::TestParamInfo<EarlierSave>& info) {
                             return std::string(info.param.level);
                         });

} // namespace
} // namespace earlier_portal_hold
