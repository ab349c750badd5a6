// The multiplayer callbacks: teams and allies from the lobby's seats, the end tests of a team game and
// a death match over the objects of every environment, the local player's id, and the game options and
// seats that GetMultiplayerInfo writes into the script's 49 variables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "script/ScriptCompound.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/levelmanager/LevelManagerTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace {

using lmtest::Crlf;
using Seat = CSavegameCatalogue::lobby_seat_t;

// The game object as the callbacks see it: host or client.
class SeatHook : public brktest::CommandLogHook {
public:
    // The callbacks ask this whether the game logic runs here; GetMultiplayerInfo's value at index
    // 1 follows it, 1 for the host and 0 for a client.
    bool RunsGameLogic() override { return host; }
    bool host = true;
};

// The sides of the level; "mp_vav5" is spelled in small letters, "MP_VAV9" and "Green" are none of
// the sixteen multiplayer sides.
constexpr const char* kSides[] = {"MP_VAV1", "MP_VAV2", "MP_Stone3", "MP_Stone4", "mp_vav5", "MP_VAV9", "Green"};

// A level of the sides above (each with the class Units and its Tank), the neutral prototype Rock and
// the environments North and South, with a game-setup record and, unless told otherwise, a game object.
class MultiplayerLevel {
public:
    // With withGameObject false the layout gets a null game object, while the game-setup record is
    // passed either way.
    explicit MultiplayerLevel(bool withGameObject = true)
    {
        // Registers everything at startup before any command below is executed.
        startup::register_all();
        files.Add("mp.spc", Crlf("SPECIES\nAddObjectClass Units units.cls\n"));
        // Nine prototypes, one per kind of object the end tests weigh: military, missile,
        // harvester, factory, builder, armed stationary post, power supply, plain stationary and
        // depot.
        files.Add("units.cls", Crlf("OBJECT_CLASS\nAddObject Tank tank.obj\nAddObject Shell shell.obj\n"
                                    "AddObject Reaper reaper.obj\nAddObject Works works.obj\n"
                                    "AddObject Crane crane.obj\nAddObject Post post.obj\n"
                                    "AddObject Power power.obj\nAddObject Lab lab.obj\nAddObject Depot depot.obj\n"));
        files.Add("tank.obj", Crlf("OBJECT\nMilitary 1\nCost 10\n"));
        files.Add("shell.obj", Crlf("OBJECT\nMissile 1\nLinearVelocity 50\nLinearAcceleration 100\n"));
        files.Add("reaper.obj", Crlf("OBJECT\nHarvester 1\n"));
        files.Add("works.obj", Crlf("OBJECT\nFactory 1\n"));
        files.Add("crane.obj", Crlf("OBJECT\nBuilder 1\n"));
        // A stationary post whose gun fires the Shell prototype.
        files.Add("post.obj",
                  Crlf("OBJECT\nStationary 1\nAddGun Main shell.obj RANGE=40 FIELD_OF_FIRE=360 POSITION={0 0 0}\n"));
        files.Add("power.obj", Crlf("OBJECT\nStationary 1\nPowerSupply 10\n"));
        files.Add("lab.obj", Crlf("OBJECT\nStationary 1\n"));
        files.Add("depot.obj", Crlf("OBJECT\nStationary 1\nDepot 1\n"));
        files.Add("rock.obj", Crlf("OBJECT\nResource FERRUM\n"));
        files.Add("space.env", Crlf("ENVIRONMENT\n"));
        // The layout lives on the heap so that the constructor's flag can choose the game-object
        // pointer it is built with.
        level = std::make_unique<rts_layout_c>("Mp", &renderer, &audio, withGameObject ? &hook : nullptr, &setup,
                                               nullptr, "");
        // Every side loads the same species file, so each has the class Units with the same nine
        // prototypes.
        for (const char* side : kSides)
            EXPECT_TRUE(level->execute_command((std::string("AddSpecies ") + side + " mp.spc").c_str())) << side;
        for (const char* line :
             {"AddObject Rock rock.obj", "AddEnvironment North space.env", "AddEnvironment South space.env"})
            EXPECT_TRUE(level->execute_command(line)) << line;
    }

    // Places an object of the side, a tank unless named (or a rock for null), in the environment.
    rts_object_c* Place(const char* environment, const char* side, const char* type = "Tank")
    {
        // A null side takes the level's own Rock prototype, which belongs to no side; any other
        // side must exist and hold the type, as the result is used without a check.
        rts_object_c* prototype =
            side != nullptr ? Side(side)->find_object_class("Units")->find_object(type) : level->find_object("Rock");
        rts_object_c* object = prototype->clone();
        // Each placement gets a fresh number, so names run "Unit 1", "Unit 2" and so on within one
        // level.
        object->name = ("Unit " + std::to_string(++placed_)).c_str();
        rts_environment_c* env = level->find_environment(environment);
        // Objects are spread along x by their number: the third placed stands at (30, 0, 0). The
        // object is launched before it is added to the environment.
        LaunchObject(*object, env, CVector3(10.0f * static_cast<float>(placed_), 0.0f, 0.0f), CVector3(), CVector3(),
                     CVector3());
        env->add_object(object);
        return object;
    }

    // Makes the level's manager over the declarations and "void run(){ body }".
    CScriptLevelManager& Script(const std::string& declarations, const std::string& body)
    {
        // The body is wrapped as the procedure run, so the body "SetTeams();" becomes "void run(){
        // SetTeams(); }" after the declarations.
        files.Add("mp.sss", Crlf(declarations + "void run(){ " + body + " }\n"));
        // Executing the LevelManager command binds the declared externals, so a badly declared
        // callback fails here.
        EXPECT_TRUE(level->execute_command("LevelManager mp.sss"));
        return Manager();
    }
    void Run() { Manager().GetScript().CallProcedure(CStr("run")); }

    // Assumes the level's manager is a script manager; the cast result is dereferenced unchecked.
    CScriptLevelManager& Manager() { return *dynamic_cast<CScriptLevelManager*>(level->get_level_manager()); }
    // Reads a script global as a long; the name must be declared in the script.
    int32_t Long(const char* name) { return Manager().GetScript().GetProgram()->FindGlobal(name)->L(); }
    rts_species_c* Side(const char* name) { return level->find_species(name); }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    SeatHook hook;
    CSavegameCatalogue setup;
    std::unique_ptr<rts_layout_c> level;

private:
    int placed_ = 0;
};

// A lobby seat with state 2 and player 0 by default; side is narrowed to a byte.
Seat MakeSeat(int side, int colour, int team, int state = 2, uint32_t player = 0)
{
    Seat s;
    s.player_id = player;
    s.side = static_cast<uint8_t>(side);
    s.colour = colour;
    s.team = team;
    s.state = state;
    return s;
}

// ---- SetTeams

const char* kSetTeams = "external void SetTeams();\n";

// Side 1 names a VAV side and side 0 a Stone side, numbered colour plus 1: seat (1, 0, 2) is
// MP_VAV1, (0, 2, 5) is MP_Stone3 and (1, 1, 2) is MP_VAV2. Lobby teams 2 and 5 become teams 3 and
// 6.
TEST(SetTeams, EachSidesAlliesAreTheSidesOfItsOwnTeamAndTeamNumbersAreTheLobbysPlusOne)
{
    MultiplayerLevel lv;
    // Three players on two teams: VAV colour 0 and VAV colour 1 on lobby team 2, Stone colour 2 alone on 5.
    lv.setup.multiplayer_game.seats = {MakeSeat(1, 0, 2), MakeSeat(0, 2, 5), MakeSeat(1, 1, 2)};
    // Allies from before the game are replaced, not added to.
    std::vector<rts_species_c*> everyone;
    for (const char* side : kSides)
        everyone.push_back(lv.Side(side));
    // Every side is made an ally of every side first, so the checks below show SetTeams replacing
    // allies rather than adding to them.
    for (rts_species_c* side : everyone)
        side->collect_allies(everyone);
    lv.Script(kSetTeams, "SetTeams();");
    lv.Run();

    rts_species_c* vav1 = lv.Side("MP_VAV1");
    rts_species_c* vav2 = lv.Side("MP_VAV2");
    rts_species_c* stone3 = lv.Side("MP_Stone3");
    EXPECT_TRUE(vav1->is_ally(vav2));
    EXPECT_TRUE(vav2->is_ally(vav1));
    EXPECT_FALSE(vav1->is_ally(stone3));
    EXPECT_FALSE(vav2->is_ally(stone3));
    EXPECT_FALSE(stone3->is_ally(vav1));
    EXPECT_FALSE(stone3->is_ally(vav2));
    // Even alone on its team, a side stays its own ally.
    EXPECT_TRUE(stone3->is_ally(stone3)); // a side is its own ally
    EXPECT_FALSE(stone3->is_ally(lv.Side("Green")));
    EXPECT_EQ(vav1->team, 3);
    EXPECT_EQ(vav2->team, 3);
    EXPECT_EQ(stone3->team, 6);
    // A side no seat plays keeps its allies and has no team.
    EXPECT_TRUE(lv.Side("Green")->is_ally(vav1));
    // Green is played by no seat, so its earlier allies survive and its team stays 0.
    EXPECT_EQ(lv.Side("Green")->team, 0);
}

// With an empty seat list the earlier alliance and the team 0 are left as they were.
TEST(SetTeams, NoSeatsChangeNothing)
{
    MultiplayerLevel lv;
    lv.Side("MP_VAV1")->collect_allies({lv.Side("MP_Stone3")});
    lv.Script(kSetTeams, "SetTeams();");
    lv.Run();
    EXPECT_TRUE(lv.Side("MP_VAV1")->is_ally(lv.Side("MP_Stone3")));
    EXPECT_EQ(lv.Side("MP_VAV1")->team, 0);
}

// Colour 8 is past the eight slots, and a side value of 2 is reported with the Stones message;
// colour 7 on side 0 names MP_Stone8, which this layout never added.
TEST(SetTeams, ASlotOutsideTheEightOrASideTheLayoutLacksIsFatal)
{
    const struct {
        Seat bad;
        const char* module;
        const char* message;
    } cases[] = {
        {MakeSeat(1, 8, 0), "", "Kiszka - nie ma takiej rasy VAV"},
        {MakeSeat(0, 8, 0), "", "Kiszka - nie ma takiej rasy Stones"},
        {MakeSeat(2, -1, 0), "", "Kiszka - nie ma takiej rasy Stones"},
        {MakeSeat(0, 7, 0), "RTS", "Could not find species!"}, // "MP_Stone8"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        MultiplayerLevel lv;
        // A valid seat comes first, so the fault lies only in the seat of the case.
        lv.setup.multiplayer_game.seats = {MakeSeat(1, 0, 0), c.bad};
        lv.Script(kSetTeams, "SetTeams();");
        // CatchFatal gives an empty result when the call ends without a fatal error.
        const auto fatal = brktest::CatchFatal([&] { lv.Run(); });
        ASSERT_TRUE(fatal.has_value());
        EXPECT_STREQ(fatal->module(), c.module);
        EXPECT_STREQ(fatal->message(), c.message);
        // Only the missing-species error carries the name of the side it looked for as its
        // location.
        if (std::string(c.module) == "RTS") {
            EXPECT_STREQ(fatal->location(), "MP_Stone8");
        }
    }
}

// ---- the end tests

const char* kEndTests = "external long CanEndTeamPlay();\nexternal long CanEndDeathMath();\nlong team; long death;\n";
// Both tests run in one call, so each case can read either result.
const char* kRunEndTests = "team = CanEndTeamPlay(); death = CanEndDeathMath();";

struct Placement {
    const char* environment;
    const char* side; // null: a rock of no side
};

// Team play may end once no more than one team numbered 1 to 8 has objects left; rocks of no side
// and sides of team 0 or 9 are not counted.
TEST(EndTests, CanEndTeamPlayOnceAtMostOneTeamHasObjectsLeft)
{
    const struct {
        const char* name;
        std::vector<Placement> objects;
        int32_t want;
    } cases[] = {
        {"nothing", {}, 1},
        {"only objects of no side", {{"North", nullptr}, {"South", nullptr}}, 1},
        {"one team, neutral objects aside", {{"North", "MP_VAV1"}, {"South", nullptr}, {"South", "MP_VAV2"}}, 1},
        {"two teams in two environments", {{"North", "MP_VAV1"}, {"South", "MP_Stone3"}}, 0},
        {"a second team behind many of the first",
         {{"North", "MP_VAV1"}, {"North", "MP_VAV2"}, {"North", "MP_VAV1"}, {"South", "MP_Stone4"}},
         0},
        {"team numbers 0 and 9 are not counted", {{"North", "MP_VAV1"}, {"North", "Green"}, {"South", "MP_VAV9"}}, 1},
        {"only sides outside 1 to 8", {{"North", "Green"}, {"South", "MP_VAV9"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh level, so objects never carry over between cases.
        MultiplayerLevel lv;
        // MP_VAV1 and MP_VAV2 on team 1, the Stones on 2 and 8, Green 0 and MP_VAV9 9.
        for (const auto& [side, team] : std::initializer_list<std::pair<const char*, int32_t>>{
                 {"MP_VAV1", 1}, {"MP_VAV2", 1}, {"MP_Stone3", 2}, {"MP_Stone4", 8}, {"Green", 0}, {"MP_VAV9", 9}})
            lv.Side(side)->team = team;
        for (const Placement& p : c.objects)
            lv.Place(p.environment, p.side);
        lv.Script(kEndTests, kRunEndTests);
        lv.Run();
        // 1 means the game may end, 0 means it goes on.
        EXPECT_EQ(lv.Long("team"), c.want);
    }
}

// A death match ignores teams: MP_VAV1 and MP_VAV2 share no team here yet still keep the game
// going. The side name is matched without regard to case, so mp_vav5 counts, while Green and
// MP_VAV9 are not among the sixteen.
TEST(EndTests, CanEndDeathMathOnceAtMostOneOfTheSixteenSidesHasObjectsLeft)
{
    const struct {
        const char* name;
        std::vector<Placement> objects;
        int32_t want;
    } cases[] = {
        {"nothing", {}, 1},
        {"one side in two environments", {{"North", "MP_VAV1"}, {"South", "MP_VAV1"}}, 1},
        {"two sides", {{"North", "MP_VAV1"}, {"South", "MP_Stone3"}}, 0},
        {"two sides of one team still fight", {{"North", "MP_VAV1"}, {"North", "MP_VAV2"}}, 0},
        {"a name in small letters counts", {{"North", "MP_Stone4"}, {"South", "mp_vav5"}}, 0},
        {"other sides do not count",
         {{"North", "MP_Stone3"}, {"North", "Green"}, {"South", "MP_VAV9"}, {"South", nullptr}},
         1},
        {"only other sides", {{"North", "Green"}, {"South", "MP_VAV9"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MultiplayerLevel lv;
        for (const Placement& p : c.objects)
            lv.Place(p.environment, p.side);
        lv.Script(kEndTests, kRunEndTests);
        lv.Run();
        EXPECT_EQ(lv.Long("death"), c.want);
    }
}

// Every object of a side keeps it in both battles but a shot and an object destroyed or being sold:
// MP_VAV1 (team 1) has a tank, MP_Stone3 (team 2) only the object of the case.
TEST(EndTests, EveryObjectOfASideButShotsAndFinishedOnesKeepsItInTheBattle)
{
    // An object standing, destroyed through destroy(false), or with its sale begun.
    enum { kStanding, kDestroyed, kSold };
    const struct {
        const char* type;
        int state;
        int32_t want;
    } cases[] = {
        {"Shell", kStanding, 1}, {"Tank", kDestroyed, 1}, {"Tank", kSold, 1},      {"Tank", kStanding, 0},
        {"Works", kStanding, 0}, {"Crane", kStanding, 0}, {"Post", kStanding, 0},  {"Reaper", kStanding, 0},
        {"Power", kStanding, 0}, {"Lab", kStanding, 0},   {"Depot", kStanding, 0}, {"Reaper", kSold, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.state == kDestroyed ? " destroyed" : c.state == kSold ? " sold" : ""));
        MultiplayerLevel lv;
        lv.Side("MP_VAV1")->team = 1;
        lv.Side("MP_Stone3")->team = 2;
        lv.Place("North", "MP_VAV1");
        rts_object_c* last = lv.Place("South", "MP_Stone3", c.type);
        // Destroyed before the script runs, so the end tests see it already finished.
        if (c.state == kDestroyed)
            last->destroy(false);
        if (c.state == kSold)
            last->state_flags |= OBJECT_STATE_SELLING; // its sale has begun
        lv.Script(kEndTests, kRunEndTests);
        lv.Run();
        EXPECT_EQ(lv.Long("death"), c.want);
        // Team play and death match agree on every case, as each pairs MP_VAV1 on team 1 with
        // MP_Stone3 on team 2.
        EXPECT_EQ(lv.Long("team"), c.want);
    }
}

// ---- GetCurPlayerID and GetMultiplayerInfo

TEST(GetCurPlayerID, AnswersTheRecordsLocalPlayerIdAndZeroWithoutARecord)
{
    // GetCurPlayerID takes no arguments and returns a long.
    const char* declarations = "external long GetCurPlayerID();\nlong id;\n";
    MultiplayerLevel lv;
    // The value is only checked to come back unchanged from the record.
    lv.setup.local_player_id = 0x7ACE0042;
    lv.Script(declarations, "id = GetCurPlayerID();");
    lv.Run();
    EXPECT_EQ(lv.Long("id"), 0x7ACE0042);

    // A level without a game-setup record.
    brktest::RecordingRenderer renderer;
    // The script sets id to 5 first, so reading 0 afterwards shows the call wrote 0 rather than
    // leaving id alone.
    lv.files.Add("id.sss", Crlf(std::string(declarations) + "void run(){ id = 5; id = GetCurPlayerID(); }\n"));
    // A layout with null audio, game object and game-setup record.
    rts_layout_c bare("Bare", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    ASSERT_TRUE(bare.execute_command("LevelManager id.sss"));
    auto* manager = dynamic_cast<CScriptLevelManager*>(bare.get_level_manager());
    manager->GetScript().CallProcedure(CStr("run"));
    EXPECT_EQ(manager->GetScript().GetProgram()->FindGlobal("id")->L(), 0);
}

// Nine option values and eight seats of five values each: 9 + 8 × 5 = 49.
constexpr int kInfo = 49;

// The declaration of GetMultiplayerInfo over 49 variables v0 to v48, which "fill" sets to 1000 + i and
// "run" passes.
std::string InfoDeclarations()
{
    // Parameters are a0 to a48, all long references, the first without a leading comma.
    std::string s = "external void GetMultiplayerInfo(";
    for (int i = 0; i < kInfo; ++i)
        s += (i ? ", long& a" : "long& a") + std::to_string(i);
    s += ");\n";
    for (int i = 0; i < kInfo; ++i)
        s += "long v" + std::to_string(i) + ";\n";
    s += "void fill(){";
    // Each variable gets 1000 plus its index, so a position the call leaves alone still reads, for
    // example, 1019 at index 19.
    for (int i = 0; i < kInfo; ++i)
        s += " v" + std::to_string(i) + " = " + std::to_string(1000 + i) + ";";
    return s + " }\n";
}

std::string InfoCall()
{
    std::string s = "GetMultiplayerInfo(";
    for (int i = 0; i < kInfo; ++i)
        s += (i ? ", v" : "v") + std::to_string(i);
    return s + ");";
}

// Refills the sentinels, runs the call and reads all 49 globals back in order; the script must
// come from Script with InfoDeclarations and InfoCall.
std::vector<int32_t> Info(MultiplayerLevel& lv)
{
    lv.Manager().GetScript().CallProcedure(CStr("fill"));
    lv.Run();
    std::vector<int32_t> values;
    for (int i = 0; i < kInfo; ++i)
        values.push_back(lv.Long(("v" + std::to_string(i)).c_str()));
    return values;
}

// Seats fill positions 9 onward, five values each: state, side, colour, team, player. The computer
// seat with state 1 gives player 0 instead of its word.
TEST(GetMultiplayerInfo, WritesTheOptionsAndTheSeatsAndLeavesTheValuesOfMissingSeats)
{
    MultiplayerLevel lv;
    CGameOptions& o = lv.setup.game_options;
    o.research = 1;
    o.repair = 0;
    o.sell = 1;
    o.no_harvest = 1;
    o.size = 2;
    o.computer_strength = 0;
    o.start_cash = 150.7f;
    o.game_type = 3;
    o.map_index = 4;
    // A human player and a computer seat, whose player word is not passed on.
    lv.setup.multiplayer_game.seats = {MakeSeat(1, 6, 2, 2, 0x5001), MakeSeat(0, 3, 1, 1, 0x5002)};
    lv.Script(InfoDeclarations(), InfoCall());
    const std::vector<int32_t> v = Info(lv);

    // Index 0 carries game type 3, index 1 the host flag and index 7 the cash 150.7 truncated to
    // 150.
    const std::vector<int32_t> head = {3, 1, 1, 0, 1, 1, 2, 150, 0};
    EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 9), head);
    EXPECT_EQ(std::vector<int32_t>(v.begin() + 9, v.begin() + 14), (std::vector<int32_t>{2, 1, 6, 2, 0x5001}));
    EXPECT_EQ(std::vector<int32_t>(v.begin() + 14, v.begin() + 19), (std::vector<int32_t>{1, 0, 3, 1, 0}));
    for (int k = 2; k < 8; ++k) {
        SCOPED_TRACE(k);
        // Seat k starts at 9 + 5 × k, so the first missing seat, k = 2, starts at 19.
        const int at = 9 + 5 * k;
        // A missing seat's state reads 66 while its other four values keep the script's sentinels.
        EXPECT_EQ(v[at], 66);
        for (int i = at + 1; i < at + 5; ++i)
            EXPECT_EQ(v[i], 1000 + i) << "position " << i << " keeps what the script passed";
    }
}

// The cash is cut toward zero, clamped to the range of a 32-bit long, and NaN gives 0.
TEST(GetMultiplayerInfo, TheStartCashIsTruncatedAndHeldWithinTheScriptsLong)
{
    // Infinities clamp to the ends of the range like any value past them.
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float cash;
        int32_t want;
    } cases[] = {
        {150.7f, 150},
        {-150.7f, -150},
        {0.9f, 0},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
        {2147483648.0f, 2147483647},
        {1e30f, 2147483647},
        {inf, 2147483647},
        {-2147483648.0f, -2147483647 - 1},
        {-1e30f, -2147483647 - 1},
        {-inf, -2147483647 - 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    MultiplayerLevel lv;
    lv.Script(InfoDeclarations(), InfoCall());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cash);
        lv.setup.game_options.start_cash = c.cash;
        // One script serves every case; Info refills the sentinels before each run, and the
        // record's cash is changed between runs.
        EXPECT_EQ(Info(lv)[7], c.want);
    }
}

// Index 1 follows the game object: host gives 1, client 0, and a level without a game object also
// gives 1.
TEST(GetMultiplayerInfo, HostClientAndNoGameObject)
{
    {
        MultiplayerLevel lv;
        lv.Script(InfoDeclarations(), InfoCall());
        EXPECT_EQ(Info(lv)[1], 1);
        // The same script run again now sees a client.
        lv.hook.host = false;
        EXPECT_EQ(Info(lv)[1], 0);
    }
    // Built with a null game object.
    MultiplayerLevel single(false);
    single.Script(InfoDeclarations(), InfoCall());
    EXPECT_EQ(Info(single)[1], 1);
}

TEST(GetMultiplayerInfo, ANinthSeatIsIgnoredAndNoRecordGivesTheDefaultsAndNoSeats)
{
    MultiplayerLevel lv;
    // Nine seats with colours k % 8 and teams k; the ninth would start at 9 + 5 × 8 = 49, past the
    // last position, and is not written.
    for (int k = 0; k < 9; ++k)
        lv.setup.multiplayer_game.seats.push_back(MakeSeat(k % 2, k % 8, k, 2, 100u + static_cast<uint32_t>(k)));
    lv.Script(InfoDeclarations(), InfoCall());
    const std::vector<int32_t> v = Info(lv);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // Each seat reads back state 2, side k % 2, colour k, team k unchanged and player 100 + k.
        EXPECT_EQ(std::vector<int32_t>(v.begin() + 9 + 5 * k, v.begin() + 14 + 5 * k),
                  (std::vector<int32_t>{2, k % 2, k, k, 100 + k}));
    }

    // A level without a game-setup record: the options' defaults, no seats, and no game object here.
    brktest::RecordingRenderer renderer;
    lv.files.Add("info.sss", Crlf(InfoDeclarations() + "void run(){ " + InfoCall() + " }\n"));
    // This layout has no game-setup record and no game object, so the options come from their
    // defaults.
    rts_layout_c bare("Bare", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    ASSERT_TRUE(bare.execute_command("LevelManager info.sss"));
    CScriptHost& script = dynamic_cast<CScriptLevelManager*>(bare.get_level_manager())->GetScript();
    script.CallProcedure(CStr("fill"));
    script.CallProcedure(CStr("run"));
    std::vector<int32_t> defaults;
    for (int i = 0; i < kInfo; ++i)
        defaults.push_back(script.GetProgram()->FindGlobal(("v" + std::to_string(i)).c_str())->L());
    // Without a record the cash reads 100 and index 1 reads 1, as with no game object; every
    // seat's state reads 66.
    EXPECT_EQ(std::vector<int32_t>(defaults.begin(), defaults.begin() + 9),
              (std::vector<int32_t>{0, 1, 0, 1, 1, 0, 1, 100, 1}));
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(defaults[9 + 5 * k], 66) << k;
}

// ---- the declarations checked at binding

TEST(MultiplayerDeclarations, ADeclarationOfOtherKindsIsAFatalBindingError)
{
    // Two wrong forms of GetMultiplayerInfo: one with only 48 reference parameters, and one whose
    // first parameter is a long by value.
    std::string fortyEight = "external void GetMultiplayerInfo(";
    std::string oneByValue = "external void GetMultiplayerInfo(long a0";
    // The loop covers 49 indexes and stops the first form at 48, and adds references to the second
    // from index 1 on.
    for (int i = 0; i < kInfo; ++i) {
        if (i < 48)
            fortyEight += (i ? ", long& a" : "long& a") + std::to_string(i);
        if (i > 0)
            oneByValue += ", long& a" + std::to_string(i);
    }
    fortyEight += ");";
    oneByValue += ");";
    const struct {
        std::string declaration;
        const char* callback;
    } cases[] = {
        {fortyEight, "GetMultiplayerInfo"},
        {oneByValue, "GetMultiplayerInfo"}, // the script would never see what is written
        {"external void CanEndTeamPlay();", "CanEndTeamPlay"},
        {"external float CanEndDeathMath();", "CanEndDeathMath"},
        {"external long SetTeams();", "SetTeams"},
        {"external long GetCurPlayerID(long side);", "GetCurPlayerID"},
    };
    MultiplayerLevel lv;
    // Each case overwrites bad.sss in the same provider and loads it into the same level.
    for (const auto& c : cases) {
        lv.files.Add("bad.sss", Crlf(c.declaration + "\n"));
        // The fatal error is raised while the LevelManager command binds the externals, before any
        // procedure runs.
        const auto fatal = brktest::CatchFatal([&] { lv.level->execute_command("LevelManager bad.sss"); });
        ASSERT_TRUE(fatal.has_value()) << c.declaration;
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->location(), "bad.sss");
        // The message must name the callback whose declaration failed, and the location is the
        // script file.
        EXPECT_NE(std::string(fatal->message()).find(c.callback), std::string::npos) << fatal->message();
    }
    // Declared as the table gives them, all five bind; unsigned stands for long.
    lv.Script(InfoDeclarations() + "external void SetTeams();\nexternal unsigned CanEndTeamPlay();\n"
                                   "external long CanEndDeathMath();\nexternal long GetCurPlayerID();\n",
              "");
}

} // namespace
