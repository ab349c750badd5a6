// The level manager: the callback table and its binding, the mission's end through "Idle", the cut
// scene that holds the script, the level parameters through Save and Load and their savegame line, and
// script errors reported as load errors.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "world/level/LevelParameters.h"
#include "levelmanager/ScriptCallbacks.h"
#include "script/ScriptException.h"
#include "tests/levelmanager/LevelManagerTestSupport.h"
#include "tests/script/ScriptTestSupport.h"
#include "world/level/CutScene.h"
#include "world/level/Savegame.h"

using lmtest::LevelFixture;

namespace {

// Each row of the table is checked against the name expected at its position, so a callback that
// is moved, renamed, added in the middle or dropped shows up as a mismatch, reported by its
// one-based number.
TEST(ScriptCallbackTable, TheNamesInBindingOrder)
{
    const char* const expected[kScriptCallbackCount] = {"CanEndTeamPlay",
                                                        "CanEndDeathMath",
                                                        "HiglightOff",
                                                        "ErrorLog",
                                                        "GetCameraDirection",
                                                        "GetTargetPosition",
                                                        "GetSpeciesFund2",
                                                        "CountObjectsAlliesInAllEnv",
                                                        "CountObjectsNOTAlliesInAllEnv",
                                                        "SetTeams",
                                                        "GetFirstS3Postion",
                                                        "UnselectAll",
                                                        "IsHiglight",
                                                        "IsAnyInv",
                                                        "GetSpeciesFund",
                                                        "IsS5Tema1",
                                                        "CountMovingUnitType",
                                                        "CountSelectedUnitsByType",
                                                        "SelectObjective",
                                                        "BlockSell",
                                                        "BlockRepair",
                                                        "GetMultiplayerInfo",
                                                        "GetCurPlayerID",
                                                        "GetSelectedUnitsNo",
                                                        "GetCursorDistance",
                                                        "GetCameraPosition",
                                                        "GetObjectUnderCursorName",
                                                        "MulIvCamMatrix",
                                                        "GetObjDistanceFromCammera",
                                                        "SetResearchTree",
                                                        "EndureUnit",
                                                        "LocustAttack",
                                                        "DesertUnit",
                                                        "EnlistUnit",
                                                        "SetEnergy",
                                                        "Operate",
                                                        "AttackInEnv",
                                                        "SetSpeciesFund",
                                                        "AttackObjByType",
                                                        "AddObject",
                                                        "MoveObject",
                                                        "RemoveObject",
                                                        "GetObjectInfo",
                                                        "Attack",
                                                        "SendAnnouncement",
                                                        "ErrorExit",
                                                        "itoa",
                                                        "AttackForEnvironment",
                                                        "ExistObject",
                                                        "TeleportToEnvirnoment",
                                                        "SearchObjectType",
                                                        "IsDestroyedObjectType",
                                                        "BuidObjectExt",
                                                        "PlayCutScene",
                                                        "AlphaToDir",
                                                        "DirToAlpha",
                                                        "ActivateEnv",
                                                        "PlayMotion",
                                                        "StopMotion",
                                                        "StopCutScene",
                                                        "SearchForResource",
                                                        "CountObjectsSpeciesInAllEnv",
                                                        "CountObjectsType",
                                                        "GetObjectInfoByName",
                                                        "addNeutralObject",
                                                        "addDriftyObject",
                                                        "CalculateEndPoint",
                                                        "Random",
                                                        "RemoveObjectsOutOfSphere",
                                                        "HasStoped",
                                                        "MovObjectsInFormation",
                                                        "GetObjectsDistance",
                                                        "MoveObjectToOther",
                                                        "MoveObjectsMinMax",
                                                        "SetObjectsMinMaxNewTarget",
                                                        "CountObjectsSpecies",
                                                        "SetObjectTactics",
                                                        "GetSpeciesEnergy",
                                                        "FindClosestAsteroid",
                                                        "MoveObjectToPointOnSphere",
                                                        "IsResourceInRange",
                                                        "CalculatePointOnSphere",
                                                        "GetObjectInfoByNameFromGroup",
                                                        "IsBuilding",
                                                        "CountObjectsPrefixName",
                                                        "GuardUnitsByPrefix",
                                                        "getCurrPlaySpeech",
                                                        "AttackMinImportantObjectFromSpecies",
                                                        "AttackObjectsMinMax",
                                                        "SpecifyProducts",
                                                        "ActivateSpecies",
                                                        "LinkPortals",
                                                        "UpdateBuildHierarchy",
                                                        "CalculateBuildHierarchy",
                                                        "CalculateBuildHierarchyMultiplayer",
                                                        "AI_CreateEnvData",
                                                        "AI_Init",
                                                        "AI_DeInit",
                                                        "AI_SetBuildMask",
                                                        "AI_SetBuildLimitMask",
                                                        "AI_SetRepairMask",
                                                        "AI_SetSellMask",
                                                        "AI_SetSettings",
                                                        "AI_SetHVSettings",
                                                        "AI_SetHeavyDestroyersReactionBuildSettings",
                                                        "AI_SetLightDestroyersReactionBuildSettings",
                                                        "AI_SetHeavyFightersReactionBuildSettings",
                                                        "AI_SetLightFightersReactionBuildSettings",
                                                        "AI_SetDefendersReactionBuildSettings",
                                                        "AI_SetKamikazeReactionBuildSettings",
                                                        "AI_SetBuildSettings",
                                                        "AI_SetSpecies",
                                                        "AI_SetSpeciesPriority",
                                                        "AI_SetLeaveAloneStatusByName",
                                                        "AI_SetLeaveAloneStatusByClass",
                                                        "AI_SetLeaveAloneStatusByType",
                                                        "AI_SetObjectsToDefendByName",
                                                        "AI_SetObjectsToDefendByType",
                                                        "CountInterfaceUses"};
    // The table is read by index up to kScriptCallbackCount, the same bound that sizes the
    // expected array, so both must hold the same number of entries.
    const SScriptCallback* table = ScriptCallbackTable();
    for (std::size_t i = 0; i < kScriptCallbackCount; ++i) {
        EXPECT_STREQ(table[i].name, expected[i]) << "#" << i + 1;
        // An entry has either both its callback and its signature or neither; a row with only one
        // of the two fails here, named by its entry.
        EXPECT_EQ(table[i].callback == nullptr, table[i].signature == nullptr) << table[i].name;
    }
    // kMathFunctionsAfter marks a boundary inside the table: with 95 it falls between index 94,
    // CalculateBuildHierarchyMultiplayer, and index 95, AI_CreateEnvData, and the next two checks
    // pin both sides of it.
    EXPECT_EQ(kMathFunctionsAfter, 95u);
    EXPECT_STREQ(table[kMathFunctionsAfter - 1].name, "CalculateBuildHierarchyMultiplayer");
    EXPECT_STREQ(table[kMathFunctionsAfter].name, "AI_CreateEnvData");
}

class LevelManagerTest : public LevelFixture {};

TEST_F(LevelManagerTest, MathFunctionsAreBoundAndUnboundExternalsRaise79)
{
    // The script declares two math externals, one callback the table has, and one name the table
    // lacks; each procedure exercises a single kind so a failure points at that kind.
    CScriptLevelManager& m = Script("external float cos(float x);\nexternal float sqrt(float x);\n"
                                    "external long GetCurPlayerID();\n"
                                    "external void NotACallback();\n"
                                    "float c;\nvoid math(){ c = cos(0.0) + sqrt(16.0); }\n"
                                    "long p;\nvoid player(){ p = 7; p = GetCurPlayerID(); }\n"
                                    "void other(){ NotACallback(); }\n");
    ASSERT_TRUE(m.GetScript().CallProcedure(CStr("math")));
    // The sum is 0 from "cos" of 0 plus 4 from sqrt(16), giving 4; an ordinary cosine would make
    // it 5.
    EXPECT_FLOAT_EQ(Global("c")->F(), 4.0f); // the script layer's "cos" answers the sine
    // A callback of the table is bound (without a game-setup record the player id is 0).
    ASSERT_TRUE(m.GetScript().CallProcedure(CStr("player")));
    // p is set to 7 just before the call, so reading 0 proves GetCurPlayerID ran and wrote its
    // answer rather than leaving p alone.
    EXPECT_EQ(Global("p")->L(), 0);
    for (const char* procedure : {"other"}) {
        try {
            // Calling an external with no callback behind it must throw a CScriptException;
            // reaching the next line means it ran, which the test reports as a failure.
            m.GetScript().CallProcedure(CStr(procedure));
            ADD_FAILURE() << procedure << " ran";
        } catch (const CScriptException& e) {
            EXPECT_EQ(e.GetCode(), 79) << procedure;
        }
    }
}

// Each case declares a real callback with a wrong return type, a wrong parameter type or count, or
// an out parameter passed by value, and the load must stop with a fatal error.
TEST_F(LevelManagerTest, ADeclarationThatDoesNotMatchItsCallbackIsAFatalBindingError)
{
    struct Case {
        const char* declaration;
        const char* callback;
    };
    const Case cases[] = {
        {"external void SetSpeciesFund(string side, float amount);", "SetSpeciesFund"},
        {"external void SetSpeciesFund(string side);", "SetSpeciesFund"},
        {"external long SetSpeciesFund(string side, long amount);", "SetSpeciesFund"},
        {"external float GetSpeciesFund2(long side);", "GetSpeciesFund2"},
        // The callback writes these three: passed by value, the script would never see them.
        {"external long getCurrPlaySpeech(string side, string& who, string& speech);", "getCurrPlaySpeech"},
        {"external void ActivateEnv(string& name, long more);", "ActivateEnv"},
    };
    for (const Case& c : cases) {
        files.Add("bad.sss", lmtest::Crlf(std::string(c.declaration) + "\n"));
        // Loading through the level's "LevelManager" command binds the externals; CatchFatal
        // yields the fatal error, if any, with its module, location and message.
        const auto fatal = brktest::CatchFatal([&] { level.execute_command("LevelManager bad.sss"); });
        ASSERT_TRUE(fatal.has_value()) << c.declaration;
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->location(), "bad.sss");
        // The message must name the callback whose declaration failed to match, so a maintainer
        // can find it among the table's entries.
        EXPECT_NE(std::string(fatal->message()).find(c.callback), std::string::npos) << fatal->message();
    }
    // The same callbacks declared as the table gives them bind; unsigned stands for long, and a
    // parameter read by the callback may be passed by reference.
    Script("external void SetSpeciesFund(string& side, unsigned amount);\n"
           "external long getCurrPlaySpeech(string& side, string& who, string& speech);\n");
}

TEST_F(LevelManagerTest, AScriptThatDoesNotCompileIsFatalWithItsPath)
{
    // The missing parenthesis after "Init(" makes the source fail to compile.
    files.Add("broken.sss", "void Init( {\r\n");
    // A compile failure is reported the same way as a binding failure: module "RTS" and the
    // script's path as location.
    const auto fatal = brktest::CatchFatal([&] { level.execute_command("LevelManager broken.sss"); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->module(), "RTS");
    EXPECT_STREQ(fatal->location(), "broken.sss");
}

// A script that defines none of the procedures the level calls (empty, cut, or only procedures of its own
// and externals) is refused as its level starts, naming it; one of them is enough.
TEST_F(LevelManagerTest, AScriptWithoutAnyProcedureTheLevelCallsIsFatalAtTheStartWithItsPath)
{
    struct Case {
        const char* name;
        const char* source;
        bool refused;
    };
    // The flag says whether the level must refuse the script; an external named Idle does not
    // count as a procedure, while a Done or a Save alone is enough.
    const Case cases[] = {
        {"empty", "", true},
        {"only its own procedures", "external void ActivateEnv(string env);\nlong n;\nvoid Start(){ n = 1; }\n", true},
        {"an external named as a procedure the level calls", "external long Idle(float t);\n", true},
        {"only Done", "void Done(){ }\n", false},
        {"only Save",
         "void Save(float a, float b, float c, float d, float e, float f, float g, float h, long i, "
         "long j, long k, long l, long m, long n, long o, long p, long q, long r, long s, long t){ }\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading succeeds for every case here; the refusal comes only once the level manager's
        // Init runs.
        Script(c.source, "bare.sss");
        const auto fatal = brktest::CatchFatal([&] { level.get_level_manager()->Init(); });
        ASSERT_EQ(fatal.has_value(), c.refused);
        if (fatal) {
            EXPECT_STREQ(fatal->module(), "RTS");
            EXPECT_STREQ(fatal->location(), "bare.sss");
            // The message is the same for every refused script and lists all five procedures the
            // level can call.
            EXPECT_STREQ(fatal->message(), "The script defines none of Init, Done, Idle, Load and Save!");
        }
    }
}

// ---- the mission's end

const char* kIdleAnswers = "float seen;\nlong calls;\nlong answer;\n"
                           "long Idle(float t){ calls += 1; seen = t; if(t >= 1.0){ return answer; } return 0; }\n";

TEST_F(LevelManagerTest, IdleAnsweringOneWinsTheMissionAtTheFirstStepFromOneSecond)
{
    // Idle counts its calls, remembers the last time it got, and answers the chosen value from one
    // second on and 0 before.
    Script(kIdleAnswers);
    Global("answer")->L() = 1;
    level.activate();
    // Running on to five seconds, well past one, checks that the level stops calling Idle once it
    // has ended; otherwise calls would climb above six.
    RunUntil(5.0);
    ASSERT_TRUE(level.has_ended());
    EXPECT_EQ(level.get_outcome(), 1);
    EXPECT_FLOAT_EQ(Global("seen")->F(), 1.0f);
    EXPECT_EQ(Global("calls")->L(), 6); // at 0, 0.2, ..., 1.0
}

TEST_F(LevelManagerTest, IdleAnsweringMinusOneLosesTheMission)
{
    // The same script answering -1 gives the losing outcome at the same first step from one
    // second.
    Script(kIdleAnswers);
    Global("answer")->L() = -1;
    level.activate();
    RunUntil(5.0);
    ASSERT_TRUE(level.has_ended());
    EXPECT_EQ(level.get_outcome(), -1);
    EXPECT_FLOAT_EQ(Global("seen")->F(), 1.0f);
}

TEST_F(LevelManagerTest, WithoutIdleOrWithZeroTheMissionGoesOn)
{
    // A script with Init but no Idle: activate runs Init once and three seconds of steps never end
    // the level.
    Script("long inits;\nvoid Init(){ inits += 1; }\n");
    level.activate();
    RunUntil(3.0);
    EXPECT_FALSE(level.has_ended());
    EXPECT_EQ(Global("inits")->L(), 1);
    // Called directly at ten seconds, the manager answers 0 when the script has no Idle.
    EXPECT_EQ(level.get_level_manager()->Idle(10.0f, 0.2f), 0);

    // An "Idle" of another shape is not called.
    Script("long calls;\nlong Idle(long t){ calls += 1; return 1; }\n", "other.sss");
    // The script's Idle takes a long instead of a float, so the manager treats it as absent: the
    // answer is 0 and calls stays 0.
    EXPECT_EQ(level.get_level_manager()->Idle(2.0f, 0.2f), 0);
    EXPECT_EQ(Global("calls")->L(), 0);
}

TEST_F(LevelManagerTest, TheScriptDoesNotIdleWhileACutScenePlays)
{
    // The cut scene has its own script whose Idle answers 1 on its tenth step, which ends the
    // scene.
    files.Add("intro.sss", lmtest::Crlf("long steps;\nlong Idle(float t){ steps += 1; if(steps >= 10){ return 1; } "
                                        "return 0; }\n"));
    Script("long calls;\nlong Idle(float t){ calls += 1; return 0; }\n");
    ASSERT_TRUE(level.execute_command("AddCutScene Intro intro.sss"));
    level.activate();
    // While the scene is active it takes the steps, so the mission script's Idle is not called.
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    RunUntil(1.5); // the scene's ten steps: 0 to 1.8 s of tick time
    EXPECT_EQ(Global("calls")->L(), 0);
    // The level's own clock stands still while the scene plays, so level time is still exactly
    // zero.
    EXPECT_EQ(level.get_level_time(), 0.0);
    RunUntil(3.0);
    // The scene's answer of 1 ended only the scene; the mission script then idles again and the
    // level goes on.
    EXPECT_EQ(level.get_active_cut_scene(), nullptr);
    EXPECT_GT(Global("calls")->L(), 0);
    EXPECT_FALSE(level.has_ended());
}

// ---- script errors while the level runs the script

TEST_F(LevelManagerTest, AScriptErrorInAProcedureTheLevelCallsIsALoadErrorWithItsPositionFirst)
{
    // Builds "float& a0, float& a1, ..., float& a19", the twenty-word parameter list that Save and
    // Load must have to be called.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += (i ? ", float& a" : "float& a") + std::to_string(i);
    // Every procedure the level calls hits the same unbound external, so each entry point must
    // turn the script exception into a fatal load error.
    const std::string body = "external long NotACallback();\nlong r;\n"
                             "void Init(){\n  r = NotACallback();\n}\n"
                             "void Done(){\n  r = NotACallback();\n}\n"
                             "long Idle(float t){\n  r = NotACallback();\n  return 0;\n}\n"
                             "void Save(" +
                             twenty +
                             "){\n  r = NotACallback();\n}\n"
                             "void Load(" +
                             twenty + "){\n  r = NotACallback();\n}\n";
    CScriptLevelManager& m = Script(body);
    // Save and Load each take twenty values, matching the twenty parameters declared above.
    std::vector<float> values(20, 0.0f);
    const std::function<void()> calls[] = {[&] { m.Init(); }, [&] { m.Done(); }, [&] { m.Idle(0.0f, 0.2f); },
                                           [&] { m.Save(values); }, [&] { m.Load(values); }};
    for (const auto& call : calls) {
        const auto fatal = brktest::CatchFatal(call);
        ASSERT_TRUE(fatal.has_value());
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->location(), "mission.sss");
        const std::string message = fatal->message();
        // The message opens with the error's position ("col: ") and then carries the text for code
        // 79 and the external's name.
        EXPECT_EQ(message.rfind("col: ", 0), 0u) << message;
        EXPECT_NE(message.find(CScriptException::FindMessage(79)), std::string::npos) << message;
        EXPECT_NE(message.find("NotACallback"), std::string::npos) << message;
    }
}

// ---- the level parameters

std::string ParameterScript()
{
    // Globals v0 to v7 are floats and v8 to v19 longs; Save copies them out through reference
    // parameters, Load copies them back from value parameters and counts its runs in loads.
    std::string s;
    for (int i = 0; i < 20; ++i)
        s += (i < 8 ? "float v" : "long v") + std::to_string(i) + ";\n";
    std::string saveParams, loadParams, saveBody, loadBody;
    for (int i = 0; i < 20; ++i) {
        const std::string type = i < 8 ? "float" : "long";
        const std::string n = std::to_string(i);
        saveParams += (i ? ", " : "") + type + "& a" + n;
        loadParams += (i ? ", " : "") + type + " a" + n;
        saveBody += " a" + n + " = v" + n + ";";
        loadBody += " v" + n + " = a" + n + ";";
    }
    s += "long loads;\n";
    s += "void Save(" + saveParams + "){" + saveBody + " }\n";
    s += "void Load(" + loadParams + "){" + loadBody + " loads += 1; }\n";
    return s;
}

TEST_F(LevelManagerTest, SaveAndLoadRoundTripTheTwentyWordsThroughTheSavegameLine)
{
    // The floats include values that are not exact in decimal (0.1), a tiny one, both zeros and a
    // value past float's exact integers, so only a bit-for-bit round trip passes.
    const float floats[8] = {0.1f, -1.0f, 1000000.0f, 3.14159274f, 1e-30f, 0.0f, -0.0f, 16777217.0f};
    const int32_t words[12] = {-1, 1000000, 0, 1, 2147483647, -2147483647 - 1, 7, 8, 9, 10, 11, 12};
    CScriptLevelManager& writer = Script(ParameterScript());
    for (int i = 0; i < 8; ++i)
        Global(("v" + std::to_string(i)).c_str())->F() = floats[i];
    for (int i = 0; i < 12; ++i)
        Global(("v" + std::to_string(i + 8)).c_str())->L() = words[i];
    // One value is already present; a size of twenty afterwards shows that Save replaces the
    // vector's contents rather than adding to them.
    std::vector<float> saved = {99.0f}; // replaced, not appended to
    writer.Save(saved);
    ASSERT_EQ(saved.size(), 20u);

    const std::string line = level_parameters::format(saved);
    // Floats are written as decimals with enough digits to come back exact (0.1f prints as
    // 0.100000001), while 1000000.0f prints plainly as 1000000.
    EXPECT_EQ(line.rfind("LevelParameters 0.100000001 -1 1000000 ", 0), 0u) << line;
    // Long words are written as "#" and eight hex digits of their raw bits: -1 becomes #FFFFFFFF
    // and 1000000 becomes #000F4240.
    EXPECT_NE(line.find(" #FFFFFFFF #000F4240 "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");

    // A second manager, loaded from another path with fresh globals, must get every value back
    // from the line alone.
    CScriptLevelManager& reader = Script(ParameterScript(), "again.sss");
    reader.Load(level_parameters::parse(line.c_str()));
    EXPECT_EQ(Global("loads")->L(), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(Global(("v" + std::to_string(i)).c_str())->F()),
                  std::bit_cast<uint32_t>(floats[i]))
            << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Global(("v" + std::to_string(i + 8)).c_str())->L(), words[i]) << i + 8;
}

TEST_F(LevelManagerTest, LoadTakesExactlyTwentyWordsAndReadsTheOldLine)
{
    CScriptLevelManager& m = Script(ParameterScript());
    // The old form: every word as " %g" of a float; a short line leaves the rest 0.
    m.Load(level_parameters::parse("LevelParameters 1.5 2 -3"));
    EXPECT_FLOAT_EQ(Global("v0")->F(), 1.5f);
    EXPECT_FLOAT_EQ(Global("v2")->F(), -3.0f);
    EXPECT_FLOAT_EQ(Global("v3")->F(), 0.0f);
    EXPECT_EQ(Global("v19")->L(), 0);
    // Twenty-five values whose bits are the integer 5: Load takes the first twenty, and v19, a
    // long, reads the raw word as 5.
    std::vector<float> many(25, std::bit_cast<float>(uint32_t{5}));
    m.Load(many);
    EXPECT_EQ(Global("v19")->L(), 5);
    // Both Load calls ran the script's Load, the short line included.
    EXPECT_EQ(Global("loads")->L(), 2);

    // Non-finite floats of the first eight words travel as raw words.
    std::vector<float> odd(20, 0.0f);
    // Infinity and a NaN with its own payload bits cannot be written as ordinary decimals; the
    // round trip must keep their exact bits.
    odd[0] = std::numeric_limits<float>::infinity();
    odd[1] = std::bit_cast<float>(uint32_t{0x7fc01234});
    const std::vector<float> back = level_parameters::parse(level_parameters::format(odd).c_str());
    ASSERT_EQ(back.size(), 20u);
    EXPECT_EQ(std::bit_cast<uint32_t>(back[0]), std::bit_cast<uint32_t>(odd[0]));
    EXPECT_EQ(std::bit_cast<uint32_t>(back[1]), 0x7fc01234u);
    // An empty list formats to no line at all.
    EXPECT_EQ(level_parameters::format({}), "");
}

TEST_F(LevelManagerTest, WithoutSaveTheValuesStayAndWithoutLoadNothingRuns)
{
    // The script has neither Save nor Load.
    CScriptLevelManager& m = Script("long x;\n");
    std::vector<float> values = {1.0f, 2.0f};
    m.Save(values);
    // With no Save procedure the vector keeps its old contents instead of being cleared or
    // resized.
    EXPECT_EQ(values, (std::vector<float>{1.0f, 2.0f}));
    // With no Load procedure, Load returns without running anything and without raising an error.
    m.Load(values);
}

} // namespace

namespace {

// A global declared with an initialiser, and the value it holds once the manager is made.
struct SGlobalCase {
    // The type of g, which is also used to declare the global "seen" that Init copies it into.
    const char* type;
    const char* declaration;
    const char* expected; // as scripttest::Describe gives it
};

// The cases cover constant arithmetic, string joining, a char stored as its code ('x' gives 120),
// an initialiser that reads another global, a #define, an external call, and a global with no
// initialiser, which holds zero.
const SGlobalCase kGlobalCases[] = {
    {"long", "long g = 5;", "long:5"},
    {"long", "long g = -7 * 3;", "long:-21"},
    {"float", "float g = 2.5;", "float:2.5"},
    {"float", "float g = 1 / 4;", "float:0.25"},
    {"string", "string g = \"abc\";", "string:abc"},
    {"string", "string g = \"a\" + \"b\";", "string:ab"},
    {"unsigned", "unsigned g = 7;", "unsigned:7"},
    {"char", "char g = 'x';", "char:120"},
    {"long", "long base = 4;\nlong g = base * 2;", "long:8"},
    {"long", "long g;", "long:0"},
    {"long", "#define START 12\nlong g = START;", "long:12"},
    {"float", "external float sqrt(float x);\nfloat g = sqrt(9.0);", "float:3"},
};

} // namespace

TEST_F(LevelManagerTest, GlobalInitialisersHoldTheirValuesBeforeInit)
{
    int index = 0;
    for (const SGlobalCase& c : kGlobalCases) {
        // Each case loads under its own path, so every iteration builds a fresh manager.
        const std::string path = "globals" + std::to_string(index++) + ".sss";
        const std::string type = c.type;
        Script(std::string(c.declaration) + "\n" + type + " seen;\nvoid Init(){ seen = g; }\n", path.c_str());
        // g must already hold its value straight after loading, before Init has run.
        EXPECT_EQ(scripttest::Describe(Global("g")), c.expected) << c.declaration;
        level.get_level_manager()->Init();
        // Init sees the same value, so the initialisers have run before the level's first call.
        EXPECT_EQ(scripttest::Describe(Global("seen")), c.expected) << c.declaration;
    }
}

TEST_F(LevelManagerTest, InitRunAgainKeepsTheGlobalsAndASavegameLoadOverridesTheInitialisers)
{
    CScriptLevelManager& m = Script("long count = 10;\nvoid Init(){ count += 1; }\n");
    m.Init();
    // Init adds one each time while the initialiser is not run again: 10 becomes 11, then 12.
    m.Init(); // a cut scene started twice: its globals keep their values
    EXPECT_EQ(Global("count")->L(), 12);

    // The savegame's values arrive after the initialisers and stay.
    std::string source = ParameterScript();
    // Replaces the eight characters "long v8;" with a declaration that has an initialiser.
    source.replace(source.find("long v8;"), 8, "long v8 = 77;");
    source += "long inits;\nvoid Init(){ inits += 1; }\n";
    CScriptLevelManager& writer = Script(source, "saving.sss");
    EXPECT_EQ(Global("v8")->L(), 77);
    Global("v8")->L() = 5;
    std::vector<float> saved;
    writer.Save(saved);
    // The reader starts from the initialiser's 77; Load then sets 5, and the Init that follows
    // leaves that 5 in place and runs once.
    CScriptLevelManager& reader = Script(source, "restored.sss");
    EXPECT_EQ(Global("v8")->L(), 77);
    reader.Load(saved);
    reader.Init();
    EXPECT_EQ(Global("v8")->L(), 5);
    EXPECT_EQ(Global("inits")->L(), 1);
}

// A savegame's script globals are checked with the rest of its text: words the script cannot read (a
// type no plain value has, a value cut off, a name that is no name word) refuse the text with its line
// before the level is touched, and the script keeps its globals; a global the script no longer has is
// passed over, as ever.
TEST_F(LevelManagerTest, ASavegamesScriptGlobalsThatDoNotReadAreRefusedWithTheirLine)
{
    Script("long count = 10;\nstring said = \"hi\";\n");
    std::string good;
    ASSERT_FALSE(build_savegame_text(level, good).has_value());
    const std::size_t at = good.find("ScriptGlobals ");
    ASSERT_NE(at, std::string::npos) << good;
    const std::string line = good.substr(at, good.find("\r\n", at) - at);
    // "count", a long, 10; "said", a string, "hi".
    ASSERT_EQ(line, "ScriptGlobals x636f756e74 2 10 x73616964 5 x6869");
    // The one-based line number of the ScriptGlobals line, counted from the newlines before it,
    // which the error text must report.
    const int number =
        static_cast<int>(std::count(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    // Copies the good savegame text with its ScriptGlobals line swapped for the given words.
    const auto with = [&](const std::string& words) { return std::string(good).replace(at, line.size(), words); };
    // count is changed to 11 so a refused text can be seen to leave the script's globals
    // untouched.
    Global("count")->L() = 11;
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"a type no plain value has", with("ScriptGlobals x636f756e74 9 10 x73616964 5 x6869")},
        {"a value cut off", with("ScriptGlobals x636f756e74 2 10 x73616964 5")},
        {"a number for a name", with("ScriptGlobals 7 2 10 x73616964 5 x6869")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto error = load_savegame_text(level, row.text, "save");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(savegame_error_text(*error),
                  "save:" + std::to_string(number) + ": Invalid parameter! (ScriptGlobals)");
        EXPECT_EQ(Global("count")->L(), 11);
    }
    // An extra triple after the good ones is accepted, and the load sets count back to the saved
    // 10.
    const auto loaded = load_savegame_text(level, with(line + " x676f6e65 2 3"), "save");
    ASSERT_FALSE(loaded.has_value()) << savegame_error_text(*loaded);
    EXPECT_EQ(Global("count")->L(), 10);
}
