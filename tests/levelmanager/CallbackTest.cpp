// The callbacks a mission script calls: objects placed, built and removed with their records; values
// that are not finite; tactics; the active side and environment; funds; a factory's products; the
// announcement playing.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "levelmanager/ScriptCallbacks.h"
#include "script/ScriptException.h"
#include "tests/levelmanager/LevelManagerTestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/level/CutScene.h"
#include "world/objects/ObjectClass.h"
#include "world/sound/Speech.h"

using lmtest::LevelFixture;

namespace {

// Declarations of the creation callbacks: name, environment, side, class and type, then three
// position, three rotation, three v and three w values, and the energy last; neutral objects take
// no side, drifting ones a radius and an energy.
const char* kCreation =
    "external void AddObject(string name, string env, string side, string cls, string type, float px, float py, "
    "float pz, float rx, float ry, float rz, float vx, float vy, float vz, float wx, float wy, float wz, float e);\n"
    "external void addNeutralObject(string name, string env, string type, float px, float py, float pz, float rx, "
    "float ry, float rz, float vx, float vy, float vz, float wx, float wy, float wz, float e);\n"
    "external void addDriftyObject(string name, string env, string type, float radius, float e);\n"
    "external void RemoveObject(string name, string env);\n"
    "external void BuidObjectExt(string name, string side, string cls, string type, string factory);\n";

// Loads a mission script into the level from LevelFixture and reads placed objects and the
// manager's creation records back.
class CallbackTest : public LevelFixture {
protected:
    // The script's procedure "run" with this body, after the creation declarations.
    CScriptLevelManager& Body(const std::string& declarations, const std::string& body)
    {
        // Adds a global "big", which some bodies use, and wraps the body in "run"; returns the
        // manager that holds the new script.
        return Script(declarations + "float big;\nvoid run(){ " + body + " }\n");
    }
    rts_object_c* Find(const char* environment, const char* name)
    {
        // Walks the environment's list from head to tail and returns the first object whose name
        // matches exactly, case included, or nullptr.
        for (rts_object_c* o = Env(environment)->get_head(); o != nullptr; o = o->get_next())
            if (std::string(o->get_name().c_str()) == name)
                return o;
        return nullptr;
    }
    std::vector<std::string> Records(const CScriptLevelManager& m)
    {
        // Formats each record as name/side/type/class, type before class, keeping the casing the
        // script passed.
        std::vector<std::string> out;
        for (const CScriptObjectRecord& r : m.CreatedObjects())
            out.push_back(std::string(r.name.c_str()) + "/" + r.side.c_str() + "/" + r.type.c_str() + "/" +
                          r.objectClass.c_str());
        return out;
    }
};

// Two AddObject calls with different casings both resolve to Blue's Ships Scout in Deep; the first
// has energy 0.25, the second 2.0, which is clamped to 1.0.
TEST_F(CallbackTest, AddObjectPlacesASideObjectAndRecordsIt)
{
    CScriptLevelManager& m =
        Body(std::string(kCreation) + "void Init(){ }\n",
             "AddObject(\"Alpha\", \"deep\", \"BLUE\", \"ships\", \"scout\", 1.0, 2.0, 3.0, 1.0, 2.0, "
             "3.0, 0.0, 0.0, 4.0, 0.5, 0.0, 0.0, 0.25);"
             "AddObject(\"Alpha\", \"Deep\", \"Blue\", \"Ships\", \"Scout\", 0.0, 0.0, 0.0, 0.0, 0.0, "
             "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0);");
    Run("run");
    rts_object_c* scout = Side("Blue")->find_object_class("Ships")->find_object("Scout");
    ASSERT_EQ(Env("Deep")->get_object_count(), 2u);
    rts_object_c* first = Env("Deep")->get_tail(); // units go in at the head
    EXPECT_EQ(first->get_prototype(), scout);
    EXPECT_STREQ(first->get_name().c_str(), "Alpha");
    EXPECT_EQ(first->side, Side("Blue"));
    // Position and rotation are kept as given on the object and also reach its physical body.
    EXPECT_FLOAT_EQ(first->position.z, 3.0f);
    EXPECT_FLOAT_EQ(first->rotation.x, 1.0f);
    EXPECT_FLOAT_EQ(first->rotation.y, 2.0f);
    EXPECT_FLOAT_EQ(first->rotation.z, 3.0f);
    EXPECT_FLOAT_EQ(first->get_body()->get_position().y, 2.0f);
    EXPECT_FLOAT_EQ(first->get_body()->get_angles().x, 1.0f);
    EXPECT_FLOAT_EQ(first->get_energy(), 0.25f);
    EXPECT_FLOAT_EQ(Env("Deep")->get_head()->get_energy(), 1.0f); // clamped
    // Two objects of the same name, two records, the names as the script gave them.
    EXPECT_EQ(Records(m), (std::vector<std::string>{"Alpha/BLUE/scout/ships", "Alpha/Blue/Scout/Ships"}));
    // Init starts the list afresh.
    m.Init();
    EXPECT_TRUE(m.CreatedObjects().empty());
}

// The neutral object passes rx = 1 and ry = 2 and ends with rotation.x = 2 and rotation.y = 1; its
// prototype "rock" is found level-wide in any case, with no side.
TEST_F(CallbackTest, NeutralObjectsSwapTheirFirstTwoAnglesAndDriftingOnesDrift)
{
    CScriptLevelManager& m =
        Body(kCreation, "addNeutralObject(\"Boulder\", \"Near\", \"rock\", 5.0, 6.0, 7.0, 1.0, 2.0, 3.0, 1.0, "
                        "0.0, 0.0, 0.0, 0.0, 0.0, 0.5);"
                        "addDriftyObject(\"Pebble\", \"Near\", \"Rock\", 100.0, 0.75);");
    Run("run");
    rts_object_c* boulder = Find("Near", "Boulder");
    ASSERT_NE(boulder, nullptr);
    EXPECT_EQ(boulder->side, nullptr);
    EXPECT_EQ(boulder->get_prototype(), level.find_object("Rock"));
    EXPECT_FLOAT_EQ(boulder->position.x, 5.0f);
    EXPECT_FLOAT_EQ(boulder->rotation.x, 2.0f);
    EXPECT_FLOAT_EQ(boulder->rotation.y, 1.0f);
    EXPECT_FLOAT_EQ(boulder->rotation.z, 3.0f);
    EXPECT_FLOAT_EQ(boulder->get_energy(), 0.5f);
    rts_object_c* pebble = Find("Near", "Pebble");
    ASSERT_NE(pebble, nullptr);
    EXPECT_FLOAT_EQ(pebble->drift_radius, 100.0f);
    EXPECT_FLOAT_EQ(pebble->get_energy(), 0.75f);
    EXPECT_TRUE(m.CreatedObjects().empty()); // objects without a side leave no record
}

// The object is added and removed in the same run, with "ALPHA" and "deep" matched without regard
// to case.
TEST_F(CallbackTest, RemoveObjectReleasesTheInstanceAndKeepsItsRecord)
{
    CScriptLevelManager& m =
        Body(kCreation, "AddObject(\"Alpha\", \"Deep\", \"Blue\", \"Ships\", \"Scout\", 0.0, 0.0, 0.0, 0.0, 0.0, "
                        "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0); RemoveObject(\"ALPHA\", \"deep\");");
    rts_object_c* scout = Side("Blue")->find_object_class("Ships")->find_object("Scout");
    // The pool count before the run; removal hands the instance back to its prototype's pool, one
    // more.
    const uint32_t pooled = scout->get_pool_count();
    Run("run");
    EXPECT_EQ(Env("Deep")->get_object_count(), 0u);
    EXPECT_EQ(scout->get_pool_count(), pooled + 1);
    EXPECT_EQ(m.CreatedObjects().size(), 1u);

    // Removing a name that is not in the environment is fatal.
    Body(kCreation, "RemoveObject(\"Nobody\", \"Deep\");");
    EXPECT_FATAL(Run("run"), "RTS", "Could not find object!");
}

// The Ghost order names no existing side, class, type or factory, yet it is recorded; the Beta
// order names the factory "works", found as "Works".
TEST_F(CallbackTest, BuidObjectExtRecordsFirstAndQueuesTheProductAtTheFactory)
{
    CScriptLevelManager& m =
        Body(kCreation, "AddObject(\"Works\", \"Near\", \"Blue\", \"Ships\", \"Yard\", 0.0, 0.0, 0.0, 0.0, 0.0, "
                        "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);"
                        "BuidObjectExt(\"Ghost\", \"NoSide\", \"NoClass\", \"NoType\", \"NoFactory\");"
                        "BuidObjectExt(\"Beta\", \"Blue\", \"Ships\", \"Scout\", \"works\");");
    Run("run");
    rts_object_c* works = Find("Near", "Works");
    ASSERT_NE(works, nullptr);
    // Without a factory of that name nothing is looked up or built; the record stays.
    EXPECT_EQ(Records(m), (std::vector<std::string>{"Works/Blue/Yard/Ships", "Ghost/NoSide/NoType/NoClass",
                                                    "Beta/Blue/Scout/Ships"}));
    // The yard offers nothing yet: the factory refuses the order.
    EXPECT_TRUE(works->get_queue_prototypes().empty());
    // Once the yard offers Scout, the same order is accepted and queued; the Works placed by the
    // first run is still in Near.
    rts_object_c* scout = Side("Blue")->find_object_class("Ships")->find_object("Scout");
    works->product_templates().push_back(scout);
    Body(kCreation, "BuidObjectExt(\"Beta\", \"Blue\", \"Ships\", \"Scout\", \"works\");");
    Run("run");
    ASSERT_EQ(works->get_queue_prototypes().size(), 1u);
    EXPECT_EQ(works->get_queue_prototypes()[0], scout);
}

// Each case overflows "big" and passes it, its negation or big - big to one callback, expecting a
// fatal report that names the callback and parameter.
TEST_F(CallbackTest, ValuesThatAreNotFiniteAreTheScriptErrorZlaWartosc)
{
    struct Case {
        const char* call;
        const char* detail;
    };
    const std::string zeros = "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0";
    const Case cases[] = {
        {"AddObject(\"A\", \"Deep\", \"Blue\", \"Ships\", \"Scout\", big, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
         "0.0, 0.0, 0.0, 1.0);",
         "AddObject: px"},
        {"AddObject(\"A\", \"Deep\", \"Blue\", \"Ships\", \"Scout\", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
         "0.0, 0.0, 0.0, big);",
         "AddObject: energy"},
        {"addNeutralObject(\"A\", \"Deep\", \"Rock\", 0.0, 0.0, 0.0, 0.0, big, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
         "1.0);",
         "addNeutralObject: ry"},
        {"addNeutralObject(\"A\", \"Deep\", \"Rock\", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 - "
         "big, "
         "1.0);",
         "addNeutralObject: wz"},
        {"addDriftyObject(\"A\", \"Deep\", \"Rock\", big, 1.0);", "addDriftyObject: driftRadius"},
        {"addDriftyObject(\"A\", \"Deep\", \"Rock\", 10.0, big - big);", "addDriftyObject: energy"},
    };
    // 1000000 squared three times: 1e12, 1e24, then 1e48, past the float range, so big becomes
    // infinity; 0.0 - big is minus infinity and big - big is NaN.
    for (const Case& c : cases) {
        // An overflow makes the infinity, as a script does by accident.
        CScriptLevelManager& m = Script(std::string(kCreation) +
                                        "float big;\nvoid Init(){ big = 1000000.0; big = "
                                        "big * big; big = big * big; big = big * big; " +
                                        c.call + " }\n");
        const auto fatal = brktest::CatchFatal([&] { m.Init(); });
        ASSERT_TRUE(fatal.has_value()) << c.call;
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->location(), "mission.sss");
        const std::string message = fatal->message();
        EXPECT_NE(message.find("Zla wartosc"), std::string::npos) << message;
        EXPECT_NE(message.find(c.detail), std::string::npos) << message;
        // The value is checked before anything is placed or recorded, so Deep stays empty and the
        // record list stays empty.
        EXPECT_EQ(Env("Deep")->get_object_count(), 0u) << c.call;
        EXPECT_TRUE(m.CreatedObjects().empty()) << c.call;
    }
}

// Script numbers map to object tactics 0 to 1, 1 to 0 and 2 to 2; the last row sets 0 again after
// 2, so the value is set each time, and "DEEP" and "alpha" are matched without regard to case.
TEST_F(CallbackTest, SetObjectTacticsTranslatesTheScriptsNumbers)
{
    const std::string declare = std::string(kCreation) + "external void SetObjectTactics(string env, string "
                                                         "name, long tactics);\n";
    Body(declare, "AddObject(\"Alpha\", \"Deep\", \"Blue\", \"Ships\", \"Scout\", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
                  "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);");
    Run("run");
    rts_object_c* alpha = Find("Deep", "Alpha");
    ASSERT_NE(alpha, nullptr);
    const struct {
        int script;
        uint32_t object;
    } table[] = {{0, 1}, {1, 0}, {2, 2}, {0, 1}};
    for (const auto& row : table) {
        Body(declare, "SetObjectTactics(\"DEEP\", \"alpha\", " + std::to_string(row.script) + ");");
        Run("run");
        EXPECT_EQ(alpha->tactics, row.object) << row.script;
    }
    // The last table row left tactics at 1, and an unknown object changes nothing and raises no
    // error.
    Body(declare, "SetObjectTactics(\"Deep\", \"Nobody\", 2);"); // no such object: nothing
    Run("run");
    EXPECT_EQ(alpha->tactics, 1u);
    // 3 is outside the script's numbers and is fatal.
    Body(declare, "SetObjectTactics(\"Deep\", \"Alpha\", 3);");
    const auto fatal = brktest::CatchFatal([&] { Run("run"); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Przekazana ZLA wartosc  do SetObjectTactics !!!");
    Body(declare, "SetObjectTactics(\"Nowhere\", \"Alpha\", 0);");
    EXPECT_FATAL(Run("run"), "RTS", "Could not find environment!");
}

// Side and environment names are matched without regard to case; activating one clears the active
// flag of the one before.
TEST_F(CallbackTest, ActivateSpeciesAndActivateEnvMoveTheActiveSideAndEnvironment)
{
    const std::string declare = "external void ActivateSpecies(string side);\nexternal void ActivateEnv(string "
                                "env);\n";
    Body(declare, "ActivateSpecies(\"blue\"); ActivateEnv(\"deep\");");
    Run("run");
    EXPECT_EQ(level.get_active_species(), Side("Blue"));
    EXPECT_TRUE(Side("Blue")->active);
    EXPECT_EQ(level.get_active_environment(), Env("Deep"));
    EXPECT_TRUE(Env("Deep")->is_active());

    // Red is activated twice around the environment change and stays active; Deep loses its flag
    // when Near is activated.
    Body(declare, "ActivateSpecies(\"Red\"); ActivateEnv(\"Near\"); ActivateSpecies(\"Red\");");
    Run("run");
    EXPECT_EQ(level.get_active_species(), Side("Red"));
    EXPECT_FALSE(Side("Blue")->active);
    EXPECT_TRUE(Side("Red")->active);
    EXPECT_FALSE(Env("Deep")->is_active());
    EXPECT_TRUE(Env("Near")->is_active());

    Body(declare, "ActivateEnv(\"Nowhere\");");
    EXPECT_FATAL(Run("run"), "RTS", "Could not find environment!");
    Body(declare, "ActivateSpecies(\"Nobody\");");
    EXPECT_FATAL(Run("run"), "RTS", "Could not find species!");
}

// SetSpeciesFund clamps to 0 to 1000000000: 250 stays, -5 becomes 0, 2000000000 becomes
// 1000000000. GetSpeciesFund reads the active side, made Red in the body, and GetSpeciesFund2
// reads the side by name, so both must equal the stored fund.
TEST_F(CallbackTest, FundsAreSetClampedAndReadBack)
{
    const std::string declare = "external void SetSpeciesFund(string side, long amount);\n"
                                "external float GetSpeciesFund2(string side);\nexternal float GetSpeciesFund();\n"
                                "external void ActivateSpecies(string side);\nlong amount;\nfloat a;\nfloat b;\n";
    const struct {
        int32_t amount;
        double fund;
    } table[] = {{250, 250.0}, {-5, 0.0}, {2000000000, 1000000000.0}, {0, 0.0}};
    for (const auto& row : table) {
        Body(declare, "SetSpeciesFund(\"red\", amount); ActivateSpecies(\"Red\"); a = GetSpeciesFund(); "
                      "b = GetSpeciesFund2(\"RED\");");
        // Set after Body, which loads a new script and with it a fresh global.
        Global("amount")->L() = row.amount;
        Run("run");
        EXPECT_DOUBLE_EQ(Side("Red")->get_fund(), row.fund) << row.amount;
        EXPECT_FLOAT_EQ(Global("a")->F(), static_cast<float>(row.fund)) << row.amount;
        EXPECT_FLOAT_EQ(Global("b")->F(), static_cast<float>(row.fund)) << row.amount;
    }
    // Setting Red's fund leaves Blue's at 0.
    EXPECT_DOUBLE_EQ(Side("Blue")->get_fund(), 0.0);
}

// getListElement answers Blue's Ships Scout at i = 0 and Yard at i = 1 while i is below count;
// SpecifyProducts asks from 0 upward until it answers 0.
TEST_F(CallbackTest, SpecifyProductsSetsTheFactorysProductsFromTheLevelScriptsList)
{
    const std::string declare = std::string(kCreation) +
                                "external void SpecifyProducts(string side, string cls, string type, string env);\n"
                                "long count;\n"
                                "long getListElement(string& side, string& cls, string& type, long i){\n"
                                "  if(i >= count){ return 0; }\n"
                                "  side = \"Blue\"; cls = \"Ships\";\n"
                                "  if(i == 0){ type = \"Scout\"; } if(i == 1){ type = \"Yard\"; }\n"
                                "  return 1;\n}\n";
    // Two yards: every object of the type gets the options, not the first alone.
    Body(declare, "AddObject(\"Works\", \"Near\", \"Blue\", \"Ships\", \"Yard\", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
                  "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0); AddObject(\"Works2\", \"Near\", \"Blue\", \"Ships\", \"Yard\", "
                  "900.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0); "
                  "SpecifyProducts(\"Blue\", \"Ships\", \"Yard\", \"Near\");");
    // Two entries, so each yard is given Scout then Yard in list order.
    Global("count")->L() = 2;
    Run("run");
    rts_object_class_c* ships = Side("Blue")->find_object_class("Ships");
    for (const char* name : {"Works", "Works2"}) {
        rts_object_c* works = Find("Near", name);
        ASSERT_NE(works, nullptr) << name;
        EXPECT_EQ(works->product_templates(),
                  (std::vector<rts_object_c*>{ships->find_object("Scout"), ships->find_object("Yard")}))
            << name;
    }

    // The list ends at its first call, and the yards found here are left with no products, not
    // their old ones.
    Global("count")->L() = 0; // the list ends at once: no products
    Run("run");
    EXPECT_TRUE(Find("Near", "Works")->product_templates().empty());
    EXPECT_TRUE(Find("Near", "Works2")->product_templates().empty());

    // A level script without the list procedure cannot say what to build.
    Body(std::string(kCreation) + "external void SpecifyProducts(string side, string cls, string type, string env);\n",
         "AddObject(\"Works\", \"Deep\", \"Blue\", \"Ships\", \"Yard\", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
         "0.0, 0.0, 0.0, 1.0); SpecifyProducts(\"Blue\", \"Ships\", \"Yard\", \"Deep\");");
    // Without getListElement in the script, SpecifyProducts is fatal with this message.
    const auto fatal = brktest::CatchFatal([&] { Run("run"); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "zle wekonanie internal procs <CLevelManager::specifyProducts>");
}

// Two neutral gates in different environments are linked with lowercase names; each gate's
// behaviour then points at the other gate and at its environment.
TEST_F(CallbackTest, LinkPortalsLinksBothWays)
{
    Body(std::string(kCreation) + "external void LinkPortals(string envA, string a, string envB, string b);\n",
         "addNeutralObject(\"Here\", \"Deep\", \"Gate\", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
         "1.0); addNeutralObject(\"There\", \"Near\", \"Gate\", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "
         "0.0, 1.0); LinkPortals(\"deep\", \"here\", \"near\", \"there\");");
    Run("run");
    rts_object_c* here = Find("Deep", "Here");
    rts_object_c* there = Find("Near", "There");
    ASSERT_NE(here, nullptr);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(here->get_behaviour()->get_portal_link(), there);
    EXPECT_EQ(here->get_behaviour()->get_portal_link_environment(), Env("Near"));
    EXPECT_EQ(there->get_behaviour()->get_portal_link(), here);
    EXPECT_EQ(there->get_behaviour()->get_portal_link_environment(), Env("Deep"));
}

TEST_F(CallbackTest, GetCurrPlaySpeechNamesTheAnnouncementPlaying)
{
    // The run procedure presets the three strings to "-" so the test can see whether the call
    // wrote them.
    Script("external long getCurrPlaySpeech(string& side, string& who, string& speech);\n"
           "string side;\nstring who;\nstring speech;\nlong playing;\n"
           "void run(){ side = \"-\"; who = \"-\"; speech = \"-\"; playing = getCurrPlaySpeech(side, who, speech); "
           "}\nvoid Init(){ }\n");
    level.activate();
    Run("run");
    // With nothing playing the call answers 0 and leaves its string arguments as they were.
    EXPECT_EQ(Global("playing")->L(), 0);
    EXPECT_STREQ(Global("side")->S().c_str(), "-"); // kept when none plays

    rts_character_c* pilot = Side("Blue")->find_character("Pilot");
    rts_speech_c* hello = pilot->speeches().find("Hello");
    level.add_announcement(pilot, hello);
    // Half a second in, the announcement plays, and the call names its side, character and speech.
    RunUntil(0.5);
    Run("run");
    EXPECT_EQ(Global("playing")->L(), 1);
    EXPECT_STREQ(Global("side")->S().c_str(), "Blue");
    EXPECT_STREQ(Global("who")->S().c_str(), "Pilot");
    EXPECT_STREQ(Global("speech")->S().c_str(), "Hello");

    // Half a second past the speech's length it has ended, and the call answers 0 again.
    RunUntil(0.5 + hello->get_duration() + 0.5); // played to its end
    Run("run");
    EXPECT_EQ(Global("playing")->L(), 0);
}

} // namespace

namespace {

// The level's own manager and a cut scene's manager load the same shared.sss; each Init must read
// its own program's "name", so each records one object with its own name, and both objects land in
// Deep.
TEST_F(CallbackTest, TwoManagersOverOneScriptKeepTheirOwnBindings)
{
    const std::string source = std::string(kCreation) +
                               "string name;\nvoid Init(){ AddObject(name, \"Deep\", \"Blue\", \"Ships\", \"Scout\", "
                               "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0); }\n";
    // The second argument is the file name that the cut scene below loads as well.
    CScriptLevelManager& own = Script(source, "shared.sss");
    ASSERT_TRUE(level.execute_command("AddCutScene Scene shared.sss"));
    auto* scene = dynamic_cast<CScriptLevelManager*>(level.find_cut_scene("Scene")->get_level_manager());
    ASSERT_NE(scene, nullptr);
    // The cut scene gets its own manager, not the level's.
    ASSERT_NE(scene, &own);
    scene->GetScript().GetProgram()->FindGlobal("name")->S() = CStr("FromScene");
    Global("name")->S() = CStr("FromLevel");
    scene->Init();
    own.Init();
    ASSERT_EQ(scene->CreatedObjects().size(), 1u);
    ASSERT_EQ(own.CreatedObjects().size(), 1u);
    EXPECT_STREQ(scene->CreatedObjects()[0].name.c_str(), "FromScene");
    EXPECT_STREQ(own.CreatedObjects()[0].name.c_str(), "FromLevel");
    EXPECT_EQ(Env("Deep")->get_object_count(), 2u);
}

} // namespace

// A script error names the file that holds its place, with the place's column and row (from 0) and the
// editor's line (from 1): in the main script, in an included file, and for a callback's own error the
// place of its call. A float "Idle" answer that is no 32-bit outcome is an error naming "Idle".
TEST_F(CallbackTest, ScriptErrorsNameTheirFileAndPlace)
{
    // Row 3 is "  a = 5 / a;"; counting from 0, column 8 is the "/", and the editor line is row +
    // 1 = 4.
    const std::string divide = "long a;\nvoid Init(){\n  a = 0;\n  a = 5 / a;\n}\n";
    const std::string drifty = "float big;\nvoid Init(){\n  big = 1000000.0; big = big * big; big = big * big;\n"
                               "  big = big * big;\n    addDriftyObject(\"A\", \"Deep\", \"Rock\", big, 1.0);\n}\n";
    const int creation_rows = static_cast<int>(std::count(kCreation, kCreation + std::strlen(kCreation), '\n'));
    const std::string drifty_place =
        "col: 4, row: " + std::to_string(creation_rows + 4) + ", line " + std::to_string(creation_rows + 5) + " ";
    // v overflows to infinity as big does above; "return v - v" makes NaN, "return v" the infinity
    // itself.
    const std::string idle = "float Idle(float t){ float v; v = 1000000.0; v = v * v; v = v * v; v = v * v; ";
    struct error_case_t {
        const char* name;
        std::string main;     // the mission script
        std::string included; // "part.sss", when not empty
        bool idle;            // the error comes from the level's "Idle" step, else from "Init"
        const char* file;     // the report's location
        std::string message;  // the report's message
    };
    const error_case_t cases[] = {
        {"main", divide, "", false, "mission.sss", "col: 8, row: 3, line 4 Dzielenie przez zero"},
        {"included", "long b;\n#include \"part.sss\"\n", divide, false, "part.sss",
         "col: 8, row: 3, line 4 Dzielenie przez zero"},
        {"callback", std::string(kCreation) + drifty, "", false, "mission.sss",
         drifty_place + "Zla wartosc addDriftyObject: driftRadius"},
        {"idle NaN", idle + "return v - v; }\n", "", true, "mission.sss", "Zla wartosc Idle"},
        {"idle infinity", idle + "return v; }\n", "", true, "mission.sss", "Zla wartosc Idle"},
        {"idle 3e9", "float Idle(float t){ return 3000000000.0; }\n", "", true, "mission.sss", "Zla wartosc Idle"},
    };
    for (const error_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The include is written as CRLF text before the script is loaded so "#include" can find
        // it; the error then names part.sss, with row and column counted inside part.sss.
        if (!c.included.empty())
            files.Add("part.sss", brktest::Crlf(c.included));
        CScriptLevelManager& m = Script(c.main);
        // Idle and Init are called directly, so the fatal report comes from the step under test.
        const auto fatal = brktest::CatchFatal([&] {
            if (c.idle)
                m.Idle(1.0f, 0.05f);
            else
                m.Init();
        });
        ASSERT_TRUE(fatal.has_value());
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->location(), c.file);
        EXPECT_EQ(std::string(fatal->message()), c.message);
    }
}
