// The savegame: the text a small level writes, what it leaves out, the checks before writing, and the
// archive it lands in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "base/archive/ArchivePair.h"
#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/environment/Environment.h"
#include "world/environment/OrderQueue.h"
#include "world/level/CutScene.h"
#include "world/level/Layout.h"
#include "world/level/LevelParameters.h"
#include "world/level/LevelSeed.h"
#include "base/math/Random.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Scene.h"
#include "simulation/World.h"
#include "world/body/BodySettings.h"
#include "world/body/PhysicalBody.h"
#include "world/body/BodyMath.h"
#include "world/objects/ExactState.h"
#include "world/objects/ObjectId.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"
#include "ai/ComputerOpponent.h"
#include "ai/Group.h"
#include "ai/Tasks.h"
#include "world/hooks/GameHooks.h"

using namespace brktest;

namespace {

// The text without the lines that hold running state word for word (the objects', the worlds', the
// opponents', the script's and the pools'), for comparing the named fields with a written text.
std::string without_exact_lines(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        bool exact = false;
        for (const char* prefix :
             {"\t\tExact", "\t\tHeldShots", "\tWorld", "\tOpponentPlans", "ScriptGlobals", "Pools", "PoolState"})
            exact = exact || line.rfind(prefix, 0) == 0;
        if (!exact)
            out += line;
        start = end;
    }
    return out;
}

// A HUD element that keeps a memory for the savegame: a switch (0 or 1) and a distance.
class MemoWindow : public rts_window_c {
public:
    explicit MemoWindow(const char* name) : rts_window_c(name) {}
    bool write_memory(rts_exact_writer_c& out) const override
    {
        out.b(on);
        out.f(distance);
        return true;
    }
    bool check_memory(rts_exact_reader_c& in) const override
    {
        const uint32_t word = in.u();
        in.f();
        return word <= 1 && in.good() && in.done();
    }
    void read_memory(rts_exact_reader_c& in) override
    {
        on = in.u() == 1;
        distance = in.f();
    }
    bool on = false;
    float distance = 0.0f;
};

class SavegameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        red = new rts_species_c("Red", &level);
        level.add_species(red);
        red->set_fund(250.0);
        field = new rts_environment_c("Field", &level, &renderer, nullptr, nullptr);
        level.add_environment(field);
        // The level's own prototypes (it deletes them).
        tank = new rts_object_c("Tank", &level, red);
        rock = new rts_object_c("Rock", &level);
        shell = new rts_object_c("Shell", &level, red);
        shell->class_flags = OBJECT_MISSILE;
        for (rts_object_c* prototype : {tank, rock, shell})
            level.add_object(prototype);
    }

    void TearDown() override { clear_environments(); }

    // Every object out of the environments and back to its prototype's pool.
    void clear_environments() { clear_environments_of(level); }
    static void clear_environments_of(rts_layout_c& of)
    {
        for (const auto& environment : of.environments())
            while (rts_object_c* o = environment->get_head()) {
                environment->remove_object(o);
                o->state_flags &= ~OBJECT_STATE_ACTIVE;
                o->release();
            }
    }

    // A level prototype of red's that carries up to four.
    rts_object_c* add_transporter_type()
    {
        auto* type = new rts_object_c("Carrier", &level, red);
        type->class_flags = OBJECT_TRANSPORTER;
        type->capacity = 4.0f;
        level.add_object(type);
        return type;
    }

    // A class "Runners" of red's whose one prototype "Runner" (cost 10) carries a gun that holds its shot.
    rts_object_c* add_runner_type()
    {
        CMemoryFileProvider files;
        files.Add("runners.cls", "OBJECT_CLASS\nAddObject Runner runner.obj\n");
        files.Add(
            "runner.obj",
            "OBJECT\nCost 10\nMilitary 1\nAddGun Cannon pellet.obj RANGE=50 FIELD_OF_FIRE=360 POSITION={0 0 0}\n");
        files.Add("pellet.obj", "OBJECT\nMissile 1\n");
        EXPECT_TRUE(red->execute_command("AddObjectClass Runners runners.cls"));
        return red->object_classes().back()->get_head();
    }

    // A level prototype of red's: a factory that launches 6 ahead of itself.
    rts_object_c* add_factory_type()
    {
        auto* type = new rts_object_c("Works", &level, red);
        type->class_flags = OBJECT_FACTORY;
        type->launch_place.position = CVector3(0, 0, 6);
        type->radius = 5.0f;
        level.add_object(type);
        return type;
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
    rts_object_c *tank = nullptr, *rock = nullptr, *shell = nullptr;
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
    // Only a projectile: it would read back as a finished record, which does nothing and which the queue
    // drops, so the text leaves it out.
    field->orders().add_stop({s}, true);
    SetRandomWord(777);
    rts_set_random_state({11u, 22u});
    set_level_seed(5);

    // Ordinary objects go to the head of the environment's list: the last placed comes first; a shot goes
    // to its tail (no gun fires its kind here: it names its own prototype, one of the level's). Every
    // number reads back to the same bits (the level time in full, pi radians as its f64 degrees).
    const std::string expected = "SAVEGAME\r\n\r\n"
                                 "Layout \"Test\" ID=" +
                                 std::to_string(level.get_id()) +
                                 "\r\n"
                                 "ActiveSpecies \"Red\" ID=" +
                                 std::to_string(red->get_id()) +
                                 "\r\n"
                                 "CurrentObjective 2\r\n"
                                 "LevelTime 1234.5678\r\n"
                                 "Highlight 0\r\n"
                                 "Clocks 0 -0.050000000000000003 -0.20000000000000001 0\r\n"
                                 "LastId " +
                                 std::to_string(rts_last_object_id()) +
                                 "\r\n"
                                 "Random 777 11 22 5\r\n"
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
                                 "\tClocks -1 0\r\n"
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
                                 "\t\tRotation {180.00000500895632 0 0}\r\n"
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
                                 "\r\n"
                                 "\tBeginObject \"Shot\" ID=" +
                                 std::to_string(s->get_id()) +
                                 " SPECIES=\"Red\" TYPE=\"Shell\"\r\n"
                                 "\t\tPosition {0 0 0}\r\n"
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
                                 "EndEnvironment\r\n"
                                 "\r\n"
                                 "EndSavegame\r\n";
    // The named fields as above; the running state word for word follows each object's fields.
    const std::string written = text();
    EXPECT_EQ(without_exact_lines(written), expected);
    std::size_t objects = 0, exact = 0;
    for (std::size_t at = written.find("\tBeginObject "); at != std::string::npos;
         at = written.find("\tBeginObject ", at + 1))
        ++objects;
    for (std::size_t at = written.find("\t\tExact "); at != std::string::npos; at = written.find("\t\tExact ", at + 1))
        ++exact;
    EXPECT_EQ(exact, objects);
    EXPECT_NE(written.find("\r\nPoolState"), std::string::npos);
    a->state_flags &= ~OBJECT_STATE_ACTIVE;
}

TEST_F(SavegameTest, FinishedObjectsAndAShotWhoseGunIsGoneAreSavedAndOnlyAShotNoLoadCouldMakeIsLeftOut)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3());
    rts_object_c* sold = place(*tank, "Sold", CVector3());
    rts_object_c* wreck = place(*tank, "Wreck", CVector3());
    rts_object_c* s = place(*shell, "Shot", CVector3());
    // A shot of a kind that is none of the level's prototypes nor any of theirs: no load could make it.
    rts_object_c stray_kind("Stray", &level, red);
    stray_kind.class_flags = OBJECT_MISSILE;
    rts_object_c* stray = place(stray_kind, "Lost", CVector3());
    sold->state_flags |= OBJECT_STATE_SELLING;
    wreck->state_flags |= OBJECT_STATE_DESTROYED;
    field->orders().add_attack({wreck, a}, {s, sold, a}, true, true);
    const std::string t = text();
    // A sale and a wreck go on finishing after a load; a shot no gun of the level fires (its shooter was
    // destroyed) flies on, cloned from its own prototype, which the line names; a shot is no source of
    // an order.
    for (const char* kept : {"\"Alpha\"", "\"Sold\"", "\"Wreck\""})
        EXPECT_NE(t.find(kept), std::string::npos) << kept;
    EXPECT_NE(
        t.find("\tBeginObject \"Shot\" ID=" + std::to_string(s->get_id()) + " SPECIES=\"Red\" TYPE=\"Shell\"\r\n"),
        std::string::npos)
        << t;
    EXPECT_EQ(t.find("\"Lost\""), std::string::npos);
    const std::string id = std::to_string(a->get_id());
    const std::string sold_id = std::to_string(sold->get_id());
    const std::string wreck_id = std::to_string(wreck->get_id());
    EXPECT_NE(t.find("\t\tSource " + sold_id + " " + id + "\r\n\t\tTarget " + wreck_id + " " + id + "\r\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("\t\tFlags 6\r\n"), std::string::npos);
    field->remove_object(stray);
    stray->state_flags &= ~OBJECT_STATE_ACTIVE;
    stray->release();
}

TEST_F(SavegameTest, ARunningSaleIsSavedAndTheFundIsWrittenAsItStands)
{
    red->retail_ratio = 0.5f;
    tank->cost = 100.0f;
    tank->class_flags |= OBJECT_SELLABLE;
    tank->composition_duration = 2.0f;
    struct case_t {
        const char* name;
        float elapsed;
        bool destroyed;
        double fund;
    };
    // The sale is saved with its timers and pays the rest after a load: nothing owed goes into the fund.
    for (const case_t& c : {case_t{"a quarter through", 0.5f, false, 250.0}, case_t{"just started", 0.0f, false, 250.0},
                            case_t{"window over", 2.5f, false, 250.0}, case_t{"destroyed", 0.5f, true, 250.0}}) {
        SCOPED_TRACE(c.name);
        rts_object_c* shop = place(*tank, "Shop", CVector3());
        shop->energy = 0.8f;
        shop->time = 10.0f;
        shop->sell(true);
        shop->time = 10.0f + c.elapsed;
        if (c.destroyed)
            shop->state_flags |= OBJECT_STATE_DESTROYED;
        const std::string t = text();
        EXPECT_NE(t.find("\"Shop\""), std::string::npos);
        char line[64];
        std::snprintf(line, sizeof line, "\tFund %g\r\n", c.fund);
        EXPECT_NE(t.find(line), std::string::npos) << t.substr(0, 300);
        field->remove_object(shop);
        shop->release();
    }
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

// ---- reading

namespace {

// The text without its "Layout" line (the level takes a new id on every load).
std::string without_layout(const std::string& text)
{
    const std::size_t at = text.find("Layout ");
    return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

// The seeds of the savegame reader's fuzz harness: savegames that the tests write.
void write_seed(const char* name, const std::string& text)
{
    // Under the build folder: the tracked seeds are never rewritten by a test run.
    const std::string folder = std::string(BRK_BINARY_DIR) + "/fuzz/seeds/savegame";
    std::error_code ignored; // a tree that cannot be written keeps its seeds
    std::filesystem::create_directories(folder, ignored);
    std::ofstream(folder + "/" + name, std::ios::binary) << text;
}

struct object_view_t {
    uint32_t id;
    std::string name, prototype;
    const rts_species_c* side;
    CVector3 position;
    float energy;
    uint32_t tactics, states;
    bool operator==(const object_view_t&) const = default;
};

std::vector<object_view_t> view_of(const rts_environment_c& environment)
{
    std::vector<object_view_t> out;
    for (const rts_object_c* o = environment.get_head(); o != nullptr; o = o->get_next())
        out.push_back({o->get_id(), o->get_name().c_str(), o->get_prototype()->get_name().c_str(), o->get_species(),
                       o->position, o->energy, o->tactics, o->state_flags & ~OBJECT_STATE_NOT_SAVED});
    return out; // in list order: the order breaks ties in the world step
}

} // namespace

TEST_F(SavegameTest, SaveLoadSaveKeepsObjectsFundsOrdersAndTheText)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3(1, 0, 2));
    rts_object_c* b = place(*tank, "Bravo", CVector3(-3, 0, 4.25f));
    rts_object_c* r = place(*rock, "Stone", CVector3(10, 0, 10));
    a->energy = 0.5f;
    b->tactics = 2; // the highest of the three tactics
    b->state_flags |= OBJECT_STATE_SELECTED;
    b->rotation = CVector3(1.0f, 0.5f, 0.25f);
    level.set_active_species(red);
    level.set_level_time(61.5);
    level.set_objective_index(1);
    field->orders().add_move({a}, CVector3(7, 0, 7), true, true);
    field->orders().add_harvest({r}, {b}, false);
    const std::string first = text();
    const auto objects = view_of(*field);
    const uint32_t largest = r->get_id();
    write_seed("small.sav", first);

    red->set_fund(1.0);
    level.set_level_time(99.0);
    field->orders().clear();
    b->position = CVector3(50, 0, 50);
    ASSERT_FALSE(load_savegame_text(level, first, "save").has_value());

    EXPECT_EQ(view_of(*field), objects);
    EXPECT_DOUBLE_EQ(red->get_fund(), 250.0);
    EXPECT_DOUBLE_EQ(level.get_level_time(), 61.5);
    EXPECT_EQ(level.get_objective_index(), 1);
    EXPECT_EQ(level.get_active_species(), red);
    ASSERT_EQ(field->orders().get_count(), 2u);
    EXPECT_EQ(field->orders().get(0).type, ORDER_MOVE);
    EXPECT_EQ(field->orders().get(0).sources[0]->get_name(), "Alpha");
    EXPECT_EQ(field->orders().get(0).flags, ORDER_MOVE_OPTION | ORDER_ISSUED_LOCALLY);
    EXPECT_EQ(field->orders().get(1).type, ORDER_HARVEST);
    EXPECT_EQ(field->orders().get(1).targets[0]->get_name(), "Stone");

    // The objects come back in the saved order and the level keeps its id: the text is the same.
    const std::string second = text();
    EXPECT_EQ(second, first);

    // Later clones draw ids above every loaded one.
    rts_object_c* later = place(*tank, "Later", CVector3());
    EXPECT_GT(later->get_id() & 0x1FFFFFFF, largest);
}

TEST_F(SavegameTest, TeamsAlliesAndTheSellAndRepairSwitchesRoundTripAndOldTextsGiveTheDefaults)
{
    auto* blue = new rts_species_c("Blue", &level);
    level.add_species(blue);
    const std::string untouched = text(); // what a level that never set them writes
    EXPECT_EQ(untouched.find("\tTeam"), std::string::npos);
    EXPECT_EQ(untouched.find("\tAlly"), std::string::npos);
    EXPECT_EQ(untouched.find("Block"), std::string::npos);

    red->team = 2;
    blue->team = 2;
    red->collect_allies({red, blue});
    blue->collect_allies({red, blue});
    red->sell_allowed = false;
    blue->repair_allowed = false;
    const std::string saved = text();
    EXPECT_NE(saved.find("\tFund 250\r\n\tAlly \"Blue\" ID=" + std::to_string(blue->get_id()) +
                         "\r\n\tTeam 2\r\n\tBlockSell\r\nEndSpecies\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("\tTeam 2\r\n\tBlockRepair\r\nEndSpecies\r\n"), std::string::npos) << saved;

    // What the running level holds is replaced by what the savegame says.
    red->team = blue->team = 0;
    red->collect_allies({});
    blue->collect_allies({});
    red->sell_allowed = blue->repair_allowed = true;
    ASSERT_FALSE(load_savegame_text(level, saved, "save").has_value());
    EXPECT_EQ(red->team, 2);
    EXPECT_EQ(blue->team, 2);
    EXPECT_TRUE(red->is_ally(blue));
    EXPECT_TRUE(blue->is_ally(red));
    EXPECT_FALSE(red->sell_allowed);
    EXPECT_TRUE(red->repair_allowed);
    EXPECT_TRUE(blue->sell_allowed);
    EXPECT_FALSE(blue->repair_allowed);
    EXPECT_EQ(without_layout(text()), without_layout(saved));

    // A savegame written before these lines existed reads with a new side's values.
    ASSERT_FALSE(load_savegame_text(level, untouched, "save").has_value());
    for (const rts_species_c* side : {red, blue}) {
        EXPECT_EQ(side->team, 0);
        EXPECT_TRUE(side->sell_allowed);
        EXPECT_TRUE(side->repair_allowed);
    }
    EXPECT_TRUE(red->is_enemy(blue));
}

// Every number comes back to the same bits, the clocks, the id counter, the world's random streams and
// the sides' losses come back as saved, and the objects keep their order.
TEST_F(SavegameTest, ALoadGivesBackTheSavedBitsClocksIdsRandomStreamsAndOrder)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3(-22.4455395f, 4.51768112f, 188.228271f));
    a->rotation = CVector3(1.23456791f, 0.1f, 6.2831850f);
    a->linear_velocity = CVector3(1.0f / 3.0f, -3.0e-7f, 123456.789f);
    a->angular_velocity = CVector3(0.017f, -0.3f, 2.0e-5f);
    a->energy = 0.1f;
    a->charged = 1.0f / 7.0f;
    place(*rock, "Stone", CVector3(0.1f, 0.2f, 0.3f));
    place(*tank, "Bravo", CVector3(7.0f / 3.0f, 0, 0));
    red->set_fund(850.4999977722764);
    for (int i = 0; i < 3; ++i)
        red->note_lost();
    level.set_level_time(5.6000000000000023);
    level.set_clocks(5.4500000812113285, 5.4499999999999886, 5.4000000000000021);
    field->set_clocks(5.4499998092651367, 5.44999981f);
    SetRandomWord(502440629);
    rts_set_random_state({2654435761u, 2246822519u});
    set_level_seed(91);
    const uint32_t last_id = rts_last_object_id();
    const uint32_t alpha = a->get_id();
    const auto objects = view_of(*field);
    const std::string first = text();

    // The game goes on: every one of them changes.
    a->position = CVector3(1, 1, 1);
    a->rotation = CVector3();
    red->set_fund(1.0);
    red->note_lost();
    level.set_clocks(9.0, 8.95, 8.8);
    field->set_clocks(8.95, 8.95f);
    Random01();
    rts_random_range(0.0f, 1.0f);
    set_level_seed(3);
    place(*tank, "Later", CVector3());

    ASSERT_FALSE(load_savegame_text(level, first, "save").has_value());
    EXPECT_EQ(view_of(*field), objects); // in list order
    const rts_object_c* back = field->find_object_by_id(alpha);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->position, CVector3(-22.4455395f, 4.51768112f, 188.228271f));
    EXPECT_EQ(back->rotation, CVector3(1.23456791f, 0.1f, 6.2831850f));
    EXPECT_EQ(back->linear_velocity, CVector3(1.0f / 3.0f, -3.0e-7f, 123456.789f));
    EXPECT_EQ(back->angular_velocity, CVector3(0.017f, -0.3f, 2.0e-5f));
    EXPECT_EQ(back->energy, 0.1f);
    EXPECT_EQ(back->charged, 1.0f / 7.0f);
    EXPECT_EQ(red->get_fund(), 850.4999977722764);
    EXPECT_EQ(red->get_lost(), 3u);
    EXPECT_EQ(level.get_level_time(), 5.6000000000000023);
    EXPECT_EQ(level.get_level_clock(), 5.4500000812113285);
    EXPECT_EQ(level.get_tick_clock(), 5.4499999999999886);
    EXPECT_EQ(level.get_script_clock(), 5.4000000000000021);
    EXPECT_EQ(field->get_contact_clock(), 5.4499998092651367);
    EXPECT_EQ(field->get_speech_time(), 5.44999981f);
    EXPECT_EQ(GetRandomWord(), 502440629);
    EXPECT_EQ(rts_get_random_state().s1, 2654435761u);
    EXPECT_EQ(rts_get_random_state().s2, 2246822519u);
    EXPECT_EQ(level_seed(), 91u);
    EXPECT_EQ(rts_last_object_id(), last_id); // set, not raised past the later object's id
    EXPECT_EQ(text(), first);                 // save, load, save: the same bytes

    // A text written before these lines existed still reads: the clocks stay, the ids are raised.
    std::string older;
    for (std::size_t at = 0; at < first.size();) {
        const std::size_t end = first.find('\n', at) + 1;
        const std::string line = first.substr(at, end - at);
        if (line.rfind("Clocks", 0) != 0 && line.rfind("\tClocks", 0) != 0 && line.rfind("LastId", 0) != 0 &&
            line.rfind("Random", 0) != 0 && line.rfind("\tLost", 0) != 0)
            older += line;
        at = end;
    }
    level.set_clocks(9.0, 8.95, 8.8);
    ASSERT_FALSE(load_savegame_text(level, older, "save").has_value());
    EXPECT_EQ(level.get_tick_clock(), 8.95);
    EXPECT_EQ(view_of(*field), objects);
    EXPECT_GE(rts_last_object_id(), alpha);
}

// A pooled instance comes out of its pool with what it kept from its last life; a load gives the pool
// back as saved (the same instances in number, each with its leftovers), and an older text's pools
// (count and radius) still read.
TEST_F(SavegameTest, APoolsWaitingInstancesComeBackWithWhatTheyKeptFromTheirLastLife)
{
    rts_object_c* gone = place(*tank, "Fallen", CVector3(3.5f, -1.25f, 7.0f / 3.0f));
    gone->radius = 97.9377213f;
    gone->linear_velocity = CVector3(0.1f, 0.2f, 0.3f);
    gone->rally_point = CVector3(4, 5, 6);
    field->remove_object(gone);
    gone->state_flags &= ~OBJECT_STATE_ACTIVE;
    gone->release();
    ASSERT_EQ(tank->get_pool_count(), 1u);
    const std::string saved = text();

    // The game goes on: the instance is taken out and another one waits.
    rts_object_c* reused = place(*tank, "Other", CVector3());
    reused->radius = 1.0f;
    ASSERT_FALSE(load_savegame_text(level, saved, "save").has_value());
    ASSERT_EQ(tank->get_pool_count(), 1u);
    EXPECT_EQ(text(), saved);
    rts_object_c* back = tank->clone();
    EXPECT_STREQ(back->get_name().c_str(), "Fallen");
    EXPECT_EQ(back->radius, 97.9377213f);
    EXPECT_EQ(back->position, CVector3(3.5f, -1.25f, 7.0f / 3.0f));
    EXPECT_EQ(back->linear_velocity, CVector3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(back->rally_point, CVector3(4, 5, 6));
    back->release();

    // An older text: "Pools" with each listed prototype's count and its instances' radii.
    const std::size_t at = saved.find("PoolState");
    ASSERT_NE(at, std::string::npos);
    const std::string older = saved.substr(0, at) + "Pools 2 2.5 3.5 0 0" + saved.substr(saved.find('\r', at));
    brktest::ErrorCapture errors;
    ASSERT_FALSE(load_savegame_text(level, older, "save").has_value());
    EXPECT_EQ(errors.Text(), "");
    ASSERT_EQ(tank->get_pool_count(), 2u);
    rts_object_c* last = tank->clone();
    EXPECT_EQ(last->radius, 3.5f);
    last->release();
}

TEST_F(SavegameTest, ThreeHundredObjectsInOneOrderRoundTrip)
{
    rts_object_array_t group;
    for (int i = 0; i < 300; ++i)
        group.push_back(place(*tank, ("Unit" + std::to_string(i)).c_str(), CVector3(float(i), 0, 0)));
    field->orders().add_move(group, CVector3(1, 2, 3), false, true);
    const std::string first = text();
    ASSERT_FALSE(load_savegame_text(level, first, "save").has_value());
    ASSERT_EQ(field->get_object_count(), 300u);
    ASSERT_EQ(field->orders().get_count(), 1u);
    const rts_order_c& order = field->orders().get(0);
    ASSERT_EQ(order.sources.size(), 300u);
    for (std::size_t i = 0; i < 300; ++i)
        EXPECT_EQ(order.sources[i]->get_name(), ("Unit" + std::to_string(i)).c_str());
    EXPECT_EQ(order.destination, CVector3(1, 2, 3));
}

TEST_F(SavegameTest, ADamagedSavegameIsRefusedAndTheLevelPlaysOn)
{
    place(*tank, "Alpha", CVector3(1, 0, 2));
    rts_object_c* r = place(*rock, "Stone", CVector3(10, 0, 10));
    field->orders().add_move({r}, CVector3(), false, true);
    const std::string good = text();
    const std::string rid = std::to_string(r->get_id());
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct case_t {
        const char* name;
        std::string text;
        const char* message;
    };
    const case_t cases[] = {
        {"other layout", replace("Layout \"Test\"", "Layout \"Other\""), "Inconsistent layout name!"},
        {"other side", replace("BeginSpecies \"Red\"", "BeginSpecies \"Blue\""), "Inconsistent species name!"},
        {"other environment", replace("BeginEnvironment \"Field\"", "BeginEnvironment \"Meadow\""),
         "Inconsistent environment name!"},
        {"unknown command", replace("\t\tEnergy", "\t\tEnergie"), "Unknown command!"},
        {"unknown prototype", replace("TYPE=\"Rock\"", "TYPE=\"Boulder\""), "Could not find object!"},
        {"unknown source", replace("Source " + rid, "Source 999999"), "Could not find object!"},
        {"cut short", good.substr(0, good.find("\tEndObject")), "Unexpected end of file!"},
        {"bad number", replace("Energy 1", "Energy 1x"), "Invalid parameter!"},
        {"duplicate id",
         replace("TYPE=\"Tank\"",
                 "TYPE=\"Tank\"\r\n\t\tTeam 0\r\n\tEndObject\r\n\tBeginObject \"Again\" ID=" + rid + " TYPE=\"Rock\""),
         "Duplicate object id!"},
    };
    const auto before = view_of(*field);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = load_savegame_text(level, c.text, "save");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(view_of(*field), before);
        EXPECT_EQ(field->orders().get_count(), 1u);
    }
    write_seed("cut", cases[6].text);
}

// One edit per row: each is refused with its message, the text's line and the command, and the level
// plays on as it was.
TEST_F(SavegameTest, ABadSavegameNamesItsLineAndLeavesTheGameAsItWas)
{
    level.set_objectives({"first", "second"});
    rts_object_c* a = place(*tank, "Alpha", CVector3(1, 0, 2));
    a->energy = 0.5f;
    a->state_flags |= OBJECT_STATE_POINTED; // the camera follows it
    rts_object_c* r = place(*rock, "Stone", CVector3(10, 0, 10));
    field->orders().add_move({r}, CVector3(), false, true);
    field->post_notice("Hello");
    field->hud().add(new MemoWindow("Memo"));
    // A factory with a product in its queue.
    rts_object_c* runner = add_runner_type();
    rts_object_c* works_type = add_factory_type();
    rts_object_c* works = place(*works_type, "Works", CVector3(-20, 0, 0));
    works->rebuild_product_templates({runner});
    ASSERT_TRUE(works->build_object(runner, "Made", 0, true));
    // A fallen factory waits in its kind's pool, offering the runner of its last life.
    rts_object_c* fallen = place(*works_type, "Fallen", CVector3(-40, 0, 0));
    fallen->rebuild_product_templates({runner});
    field->remove_object(fallen);
    fallen->state_flags &= ~OBJECT_STATE_ACTIVE;
    fallen->release();
    ASSERT_EQ(works_type->get_pool_count(), 1u);
    ASSERT_EQ(tank->get_pool_count(), 0u);
    // A fighter, and a portal (the one kind that holds a traveller inside).
    place(*runner, "Fighter", CVector3(30, 0, 0));
    auto* gate = new rts_object_c("Gate", &level);
    gate->class_flags = OBJECT_PORTAL;
    level.add_object(gate);
    rts_object_c* door = place(*gate, "Door", CVector3(0, 0, 40));
    const std::string good = text();
    const std::size_t queued_at = good.find("\t\tAssembleTemplate \"Made\"");
    ASSERT_NE(queued_at, std::string::npos) << good;
    const std::string queued = good.substr(queued_at, good.find("\r\n", queued_at) + 2 - queued_at);
    auto line_at = [&](std::size_t at) {
        return static_cast<int>(std::count(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    };
    auto line_of = [&](const std::string& what) {
        const std::size_t at = good.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return line_at(at);
    };
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string orders_block =
        "BeginEnvironment \"Field\" ID=" + std::to_string(field->get_id()) + "\r\n\tBeginOrder";
    // The pool's waiting factory offers the runner: the pool by its place, the instance by its place in it.
    const std::size_t pool_line_at = good.find("PoolProductTemplate \"Runner\"");
    ASSERT_NE(pool_line_at, std::string::npos) << good;
    const std::string pool_line = good.substr(pool_line_at, good.find("\r\n", pool_line_at) - pool_line_at);
    const std::size_t pool_at = pool_line.find(" POOL=");
    const std::string works_pool = pool_line.substr(pool_at, pool_line.find(' ', pool_at + 1) - pool_at);
    ASSERT_NE(works_pool, " POOL=0");
    auto in_pool_line = [&](const std::string& from, const std::string& to) {
        std::string edited = pool_line;
        edited.replace(edited.find(from), from.size(), to);
        return replace(pool_line, edited);
    };
    const std::size_t pool_state_at = good.find("PoolState");
    const std::string pool_state = good.substr(pool_state_at, good.find("\r\n", pool_state_at) - pool_state_at);
    // The pools' line of a game whose every pool is empty.
    std::vector<rts_object_c*> pool_prototypes;
    savegame_pool_prototypes(level, pool_prototypes);
    std::string pools_none;
    for (std::size_t i = 0; i < pool_prototypes.size(); ++i)
        pools_none += " 0";
    // A hold's line in the block of the object of that name, where the writer puts it: the line of the
    // block's end, which it takes.
    auto end_of = [&](const std::string& name) {
        return good.find("\tEndObject", good.find("\tBeginObject \"" + name + "\""));
    };
    auto held_in = [&](const std::string& name) {
        return good.substr(0, end_of(name)) + "\t\tExitHeld 1.5\r\n" + good.substr(end_of(name));
    };
    struct case_t {
        const char* name;
        std::string text;
        int line;
        const char* message;
        const char* command;
    };
    const case_t cases[] = {
        {"energy 7", replace("Energy 0.5", "Energy 7"), line_of("Energy 0.5"), "Invalid parameter!", "Energy"},
        {"energy -1", replace("Energy 0.5", "Energy -1"), line_of("Energy 0.5"), "Invalid parameter!", "Energy"},
        {"energy -3e38", replace("Energy 0.5", "Energy -3e38"), line_of("Energy 0.5"), "Invalid parameter!", "Energy"},
        {"energy NaN", replace("Energy 0.5", "Energy nan"), line_of("Energy 0.5"), "Invalid parameter!", "Energy"},
        {"tactics 99", replace("Tactics 0", "Tactics 99"), line_of("Tactics 0"), "Invalid parameter!", "Tactics"},
        {"undefined state bit", replace("States 0", "States 1048576"), line_of("States 0"), "Invalid parameter!",
         "States"},
        {"hidden state bit", replace("States 0", "States 65536"), line_of("States 0"), "Invalid parameter!", "States"},
        {"position NaN", replace("Position {1 0 2}", "Position {nan 0 2}"), line_of("Position {1 0 2}"),
         "Invalid parameter!", "Position"},
        {"velocity 3e38", replace("LinearVelocity {0 0 0}", "LinearVelocity {3e38 3e38 3e38}"),
         line_of("LinearVelocity {0 0 0}"), "Invalid parameter!", "LinearVelocity"},
        {"level parameters zz", replace("Highlight 0", "LevelParameters zz 1\r\nHighlight 0"), line_of("Highlight 0"),
         "Invalid parameter!", "LevelParameters"},
        {"objective 999", replace("CurrentObjective 0", "CurrentObjective 999"), line_of("CurrentObjective 0"),
         "Invalid parameter!", "CurrentObjective"},
        {"negative level time", replace("LevelTime 0", "LevelTime -5"), line_of("LevelTime 0"), "Invalid parameter!",
         "LevelTime"},
        {"unknown type", replace("TYPE=\"Rock\"", "TYPE=\"Boulder\""), line_of("TYPE=\"Rock\""),
         "Could not find object!", "Boulder"},
        {"unknown formation id",
         replace(orders_block, orders_block.substr(0, orders_block.size() - 11) + "\tFormation 999999\r\n\tBeginOrder"),
         line_of(orders_block) + 1, "Could not find object!", "999999"},
        {"duplicate id",
         replace("\"Alpha\" ID=" + std::to_string(a->get_id()), "\"Alpha\" ID=" + std::to_string(r->get_id())),
         line_of("\"Alpha\" ID="), "Duplicate object id!", "Alpha"},
        {"repeated queue entry", replace(queued, queued + queued), line_of(queued) + 1, "Duplicate object id!", "Made"},
        {"queue entry of an object's id",
         replace(queued,
                 std::string(queued).replace(queued.find(" ID=") + 4, std::to_string(works->get_queue_ids()[0]).size(),
                                             std::to_string(a->get_id()))),
         line_of("\"Alpha\" ID="), "Duplicate object id!", "Alpha"}, // the later of the two lines
        {"unknown order type", replace("\t\tType 1\r\n", "\t\tType 77\r\n"), line_of("\t\tType 1\r\n"),
         "Invalid parameter!", "Type"},
        {"undefined order flag", replace("\t\tFlags 4\r\n", "\t\tFlags 4100\r\n"), line_of("\t\tFlags 4\r\n"),
         "Invalid parameter!", "Flags"},
        {"no header", good.substr(std::string("SAVEGAME\r\n\r\n").size()), 1, "Missing savegame header!", "Layout"},
        {"cut between blocks", good.substr(0, good.find(orders_block)), line_of(orders_block) - 1,
         "Unexpected end of file!", "save"},
        {"cut before the end line", good.substr(0, good.find("EndSavegame")), line_of("EndSavegame") - 1,
         "Unexpected end of file!", "save"},
        {"negative target distance", replace("TargetDistance 0", "TargetDistance -1"), line_of("TargetDistance 0"),
         "Invalid parameter!", "TargetDistance"},
        {"unknown carrier id",
         replace("\t\tEnergy 0.5",
                 "\t\tCargo \"Inner\" ID=999998 IN=999999 SPECIES=\"Red\" CLASS=\"(None)\" "
                 "TYPE=\"Tank\" ENERGY=1 CHARGED=0 FILLED=0 TACTICS=0 TEAM=0 STATES=0\r\n\t\tEnergy 0.5"),
         line_of("Energy 0.5"), "Could not find object!", "999999"},
        {"unknown followed id", replace("\tFollow " + std::to_string(a->get_id()), "\tFollow 999999"),
         line_of("\tFollow "), "Could not find object!", "999999"},
        {"message time NaN", replace("\tMessage 0 0 x48656c6c6f", "\tMessage nan 0 x48656c6c6f"), line_of("\tMessage "),
         "Invalid parameter!", "Message"},
        {"negative message stamp", replace("\tMessage 0 0 x48656c6c6f", "\tMessage 0 -5 x48656c6c6f"),
         line_of("\tMessage "), "Invalid parameter!", "Message"},
        {"message without its text", replace("\tMessage 0 0 x48656c6c6f", "\tMessage 0 0 7"), line_of("\tMessage "),
         "Invalid parameter!", "Message"},
        {"message text with a zero byte", replace("x48656c6c6f", "x4800"), line_of("\tMessage "), "Invalid parameter!",
         "Message"},
        {"element memory out of range", replace("\tWindow x4d656d6f 0 0", "\tWindow x4d656d6f 7 0"),
         line_of("\tWindow "), "Invalid parameter!", "Window"},
        {"element memory cut short", replace("\tWindow x4d656d6f 0 0", "\tWindow x4d656d6f 0"), line_of("\tWindow "),
         "Invalid parameter!", "Window"},
        // The pools as the text gives them, not as the running level holds them.
        {"pool template beyond its pool", in_pool_line(" INSTANCE=0", " INSTANCE=9"), line_of(pool_line),
         "Could not find object!", "9"},
        {"pool template of a pool with no instance waiting", in_pool_line(works_pool, " POOL=0"), line_of(pool_line),
         "Could not find object!", "0"},
        {"pool template before pools that hold none", replace(pool_line, pool_line + "\r\nPoolState" + pools_none),
         line_of(pool_line), "Could not find object!", "0"},
        // A pool the text does not hold, or no pools' line at all (or one of no words, which gives no pool):
        // the template names the word that fails.
        {"pool template of no pool", in_pool_line(works_pool, " POOL=99"), line_of(pool_line), "Could not find object!",
         "POOL=99"},
        {"pool template without a pools' line", replace(pool_state + "\r\n", ""),
         line_of(pool_line) - (pool_state_at < pool_line_at ? 1 : 0), "Parameter not found!", "PoolState"},
        {"pool template with an empty pools' line", replace(pool_state, "PoolState"), line_of(pool_line),
         "Parameter not found!", "PoolState"},
        {"pool state cut short", replace(pool_state, pool_state.substr(0, pool_state.rfind(' '))), line_of(pool_state),
         "Invalid parameter!", "PoolState"},
        // A word left over that is no whole pool (a whole one more reads as an earlier build's parts).
        {"pool state with a word left over", replace(pool_state, pool_state + " 1"), line_of(pool_state),
         "Invalid parameter!", "PoolState"},
        {"older pools cut short", replace(pool_state, "Pools 1"), line_of(pool_state), "Invalid parameter!", "Pools"},
        // Only a portal holds a traveller inside.
        {"exit held by a fighter", held_in("Fighter"), line_at(end_of("Fighter")), "Unknown command!", "ExitHeld"},
        {"exit held by a factory", held_in("Works"), line_at(end_of("Works")), "Unknown command!", "ExitHeld"},
    };
    const auto before = view_of(*field);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = load_savegame_text(level, c.text, "save");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(savegame_error_text(*error),
                  "save:" + std::to_string(c.line) + ": " + c.message + " (" + c.command + ")");
        EXPECT_EQ(view_of(*field), before);
        EXPECT_EQ(field->orders().get_count(), 1u);
        EXPECT_EQ(red->get_fund(), 250.0);
        EXPECT_EQ(field->speech_log().size(), 1u);
        EXPECT_NE(field->find_object_by_id(a->get_id())->state_flags & OBJECT_STATE_POINTED, 0u);
        EXPECT_EQ(field->find_object("Works")->get_queue_ids(), works->get_queue_ids());
    }
    // An empty entry is no savegame: it would empty the level.
    auto error = load_savegame_text(level, "", "save");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "Missing savegame header!");
    EXPECT_EQ(view_of(*field), before);
    ASSERT_FALSE(load_savegame_text(level, good, "save").has_value());
    EXPECT_EQ(view_of(*field), before);
    // A portal's hold loads as ever, and is written back as it was read.
    const std::string held = held_in("Door");
    const auto loaded = load_savegame_text(level, held, "save");
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    door = field->find_object("Door");
    ASSERT_TRUE(door->get_behaviour()->is_exit_held());
    EXPECT_EQ(door->get_behaviour()->get_exit_held_since(), 1.5f);
    EXPECT_EQ(text(), held);
}

// Texts made by hand that no game writes: every object a load makes ends in its environment, also one
// whose block follows a line that looks objects up (a formation), and the level's objects are those of
// the text.
TEST_F(SavegameTest, AnObjectOfAHandMadeTextAfterALookUpIsMadeIntoItsEnvironment)
{
    const std::string side = std::to_string(red->get_id()), env = std::to_string(field->get_id());
    struct case_t {
        const char* name;
        std::string text;
        std::vector<std::string> objects; // the level's objects after the load, by name
    };
    const case_t cases[] = {
        {"an empty formation before the object, the environment twice",
         "SAVEGAME\nBeginSpecies \"Red\" ID=" + side + "\nEndSpecies\nBeginEnvironment \"Field\" ID=" + env +
             "\n\tFormation D=3\n\tBeginObject \"A\" ID=12 TYPE=\"Tank\"\n\tEndObject\nEndEnvironment\n"
             "BeginEnvironment \"Field\" ID=" +
             env + "\nEndEnvironment\n",
         {"A"}},
        {"an object in a second block after a formation of the first",
         "SAVEGAME\nBeginSpecies \"Red\" ID=" + side + "\nEndSpecies\nBeginEnvironment \"Field\" ID=" + env +
             "\n\tBeginObject \"A\" ID=12 TYPE=\"Tank\"\n\tEndObject\n\tFormation 12\nEndEnvironment\n"
             "BeginEnvironment \"Field\" ID=" +
             env + "\n\tBeginObject \"B\" ID=13 TYPE=\"Rock\"\n\tEndObject\nEndEnvironment\n",
         {"A", "B"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        place(*tank, "Before", CVector3(1, 0, 2));
        const auto error = load_savegame_text(level, c.text, "hand.sav");
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
        std::vector<std::string> names;
        for (const rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
            names.push_back(o->get_name().c_str());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.objects);
        EXPECT_NE(text().find("BeginObject \"A\" ID=12"), std::string::npos);
        clear_environments();
    }
}

// A text that ends before its clocks (and so before every block: the header alone, or the first lines
// of a full save) would load as a level without sides' funds, objects and orders: it is refused, named,
// and the running game plays on as it was.
TEST_F(SavegameTest, ATextThatEndsBeforeItsBlocksIsRefusedAndTheGameKept)
{
    ASSERT_TRUE(level.execute_command("LevelManager mission")); // the LevelParameters line
    level.set_active_species(red);
    level.set_active_environment(field);
    rts_object_c* a = place(*tank, "Alpha", CVector3(1, 0, 2));
    field->orders().add_move({a}, CVector3(5, 0, 5), false, true);
    const std::string good = text();
    const std::size_t clocks = good.find("Clocks ");
    ASSERT_NE(clocks, std::string::npos);
    ASSERT_GT(std::count(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(clocks), '\n'), 8) << good;
    auto first_lines = [&](int count) {
        std::size_t end = 0;
        for (int i = 0; i < count; ++i)
            end = good.find('\n', end) + 1;
        return good.substr(0, end);
    };
    struct case_t {
        const char* name;
        std::string text;
        int line; // the last line read
    };
    const case_t cases[] = {
        {"the header alone", "SAVEGAME", 1},      {"the first line", first_lines(1), 1},
        {"the first 3 lines", first_lines(3), 3}, {"the first 8 lines", first_lines(8), 8},
        {"the first 9 lines", first_lines(9), 9},
    };
    const auto before = view_of(*field);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = load_savegame_text(level, c.text, "quick.sav");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(savegame_error_text(*error),
                  "quick.sav:" + std::to_string(c.line) + ": Unexpected end of file! (quick.sav)");
        EXPECT_EQ(view_of(*field), before);
        EXPECT_EQ(field->orders().get_count(), 1u);
        EXPECT_EQ(red->get_fund(), 250.0);
    }
    ASSERT_FALSE(load_savegame_text(level, good, "quick.sav").has_value());
    EXPECT_EQ(view_of(*field), before);
}

TEST_F(SavegameTest, AnArchiveRoundTripAndAMissingFileIsAnswered)
{
    place(*tank, "Alpha", CVector3(1, 0, 2));
    const std::string path = MakeTempDir("savegame") + "/slot.sav";
    ASSERT_FALSE(save_game(level, path.c_str(), "savegame.txt").has_value());
    const std::string first = text();
    ASSERT_FALSE(level.load_game(path.c_str(), "savegame.txt").has_value());
    EXPECT_EQ(view_of(*field).size(), 1u);
    EXPECT_EQ(text(), first.substr(0, first.find("Layout")) + "Layout \"Test\" ID=" + std::to_string(level.get_id()) +
                          first.substr(first.find("\r\n", first.find("Layout"))));
    auto missing = load_game(level, (path + ".none").c_str(), "savegame.txt");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->message, "Could not open file!");
    EXPECT_FATAL(level.load_game_or_end((path + ".none").c_str(), "savegame.txt"), "RTS", "Could not open file!");
}

TEST_F(SavegameTest, ADamagedSavegameArchiveIsRefusedAndTheLevelPlaysOn)
{
    place(*tank, "Alpha", CVector3(1, 0, 2));
    rts_object_c* r = place(*rock, "Stone", CVector3(10, 0, 10));
    field->orders().add_move({r}, CVector3(), false, true);
    const std::string folder = MakeTempDir("savegame_archive");
    const std::string path = folder + "/slot.sav";
    ASSERT_FALSE(save_game(level, path.c_str(), "savegame.txt").has_value());
    std::string good;
    {
        std::ifstream in(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The one entry's fixed part: length, size, packed size, data offset.
    const auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(good[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(good[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(good[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(good[at + 3])) << 24;
    };
    const uint32_t size = u32(20), packed = u32(24), offset = u32(28);
    ASSERT_LT(packed, size) << "the savegame text is stored packed";
    auto changed = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct case_t {
        const char* name;
        std::string bytes;
        const char* entry;
        const char* message;
    };
    const case_t cases[] = {
        {"not an archive", changed(3, '5'), "savegame.txt", "Not a ZRK file!"},
        {"cut short", good.substr(0, good.size() - 7), "savegame.txt", "Unexpected end of file!"},
        {"no directory", good.substr(0, 16), "savegame.txt", "Unexpected end of file!"},
        {"header only part", good.substr(0, 9), "savegame.txt", "Could not read file!"},
        {"entry runs past the directory", changed(16, '\x7f'), "savegame.txt", "Damaged archive!"},
        {"data past the end", changed(31, '\x40'), "savegame.txt", "Damaged archive!"},
        {"packed data damaged", changed(offset + packed / 2, static_cast<char>(~good[offset + packed / 2])),
         "savegame.txt", "Damaged archive!"},
        {"another entry", good, "other.txt", "File does not exist!"},
    };
    // The seeds of the archive reader's fuzz harness.
    const std::string seeds = std::string(BRK_BINARY_DIR) + "/fuzz/seeds/savegame_archive";
    std::error_code ignored; // a tree that cannot be written keeps its seeds
    std::filesystem::create_directories(seeds, ignored);
    std::ofstream(seeds + "/good.sav", std::ios::binary) << good;
    std::ofstream(seeds + "/packed-data-damaged.sav", std::ios::binary) << cases[6].bytes;
    const auto before = view_of(*field);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = folder + "/damaged.sav";
        {
            std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
            out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        auto error = level.load_game(damaged.c_str(), c.entry);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(view_of(*field), before);
        EXPECT_EQ(field->orders().get_count(), 1u);
    }
    // The callers that keep the fatal path end with the same message under the world's module.
    const std::string damaged = folder + "/damaged.sav";
    EXPECT_FATAL(level.load_game_or_end(damaged.c_str(), "other.txt"), "RTS", "File does not exist!");
    // The good archive still loads.
    ASSERT_FALSE(level.load_game(path.c_str(), "savegame.txt").has_value());
    EXPECT_EQ(view_of(*field).size(), 2u);
}

TEST_F(SavegameTest, PortalLinksAreWrittenPerLinkedPortalAndRestoredOnLoad)
{
    auto* meadow = new rts_environment_c("Meadow", &level, &renderer, nullptr, nullptr);
    level.add_environment(meadow);
    auto* gate = new rts_object_c("Gate", &level);
    gate->class_flags = OBJECT_PORTAL;
    level.add_object(gate);
    rts_object_c* here = place(*gate, "Here", CVector3(0, 0, 0));
    rts_object_c* lone = place(*gate, "Lone", CVector3(50, 0, 0));
    rts_object_c* gone = place(*gate, "Gone", CVector3(90, 0, 0));
    rts_object_c* there = gate->clone();
    there->name = "There";
    meadow->add_object(there);
    here->portal_link(meadow, there);
    there->portal_link(field, here);
    // A destroyed portal is saved as well, and so is the link to it.
    lone->portal_link(field, gone);
    gone->state_flags |= OBJECT_STATE_DESTROYED;
    const auto id = [](const rts_object_c* o) { return std::to_string(o->get_id()); };
    const std::string first = text();
    const std::string forth = "\tLink " + id(here) + " " + id(there) + " " + std::to_string(meadow->get_id()) + "\r\n";
    const std::string back = "\tLink " + id(there) + " " + id(here) + " " + std::to_string(field->get_id()) + "\r\n";
    EXPECT_NE(first.find(forth), std::string::npos) << first;
    EXPECT_NE(first.find(back), std::string::npos) << first;
    std::size_t lines = 0;
    for (std::size_t at = first.find("\tLink "); at != std::string::npos; at = first.find("\tLink ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);

    const std::string path = MakeTempDir("savegame_links") + "/slot.sav";
    ASSERT_FALSE(save_game(level, path.c_str(), "savegame.txt").has_value());
    here->get_behaviour()->set_portal_link(nullptr, nullptr);
    ASSERT_FALSE(level.load_game(path.c_str(), "savegame.txt").has_value());
    rts_object_c* new_here = field->find_object("Here");
    rts_object_c* new_there = meadow->find_object("There");
    EXPECT_EQ(new_here->get_behaviour()->get_portal_link(), new_there);
    EXPECT_EQ(new_here->get_behaviour()->get_portal_link_environment(), meadow);
    EXPECT_EQ(new_there->get_behaviour()->get_portal_link(), new_here);
    EXPECT_EQ(new_there->get_behaviour()->get_portal_link_environment(), field);
    EXPECT_EQ(field->find_object("Lone")->get_behaviour()->get_portal_link(), field->find_object("Gone"));
    // Saving again writes the same links.
    const std::string second = text();
    EXPECT_NE(second.find(forth), std::string::npos);
    EXPECT_NE(second.find(back), std::string::npos);
}

namespace {

// A world that keeps formation groups: a move makes one group of the ordered objects (taken out of
// their old groups) led by the last of them, so a restored leader shows.
class GroupWorld : public rts_idle_world_c {
public:
    void move_group(const rts_object_array_t& objects, const CVector3&, rts_environment_c*, int, bool) override
    {
        for (rts_object_c* o : objects)
            remove_object(o);
        rts_world_group_t group;
        group.formation = "Wedge";
        group.leader = objects.back();
        group.members = objects;
        groups.push_back(group);
    }
    void remove_object(rts_object_c* object) override
    {
        for (auto g = groups.begin(); g != groups.end();) {
            std::erase(g->members, object);
            if (g->leader == object)
                g->leader = g->members.empty() ? nullptr : g->members.front();
            g = g->members.empty() ? groups.erase(g) : g + 1;
        }
    }
    void list_groups(std::vector<rts_world_group_t>& out) const override { out = groups; }
    void set_group_leader(rts_object_c* object) override
    {
        for (rts_world_group_t& g : groups)
            if (std::find(g.members.begin(), g.members.end(), object) != g.members.end())
                g.leader = object;
    }

    std::vector<rts_world_group_t> groups;
};

struct GroupWorldScope {
    GroupWorldScope()
    {
        world_simulation::register_world_maker([](rts_environment_c*) -> rts_world_c* { return new GroupWorld(); });
    }
    ~GroupWorldScope() { world_simulation::register_world_maker(nullptr); }
};

class SavegameGroupsTest : public SavegameTest {
protected:
    GroupWorld& world() { return *static_cast<GroupWorld*>(field->get_world()); }

    static std::string formation_lines(const std::string& t)
    {
        std::vector<std::string> lines;
        for (std::size_t at = t.find("\tFormation"); at != std::string::npos; at = t.find("\tFormation", at + 1))
            lines.push_back(t.substr(at, t.find("\r\n", at) - at));
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    }

    GroupWorldScope scope; // made before SetUp builds the environment
};

} // namespace

TEST_F(SavegameGroupsTest, FormationLinesNameTheLeaderThenSavedMembersAndRestoreTheLeader)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3(1, 0, 2));
    rts_object_c* b = place(*tank, "Bravo", CVector3(3, 0, 4));
    rts_object_c* c = place(*tank, "Charlie", CVector3(5, 0, 6));
    rts_object_c* sold = place(*tank, "Sold", CVector3());
    rts_object_c* s = place(*shell, "Shot", CVector3());
    rts_object_c* d = place(*tank, "Delta", CVector3(7, 0, 8));
    rts_object_c* lone = place(*tank, "Lone", CVector3(9, 0, 9));
    sold->state_flags |= OBJECT_STATE_SELLING;
    world().move_group({a, b, sold, s, c}, CVector3(), field, 0, false);
    world().set_group_leader(b);
    world().move_group({d}, CVector3(), field, 0, false);
    world().move_group({lone, sold}, CVector3(), field, 0, false); // led by the object being sold

    const std::string first = text();
    write_seed("groups.sav", first);
    const auto id = [](const rts_object_c* o) { return std::to_string(o->get_id()); };
    EXPECT_EQ(formation_lines(first),
              formation_lines("\tFormation " + id(b) + " " + id(a) + " " + id(c) + "\r\n\tFormation " + id(d) +
                              "\r\n\tFormation " + id(sold) + " " + id(lone) + "\r\n"))
        << first;
    // The order block after a Formation line is set apart by an empty line.
    field->orders().add_move({d}, CVector3(1, 0, 1), true, true);
    EXPECT_NE(text().find(" " + id(c) + "\r\n\r\n\tBeginOrder\r\n"), std::string::npos) << text();
    field->orders().clear();

    ASSERT_FALSE(load_savegame_text(level, first, "save").has_value());
    ASSERT_EQ(world().groups.size(), 3u);
    const auto leader_of = [&](const char* name) -> std::string {
        for (const rts_world_group_t& g : world().groups)
            for (const rts_object_c* m : g.members)
                if (m->get_name() == name)
                    return g.leader->get_name().c_str();
        return "";
    };
    EXPECT_EQ(leader_of("Alpha"), "Bravo");
    EXPECT_EQ(leader_of("Charlie"), "Bravo");
    EXPECT_EQ(leader_of("Delta"), "Delta");
    EXPECT_EQ(formation_lines(text()), formation_lines(first));
}

TEST_F(SavegameGroupsTest, AFormationLineNamingAMemberTwiceBuildsTheGroupOnce)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3());
    rts_object_c* b = place(*tank, "Bravo", CVector3());
    world().move_group({a, b}, CVector3(), field, 0, false);
    std::string t = text();
    const std::string line = "\tFormation " + std::to_string(b->get_id()) + " " + std::to_string(a->get_id());
    const std::size_t at = t.find(line);
    ASSERT_NE(at, std::string::npos) << t;
    t.insert(at + line.size(), " " + std::to_string(b->get_id()) + " " + std::to_string(a->get_id()));
    ASSERT_FALSE(load_savegame_text(level, t, "save").has_value());
    ASSERT_EQ(world().groups.size(), 1u);
    EXPECT_EQ(world().groups[0].members.size(), 2u);
    EXPECT_EQ(world().groups[0].leader->get_name(), "Bravo");
}

// What the interface keeps of the game comes back with a load: the objects the camera follows, the
// message lines (text, arrival and stamp) and the memories of the HUD elements that keep one. A text
// written before these lines existed loads without them: no marks, no lines, and the elements keep what
// they hold.
TEST_F(SavegameTest, FollowMarksMessageLinesAndHudMemoriesComeBackAndAnOlderTextHasNone)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3(1, 0, 2));
    rts_object_c* b = place(*tank, "Bravo", CVector3(3, 0, 4));
    rts_object_c* r = place(*rock, "Stone", CVector3(10, 0, 10));
    a->state_flags |= OBJECT_STATE_POINTED;
    r->state_flags |= OBJECT_STATE_POINTED;
    field->post_notice("Reactor \"North\" lost\r\nat dawn");
    field->set_clocks(-1.0, 12.25f);
    level.set_level_time(3725.9);
    field->post_notice("Second line");
    auto* memo = new MemoWindow("Memo");
    field->hud().add(memo);
    field->hud().add(new rts_window_c("Plain")); // keeps nothing: no line
    memo->on = true;
    memo->distance = 41.2345678f;
    const auto id = [](const rts_object_c* o) { return std::to_string(o->get_id()); };
    const std::string first = text();
    EXPECT_NE(first.find("\tFollow " + id(r) + " " + id(a) + "\r\n"), std::string::npos) << first; // list order
    EXPECT_EQ(first.find("\tWindow x506c61696e"), std::string::npos);
    EXPECT_NE(first.find("\tWindow x4d656d6f 1 41.2345695\r\nEndEnvironment"), std::string::npos) << first;
    write_seed("interface.sav", first);

    // The game goes on: every one of them changes.
    a->state_flags &= ~OBJECT_STATE_POINTED;
    b->state_flags |= OBJECT_STATE_POINTED;
    field->post_notice("Later");
    memo->on = false;
    memo->distance = 1.0f;
    ASSERT_FALSE(load_savegame_text(level, first, "save").has_value());
    for (const char* name : {"Alpha", "Stone"})
        EXPECT_NE(field->find_object(name)->state_flags & OBJECT_STATE_POINTED, 0u) << name;
    EXPECT_EQ(field->find_object("Bravo")->state_flags & OBJECT_STATE_POINTED, 0u);
    const auto& log = field->speech_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_STREQ(log[0].text.c_str(), "Reactor \"North\" lost\r\nat dawn");
    EXPECT_EQ(log[0].tick_time, 0.0f);
    EXPECT_EQ(log[0].level_time, 0.0f);
    EXPECT_STREQ(log[1].text.c_str(), "Second line");
    EXPECT_EQ(log[1].tick_time, 12.25f);
    EXPECT_EQ(log[1].level_time, 3725.9f);
    EXPECT_TRUE(memo->on);
    EXPECT_EQ(memo->distance, 41.2345678f);
    EXPECT_EQ(text(), first); // save, load, save: the same bytes

    // A text without the lines, and one naming an element this interface does not have.
    std::string older;
    for (std::size_t at = 0; at < first.size();) {
        const std::size_t end = first.find('\n', at) + 1;
        const std::string line = first.substr(at, end - at);
        if (line.rfind("\tFollow", 0) != 0 && line.rfind("\tMessage", 0) != 0 && line.rfind("\tWindow", 0) != 0)
            older += line;
        at = end;
    }
    memo->distance = 9.0f;
    ASSERT_FALSE(load_savegame_text(level, older, "save").has_value());
    for (const char* name : {"Alpha", "Bravo", "Stone"})
        EXPECT_EQ(field->find_object(name)->state_flags & OBJECT_STATE_POINTED, 0u) << name;
    EXPECT_TRUE(field->speech_log().empty());
    EXPECT_EQ(memo->distance, 9.0f);
    std::string elsewhere = first;
    elsewhere.replace(elsewhere.find("x4d656d6f"), 9, "x4f74686572"); // "Other"
    ASSERT_FALSE(load_savegame_text(level, elsewhere, "save").has_value());
    EXPECT_EQ(memo->distance, 9.0f);
    EXPECT_EQ(field->speech_log().size(), 2u);
}

// The view's distance is saved as it stands while the pointer is off the scene (an older text held 0
// then), and a 0 in an older text leaves the view's distance as it is.
TEST_F(SavegameTest, TheViewsDistanceIsSavedWithThePointerOffTheSceneAndAnOlderZeroLeavesItAlone)
{
    field->set_pointer_in_scene(false);
    field->set_focus_distance(123.456787f);
    const std::string saved = text();
    EXPECT_NE(saved.find("\tTargetDistance 123.456787\r\n"), std::string::npos) << saved;
    field->set_focus_distance(7.0f);
    ASSERT_FALSE(load_savegame_text(level, saved, "save").has_value());
    EXPECT_EQ(field->get_stored_focus_distance(), 123.456787f);
    EXPECT_EQ(text(), saved);

    std::string older = saved;
    older.replace(older.find("TargetDistance 123.456787"), 25, "TargetDistance 0");
    field->set_focus_distance(7.0f);
    ASSERT_FALSE(load_savegame_text(level, older, "save").has_value());
    EXPECT_EQ(field->get_stored_focus_distance(), 7.0f);
}

// A side's power is summed by each tick's side step, after the objects have used the last sum; a load
// sums it again over the loaded objects, so the first tick after it runs short of power as the saved
// game would have.
TEST_F(SavegameTest, ALoadGivesTheSidesThePowerTheSavedGameHad)
{
    const auto kind = [&](const char* name, float power) {
        auto* p = new rts_object_c(name, &level, red);
        p->power = power; // supply positive, consumption negative
        level.add_object(p);
        return p;
    };
    rts_object_c* plant = kind("Plant", 5.0f);
    rts_object_c* works = kind("Works", -10.0f);
    rts_object_c* station = kind("Station", 20.0f);
    place(*plant, "North plant", CVector3());
    place(*works, "Works", CVector3(5, 0, 0));
    red->update(0.0f, 0.05f);
    ASSERT_EQ(red->get_power_factor(), 0.5f);
    const std::string saved = text();

    place(*station, "Station", CVector3(9, 0, 0));
    red->update(0.05f, 0.05f);
    ASSERT_EQ(red->get_power_factor(), 1.0f);
    ASSERT_FALSE(load_savegame_text(level, saved, "save").has_value());
    EXPECT_EQ(red->get_power_supply(), 5.0f);
    EXPECT_EQ(red->get_power_consumption(), 10.0f);
    EXPECT_EQ(red->get_power_factor(), 0.5f);
}

// A carried object goes on from where it went aboard: its running state comes back with the load (its
// clock and launch times, its behaviour and guns), and the transporter stays free for the next passenger.
// Save, load, save gives the same bytes; an older text's cargo line still reads.
TEST_F(SavegameTest, ACarriedObjectKeepsItsRunningStateAndHoldsItsTransporter)
{
    rts_object_c* carrier_type = add_transporter_type();
    rts_object_c* carrier = place(*carrier_type, "Whale", CVector3(0, 0, 0));
    rts_object_c* rider = place(*tank, "Rider", CVector3(0, 0, 8));
    rider->time = 12.5f;
    rider->last_launch = 3.25f;
    rider->last_build = 1.0f / 3.0f;
    carrier->take_aboard(field, rider);
    rider->state_flags &= ~OBJECT_STATE_ACTIVE;
    ASSERT_EQ(carrier->get_cargo().size(), 1u);
    // Aboard, the passenger no longer holds the transporter: it is free for the next one.
    ASSERT_EQ(carrier->get_behaviour()->get_occupant().Get(), nullptr);
    const std::string saved = text();
    EXPECT_NE(saved.find("\r\n\t\tCargoExact "), std::string::npos) << saved;

    const auto error = load_savegame_text(level, saved, "save");
    ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
    rts_object_c* whale = field->find_object("Whale");
    ASSERT_NE(whale, nullptr);
    ASSERT_EQ(whale->get_cargo().size(), 1u);
    const rts_object_c* back = whale->get_cargo()[0];
    EXPECT_EQ(back->time, 12.5f);
    EXPECT_EQ(back->last_launch, 3.25f);
    EXPECT_EQ(back->last_build, 1.0f / 3.0f);
    EXPECT_EQ(whale->get_behaviour()->get_occupant().Get(), nullptr);
    EXPECT_EQ(text(), saved);

    // An older text: the cargo line alone.
    std::string older;
    for (std::size_t at = 0; at < saved.size();) {
        const std::size_t end = saved.find('\n', at) + 1;
        if (saved.compare(at, 12, "\t\tCargoExact") != 0)
            older += saved.substr(at, end - at);
        at = end;
    }
    brktest::ErrorCapture errors;
    ASSERT_FALSE(load_savegame_text(level, older, "save").has_value());
    EXPECT_EQ(errors.Text(), "");
    ASSERT_EQ(field->find_object("Whale")->get_cargo().size(), 1u);
    EXPECT_EQ(field->find_object("Whale")->get_cargo()[0]->time, 0.0f);
}

TEST_F(SavegameTest, ADepotThatHoldsAHarvesterForWantOfRoomStillHoldsItAfterALoad)
{
    auto* depot_type = new rts_object_c("Dock", &level, red);
    depot_type->class_flags = OBJECT_DEPOT;
    depot_type->launch_place.position = CVector3(0, 0, 6);
    depot_type->radius = 5.0f;
    level.add_object(depot_type);
    rts_object_c* depot = place(*depot_type, "Dock 1", CVector3(0, 0, 0));
    rts_object_c* rider = place(*tank, "Hauler", CVector3(0, 0, 8));
    rider->radius = 1.0f;
    rts_object_c* blocker = place(*rock, "Boulder", CVector3(0, 0, 6));
    blocker->radius = 60.0f; // over the launch point and every place round it
    depot->take_aboard(field, rider);
    rider->state_flags &= ~OBJECT_STATE_ACTIVE;
    ASSERT_EQ(depot->get_cargo().size(), 1u) << "launched although nowhere was free";
    ASSERT_NE(depot->state_flags & OBJECT_STATE_UNLOADING, 0u);
    const std::string saved = text();

    const auto error = load_savegame_text(level, saved, "save");
    ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
    rts_object_c* back = field->find_object("Dock 1");
    ASSERT_EQ(back->get_cargo().size(), 1u);
    EXPECT_NE(back->state_flags & OBJECT_STATE_UNLOADING, 0u);
    EXPECT_EQ(text(), saved);
}

// A factory whose launch point is taken keeps the product it made for its paid entry, taken from its
// kind's pool with what that instance kept from its last life. A load makes it again as it was, and the
// pool stays as saved: the factory's next tick after the load writes the text of its next tick without
// one, and the product comes out as it would have.
TEST_F(SavegameTest, AHeldFactorysWaitingProductComesBackAsItWasAndItsKindsPoolAsSaved)
{
    // What the factory makes: a side's class prototype, with a gun and its held shot.
    rts_object_c* runner = add_runner_type();
    ASSERT_NE(runner, nullptr);
    rts_object_c* factory_type = add_factory_type();
    red->production_efficiency = 1000.0f;
    // Two fallen runners wait in the pool, each with a radius of its own: the product takes the last.
    rts_object_c* fallen[] = {place(*runner, "Fallen A", CVector3(3, 0, 3)),
                              place(*runner, "Fallen B", CVector3(3, 0, 3))};
    fallen[0]->radius = 2.5f;
    fallen[1]->radius = 1.5f;
    for (rts_object_c* gone : fallen) {
        field->remove_object(gone);
        gone->state_flags &= ~OBJECT_STATE_ACTIVE;
        gone->release();
    }
    rts_object_c* works = place(*factory_type, "Works 1", CVector3());
    works->rebuild_product_templates({runner});
    rts_object_c* blocker = place(*rock, "Boulder", CVector3(0, 0, 6));
    blocker->radius = 3.0f;
    ASSERT_TRUE(works->build_object(runner, "Made", 0, true));
    float time = 1.0f;
    const auto tick = [&] {
        time += 0.05f;
        ASSERT_TRUE(field->find_object("Works 1")->update(field, time, 0.05f));
    };
    tick();
    ASSERT_EQ(works->get_queue_spent().at(0), 10.0); // paid, held
    ASSERT_EQ(runner->get_pool_count(), 1u) << "the product was not taken from the pool";
    const std::string saved = text();
    tick();
    const std::string after = text();

    time -= 0.05f;
    const auto error = load_savegame_text(level, saved, "save");
    ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
    EXPECT_EQ(text(), saved);
    tick();
    EXPECT_EQ(text(), after);
    ASSERT_EQ(runner->get_pool_count(), 1u);
    // The place frees: out comes the product, with the radius its instance kept.
    rts_object_c* boulder = field->find_object("Boulder");
    field->remove_object(boulder);
    boulder->state_flags &= ~OBJECT_STATE_ACTIVE;
    boulder->release();
    tick();
    const rts_object_c* made = field->find_object("Made");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->radius, 1.5f);
    EXPECT_EQ(runner->get_pool_count(), 1u);
    EXPECT_TRUE(field->find_object("Works 1")->get_queue_ids().empty());

    // A waiting product that names no entry of the queue is refused before the level is touched: the
    // game plays on as it was.
    const std::string keyword = "\t\tWaitingProduct ";
    const std::size_t at = saved.find(keyword);
    ASSERT_NE(at, std::string::npos);
    const std::size_t id_at = at + keyword.size();
    const std::string stray = saved.substr(0, id_at) + "999" + saved.substr(saved.find(' ', id_at));
    const std::string playing = text();
    const auto refused = load_savegame_text(level, stray, "save");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "Invalid object state!");
    EXPECT_EQ(text(), playing);
}

// A recycled factory offers the products of its last life until its products are next set: a load gives
// them back to the pool's waiting instances and to a held factory's waiting product, so that an order to
// the factory is taken or refused as in the saved game. The game goes on after each save and the
// instance's products are set anew (to none) before the load.
TEST_F(SavegameTest, ARecycledFactoryOffersTheProductsOfItsLastLifeAfterALoad)
{
    rts_object_c* runner = add_runner_type();
    ASSERT_NE(runner, nullptr);
    // The factory's kind is a side's class prototype, as the products a savegame names are.
    CMemoryFileProvider files;
    files.Add("works.cls", "OBJECT_CLASS\nAddObject Works works.obj\n");
    files.Add("works.obj", "OBJECT\nCost 10\nFactory 1\n");
    ASSERT_TRUE(red->execute_command("AddObjectClass Factories works.cls"));
    rts_object_c* works_type = red->object_classes().back()->get_head();
    ASSERT_NE(works_type, nullptr);
    works_type->launch_place.position = CVector3(0, 0, 6);
    works_type->radius = 5.0f;
    red->production_efficiency = 1000.0f;
    const std::vector<rts_object_c*> last_life = {runner};
    const auto retire = [&](rts_object_c* o) {
        field->remove_object(o);
        o->state_flags &= ~OBJECT_STATE_ACTIVE;
        o->release();
    };
    rts_object_c* works = place(*works_type, "Works 1", CVector3());
    works->rebuild_product_templates({runner, works_type});
    // A fallen factory waits in its kind's pool, the runner among its products.
    rts_object_c* fallen = place(*works_type, "Fallen", CVector3(40, 0, 0));
    fallen->rebuild_product_templates({runner});
    retire(fallen);
    ASSERT_EQ(works_type->get_pool_count(), 1u);

    // The pool's waiting instance.
    {
        const std::string saved = text();
        rts_object_c* reused = place(*works_type, "Reused", CVector3(40, 0, 0));
        ASSERT_EQ(reused->product_templates(), last_life);
        reused->rebuild_product_templates({});
        const auto error = load_savegame_text(level, saved, "save");
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
        EXPECT_EQ(text(), saved);
        ASSERT_EQ(works_type->get_pool_count(), 1u);
        rts_object_c* back = place(*works_type, "Back", CVector3(40, 0, 0));
        EXPECT_EQ(back->product_templates(), last_life);
        EXPECT_TRUE(back->build_object(runner, "Ordered", 0, true)) << "the order was refused";
        retire(back);
    }

    // A held factory's waiting product, taken from that pool.
    works = field->find_object("Works 1");
    place(*rock, "Boulder", CVector3(0, 0, 6))->radius = 3.0f;
    ASSERT_TRUE(works->build_object(works_type, "Made", 0, true));
    ASSERT_TRUE(works->update(field, 1.05f, 0.05f));
    ASSERT_EQ(works->get_queue_spent().at(0), 10.0) << "paid, held";
    ASSERT_EQ(works_type->get_pool_count(), 0u) << "the product was not taken from the pool";
    const std::string saved = text();
    const auto made_one = [&]() -> rts_object_c* {
        for (rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
            if (o->get_name() == "Made")
                return o;
        return nullptr;
    };
    const auto launch = [&] {
        retire(field->find_object("Boulder"));
        for (float time = 1.1f; time < 2.0f && made_one() == nullptr; time += 0.05f)
            ASSERT_TRUE(field->find_object("Works 1")->update(field, time, 0.05f));
    };
    launch();
    rts_object_c* made = made_one();
    ASSERT_NE(made, nullptr) << "the product did not come out";
    ASSERT_EQ(made->product_templates(), last_life);
    made->rebuild_product_templates({});
    const auto error = load_savegame_text(level, saved, "save");
    ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
    EXPECT_EQ(text(), saved);
    launch();
    made = made_one();
    ASSERT_NE(made, nullptr) << "the product did not come out after the load";
    EXPECT_EQ(made->product_templates(), last_life);

    // A text without the products' lines (an older one) loads; its waiting instances offer none.
    std::string older;
    std::size_t start = 0;
    while (start < saved.size()) {
        const std::size_t end = saved.find('\n', start);
        const std::string line = saved.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        if (line.find("WaitingProductTemplate ") == std::string::npos)
            older += line;
        start = end == std::string::npos ? saved.size() : end + 1;
    }
    ASSERT_NE(older, saved);
    brktest::ErrorCapture errors;
    const auto older_error = load_savegame_text(level, older, "save");
    ASSERT_FALSE(older_error.has_value()) << savegame_error_text(*older_error);
    EXPECT_EQ(errors.Text(), "");
    EXPECT_EQ(text(), older);
}

// Every line of running state, an object's and a carried object's (a runner with a gun and its held shot
// aboard a carrier, and a held factory with its waiting product, one in the field and one aboard), is
// checked against the object the load makes for it before the level is touched: a word too many, a word
// too few or one put in between (a damaged text, or one of another build whose objects keep other words)
// is refused, naming the file, the line and the object, and the game plays on as it was.
TEST_F(SavegameTest, ARunningStateLineOfAWordTooManyOrTooFewIsRefusedBeforeTheLevelIsTouched)
{
    rts_object_c* runner = add_runner_type();
    ASSERT_NE(runner, nullptr);
    rts_object_c* factory_type = add_factory_type();
    rts_object_c* carrier_type = add_transporter_type();
    red->production_efficiency = 1000.0f;
    // Two factories, each held by a boulder on its launch point with the product it made.
    const char* factories[] = {"Works 1", "Works 2"};
    for (int i = 0; i < 2; ++i) {
        rts_object_c* works = place(*factory_type, factories[i], CVector3(40.0f * i, 0, 0));
        works->rebuild_product_templates({runner});
        place(*rock, i == 0 ? "Boulder 1" : "Boulder 2", CVector3(40.0f * i, 0, 6))->radius = 3.0f;
        ASSERT_TRUE(works->build_object(runner, i == 0 ? "Made 1" : "Made 2", 0, true));
        ASSERT_TRUE(works->update(field, 1.05f, 0.05f));
        ASSERT_EQ(works->get_queue_spent().at(0), 10.0) << "paid, held";
    }
    place(*runner, "Guard", CVector3(-20, 0, 0));
    rts_object_c* whale = place(*carrier_type, "Whale", CVector3(0, 0, -30));
    for (const char* name : {"Rider", "Works 2"}) {
        rts_object_c* passenger =
            std::string(name) == "Rider" ? place(*runner, name, CVector3(0, 0, -24)) : field->find_object(name);
        whale->take_aboard(field, passenger);
        passenger->state_flags &= ~OBJECT_STATE_ACTIVE;
    }
    ASSERT_EQ(whale->get_cargo().size(), 2u);
    const std::string saved = text();
    ASSERT_NE(saved.find("\t\tCargoAssembleTemplate "), std::string::npos) << "the carried factory's queue";
    // The text as written loads and gives itself back.
    {
        brktest::ErrorCapture errors;
        const auto error = load_savegame_text(level, saved, "save");
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
        EXPECT_EQ(errors.Text(), "");
        EXPECT_EQ(text(), saved);
    }
    struct line_t {
        const char* keyword;
        const char* object; // the object whose line it is
    };
    const line_t lines[] = {{"\t\tExact ", "Works 1"},
                            {"\t\tWaitingProduct ", "Works 1"},
                            {"\t\tHeldShots ", "Guard"},
                            {"\t\tCargoExact ", "Rider"},
                            {"\t\tCargoHeldShots ", "Rider"},
                            {"\t\tCargoExact ", "Works 2"},
                            {"\t\tCargoWaitingProduct ", "Works 2"}};
    for (const line_t& l : lines) {
        // The object's block, then its line (a carried object's after its Cargo line).
        const bool carried = std::string(l.keyword).find("Cargo") != std::string::npos;
        const std::size_t block = saved.find(carried ? "\t\tCargo \"" + std::string(l.object) + "\""
                                                     : "\tBeginObject \"" + std::string(l.object) + "\"");
        ASSERT_NE(block, std::string::npos) << l.object;
        const std::size_t start = saved.find(l.keyword, block);
        ASSERT_NE(start, std::string::npos) << l.keyword << l.object;
        const std::size_t end = saved.find("\r\n", start);
        const std::string line = saved.substr(start, end - start);
        const std::size_t first_word = line.find(' ', line.find_first_not_of('\t')) + 1;
        const std::size_t second_word = line.find(' ', first_word) + 1;
        ASSERT_NE(second_word, std::string::npos) << line;
        const int number =
            static_cast<int>(std::count(saved.begin(), saved.begin() + static_cast<long>(start), '\n')) + 1;
        const std::string edits[][2] = {
            {"a word too many", line + " 0"},
            {"a word too few", line.substr(0, line.rfind(' '))},
            {"a word put in between", line.substr(0, second_word) + "0 " + line.substr(second_word)}};
        for (const auto& [what, edited] : edits) {
            SCOPED_TRACE(std::string(l.keyword) + l.object + ": " + what);
            const std::string damaged = saved.substr(0, start) + edited + saved.substr(end);
            brktest::ErrorCapture errors;
            const auto error = load_savegame_text(level, damaged, "save");
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(savegame_error_text(*error),
                      "save:" + std::to_string(number) + ": Invalid object state! (" + l.object + ")");
            EXPECT_EQ(text(), saved) << "the level was touched";
            EXPECT_EQ(errors.Text(), "");
        }
    }
}

// An attack whose only target, a shot, is finished while the order waits in the queue would read back as a
// finished record, which does nothing and which the queue drops: the text leaves it out, so that a newly
// made level that loads the text saves the text it loaded. An older text that holds such an order, its
// Target line bare, still loads, without it.
TEST_F(SavegameTest, AnAttackWhoseOnlyTargetIsFinishedIsLeftOutAndANewLevelSavesTheTextItLoaded)
{
    rts_object_c* a = place(*tank, "Alpha", CVector3(1, 0, 2));
    rts_object_c* b = place(*tank, "Bravo", CVector3(3, 0, 2));
    rts_object_c* shot = place(*shell, "Shot", CVector3(0, 0, 9));
    field->orders().add_attack({shot}, {a}, false, true);
    field->orders().add_move({b}, CVector3(5, 0, 5), false, true); // an order after it
    shot->state_flags |= OBJECT_STATE_DESTROYED;
    ASSERT_EQ(field->orders().get_count(), 2u);
    const std::string saved = text();
    EXPECT_EQ(saved.find("\t\tType 3\r\n"), std::string::npos) << "the finished attack is written";
    EXPECT_NE(saved.find("\t\tType 1\r\n"), std::string::npos) << "the move is not written";

    // A newly made level of the same layout: its level, side and environment get the same ids.
    RecordingRenderer fresh_renderer;
    rts_layout_c fresh{"Test", &fresh_renderer, nullptr, nullptr, nullptr, nullptr, ""};
    fresh.add_species(new rts_species_c("Red", &fresh));
    fresh.add_environment(new rts_environment_c("Field", &fresh, &fresh_renderer, nullptr, nullptr));
    for (const char* name : {"Tank", "Rock", "Shell"})
        fresh.add_object(
            new rts_object_c(name, &fresh, std::string(name) == "Rock" ? nullptr : fresh.species()[0].get()));
    fresh.find_object("Shell")->class_flags = OBJECT_MISSILE;
    const auto saved_by_fresh = [&fresh] {
        std::string out;
        const auto error = build_savegame_text(fresh, out);
        return error ? "error " + error->message : out;
    };
    const auto error = load_savegame_text(fresh, saved, "save");
    ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
    EXPECT_EQ(saved_by_fresh(), saved);

    // The older text: the attack with its bare Target line before the move.
    const std::string order = "\r\n\tBeginOrder\r\n\t\tType 1\r\n";
    const std::size_t move = saved.find(order);
    ASSERT_NE(move, std::string::npos);
    const std::string older =
        saved.substr(0, move) + "\r\n\tBeginOrder\r\n\t\tType 3\r\n\t\tSource " + std::to_string(a->get_id()) +
        "\r\n\t\tTarget\r\n\t\tDestination {0 0 0}\r\n\t\tFlags 4\r\n\tEndOrder" + saved.substr(move);
    brktest::ErrorCapture errors;
    const auto older_error = load_savegame_text(fresh, older, "save");
    ASSERT_FALSE(older_error.has_value()) << savegame_error_text(*older_error);
    EXPECT_EQ(errors.Text(), "");
    EXPECT_EQ(saved_by_fresh(), saved);
    clear_environments_of(fresh);
}

// A text of an earlier build whose kind carried a gun it no longer carries loads into the current build:
// the words of that gun (an object's running state, its held shot, its kind's pooled instances) are read
// and dropped; its shot template, which took an id and a place among the pools' parts, has gone, so the
// sides made after it have other ids (found by name) and the parts' pools stand at other places (the
// templates keep what they hold, and a shot the text names by a part's place is left out). What the
// current build saves right after the load loads again and gives itself back.
TEST_F(SavegameTest, AnEarlierBuildsTextWhoseKindLostItsGunLoadsWithoutIt)
{
    // The class both builds load: a post that carried a gun in the earlier one, and an armed runner.
    const auto add_class = [](rts_species_c& side, bool post_armed) {
        CMemoryFileProvider files;
        files.Add("posts.cls", "OBJECT_CLASS\nAddObject Post post.obj\nAddObject Runner runner.obj\n");
        files.Add("post.obj",
                  std::string("OBJECT\nCost 10\n") +
                      (post_armed ? "AddGun Cannon pellet.obj RANGE=50 FIELD_OF_FIRE=360 POSITION={0 0 0}\n" : ""));
        files.Add(
            "runner.obj",
            "OBJECT\nCost 10\nMilitary 1\nAddGun Cannon pellet.obj RANGE=50 FIELD_OF_FIRE=360 POSITION={0 0 0}\n");
        files.Add("pellet.obj", "OBJECT\nMissile 1\n");
        EXPECT_TRUE(side.execute_command("AddObjectClass Posts posts.cls"));
        return side.object_classes().back()->get_head();
    };
    rts_object_c* post = add_class(*red, true);
    ASSERT_EQ(post->get_behaviour()->get_gun_count(), 1u);
    rts_object_c* runner = post->get_next();
    // A side made after the class: its id counts the post's shot template.
    level.add_species(new rts_species_c("Blue", &level));

    place(*post, "Base", CVector3(0, 0, 0));
    // A fallen post waits in its kind's pool with its held shot; a runner's shell is in flight while no
    // runner stands, so that the text names its template by its place among the parts.
    rts_object_c* ruin = place(*post, "Ruin", CVector3(20, 0, 0));
    ruin->radius = 2.5f;
    field->remove_object(ruin);
    ruin->state_flags &= ~OBJECT_STATE_ACTIVE;
    ruin->release();
    place(*runner->get_behaviour()->get_guns()[0]->get_shot_prototype(), "Pellet", CVector3(0, 0, 9));
    const std::string earlier = text();
    ASSERT_NE(earlier.find(" PART="), std::string::npos) << earlier;

    // The current build's level of the same layout, whose post carries no gun.
    RecordingRenderer current_renderer;
    rts_layout_c current{"Test", &current_renderer, nullptr, nullptr, nullptr, nullptr, ""};
    current.add_species(new rts_species_c("Red", &current));
    current.add_environment(new rts_environment_c("Field", &current, &current_renderer, nullptr, nullptr));
    for (const char* name : {"Tank", "Rock", "Shell"})
        current.add_object(
            new rts_object_c(name, &current, std::string(name) == "Rock" ? nullptr : current.species()[0].get()));
    current.find_object("Shell")->class_flags = OBJECT_MISSILE;
    rts_object_c* current_post = add_class(*current.species()[0], false);
    ASSERT_EQ(current_post->get_behaviour()->get_gun_count(), 0u);
    current.add_species(new rts_species_c("Blue", &current));
    ASSERT_NE(current.species()[1]->get_id(), level.species()[1]->get_id());
    const auto saved_by_current = [&current] {
        std::string out;
        const auto error = build_savegame_text(current, out);
        return error ? "error " + error->message : out;
    };

    {
        brktest::ErrorCapture errors;
        const auto error = load_savegame_text(current, earlier, "save");
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
        EXPECT_EQ(errors.Text(), "*** RTS Warning [Pellet]: Could not find object!\n");
    }
    rts_environment_c& current_field = *current.environments()[0];
    const rts_object_c* base = current_field.find_object("Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->get_behaviour()->get_gun_count(), 0u);
    for (const rts_object_c* o = current_field.get_head(); o != nullptr; o = o->get_next())
        EXPECT_FALSE(o->is_projectile()) << o->get_name();
    ASSERT_EQ(current_post->get_pool_count(), 1u);
    rts_object_c* back = current_post->clone();
    EXPECT_STREQ(back->get_name().c_str(), "Ruin");
    EXPECT_EQ(back->radius, 2.5f);
    back->release();

    const std::string loaded = saved_by_current();
    {
        brktest::ErrorCapture errors;
        const auto error = load_savegame_text(current, loaded, "save");
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
        EXPECT_EQ(errors.Text(), "");
    }
    EXPECT_EQ(saved_by_current(), loaded);
    clear_environments_of(current);
}

// A carrier aboard another keeps its own cargo: each of its passengers is written after it, naming it as
// its carrier, and a load puts them back aboard it in their order with their running state. Save, load,
// save gives the same bytes.
TEST_F(SavegameTest, ACarriedCarriersOwnCargoComesBackAboardIt)
{
    rts_object_c* carrier_type = add_transporter_type();
    rts_object_c* whale = place(*carrier_type, "Whale", CVector3(0, 0, 0));
    rts_object_c* ferry = place(*carrier_type, "Ferry", CVector3(0, 0, 6));
    const auto board = [&](rts_object_c* carrier, rts_object_c* passenger) {
        carrier->take_aboard(field, passenger);
        passenger->state_flags &= ~OBJECT_STATE_ACTIVE;
    };
    rts_object_c* first = place(*tank, "First", CVector3(0, 0, 8));
    rts_object_c* second = place(*tank, "Second", CVector3(0, 0, 9));
    rts_object_c* deck = place(*tank, "Deck", CVector3(0, 0, 10));
    first->time = 12.5f;
    second->energy = 0.25f;
    board(ferry, first);
    board(ferry, second);
    board(whale, ferry);
    board(whale, deck); // the outer carrier's next passenger follows the inner carrier's cargo
    const uint32_t ferry_id = ferry->get_id();
    const std::vector<uint32_t> inner = {first->get_id(), second->get_id()};
    const std::vector<uint32_t> outer = {ferry_id, deck->get_id()};
    const float ferry_filled = ferry->get_filled();
    const std::string saved = text();
    EXPECT_NE(saved.find("\t\tCargo \"Second\" ID=" + std::to_string(inner[1]) + " IN=" + std::to_string(ferry_id) +
                         " SPECIES="),
              std::string::npos)
        << saved;
    EXPECT_EQ(saved.find(" IN=" + std::to_string(whale->get_id())), std::string::npos) << saved;

    const auto error = load_savegame_text(level, saved, "save");
    ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
    const auto ids_of = [](const rts_object_c& carrier) {
        std::vector<uint32_t> ids;
        for (const rts_object_c* o : carrier.get_cargo())
            ids.push_back(o->get_id());
        return ids;
    };
    const rts_object_c* whale_back = field->find_object("Whale");
    ASSERT_NE(whale_back, nullptr);
    EXPECT_EQ(ids_of(*whale_back), outer);
    ASSERT_FALSE(whale_back->get_cargo().empty());
    const rts_object_c& ferry_back = *whale_back->get_cargo()[0];
    EXPECT_EQ(ids_of(ferry_back), inner);
    ASSERT_EQ(ferry_back.get_cargo().size(), 2u);
    EXPECT_STREQ(ferry_back.get_cargo()[0]->get_name().c_str(), "First");
    EXPECT_EQ(ferry_back.get_cargo()[0]->time, 12.5f);
    EXPECT_EQ(ferry_back.get_cargo()[1]->energy, 0.25f);
    EXPECT_EQ(ferry_back.get_filled(), ferry_filled);
    EXPECT_EQ(text(), saved);
}

// An invention stays researched when its class has left the side's research options (a mission script
// may take it off the tree): a load gives it back, with the options as saved; an older text, without the
// line, reads as before.
TEST_F(SavegameTest, AnInventionWhoseClassLeftTheOptionsStaysResearched)
{
    CMemoryFileProvider files;
    files.Add("ideas.icl", "INVENTION_CLASS\nAddInvention Idea idea.inv\nAddInvention Other idea.inv\n");
    files.Add("plans.icl", "INVENTION_CLASS\nAddInvention Plan idea.inv\n");
    files.Add("idea.inv", "INVENTION\nCost 10\n");
    ASSERT_TRUE(red->execute_command("AddInventionClass Ideas ideas.icl"));
    ASSERT_TRUE(red->execute_command("AddInventionClass Plans plans.icl"));
    rts_invention_c* other = red->find_invention("Other");
    rts_invention_c* plan = red->find_invention("Plan");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(plan, nullptr);
    other->apply();
    red->collect_research_options({plan->get_invention_class()}); // Ideas left the tree
    const std::string saved = text();
    EXPECT_NE(saved.find("\tInvented \"Other\" CLASS=\"Ideas\"\r\n"), std::string::npos) << saved;

    red->collect_research_options({other->get_invention_class(), plan->get_invention_class()});
    plan->apply();
    const auto error = load_savegame_text(level, saved, "save");
    ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
    EXPECT_TRUE(other->is_researched());
    EXPECT_FALSE(red->find_invention("Idea")->is_researched());
    EXPECT_FALSE(plan->is_researched());
    ASSERT_EQ(red->research_options().size(), 1u);
    EXPECT_EQ(red->research_options()[0], plan->get_invention_class());
    EXPECT_EQ(text(), saved);

    std::string older = saved;
    older.erase(older.find("\tInvented "), older.find('\n', older.find("\tInvented ")) + 1 - older.find("\tInvented "));
    ASSERT_FALSE(load_savegame_text(level, older, "save").has_value());
    EXPECT_FALSE(other->is_researched());
}

TEST_F(SavegameTest, ALiveBeamIsSavedWithTheGunThatDrivesItAndGoesBackToItOnALoad)
{
    // A laser gun keeps its beam in the environment while it fires; what it hits, and the groups that
    // aim at it, name it by its id.
    auto* laser = new rts_object_c("Laser", &level, red);
    auto* ray = new rts_object_c("Ray", &level, red);
    ray->class_flags = OBJECT_LASER;
    laser->get_behaviour()->add_gun("ray", "Laser_Gun", 0.0f, CVector3(), CVector3(0, 0, 1), 6.2831855f, 100.0f, 5.0f,
                                    3.0f, 1.0f, 0.5f, ray, laser, 0.0f);
    level.add_object(laser);
    rts_object_c* gunner = place(*laser, "Gunner", CVector3());
    place(*rock, "Mark", CVector3(0, 0, 20));
    rts_gun_c& gun = *gunner->get_behaviour()->get_guns()[0];
    ASSERT_TRUE(gun.fire_laser(field, 1.0f, 0.05f, R<rts_object_c>(field->find_object("Mark"))));
    ASSERT_NE(gun.get_beam(), nullptr);
    const uint32_t beam_id = gun.get_beam()->get_id();
    const std::string saved = text();
    const std::string beam_line = "ID=" + std::to_string(beam_id) +
                                  " SPECIES=\"Red\" SHOOTER=" + std::to_string(gunner->get_id()) +
                                  " GUN=0 BEAM=1 TYPE=\"Ray\"";
    ASSERT_NE(saved.find(beam_line), std::string::npos) << saved;

    ASSERT_FALSE(load_savegame_text(level, saved, "save").has_value());
    const rts_gun_c& back = *field->find_object("Gunner")->get_behaviour()->get_guns()[0];
    ASSERT_NE(back.get_beam(), nullptr);
    EXPECT_EQ(back.get_beam(), field->find_object_by_id(beam_id));
    EXPECT_TRUE(back.is_beam_active());
    EXPECT_FALSE(back.is_beam_stopped());
    EXPECT_EQ(back.get_beam()->get_behaviour()->get_target().Get(), field->find_object("Mark"));
    EXPECT_EQ(text(), saved);

    // An older text, without the beam: the gun comes back without one and starts it at its next shot.
    const std::size_t begin = saved.rfind("\r\n\tBeginObject", saved.find(beam_line));
    const std::size_t end = saved.find("\tEndObject\r\n", begin) + 12;
    const std::string older = saved.substr(0, begin) + saved.substr(end);
    brktest::ErrorCapture errors;
    ASSERT_FALSE(load_savegame_text(level, older, "save").has_value());
    EXPECT_EQ(errors.Text(), "");
    const rts_gun_c& fresh = *field->find_object("Gunner")->get_behaviour()->get_guns()[0];
    EXPECT_EQ(fresh.get_beam(), nullptr);
    EXPECT_FALSE(fresh.is_beam_active());
    for (const rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
        EXPECT_FALSE(o->is_projectile()) << o->get_name();
}

// A shot in flight whose gun no object of its environment carries names the gun of an object of another
// environment, whose block may follow the shot's (here: the second environment's gunner, for a shot and
// a beam in the first). The load makes both all the same, the beam going back to its gun. A SHOOTER that
// names no object of the text, or a shot, is no text the game writes: refused, naming the shot's line, and
// the game plays on; a gun that is not there, or a beam of a gun that is no laser gun, is left out as
// before.
TEST_F(SavegameTest, AShotWhoseShooterStandsInALaterEnvironmentComesBackWithTheLoad)
{
    auto* hill = new rts_environment_c("Hill", &level, &renderer, nullptr, nullptr);
    level.add_environment(hill);
    auto* gunner_type = new rts_object_c("Gunner", &level, red);
    auto* bolt = new rts_object_c("Bolt", &level, red); // the bullet gun's own shot prototype
    bolt->class_flags = OBJECT_MISSILE;
    auto* ray = new rts_object_c("Ray", &level, red);
    ray->class_flags = OBJECT_LASER;
    gunner_type->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 1.0f, 100.0f, 5.0f,
                                          3.0f, 1.0f, 0.5f, bolt, gunner_type, 0.0f);
    gunner_type->get_behaviour()->add_gun("ray", "Laser_Gun", 0.0f, CVector3(), CVector3(0, 0, 1), 6.2831855f, 100.0f,
                                          5.0f, 3.0f, 1.0f, 0.5f, ray, gunner_type, 0.0f);
    level.add_object(gunner_type);
    rts_object_c* gunner = gunner_type->clone();
    gunner->name = "Gunner";
    hill->add_object(gunner);
    rts_object_c* mark = place(*rock, "Mark", CVector3(0, 0, 20));
    rts_object_c* shot = place(*bolt, "Shot", CVector3(1, 2, 3));
    shot->linear_velocity = CVector3(0, 0, 40);
    shot->get_behaviour()->set_target(R<rts_object_c>(mark));
    rts_gun_c& laser = *gunner->get_behaviour()->get_guns()[1];
    ASSERT_TRUE(laser.fire_laser(field, 1.0f, 0.05f, R<rts_object_c>(mark)));
    ASSERT_NE(laser.get_beam(), nullptr);
    const uint32_t shot_id = shot->get_id(), beam_id = laser.get_beam()->get_id();

    const std::string saved = text();
    const std::string by = " SPECIES=\"Red\" SHOOTER=" + std::to_string(gunner->get_id());
    const std::string shot_line = "\tBeginObject \"Shot\" ID=" + std::to_string(shot_id) + by + " GUN=0";
    const std::string beam_line = "ID=" + std::to_string(beam_id) + by + " GUN=1 BEAM=1";
    ASSERT_NE(saved.find(shot_line), std::string::npos) << saved;
    ASSERT_NE(saved.find(beam_line), std::string::npos) << saved;
    ASSERT_GT(saved.find("\"Gunner\" ID="), saved.find(beam_line)) << "the shooter's block follows the shots'";
    const auto line_of = [&saved](const std::string& what) {
        const std::size_t at = saved.find(what);
        return static_cast<int>(std::count(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    };
    const auto replace = [&saved](const std::string& from, const std::string& to) {
        std::string t = saved;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct case_t {
        const char* name;
        std::string text;
        std::string refusal; // empty: the text loads
        bool with_shot, with_beam;
    };
    const case_t cases[] = {
        {"as the game wrote it", saved, "", true, true},
        {"a shooter no object of the text",
         replace(shot_line, shot_line.substr(0, shot_line.find(" SHOOTER=")) + " SHOOTER=999999 GUN=0"),
         "hand.sav:" + std::to_string(line_of(shot_line)) + ": Could not find object! (999999)", false, false},
        {"a shot as the shooter",
         replace(shot_line,
                 shot_line.substr(0, shot_line.find(" SHOOTER=")) + " SHOOTER=" + std::to_string(beam_id) + " GUN=0"),
         "hand.sav:" + std::to_string(line_of(shot_line)) + ": Could not find object! (" + std::to_string(beam_id) +
             ")",
         false, false},
        {"a gun that is not there", replace(shot_line, shot_line.substr(0, shot_line.size() - 1) + "7"), "", false,
         true},
        {"a beam of a bullet gun", replace(beam_line, "ID=" + std::to_string(beam_id) + by + " GUN=0 BEAM=1"), "", true,
         false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = view_of(*field);
        const auto hill_before = view_of(*hill);
        brktest::ErrorCapture errors;
        const auto error = load_savegame_text(level, c.text, "hand.sav");
        if (!c.refusal.empty()) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(savegame_error_text(*error), c.refusal);
            EXPECT_EQ(view_of(*field), before);
            EXPECT_EQ(view_of(*hill), hill_before);
            continue;
        }
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
        // A left-out shot is warned of, as before.
        EXPECT_EQ(errors.Text().empty(), c.with_shot && c.with_beam) << errors.Text();
        const auto in_field = [this](uint32_t id) -> const rts_object_c* {
            for (const rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
                if (o->get_id() == id)
                    return o;
            return nullptr;
        };
        const rts_object_c* back = in_field(shot_id);
        EXPECT_EQ(back != nullptr && back->get_prototype() == bolt, c.with_shot);
        const rts_object_c* beam = in_field(beam_id);
        const rts_gun_c& gun = *hill->find_object("Gunner")->get_behaviour()->get_guns()[1];
        EXPECT_EQ(beam != nullptr, c.with_beam);
        EXPECT_EQ(gun.get_beam(), beam);
        EXPECT_EQ(gun.is_beam_active(), c.with_beam);
        if (c.with_shot && c.with_beam) {
            EXPECT_EQ(back->get_behaviour()->get_target().Get(), field->find_object("Mark"));
            EXPECT_EQ(text(), saved);
        }
    }
    // The beam goes with its gun, before the fixture empties the environments in their order.
    hill->find_object("Gunner")->get_behaviour()->cease_fire_all();
}

namespace {

// The opponents' maker while a row builds a side with a computer opponent.
struct SavegameOpponentMakerScope {
    SavegameOpponentMakerScope() { computer_opponent::register_maker(); }
    ~SavegameOpponentMakerScope() { world_hooks::register_ai_maker(nullptr); }
};

std::string savegame_object_fields(const rts_object_c* o)
{
    if (o == nullptr)
        return "missing";
    const rts_behaviour_c& b = *o->get_behaviour();
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s id %u type %s side %s class %s states %x time %.9g energy %.9g filled %.9g mode %d harvest %d "
                  "engaged %d source %u docking %d dock %u occupant %u target %u cargo %zu",
                  o->get_name().c_str(), o->get_id(), o->get_prototype()->get_name().c_str(),
                  o->get_species() != nullptr ? o->get_species()->get_name().c_str() : "-",
                  o->get_object_class() != nullptr ? o->get_object_class()->get_name().c_str() : "-",
                  o->state_flags & ~OBJECT_STATE_ACTIVE, static_cast<double>(o->time), static_cast<double>(o->energy),
                  static_cast<double>(o->get_filled()), b.get_mode(), b.get_harvest_state(),
                  b.is_harvest_engaged() ? 1 : 0, b.get_harvest_source().Get() ? b.get_harvest_source()->get_id() : 0u,
                  b.get_docking_state(), b.get_dock().Get() ? b.get_dock()->get_id() : 0u,
                  b.get_occupant().Get() ? b.get_occupant()->get_id() : 0u,
                  b.get_target().Get() ? b.get_target()->get_id() : 0u, o->get_cargo().size());
    std::string out = line;
    for (const rts_object_c* c : o->get_cargo())
        out += " [" + savegame_object_fields(c) + "]";
    return out;
}

} // namespace

// A table of running worlds: each row builds a small one, saves it, loads the text back and saves
// again. The two texts are the same bytes, and what the row is about reads the same after the load.
TEST_F(SavegameTest, EachRunningWorldOfTheTableSavesLoadsAndSavesTheSameText)
{
    SavegameOpponentMakerScope opponents; // a side made from here on has a computer opponent
    CMemoryFileProvider files;
    files.Add("ideas.icl", "INVENTION_CLASS\nAddInvention Idea idea.inv\n");
    files.Add("plans.icl", "INVENTION_CLASS\nAddInvention Plan idea.inv\n");
    files.Add("idea.inv", "INVENTION\nCost 10\n");

    // The prototypes the rows share.
    auto* gunner_type = new rts_object_c("Gunner", &level, red);
    auto* bolt = new rts_object_c("Bolt", &level, red); // the gun's own shot prototype
    bolt->class_flags = OBJECT_MISSILE;
    gunner_type->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 1.0f, 100.0f, 5.0f,
                                          3.0f, 1.0f, 0.5f, bolt, gunner_type, 0.0f);
    auto* carrier_type = new rts_object_c("Carrier", &level, red);
    carrier_type->class_flags = OBJECT_TRANSPORTER;
    carrier_type->capacity = 4.0f;
    auto* harvester_type = new rts_object_c("Harvester", &level, red);
    harvester_type->class_flags = OBJECT_HARVESTER;
    harvester_type->capacity = 10.0f;
    auto* blaster_type = new rts_object_c("Blaster", &level, red);
    // The template of what the blast releases: a side's, but of no class and not one of the level's.
    blaster_type->set_obliterator(new rts_object_c("Obliterator", &level, red), 2);
    for (rts_object_c* p : {gunner_type, carrier_type, harvester_type, blaster_type})
        level.add_object(p);
    red->retail_ratio = 0.5f;
    tank->cost = 100.0f;
    tank->class_flags |= OBJECT_SELLABLE;
    tank->composition_duration = 2.0f;
    rts_species_c* blue = nullptr;

    const auto named = [&](const char* name) { return field->find_object(name); };
    const auto exact = [](double value) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.17g", value);
        return std::string(digits);
    };
    // A gunner and its bolt in flight towards a mark; the shots in flight with what they keep.
    const auto fire = [&] {
        rts_object_c* gunner = place(*gunner_type, "Gunner", CVector3());
        rts_object_c* s = place(*bolt, "Shot", CVector3(1, 2, 3));
        s->linear_velocity = CVector3(0, 0, 40);
        s->time = 0.35f;
        s->get_behaviour()->set_target(R<rts_object_c>(place(*rock, "Mark", CVector3(0, 0, 20))));
        return gunner;
    };
    const auto shots = [&] {
        std::string out;
        for (const rts_object_c* o = field->get_head(); o != nullptr; o = o->get_next())
            if (o->is_projectile())
                out += savegame_object_fields(o) + " at " + exact(o->position.z) + " speed " +
                       exact(o->linear_velocity.z) + (o->get_prototype() == bolt ? " bolt" : " other") + "\n";
        return out;
    };
    struct row_t {
        const char* name;
        std::function<void()> build;
        std::function<std::string()> fields;
    };
    const std::vector<row_t> rows = {
        {"a shot in flight", [&] { fire(); }, shots},
        {"a shot whose gunner has gone",
         [&] {
             // The gunner is destroyed and leaves the game: no gun of the level fires bolts any more.
             rts_object_c* gunner = fire();
             field->remove_object(gunner);
             gunner->state_flags &= ~OBJECT_STATE_ACTIVE;
             gunner->release();
         },
         shots},
        {"an object half sold",
         [&] {
             rts_object_c* shop = place(*tank, "Shop", CVector3());
             shop->energy = 0.8f;
             shop->time = 10.0f;
             shop->sell(true);
             shop->time = 11.0f;
         },
         [&] { return savegame_object_fields(named("Shop")) + " fund " + exact(red->get_fund()); }},
        {"a hidden object", [&] { place(*tank, "Ghost", CVector3(4, 0, 4))->state_flags |= OBJECT_STATE_HIDDEN; },
         [&] {
             const rts_object_c* ghost = named("Ghost");
             return savegame_object_fields(ghost) +
                    (ghost != nullptr && (ghost->state_flags & OBJECT_STATE_HIDDEN) != 0 ? " hidden" : " shown");
         }},
        {"an obliterator of a blast",
         [&] {
             rts_object_c* blast = place(*blaster_type, "Blast", CVector3());
             rts_object_c* o = blast->get_obliterator()->clone();
             o->name = "Obliterator";
             o->position = CVector3(2, 0, 2);
             field->add_object(o);
             // Another one aboard a transporter: a cargo line of no class.
             rts_object_c* aboard = blast->get_obliterator()->clone();
             aboard->name = "Passenger";
             field->add_object(aboard);
             place(*carrier_type, "Whale", CVector3())->take_aboard(field, aboard);
             aboard->state_flags &= ~OBJECT_STATE_ACTIVE;
         },
         [&] {
             const rts_object_c* o = named("Obliterator");
             const rts_object_c* blast = named("Blast");
             return savegame_object_fields(o) + "\n" + savegame_object_fields(named("Whale")) +
                    " prototype of the blast's template " +
                    (o != nullptr && blast != nullptr && o->get_prototype() == blast->get_obliterator()->get_prototype()
                         ? "yes"
                         : "no");
         }},
        {"classless cargo",
         [&] {
             rts_object_c* whale = place(*carrier_type, "Whale", CVector3());
             rts_object_c* stone = place(*rock, "Stone", CVector3(0, 0, 5));
             whale->take_aboard(field, stone);
             stone->state_flags &= ~OBJECT_STATE_ACTIVE;
         },
         [&] {
             const rts_object_c* whale = named("Whale");
             return savegame_object_fields(whale) + (whale != nullptr && whale->get_cargo().size() == 1 &&
                                                             whale->get_cargo()[0]->get_prototype() == rock
                                                         ? " rock aboard"
                                                         : " no rock aboard");
         }},
        {"a research class dropped from the options",
         [&] {
             ASSERT_TRUE(red->execute_command("AddInventionClass Ideas ideas.icl"));
             ASSERT_TRUE(red->execute_command("AddInventionClass Plans plans.icl"));
             red->find_invention("Idea")->apply();
             red->collect_research_options({red->find_invention("Plan")->get_invention_class()});
         },
         [&] {
             std::string out = red->find_invention("Idea")->is_researched() ? "idea researched" : "idea lost";
             out += red->find_invention("Plan")->is_researched() ? ", plan researched" : ", plan open";
             for (const rts_invention_class_c* c : red->research_options())
                 out += std::string(", option ") + c->get_name().c_str();
             return out;
         }},
        {"a unit docking",
         [&] {
             rts_object_c* whale = place(*carrier_type, "Whale", CVector3());
             rts_object_c* rider = place(*tank, "Rider", CVector3(0, 0, 30));
             rider->get_behaviour()->begin_docking(R<rts_object_c>(whale));
             rider->get_behaviour()->step_sequence(field);
         },
         [&] { return savegame_object_fields(named("Rider")) + "\n" + savegame_object_fields(named("Whale")); }},
        {"a unit harvesting",
         [&] {
             rts_object_c* stone = place(*rock, "Stone", CVector3(0, 0, 5));
             rts_object_c* digger = place(*harvester_type, "Digger", CVector3());
             digger->fill_fraction = 0.375f;
             rts_behaviour_c& b = *digger->get_behaviour();
             b.set_harvest_source(R<rts_object_c>(stone));
             b.set_harvest_engaged(true);
             b.set_harvest_state(3);
             stone->get_behaviour()->set_occupied(true);
         },
         [&] {
             return savegame_object_fields(named("Digger")) + "\n" + savegame_object_fields(named("Stone")) +
                    (named("Stone") != nullptr && named("Stone")->get_behaviour()->is_occupied() ? " occupied" : "");
         }},
        {"an opponent in the middle of its plans",
         [&] {
             blue = new rts_species_c("Blue", &level);
             level.add_species(blue);
             blue->set_fund(500.0);
             ASSERT_NE(computer_opponent::of(blue), nullptr);
             cAIOpponent& ai = *computer_opponent::of(blue);
             ai.CreateEnvData(); // as the mission script does first
             ai.Init();
             for (float time : {0.0f, 0.35f, 0.7f}) // three of its steps
                 blue->update(time, 0.05f);
             ASSERT_EQ(ai.GetStepCount(), 3u);
             ai.GetEnvData(field)->tasks().AddTask(
                 new cTaskCommon0Repair(place(*tank, "Broken", CVector3()), nullptr, &level, blue));
         },
         [&] {
             cAIOpponent* ai = computer_opponent::of(blue);
             if (ai == nullptr)
                 return std::string("no opponent");
             uint32_t words[2] = {0, 0};
             ai->GetRandomWords(words);
             std::string out = "clock " + exact(blue->get_ai_clock()) + " time " + exact(blue->get_ai_time()) +
                               " steps " + std::to_string(ai->GetStepCount()) + " words " + std::to_string(words[0]) +
                               " " + std::to_string(words[1]);
             for (cList<cAIEnvData>::Node* n = ai->env_data().GetHead(); n != nullptr; n = n->next)
                 for (cList<cAnyTask>::Node* t = n->element->tasks().tasks().GetHead(); t != nullptr; t = t->next)
                     out += std::string(", task ") + t->element->GetName().c_str() + " on " +
                            (t->element->GetObject() != nullptr ? t->element->GetObject()->get_name().c_str() : "-");
             return out;
         }},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        clear_environments();
        row.build();
        const std::string fields = row.fields();
        const std::string first = text();
        const auto error = load_savegame_text(level, first, "save");
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
        EXPECT_EQ(text(), first);
        EXPECT_EQ(row.fields(), fields);
    }
}

namespace {

// The level of the damaged running-state rows: two environments, "Field" and "Hill", each running the
// world simulation, made the same way every time (its level, sides and environments take the same ids),
// so that a text one saves loads into another as into itself. In each environment two walls of three of
// Red's walkers on the move (groups holding their goals), two scouts moving alone (units holding
// theirs), a scout on its way through the environment's portal (linked to the other's: a teleport
// record) and a harvester at an ore field (a harvest record); in the field a carrier with a scout aboard.
// Blue has a computer opponent with a repair task and an empty group of defenders in each environment.
// Deleting it leaves the level, as the player does, and deletes it.
class TwoWorldsLevel {
public:
    TwoWorldsLevel()
    {
        red_ = new rts_species_c("Red", &level_);
        level_.add_species(red_);
        {
            SavegameOpponentMakerScope opponents; // Blue's alone
            blue_ = new rts_species_c("Blue", &level_);
            level_.add_species(blue_);
        }
        for (const char* name : {"Field", "Hill"}) {
            auto* environment = new rts_environment_c(name, &level_, &renderer_, nullptr, nullptr);
            auto* scene = new scene_c("S", &renderer_);
            scene->far_clip_plane = 40000.0f;
            environment->set_scene(scene);
            level_.add_environment(environment);
        }
        walker_ = kind("Walker", "Wall");
        scout_ = kind("Scout", "");
        gate_ = kind("Gate", "");
        gate_->class_flags = OBJECT_PORTAL;
        gate_->portal_radius = 10.0f;
        gate_->teleporting_duration = 0.1f;
        gate_->teleporting_interval = 0.5f;
        gate_->launch_place.position = CVector3(0, 0, 20);
        harvester_ = kind("Harvester", "");
        harvester_->class_flags = OBJECT_HARVESTER;
        harvester_->capacity = 20.0f;
        harvester_->harvest_place = CVector3(0, 0, 3);
        red_->hydrogenium_quality = 1.0f;
        ore_ = kind("Ore", "", nullptr);
        ore_->resource_kind = RESOURCE_HYDROGENIUM;
        ore_->capacity = 1000.0f;
        ore_->fill_fraction = 1.0f;
        carrier_ = kind("Carrier", "");
        carrier_->class_flags = OBJECT_TRANSPORTER;
        carrier_->capacity = 4.0f;
        // The opponent's data of each environment, as a mission script sets it up first.
        cAIOpponent& ai = *computer_opponent::of(blue_);
        ai.CreateEnvData();
        ai.Init();
    }
    ~TwoWorldsLevel() { level_.leave(); }

    // The units and their orders, played for a few ticks so that every group and mover holds its goal.
    void start()
    {
        std::vector<rts_object_c*> gates;
        for (const auto& environment : level_.environments()) {
            rts_environment_c& e = *environment;
            std::vector<rts_object_c*> walls[2], scouts;
            for (int i = 0; i < 3; ++i) {
                walls[0].push_back(put(e, *walker_, CVector3(8.0f * i, 0, 0)));
                walls[1].push_back(put(e, *walker_, CVector3(8.0f * i, 0, 40)));
            }
            for (int i = 0; i < 2; ++i)
                scouts.push_back(put(e, *scout_, CVector3(-30.0f, 0, 12.0f * i)));
            e.get_world()->move_group(walls[0], CVector3(200, 0, 150), &e, 0, false);
            e.get_world()->move_group(walls[1], CVector3(-150, 0, 220), &e, 0, false);
            e.get_world()->move_group(scouts, CVector3(-120, 0, -160), &e, 0, false);
            gates.push_back(put(e, *gate_, CVector3(80, 0, -80)));
            e.get_world()->teleport_objects({put(e, *scout_, CVector3(120, 0, -80))}, gates.back(), &e);
            e.get_world()->harvest({put(e, *harvester_, CVector3(-60, 0, -100))},
                                   {put(e, *ore_, CVector3(-60, 0, -130))}, &e);
        }
        gates[0]->portal_link(level_.environments()[1].get(), gates[1]);
        gates[1]->portal_link(level_.environments()[0].get(), gates[0]);
        rts_environment_c& field = *level_.environments()[0];
        rts_object_c* passenger = put(field, *scout_, CVector3(40, 0, -40));
        put(field, *carrier_, CVector3(40, 0, -40))->take_aboard(&field, passenger);
        passenger->state_flags &= ~OBJECT_STATE_ACTIVE;
        carried_ = passenger->get_id();
        play(5);
        // The opponent's plans, given after the ticks (whose steps would run the task), as the text holds them.
        cAIOpponent& ai = *computer_opponent::of(blue_);
        for (const auto& environment : level_.environments()) {
            cAIEnvData& data = *ai.GetEnvData(environment.get());
            data.tasks().AddTask(new cTaskCommon0Repair(environment->get_head(), nullptr, &level_, blue_));
            data.groups().AddElement(new cAIGroup(&level_, blue_, environment.get(), AI_GROUP_DEFENDERS));
        }
    }
    // The id of the scout aboard the carrier.
    uint32_t carried() const { return carried_; }

    void play(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            time_ += static_cast<float>(rts_layout_c::kTickStep);
            level_.update(time_, static_cast<float>(rts_layout_c::kTickStep));
        }
    }

    std::string text()
    {
        std::string out;
        const auto error = build_savegame_text(level_, out);
        return error ? "error " + error->message : out;
    }
    std::optional<savegame_error_t> load(const std::string& text) { return load_savegame_text(level_, text, "save"); }

private:
    rts_object_c* kind(const char* name, const char* formation) { return kind(name, formation, red_); }
    rts_object_c* kind(const char* name, const char* formation, rts_species_c* side)
    {
        auto* p = new rts_object_c(name, &level_, side);
        p->formation = formation;
        p->radius = 2.0f;
        bounds_c box;
        box.minimum = CVector3(-1.5f, -1.5f, -1.5f);
        box.maximum = CVector3(1.5f, 1.5f, 1.5f);
        p->set_bounding_box(box);
        rts_body_settings_t settings;
        settings.linear_velocity = 20.0f;
        settings.linear_acceleration = 40.0f;
        settings.angular_velocity = 90.0f;
        settings.angular_acceleration = 180.0f;
        settings.avoidance = true;
        rts_apply_body_settings(*p->get_body(), settings);
        level_.add_object(p);
        return p;
    }
    static rts_object_c* put(rts_environment_c& environment, rts_object_c& kind_of, const CVector3& at)
    {
        rts_object_c* o = kind_of.clone();
        o->position = at;
        o->get_body()->set_position(at);
        o->get_body()->set_goal_point(at);
        environment.add_object(o);
        return o;
    }

    RecordingRenderer renderer_;
    rts_layout_c level_{"Worlds", &renderer_, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c* red_ = nullptr;
    rts_species_c* blue_ = nullptr;
    rts_object_c* walker_ = nullptr;
    rts_object_c* scout_ = nullptr;
    rts_object_c* gate_ = nullptr;
    rts_object_c* harvester_ = nullptr;
    rts_object_c* ore_ = nullptr;
    rts_object_c* carrier_ = nullptr;
    uint32_t carried_ = 0;
    float time_ = 0.0f;
};

// The simulation world in every environment made while it lives.
struct SimulationWorldsScope {
    SimulationWorldsScope() { simulation::register_world_maker(); }
    ~SimulationWorldsScope() { world_simulation::register_world_maker(nullptr); }
};

// The words of one line of a text (after its keyword) and the text with them changed.
struct text_line_t {
    std::size_t at = 0, end = 0; // the keyword's first character and the line's end (before "\r\n")
    std::string keyword;
    std::vector<std::string> words;

    text_line_t(const std::string& text, const std::string& key, std::size_t from)
    {
        at = text.find(key, from);
        EXPECT_NE(at, std::string::npos) << key;
        end = text.find("\r\n", at);
        keyword = key;
        std::istringstream in(text.substr(at + key.size(), end - at - key.size()));
        for (std::string word; in >> word;)
            words.push_back(word);
    }
    // The text with this line made of `changed` words.
    std::string in(const std::string& text, const std::vector<std::string>& changed) const
    {
        std::string line = keyword;
        for (const std::string& word : changed)
            line += " " + word;
        return text.substr(0, at) + line + text.substr(end);
    }
    // The text with this line's word at `place` made `word`.
    std::string changed(const std::string& text, std::size_t place, const std::string& word) const
    {
        std::vector<std::string> changed_words = words;
        changed_words.at(place) = word;
        return in(text, changed_words);
    }
    // This line's first `count` words.
    std::vector<std::string> first_words(std::size_t count) const
    {
        return std::vector<std::string>(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count));
    }
    // This line's words with a word left over after them.
    std::vector<std::string> one_word_longer() const
    {
        std::vector<std::string> longer = words;
        longer.push_back("0");
        return longer;
    }
    // The text without this line.
    std::string left_out(const std::string& text) const { return text.substr(0, at) + text.substr(end + 2); }
    // The text with a copy of this line made of `copy` words, after the line or before it.
    std::string doubled(const std::string& text, const std::vector<std::string>& copy, bool after) const
    {
        std::string copied = keyword;
        for (const std::string& word : copy)
            copied += " " + word;
        copied += "\r\n";
        const std::size_t place = after ? end + 2 : at;
        return text.substr(0, place) + copied + text.substr(place);
    }
};

// The places in a World line's words that the rows change, walked as the world writes them (this level
// has no attachment records): each group's first word, its members' ids and bindings and its goal, each
// harvest and teleport record's environment, and each unit holding a goal with its goal.
struct world_places_t {
    struct group_t {
        std::size_t first = 0, goal = 0;
        std::vector<std::size_t> members, bindings;
    };
    std::size_t goals = 0;
    std::vector<std::size_t> movers; // the lone movers' ids
    std::vector<group_t> groups;
    std::vector<std::size_t> harvest_environments, teleport_environments;
    std::vector<std::pair<std::size_t, std::size_t>> holders; // the unit's id, its goal

    explicit world_places_t(const std::vector<std::string>& w)
    {
        std::size_t at = 1; // the time
        const auto count = [&] { return static_cast<std::size_t>(std::stoul(w.at(at++))); };
        goals = count();
        at += 4 * goals;
        for (std::size_t m = count(); m > 0; --m)
            movers.push_back(at++);
        at += count(); // docking
        for (std::size_t g = count(); g > 0; --g) {
            group_t group;
            group.first = at;
            at += 2; // formation, leader
            const std::size_t members = count();
            for (std::size_t m = 0; m < members; ++m) {
                group.members.push_back(at + m);
                group.bindings.push_back(at + members + m);
            }
            at += 2 * members;
            at += count() + 1 + 3 + 8 + 1; // targets, their dissolved flag, destination, flags, radius
            group.goal = at++;
            at += 9 + 1 + 1 + 1 + 3; // orientation, gun word, slowest speed, attack style, style states
            groups.push_back(group);
        }
        for (std::size_t h = count(); h > 0; --h) {
            at += count(); // the harvesters
            at += count(); // the sources
            harvest_environments.push_back(at++);
            at += 2; // the dissolved flags
        }
        for (std::size_t t = count(); t > 0; --t) {
            at += count(); // the travellers
            teleport_environments.push_back(at++);
            at += 4; // the portal, the gate, finished and dissolved flags
        }
        EXPECT_EQ(count(), 0u) << "an attachment record";
        at += 2 * count(); // the shots and their targets
        for (std::size_t h = count(); h > 0; --h, at += 2)
            holders.push_back({at, at + 1});
        EXPECT_EQ(at, w.size());
    }
};

// The places in an OpponentPlans line's words that the rows change, walked as the opponent writes them:
// each environment's id, each task's class name and each group's kind.
struct opponent_places_t {
    std::vector<std::size_t> environments, task_names, group_kinds;

    explicit opponent_places_t(const std::vector<std::string>& w)
    {
        std::size_t at = 5; // the counters
        const auto count = [&] { return static_cast<std::size_t>(std::stoul(w.at(at++))); };
        at += 3 * count(); // each side's id, priority and status
        for (std::size_t e = count(); e > 0; --e) {
            environments.push_back(at++);
            for (std::size_t t = count(); t > 0; --t, at += 6) // name, objects, state, weight, unit name
                task_names.push_back(at);
            for (std::size_t g = count(); g > 0; --g) {
                group_kinds.push_back(at++);
                at += 2 * count() + 4; // the members with their ids, target, size limits, state
            }
        }
        EXPECT_EQ(at, w.size());
    }
};

// The lines in which two texts differ, for a short message ("" when they are the same).
std::string differing_lines(const std::string& a, const std::string& b)
{
    std::istringstream in_a(a), in_b(b);
    std::string out, line_a, line_b;
    for (int line = 1; in_a || in_b; ++line) {
        const bool more_a = static_cast<bool>(std::getline(in_a, line_a));
        const bool more_b = static_cast<bool>(std::getline(in_b, line_b));
        if (!more_a && !more_b)
            break;
        if (!more_a || !more_b || line_a != line_b)
            out += "line " + std::to_string(line) + ":\n  " + (more_a ? line_a : "(none)") + "\n  " +
                   (more_b ? line_b : "(none)") + "\n";
    }
    return out;
}

} // namespace

// A save whose World or OpponentPlans line is damaged (cut short, a word left over, a goal held twice, a
// goal beyond those of the line or below -1, a unit of another environment or aboard a carrier named, a
// harvest or teleport record of an environment other than the line's own, an opponent's plans for an
// environment it keeps no data for, a task of no class or a group of no kind) loads with a warning exactly
// as the same text with that line left out loads: the text saved after the load is the same. Of a line
// given twice the last copy that reads whole is read, and a damaged copy is warned of. The game then plays
// on for 800 ticks and is left, and a good save loads after it, into a new level and into the level that
// played the damaged one. The guard rows: a save's own lines, and a line given twice, load and write back
// unchanged.
TEST(SavegameRunningStateTest, ADamagedWorldOrOpponentLineLoadsAsTheTextWithoutItAndThePlayGoesOn)
{
    const SimulationWorldsScope worlds;
    std::string good;
    uint32_t carried = 0;
    {
        TwoWorldsLevel level;
        level.start();
        good = level.text();
        carried = level.carried();
    }
    const text_line_t field(good, "\tWorld", good.rfind("BeginEnvironment \"Field\""));
    const text_line_t hill(good, "\tWorld", good.rfind("BeginEnvironment \"Hill\""));
    const text_line_t plans(good, "\tOpponentPlans", 0);
    const world_places_t in_field(field.words), in_hill(hill.words);
    const opponent_places_t in_plans(plans.words);
    // Both worlds hold goals of two groups and of four units (two lone scouts, the harvester and the
    // traveller), a harvest and a teleport record; the opponent holds a task and a group in each.
    for (const auto& [line, places] : {std::pair{&field, &in_field}, std::pair{&hill, &in_hill}}) {
        ASSERT_EQ(places->groups.size(), 2u) << good;
        ASSERT_EQ(places->movers.size(), 2u) << good;
        ASSERT_EQ(places->holders.size(), 4u) << good;
        ASSERT_EQ(places->harvest_environments.size(), 1u) << good;
        ASSERT_EQ(places->teleport_environments.size(), 1u) << good;
        for (const auto& g : places->groups) {
            ASSERT_NE(line->words.at(g.goal), "-1") << good;
            ASSERT_EQ(g.members.size(), 3u);
        }
    }
    ASSERT_EQ(in_plans.environments.size(), 2u) << good;
    ASSERT_EQ(in_plans.task_names.size(), 2u) << good;
    ASSERT_EQ(in_plans.group_kinds.size(), 2u) << good;
    const auto& w = field.words;
    // The environments' ids, as the records name them.
    const std::string field_id = w.at(in_field.teleport_environments[0]);
    const std::string hill_id = hill.words.at(in_hill.teleport_environments[0]);
    ASSERT_NE(field_id, hill_id);
    for (const std::string& id : {field_id, hill_id}) {
        ASSERT_NE(id, "0");
        ASSERT_NE(id, "99"); // the id of no environment below
    }
    const auto cut = [&](const text_line_t& line, std::size_t words) { return line.in(good, line.first_words(words)); };
    const auto longer = [&](const text_line_t& line) { return line.in(good, line.one_word_longer()); };
    const auto& group = in_field.groups[0];
    // A bound member of the field's first group, replaced by the id of a unit of the hill.
    std::size_t bound = 0;
    while (bound < group.bindings.size() && w.at(group.bindings[bound]) != "1")
        ++bound;
    ASSERT_LT(bound, group.bindings.size()) << good;
    struct row_t {
        const char* name;
        std::string text;
        std::string loads_as; // the text it loads as
        const char* warning;
    };
    const char* const kWorld = "Invalid world state!";
    const char* const kOpponent = "Invalid opponent state!";
    const std::size_t field_teleport = in_field.teleport_environments[0];
    const std::size_t field_harvest = in_field.harvest_environments[0];
    const std::string without_field = field.left_out(good);
    const std::string without_hill = hill.left_out(good);
    const std::string without_plans = plans.left_out(good);
    const std::vector<row_t> rows = {
        {"guard: the save's own lines", good, good, nullptr},
        {"a world cut inside a group's fields", cut(hill, in_hill.groups[0].first + 6), without_hill, kWorld},
        {"a world cut after a group's goal", cut(field, group.goal + 1), without_field, kWorld},
        {"a world cut after a unit's goal", cut(field, in_field.holders[0].second + 1), without_field, kWorld},
        {"a goal given to two groups", field.changed(good, in_field.groups[1].goal, w.at(group.goal)), without_field,
         kWorld},
        {"a goal given to a group and a unit", field.changed(good, in_field.holders[0].second, w.at(group.goal)),
         without_field, kWorld},
        {"a goal given to two units", field.changed(good, in_field.holders[1].second, w.at(in_field.holders[0].second)),
         without_field, kWorld},
        {"a goal beyond the line's goals", field.changed(good, group.goal, std::to_string(in_field.goals)),
         without_field, kWorld},
        {"a goal below -1", field.changed(good, group.goal, "-2"), without_field, kWorld},
        {"a unit of another environment bound into a group",
         field.changed(good, group.members[bound], hill.words.at(in_hill.groups[0].members[0])), without_field, kWorld},
        {"a unit of another environment moving alone",
         field.changed(good, in_field.movers[0], hill.words.at(in_hill.movers[0])), without_field, kWorld},
        {"a carried unit moving alone", field.changed(good, in_field.movers[0], std::to_string(carried)), without_field,
         kWorld},
        {"a world with a word left over", longer(field), without_field, kWorld},
        // A record's environment is the line's own: any other would take its objects out of, or steer them
        // in, an environment that does not hold them.
        {"a teleport record of environment 0", field.changed(good, field_teleport, "0"), without_field, kWorld},
        {"a teleport record of no environment", field.changed(good, field_teleport, "99"), without_field, kWorld},
        {"a teleport record of the other environment", field.changed(good, field_teleport, hill_id), without_field,
         kWorld},
        {"a teleport record of the hill naming the field",
         hill.changed(good, in_hill.teleport_environments[0], field_id), without_hill, kWorld},
        {"a harvest record of environment 0", field.changed(good, field_harvest, "0"), without_field, kWorld},
        {"a harvest record of no environment", field.changed(good, field_harvest, "99"), without_field, kWorld},
        {"a harvest record of the other environment", field.changed(good, field_harvest, hill_id), without_field,
         kWorld},
        {"opponent's plans cut", cut(plans, plans.words.size() / 2), without_plans, kOpponent},
        {"opponent's plans with a word left over", longer(plans), without_plans, kOpponent},
        {"opponent's plans for an environment it keeps no data for",
         plans.changed(good, in_plans.environments[1], "99"), without_plans, kOpponent},
        {"opponent's task of no class", plans.changed(good, in_plans.task_names[1], "x4e6f5461736b"), without_plans,
         kOpponent},
        {"opponent's group of no kind", plans.changed(good, in_plans.group_kinds[0], "7"), without_plans, kOpponent},
        // A line given twice: the last copy that reads whole is read.
        {"a world given twice", field.doubled(good, field.words, true), good, nullptr},
        {"a world given twice, the second cut", field.doubled(good, field.first_words(group.goal + 1), true), good,
         kWorld},
        {"a world given twice, the first with a word left over", field.doubled(good, field.one_word_longer(), false),
         good, kWorld},
        {"opponent's plans given twice, the second cut",
         plans.doubled(good, plans.first_words(plans.words.size() / 2), true), good, kOpponent},
        {"opponent's plans given twice, the first with a word left over",
         plans.doubled(good, plans.one_word_longer(), false), good, kOpponent},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        std::string expected;
        {
            TwoWorldsLevel level;
            brktest::ErrorCapture errors;
            const auto error = level.load(row.loads_as);
            ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
            expected = level.text();
            EXPECT_EQ(errors.Text(), "");
            if (row.loads_as != good) {
                EXPECT_NE(expected, good) << "the line left out changes nothing";
            }
        }
        {
            TwoWorldsLevel level;
            brktest::ErrorCapture errors;
            const auto error = level.load(row.text);
            ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
            EXPECT_EQ(differing_lines(level.text(), expected), "");
            if (row.warning != nullptr) {
                EXPECT_NE(errors.Text().find(row.warning), std::string::npos) << errors.Text();
            } else {
                EXPECT_EQ(errors.Text(), "");
            }
            level.play(800);
        } // left
        TwoWorldsLevel level;
        brktest::ErrorCapture errors;
        ASSERT_FALSE(level.load(good).has_value());
        EXPECT_EQ(differing_lines(level.text(), good), "");
        ASSERT_FALSE(level.load(row.text).has_value());
        level.play(800);
        errors.Clear();
        ASSERT_FALSE(level.load(good).has_value());
        EXPECT_EQ(differing_lines(level.text(), good), "");
        EXPECT_EQ(errors.Text(), "");
        level.play(20);
    }
}

namespace {

// The level of the savegame reader's fuzz harness as the game builds it: the fixture's level with the
// simulation world in its environment and a computer opponent for Red, its data made for the field and
// switched on as a mission script does.
struct RunningLevelMakersScope {
    RunningLevelMakersScope()
    {
        simulation::register_world_maker();
        computer_opponent::register_maker();
    }
    ~RunningLevelMakersScope()
    {
        world_simulation::register_world_maker(nullptr);
        world_hooks::register_ai_maker(nullptr);
    }
};

class SavegameHarnessLevelTest : public SavegameTest {
protected:
    void SetUp() override
    {
        SavegameTest::SetUp();
        cAIOpponent& opponent = *computer_opponent::of(red);
        opponent.CreateEnvData();
        opponent.Init();
    }

    RunningLevelMakersScope makers; // made before SetUp builds the side and the environment
};

} // namespace

// The fuzz harness's seeds that reach the checks of the World and OpponentPlans lines: a save of its level
// with a moving group, two units moving alone, a harvest and a teleport record, and the opponent's task and
// group, whole and damaged in the ways the reader warns of (a line cut short or with a word left over, a
// record of another environment, a goal held twice, a line given twice with one copy damaged, plans for an
// environment without data, a task of no class). Each loads with its warning, the whole one with none.
TEST_F(SavegameHarnessLevelTest, SavesWithRunningWorldsAndPlansLoadAndTheDamagedOnesWarn)
{
    rts_world_c& world = *field->get_world();
    std::vector<rts_object_c*> wall, scouts;
    for (int i = 0; i < 3; ++i) {
        wall.push_back(place(*tank, "Wall", CVector3(8.0f * i, 0, 0)));
        wall.back()->formation = "Wall";
    }
    for (int i = 0; i < 2; ++i)
        scouts.push_back(place(*tank, "Scout", CVector3(-30.0f, 0, 12.0f * i)));
    world.move_group(wall, CVector3(200, 0, 150), field, 0, false);
    world.move_group(scouts, CVector3(-120, 0, -160), field, 0, false);
    rts_object_c* harvester = place(*tank, "Harvester", CVector3(-60, 0, -100));
    harvester->class_flags |= OBJECT_HARVESTER;
    world.harvest({harvester}, {place(*rock, "Ore", CVector3(-60, 0, -130))}, field);
    rts_object_c* gate = place(*rock, "Gate", CVector3(80, 0, -80));
    gate->class_flags |= OBJECT_PORTAL;
    world.teleport_objects({place(*tank, "Traveller", CVector3(120, 0, -80))}, gate, field);
    cAIEnvData& data = *computer_opponent::of(red)->GetEnvData(field);
    data.tasks().AddTask(new cTaskCommon0Repair(harvester, nullptr, &level, red));
    data.groups().AddElement(new cAIGroup(&level, red, field, AI_GROUP_DEFENDERS));
    const std::string good = text();

    const text_line_t world_line(good, "\tWorld", 0);
    const text_line_t plans(good, "\tOpponentPlans", 0);
    const world_places_t in_world(world_line.words);
    const opponent_places_t in_plans(plans.words);
    ASSERT_EQ(in_world.groups.size(), 1u) << good;
    ASSERT_EQ(in_world.harvest_environments.size(), 1u) << good;
    ASSERT_EQ(in_world.teleport_environments.size(), 1u) << good;
    ASSERT_GE(in_world.holders.size(), 1u) << good;
    ASSERT_EQ(in_plans.task_names.size(), 1u) << good;
    ASSERT_EQ(in_plans.group_kinds.size(), 1u) << good;
    const std::size_t goal = in_world.groups[0].goal;
    const char* const kWorld = "Invalid world state!";
    const char* const kOpponent = "Invalid opponent state!";
    struct seed_t {
        const char* name;
        std::string text;
        const char* warning;
    };
    const std::vector<seed_t> seeds = {
        {"running.sav", good, nullptr},
        {"world-cut-after-a-goal.sav", world_line.in(good, world_line.first_words(goal + 1)), kWorld},
        {"world-word-left-over.sav", world_line.in(good, world_line.one_word_longer()), kWorld},
        {"world-goal-held-twice.sav", world_line.changed(good, in_world.holders[0].second, world_line.words.at(goal)),
         kWorld},
        {"world-teleport-of-environment-0.sav", world_line.changed(good, in_world.teleport_environments[0], "0"),
         kWorld},
        {"world-harvest-of-no-environment.sav", world_line.changed(good, in_world.harvest_environments[0], "99"),
         kWorld},
        {"world-twice-second-cut.sav", world_line.doubled(good, world_line.first_words(goal + 1), true), kWorld},
        {"opponent-cut.sav", plans.in(good, plans.first_words(plans.words.size() / 2)), kOpponent},
        {"opponent-task-of-no-class.sav", plans.changed(good, in_plans.task_names[0], "x4e6f5461736b"), kOpponent},
        {"opponent-environment-without-data.sav", plans.changed(good, in_plans.environments[0], "99"), kOpponent},
        {"opponent-twice-first-word-left-over.sav", plans.doubled(good, plans.one_word_longer(), false), kOpponent},
    };
    for (const seed_t& seed : seeds) {
        SCOPED_TRACE(seed.name);
        write_seed(seed.name, seed.text);
        brktest::ErrorCapture errors;
        const auto error = load_savegame_text(level, seed.text, "save");
        ASSERT_FALSE(error.has_value()) << savegame_error_text(*error);
        if (seed.warning != nullptr) {
            EXPECT_NE(errors.Text().find(seed.warning), std::string::npos) << errors.Text();
        } else {
            EXPECT_EQ(errors.Text(), "");
            EXPECT_EQ(differing_lines(text(), good), "");
        }
    }
}
