// The savegame: the text a small level writes, what it leaves out, the checks before writing, and the
// archive it lands in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/archive/ArchivePair.h"
#include "base/filesystem/MemoryFile.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/environment/OrderQueue.h"
#include "world/level/CutScene.h"
#include "world/level/Layout.h"
#include "world/level/LevelParameters.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

class SavegameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        red = new rts_species_c("Red", &level);
        level.add_species(red);
        red->set_fund(250.0);
        field = new rts_environment_c("Field", &level, &renderer, nullptr, nullptr);
        level.add_environment(field);
        tank = std::make_unique<rts_object_c>("Tank", &level, red);
        rock = std::make_unique<rts_object_c>("Rock", &level);
        shell = std::make_unique<rts_object_c>("Shell", &level, red);
        shell->class_flags = OBJECT_MISSILE;
    }

    void TearDown() override
    {
        for (const auto& environment : level.environments())
            while (rts_object_c* o = environment->get_head()) {
                environment->remove_object(o);
                o->state_flags &= ~OBJECT_STATE_ACTIVE;
                o->release();
            }
    }

    rts_object_c* place(rts_object_c& prototype, const char* name, const CVector3& position)
    {
        rts_object_c* o = prototype.clone();
        o->name = name;
        o->position = position;
        field->add_object(o);
        return o;
    }

    std::string text()
    {
        std::string out;
        auto error = build_savegame_text(level, out);
        EXPECT_FALSE(error.has_value()) << (error ? error->message : "");
        return out;
    }

    RecordingRenderer renderer;
    LevelManagerScope managers;
    rts_layout_c level{"Test", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c* red = nullptr;
    rts_environment_c* field = nullptr;
    std::unique_ptr<rts_object_c> tank, rock, shell;
};

} // namespace

TEST_F(SavegameTest, ASmallLevelWritesItsGoldenText)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3(1.5f, 0, -2));
    a->rotation = CVector3(3.14159265f, 0, 0);
    a->energy = 0.75f;
    a->tactics = 2;
    a->state_flags |= OBJECT_STATE_SELECTED | OBJECT_STATE_ACTIVE | OBJECT_STATE_HIT;
    rts_object_c* r = place(*rock, "Stone", CVector3(10, 0, 10));
    rts_object_c* s = place(*shell, "Shot", CVector3());
    level.set_active_species(red);
    level.set_objective_index(2);
    level.set_level_time(1234.5678);
    field->orders().add_move({a, s}, CVector3(4, 0, 4), true, true);
    field->orders().add_harvest({r}, {a}, false);
    field->orders().add_stop({s}, true); // only a projectile: an empty Source line

    // Ordinary objects go to the head of the environment's list: the last placed comes first.
    const std::string expected = "SAVEGAME\r\n\r\n"
                                 "Layout \"Test\" ID=" +
                                 std::to_string(level.get_id()) +
                                 "\r\n"
                                 "ActiveSpecies \"Red\" ID=" +
                                 std::to_string(red->get_id()) +
                                 "\r\n"
                                 "CurrentObjective 2\r\n"
                                 "LevelTime 1234.57\r\n"
                                 "Highlight 0\r\n"
                                 "\r\n"
                                 "BeginSpecies \"Red\" ID=" +
                                 std::to_string(red->get_id()) +
                                 "\r\n"
                                 "\tFund 250\r\n"
                                 "EndSpecies\r\n"
                                 "\r\n"
                                 "BeginEnvironment \"Field\" ID=" +
                                 std::to_string(field->get_id()) +
                                 "\r\n"
                                 "\tCameraPosition {0 0 0}\r\n"
                                 "\tCameraRotation {0 0 0}\r\n"
                                 "\tTargetDistance 0\r\n"
                                 "\r\n"
                                 "\tBeginObject \"Stone\" ID=" +
                                 std::to_string(r->get_id()) +
                                 " TYPE=\"Rock\"\r\n"
                                 "\t\tPosition {10 0 10}\r\n"
                                 "\t\tRotation {0 0 0}\r\n"
                                 "\t\tOrientation {0 0 1}\r\n"
                                 "\t\tDirection {0 0 1}\r\n"
                                 "\t\tLinearVelocity {0 0 0}\r\n"
                                 "\t\tAngularVelocity {0 0 0}\r\n"
                                 "\t\tDriftRadius 0\r\n"
                                 "\t\tEnergy 1\r\n"
                                 "\t\tCharged 0\r\n"
                                 "\t\tFilled 0\r\n"
                                 "\t\tRallyPoint {0 0 0}\r\n"
                                 "\t\tTactics 0\r\n"
                                 "\t\tTeam 0\r\n"
                                 "\t\tStates 0\r\n"
                                 "\tEndObject\r\n"
                                 "\r\n"
                                 "\tBeginObject \"Alpha\" ID=" +
                                 std::to_string(a->get_id()) +
                                 " SPECIES=\"Red\" TYPE=\"Tank\"\r\n"
                                 "\t\tPosition {1.5 0 -2}\r\n"
                                 "\t\tRotation {180 0 0}\r\n"
                                 "\t\tOrientation {0 0 1}\r\n"
                                 "\t\tDirection {0 0 1}\r\n"
                                 "\t\tLinearVelocity {0 0 0}\r\n"
                                 "\t\tAngularVelocity {0 0 0}\r\n"
                                 "\t\tDriftRadius 0\r\n"
                                 "\t\tEnergy 0.75\r\n"
                                 "\t\tCharged 0\r\n"
                                 "\t\tFilled 0\r\n"
                                 "\t\tRallyPoint {0 0 0}\r\n"
                                 "\t\tTactics 2\r\n"
                                 "\t\tTeam 0\r\n"
                                 "\t\tStates 4\r\n"
                                 "\tEndObject\r\n"
                                 "EndEnvironment\r\n"
                                 "\r\n"
                                 "BeginEnvironment \"Field\" ID=" +
                                 std::to_string(field->get_id()) +
                                 "\r\n"
                                 "\tBeginOrder\r\n"
                                 "\t\tType 4\r\n"
                                 "\t\tSource " +
                                 std::to_string(a->get_id()) +
                                 "\r\n"
                                 "\t\tTarget " +
                                 std::to_string(r->get_id()) +
                                 "\r\n"
                                 "\t\tDestination {0 0 0}\r\n"
                                 "\t\tFlags 0\r\n"
                                 "\tEndOrder\r\n"
                                 "\r\n"
                                 "\tBeginOrder\r\n"
                                 "\t\tType 6\r\n"
                                 "\t\tSource\r\n"
                                 "\t\tDestination {0 0 0}\r\n"
                                 "\t\tFlags 4\r\n"
                                 "\tEndOrder\r\n"
                                 "EndEnvironment\r\n";
    EXPECT_EQ(text(), expected);
    a->state_flags &= ~OBJECT_STATE_ACTIVE;
}

TEST_F(SavegameTest, LeftOutAreFinishedObjectsProjectilesAndTheirIdsInOrders)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3());
    rts_object_c* sold = place(*tank, "Sold", CVector3());
    rts_object_c* wreck = place(*tank, "Wreck", CVector3());
    rts_object_c* s = place(*shell, "Shot", CVector3());
    sold->state_flags |= OBJECT_STATE_SELLING;
    wreck->state_flags |= OBJECT_STATE_DESTROYED;
    field->orders().add_attack({wreck, a}, {s, sold, a}, true, true);
    const std::string t = text();
    EXPECT_NE(t.find("\"Alpha\""), std::string::npos);
    for (const char* gone : {"\"Sold\"", "\"Wreck\"", "\"Shot\""})
        EXPECT_EQ(t.find(gone), std::string::npos) << gone;
    const std::string id = std::to_string(a->get_id());
    EXPECT_NE(t.find("\t\tSource " + id + "\r\n\t\tTarget " + id + "\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\t\tFlags 6\r\n"), std::string::npos);
}

TEST_F(SavegameTest, TheLevelManagersValuesMakeTheLevelParametersLine)
{
    EXPECT_EQ(text().find("LevelParameters"), std::string::npos); // no level manager, no line
    ASSERT_TRUE(level.execute_command("LevelManager mission"));
    const std::string t = text();
    EXPECT_NE(t.find("LevelTime 0\r\n" + level_parameters::format({42.0f}) + "Highlight 0\r\n"), std::string::npos)
        << t;
}

TEST_F(SavegameTest, AnEndedLevelIsRefusedAndThePreviousFileStays)
{
    place(*tank, "Alpha", CVector3());
    const std::string path = MakeTempDir("savegame") + "/slot.sav";
    ASSERT_FALSE(save_game(level, path.c_str(), "savegame.txt").has_value());
    const std::string before = ReadWholeFile(path).value_or("");
    ASSERT_FALSE(before.empty());
    {
        CArchivePair pair(path.c_str(), nullptr);
        CMemoryFile file("savegame.txt");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()), text());
    }

    level.set_outcome(1);
    auto error = save_game(level, path.c_str(), "savegame.txt");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "Could not save aborted level!");
    EXPECT_EQ(error->location, "Test");
    EXPECT_EQ(ReadWholeFile(path).value_or(""), before);
    EXPECT_FATAL(WriteSavegame(level, path.c_str(), "savegame.txt"), "RTS", "Could not save aborted level!");
}
