// The callbacks through which a mission script asks about the level: whether created objects were
// destroyed, searches, distances, counts by side and alliance, the info of objects, resources, the
// power balance, energy and the operate flag.

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "script/ScriptException.h"
#include "tests/levelmanager/OrderLevel.h"
#include "world/objects/Species.h"

using lmtest::OrderLevel;

namespace {

const char* kQueries =
    "external long IsDestroyedObjectType(string type, string cls, string side);\n"
    "external long SearchObjectType(string e, string side, string cls, string type);\n"
    "external float GetObjectsDistance(string e, string a, string b);\n"
    "external long IsBuilding(string e, string o);\n"
    "external long CountObjectsAlliesInAllEnv(string side);\n"
    "external long CountObjectsNOTAlliesInAllEnv(string side);\n"
    "external long CountObjectsSpeciesInAllEnv(string side);\n"
    "external long CountObjectsSpecies(string e, string side);\n"
    "external long CountObjectsType(string e, string side, string cls, string type);\n"
    "external long CountObjectsPrefixName(string e, string prefix);\n"
    "external long ExistObject(string o);\n"
    "external long SearchForResource(string e);\n"
    "external void FindClosestAsteroid(string e, string o, string unused, float& x, float& y, float& z);\n"
    "external long IsResourceInRange(string e, string o, float range);\n"
    "external float GetSpeciesEnergy(string side);\n"
    "external void SetEnergy(string e, string o, float energy);\n"
    "external void Operate(string e, string o);\n"
    "external void AddObject(string name, string env, string side, string cls, string type, float px, float py, "
    "float pz, float rx, float ry, float rz, float vx, float vy, float vz, float wx, float wy, float wz, float e);\n"
    "external void RemoveObject(string name, string env);\n"
    "external long GetObjectInfo(long i, string& name, string& env, string& side, string& cls, string& type, "
    "float& px, float& py, float& pz, float& rx, float& ry, float& rz, float& vx, float& vy, float& vz, "
    "float& wx, float& wy, float& wz, float& energy, float& priority);\n"
    "external long GetObjectInfoByName(string name, string& env, string& side, string& cls, string& type, "
    "float& px, float& py, float& pz, float& rx, float& ry, float& rz, float& vx, float& vy, float& vz, "
    "float& wx, float& wy, float& wz, float& energy, float& priority);\n"
    "external long GetObjectInfoByNameFromGroup(string prefix, string& env, string& side, string& cls, "
    "string& type, float& px, float& py, float& pz, float& rx, float& ry, float& rz, float& vx, float& vy, "
    "float& vz, float& wx, float& wy, float& wz, float& energy, float& priority);\n"
    "string name; string env; string side; string cls; string type; float px; float py; float pz; float rx;\n"
    "float ry; float rz; float vx; float vy; float vz; float wx; float wy; float wz; float energy;\n"
    "float priority; long index;\n";

// The info outs as the script passes them, after the name and env.
const char* kInfoOuts = "side, cls, type, px, py, pz, rx, ry, rz, vx, vy, vz, wx, wy, wz, energy, priority";

// Test level for the query callbacks: each helper sets a script built from a body and kQueries and
// then runs it once, so every query below compiles and runs afresh.
class QueryLevel : public OrderLevel {
public:
    // Runs `body` in "run" over the query declarations.
    void Query(const std::string& body)
    {
        // The script must be set before Run; Run executes whatever script was set last.
        Script(body, kQueries);
        Run();
    }
    // The long answer of one call.
    int32_t LongOf(const std::string& call)
    {
        // Wraps the call in an assignment to the global "answer" and reads that global back after
        // one run.
        Query("answer = " + call + ";");
        return Long("answer");
    }
    float FloatOf(const std::string& call)
    {
        // Same as LongOf, but goes through the float global "x".
        Query("x = " + call + ";");
        return Float("x");
    }
    // Reads a string global straight from the running program, so the name must be declared by the
    // script that was set last.
    std::string Str(const char* name) { return Manager().GetScript().GetProgram()->FindGlobal(name)->S().c_str(); }
    // An object of the level placed at the head of the environment's list.
    rts_object_c* Add(const char* environment, const char* kind, const char* name, CVector3 position = {})
    {
        // Position defaults to the origin; Place puts the object at the head of the environment's
        // list, before the objects already there.
        return Place(environment, {kind, name, position});
    }
};

TEST(QueryCallbackTest, IsDestroyedObjectTypeAsksTheRecordsOfCreatedObjects)
{
    QueryLevel lv;
    // One script serves every ask: the add and remove flags fire once and reset themselves to 0,
    // so later runs only query. RemoveObject's "ALPHA" still reaches "Alpha", and the later answer
    // of 1 shows that removal ignores case.
    lv.Script("if(add == 1){ AddObject(\"Alpha\", \"Field\", \"Red\", \"Fleet\", \"Fighter\", 0.0, 0.0, 0.0, "
              "0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0); add = 0; }"
              "if(remove == 1){ RemoveObject(\"ALPHA\", \"Field\"); remove = 0; }"
              "answer = IsDestroyedObjectType(t, c, s);",
              std::string(kQueries) + "long add; long remove; string t; string c; string s;\n");
    CScriptProgram* program = lv.Manager().GetScript().GetProgram();
    // Each ask writes the three string globals and runs the whole script, so any pending add or
    // remove happens in the same run, before the question.
    auto ask = [&](const char* type, const char* objectClass, const char* side) {
        program->FindGlobal("t")->S() = type;
        program->FindGlobal("c")->S() = objectClass;
        program->FindGlobal("s")->S() = side;
        lv.Run();
        return lv.Long("answer");
    };
    // Nothing has been created by the script yet, so there is no record to report as destroyed.
    EXPECT_EQ(ask("Fighter", "Fleet", "Red"), 0); // no records
    program->FindGlobal("add")->L() = 1;
    EXPECT_EQ(ask("Fighter", "Fleet", "Red"), 0); // it lives
    // An object of the record's name in another environment keeps it alive once the first is gone.
    rts_object_c* other = lv.Add("Yard", "Red/Fleet/Hauler", "alpha");
    program->FindGlobal("remove")->L() = 1;
    EXPECT_EQ(ask("Fighter", "Fleet", "Red"), 0);
    // Once the last object with the name leaves the lists and is released, the record reads as
    // destroyed.
    lv.Env("Yard")->remove_object(other);
    other->release();
    EXPECT_EQ(ask("Fighter", "Fleet", "Red"), 1);
    // The record keeps the names as the script gave them: other letters do not match it.
    EXPECT_EQ(ask("fighter", "Fleet", "Red"), 0);
    EXPECT_EQ(ask("Fighter", "FLEET", "Red"), 0);
    EXPECT_EQ(ask("Fighter", "Fleet", "red"), 0);
}

TEST(QueryCallbackTest, SearchDistanceAndBuildingAnswerNeutrallyForAnUnknownEnvironment)
{
    QueryLevel lv;
    // "B" and "b" differ only in case, so the name lookups below show which of the two each
    // callback takes.
    lv.Populate("Field", {{"Red/Fleet/Fighter", "A", {3.0f, 0.0f, 0.0f}},
                          {"Red/Base/Station", "B", {0.0f, 4.0f, 0.0f}},
                          {"Red/Fleet/Hauler", "b", {0.0f, 0.0f, 12.0f}}});
    struct Case {
        const char* call;
        float answer;
    };
    // Worked distance: "A" is at (3,0,0) and the later "b" at (0,0,12), so sqrt(9 + 144) =
    // sqrt(153) = 3*sqrt(17). An unknown environment answers 0, and an unknown object counts as
    // the origin.
    const Case floats[] = {
        {"GetObjectsDistance(\"Nowhere\", \"A\", \"B\")", 0.0f},
        {"GetObjectsDistance(\"field\", \"a\", \"Ghost\")", 3.0f}, // the other point stays at the origin
        {"GetObjectsDistance(\"Field\", \"Ghost\", \"A\")", 3.0f},
        {"GetObjectsDistance(\"Field\", \"A\", \"A\")", 0.0f},
        {"GetObjectsDistance(\"Field\", \"A\", \"B\")", 3.0f * std::sqrt(17.0f)}, // the later "b" wins
    };
    for (const Case& c : floats)
        EXPECT_FLOAT_EQ(lv.FloatOf(c.call), c.answer) << c.call;
    struct LongCase {
        const char* call;
        int32_t answer;
    };
    // For an unknown environment, search answers 0 but IsBuilding answers 1. "Yard" has no objects
    // yet, so it counts as unknown. Environment, side, class and type all match in any case.
    const LongCase longs[] = {
        {"SearchObjectType(\"Nowhere\", \"Red\", \"Fleet\", \"Fighter\")", 0},
        {"SearchObjectType(\"FIELD\", \"red\", \"fleet\", \"fighter\")", 1},
        {"SearchObjectType(\"Field\", \"Blue\", \"Fleet\", \"Fighter\")", 0},
        {"SearchObjectType(\"Yard\", \"Red\", \"Fleet\", \"Fighter\")", 0},
        {"IsBuilding(\"Nowhere\", \"B\")", 1},
        {"IsBuilding(\"Field\", \"Ghost\")", 1},
        {"IsBuilding(\"Field\", \"b\")", 0},
    };
    for (const LongCase& c : longs)
        EXPECT_EQ(lv.LongOf(c.call), c.answer) << c.call;

    // A factory with a product in its queue builds.
    rts_object_c* station = lv.Object("Field", "B");
    rts_object_c* hauler = lv.level.find_species("Red")->find_object_class("Fleet")->find_object("Hauler");
    station->class_flags |= OBJECT_FACTORY;
    station->product_templates().push_back(hauler);
    station->build_object(hauler, "New", 0, true);
    EXPECT_EQ(lv.LongOf("IsBuilding(\"Field\", \"b\")"), 1); // the first of the name, any case
}

TEST(QueryCallbackTest, AlliesAreAskedOfTheObjectsSideAndEnemiesLeaveOutPortals)
{
    QueryLevel lv;
    // Each environment holds one Red object, one Blue object and one sideless object.
    lv.Populate("Field", {{"Red/Fleet/Fighter", "R1"}, {"Blue/Fleet/Fighter", "B1"}, {"Rock", "Stone"}});
    lv.Populate("Yard", {{"Red/Base/Station", "R2"}, {"Blue/Base/Station", "B2"}, {"Gate", "Gate"}});
    rts_species_c* red = lv.level.find_species("Red");
    rts_species_c* blue = lv.level.find_species("Blue");
    // Blue counts Red as its ally; Red does not return it.
    blue->collect_allies({red});
    // A portal of Blue's own.
    lv.Object("Yard", "B2")->class_flags |= OBJECT_PORTAL;
    struct Case {
        const char* call;
        int32_t answer;
    };
    // Allies are judged from each object's own side. Blue lists Red, so Blue's two objects count
    // for Red (2 + 2 = 4), while Red does not list Blue. Sideless objects appear only under
    // "(None)".
    const Case cases[] = {
        {"CountObjectsAlliesInAllEnv(\"Red\")", 4},  // its own and Blue's
        {"CountObjectsAlliesInAllEnv(\"blue\")", 2}, // its own only
        {"CountObjectsNOTAlliesInAllEnv(\"Red\")", 0},
        {"CountObjectsNOTAlliesInAllEnv(\"Blue\")", 2}, // Red's two
        {"CountObjectsSpeciesInAllEnv(\"RED\")", 2},
        {"CountObjectsSpeciesInAllEnv(\"(None)\")", 2}, // the stone and the gate
        {"CountObjectsSpeciesInAllEnv(\"Green\")", 0},
        {"CountObjectsSpecies(\"yard\", \"blue\")", 1},
        {"CountObjectsSpecies(\"Field\", \"(None)\")", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lv.LongOf(c.call), c.answer) << c.call;
    // Red against Blue's portal: Red counts Blue as no ally, but the portal is left out.
    red->collect_allies({});
    blue->collect_allies({});
    EXPECT_EQ(lv.LongOf("CountObjectsNOTAlliesInAllEnv(\"Red\")"), 1);

    // Unknown species or environments are fatal here, unlike the neutral answers of search and
    // distance.
    lv.Script("answer = CountObjectsAlliesInAllEnv(\"Green\");", kQueries);
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find species!");
    lv.Script("answer = CountObjectsNOTAlliesInAllEnv(\"Green\");", kQueries);
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find species!");
    lv.Script("answer = CountObjectsSpecies(\"Nowhere\", \"Red\");", kQueries);
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
}

TEST(QueryCallbackTest, GetObjectInfoNumbersTheObjectsAcrossTheEnvironments)
{
    QueryLevel lv;
    // The objects are numbered across environments in list order: First is 0, Stone is 1 and Third
    // is 2.
    lv.Populate("Field", {{"Red/Fleet/Fighter", "First", {1.0f, 2.0f, 3.0f}}, {"Rock", "Stone"}});
    lv.Populate("Yard", {{"Blue/Base/Station", "Third"}});
    rts_object_c* first = lv.Object("Field", "First");
    first->rotation = CVector3(0.1f, 0.2f, 0.3f);
    first->linear_velocity = CVector3(4.0f, 5.0f, 6.0f);
    first->angular_velocity = CVector3(7.0f, 8.0f, 9.0f);
    first->energy = 0.75f;
    // The call fills name and env plus every out in kInfoOuts.
    const std::string call = std::string("answer = GetObjectInfo(index, name, env, ") + kInfoOuts + ");";
    lv.Script(call, kQueries);
    // Sets the index global, reruns the script and returns the success flag, so the outs hold
    // whatever the last run wrote.
    auto info = [&](int32_t index) {
        lv.Manager().GetScript().GetProgram()->FindGlobal("index")->L() = index;
        lv.Run();
        return lv.Long("answer");
    };
    ASSERT_EQ(info(0), 1);
    EXPECT_EQ(lv.Str("name"), "First");
    EXPECT_EQ(lv.Str("env"), "Field");
    EXPECT_EQ(lv.Str("side"), "Red");
    EXPECT_EQ(lv.Str("cls"), "Fleet");
    EXPECT_EQ(lv.Str("type"), "Fighter");
    // First's priority reads 2, while the sideless rock's reads 0.
    const float expected[] = {1, 2, 3, 0.1f, 0.2f, 0.3f, 4, 5, 6, 7, 8, 9, 0.75f, 2};
    const char* floats[] = {"px", "py", "pz", "rx", "ry", "rz",     "vx",
                            "vy", "vz", "wx", "wy", "wz", "energy", "priority"};
    for (int i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ(lv.Float(floats[i]), expected[i]) << floats[i];
    // A wreck has no energy left, whatever it held when it was destroyed (a client's wreck keeps the last
    // energy it had when the host's command destroyed it).
    first->state_flags |= OBJECT_STATE_DESTROYED;
    ASSERT_EQ(info(0), 1);
    EXPECT_FLOAT_EQ(lv.Float("energy"), 0.0f);
    ASSERT_EQ(info(2), 1);
    EXPECT_EQ(lv.Str("name"), "Third");
    EXPECT_EQ(lv.Str("env"), "Yard");
    ASSERT_EQ(info(1), 1);
    // A sideless object reports "(None)" for both side and class; its type is still its own.
    EXPECT_EQ(lv.Str("side"), "(None)");
    EXPECT_EQ(lv.Str("cls"), "(None)");
    EXPECT_EQ(lv.Str("type"), "Rock");
    EXPECT_FLOAT_EQ(lv.Float("priority"), 0.0f);
    // Out of range: nothing written.
    for (int32_t index : {-1, 3, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(info(index), 0) << index;
        EXPECT_EQ(lv.Str("name"), "Stone") << index;
        EXPECT_EQ(lv.Str("type"), "Rock") << index;
    }
}

TEST(QueryCallbackTest, GetObjectInfoWalksOnFromTheLastAnswerAndFollowsChangesOfTheLists)
{
    QueryLevel lv;
    lv.Populate("Field", {{"Rock", "A"}, {"Rock", "B"}, {"Rock", "C"}, {"Rock", "D"}, {"Rock", "E"}});
    lv.Populate("Yard", {{"Rock", "F"}, {"Rock", "G"}});
    // Field holds A to E and Yard holds F and G, so indexes 0 to 6 are valid and 7 answers "-".
    lv.Script(std::string("answer = GetObjectInfo(index, name, env, ") + kInfoOuts + ");", kQueries);
    // The name the index stands for now, by a walk of the lists of its own.
    auto expected = [&](int32_t index) -> std::string {
        // Recomputes the answer independently by walking every environment's list, so any cached
        // position in the callback is checked against the current lists.
        for (const auto& environment : lv.level.environments())
            for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
                if (index-- == 0)
                    return o->get_name().c_str();
        return "-";
    };
    // Maps a failed lookup to "-" so it compares equal to expected() past the end.
    auto info = [&](int32_t index) -> std::string {
        lv.Manager().GetScript().GetProgram()->FindGlobal("index")->L() = index;
        lv.Run();
        return lv.Long("answer") == 1 ? lv.Str("name") : "-";
    };
    // Takes the object out of Field's list, clears ACTIVE and releases it, so it is gone from
    // every later walk.
    auto take_out = [&](const char* name) {
        rts_object_c* o = lv.Object("Field", name);
        lv.Env("Field")->remove_object(o);
        o->state_flags &= ~OBJECT_STATE_ACTIVE;
        o->release();
    };
    for (int32_t i = 0; i <= 7; ++i)
        EXPECT_EQ(info(i), expected(i)) << i;

    struct Step {
        int32_t before;               // asked first: where the walk stops
        std::function<void()> change; // then the level changes
        int32_t after;                // and this is asked
    };
    // Trace of the first four steps. Asking 3 gives D; removing B leaves A C D E, so 3 is E.
    // Asking 2 gives D; removing D leaves A C E, so 2 is E. Asking 1 gives C; N joins at the head,
    // so 2 is C. Asking 2 gives C; Y goes to Yard's head, so 3 is still E.
    const Step steps[] = {
        {3, [&] { take_out("B"); }, 3},                // an object before the place leaves
        {2, [&] { take_out("D"); }, 2},                // the object at the place leaves
        {1, [&] { lv.Add("Field", "Rock", "N"); }, 2}, // one comes in at the head
        {2, [&] { lv.Add("Yard", "Rock", "Y"); }, 3},  // another environment changes
        {3, [] {}, 1},                                 // the index goes back
        {4, [] {}, 4},                                 // the same index again
        {5, [] {}, 4},                                 // ... and into the next environment
    };
    for (const Step& step : steps) {
        EXPECT_EQ(info(step.before), expected(step.before)) << step.before;
        step.change();
        EXPECT_EQ(info(step.after), expected(step.after)) << step.before << " then " << step.after;
        // After each step the full range 0..8 is rechecked, so a stale walk position would show up
        // at some index.
        for (int32_t i = 0; i <= 8; ++i)
            EXPECT_EQ(info(i), expected(i)) << i;
    }
}

TEST(QueryCallbackTest, GetObjectInfoByNameWritesTheEnvironmentInTheLevelsLetters)
{
    QueryLevel lv;
    // "Depot 1" is a station at x = 5; "Depot 2" is a sideless rock.
    lv.Populate("Yard", {{"Red/Base/Station", "Depot 1", {5.0f, 0.0f, 0.0f}}, {"Rock", "Depot 2"}});
    const std::string byName = std::string(", env, ") + kInfoOuts + ");";
    // env is in-out: it is read as "YARD" and written back in the level's own letters, "Yard". The
    // name "depot 2" matches in any case.
    lv.Query("env = \"YARD\"; answer = GetObjectInfoByName(\"depot 2\"" + byName);
    EXPECT_EQ(lv.Long("answer"), 1);
    EXPECT_EQ(lv.Str("env"), "Yard");
    EXPECT_EQ(lv.Str("cls"), "(None)");
    EXPECT_FLOAT_EQ(lv.Float("priority"), 0.0f);
    // The group lookup takes the first object whose name starts with "Depot", which is the
    // station, as type and px show.
    lv.Query("env = \"yard\"; answer = GetObjectInfoByNameFromGroup(\"Depot\"" + byName);
    EXPECT_EQ(lv.Long("answer"), 1);
    EXPECT_EQ(lv.Str("env"), "Yard");
    EXPECT_EQ(lv.Str("type"), "Station");
    EXPECT_FLOAT_EQ(lv.Float("px"), 5.0f);
    // The prefix compares byte for byte; unknown environments and names answer 0 and write nothing.
    const char* misses[] = {
        "env = \"Yard\"; answer = GetObjectInfoByNameFromGroup(\"depot\"",
        "env = \"Nowhere\"; answer = GetObjectInfoByName(\"Depot 1\"",
        "env = \"Nowhere\"; answer = GetObjectInfoByNameFromGroup(\"Depot\"",
        "env = \"Field\"; answer = GetObjectInfoByName(\"Depot 1\"",
    };
    for (const char* miss : misses) {
        // type is preset to "-" so that any write by a failed call would be seen.
        lv.Query(std::string("type = \"-\"; ") + miss + byName);
        EXPECT_EQ(lv.Long("answer"), 0) << miss;
        EXPECT_EQ(lv.Str("type"), "-") << miss;
    }
}

TEST(QueryCallbackTest, CountsByKindAndPrefixAndTheSearchesForObjectsAndResources)
{
    QueryLevel lv;
    // "unit3" is lowercase, so the case-sensitive prefix count leaves it out.
    lv.Populate("Field", {{"Red/Fleet/Fighter", "Unit1"},
                          {"Red/Fleet/Fighter", "Unit2"},
                          {"Red/Fleet/Hauler", "unit3"},
                          {"Rock", "Rock1"}});
    lv.Populate("Yard", {{"Blue/Base/Station", "Depot"}});
    struct Case {
        const char* call;
        int32_t answer;
    };
    // CountObjectsType ignores case and answers 0 for an unknown environment. An empty prefix
    // matches all four Field objects. ExistObject needs the whole name, so "Unit" finds nothing.
    // Only the rock in Field counts as a resource.
    const Case cases[] = {
        {"CountObjectsType(\"field\", \"RED\", \"fleet\", \"FIGHTER\")", 2},
        {"CountObjectsType(\"Field\", \"(None)\", \"(None)\", \"Rock\")", 1},
        {"CountObjectsType(\"Nowhere\", \"Red\", \"Fleet\", \"Fighter\")", 0},
        {"CountObjectsPrefixName(\"Field\", \"Unit\")", 2},
        {"CountObjectsPrefixName(\"Field\", \"\")", 4},
        {"ExistObject(\"DEPOT\")", 1}, // in any environment
        {"ExistObject(\"Unit\")", 0},
        {"SearchForResource(\"Field\")", 1},
        {"SearchForResource(\"Yard\")", 0},
        {"SearchForResource(\"Nowhere\")", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lv.LongOf(c.call), c.answer) << c.call;
    // The prefix count, unlike CountObjectsType, is fatal for an unknown environment.
    lv.Script("answer = CountObjectsPrefixName(\"Nowhere\", \"Unit\");", kQueries);
    EXPECT_FATAL(lv.Run(), "RTS", "Could not find environment!");
}

TEST(QueryCallbackTest, FindClosestAsteroidTakesTheFirstOfTheStrictlyNearest)
{
    // The outs start at 9, so a 0 afterwards proves they were written.
    const char* find = "x = 9.0; y = 9.0; z = 9.0; FindClosestAsteroid(\"Field\", \"Ship\", \"\", x, y, z);";
    {
        // The station is no resource, so the outs come back 0; an unknown environment and object
        // also just write 0.
        QueryLevel lv; // no resource: the outs are written as 0
        lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship"}, {"Red/Base/Station", "Depot", {5.0f, 0.0f, 0.0f}}});
        lv.Query(find);
        EXPECT_EQ(CVector3(lv.Float("x"), lv.Float("y"), lv.Float("z")), CVector3());
        lv.Query("x = 9.0; FindClosestAsteroid(\"Nowhere\", \"Ghost\", \"\", x, y, z);");
        EXPECT_FLOAT_EQ(lv.Float("x"), 0.0f);
    }
    {
        // FindClosestAsteroid does not reach the rock 100000 away, yet IsResourceInRange with
        // range 1000000 does.
        QueryLevel lv; // 100000 away is never near enough
        lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship"}, {"Rock", "Far", {100000.0f, 0.0f, 0.0f}}});
        lv.Query(find);
        EXPECT_FLOAT_EQ(lv.Float("x"), 0.0f);
        EXPECT_EQ(lv.LongOf("IsResourceInRange(\"Field\", \"Ship\", 1000000.0)"), 1);
    }
    {
        // Left and Right are both sqrt(9 + 16) = 5 from the ship at the origin. Left, first in the
        // list, wins because a later candidate must be strictly nearer.
        QueryLevel lv; // of two at the same distance the first in the list
        lv.Populate("Field", {{"Red/Fleet/Hauler", "Ship"},
                              {"Rock", "Left", {-3.0f, 0.0f, 4.0f}},
                              {"Rock", "Right", {3.0f, 0.0f, 4.0f}},
                              {"Rock", "Far", {30.0f, 0.0f, 0.0f}}});
        lv.Query(find);
        EXPECT_EQ(CVector3(lv.Float("x"), lv.Float("y"), lv.Float("z")), CVector3(-3.0f, 0.0f, 4.0f));
        // The range test is strict: a resource at distance exactly 5 is outside range 5.0 but
        // inside 5.001.
        EXPECT_EQ(lv.LongOf("IsResourceInRange(\"Field\", \"Ship\", 5.0)"), 0); // exactly at the range
        EXPECT_EQ(lv.LongOf("IsResourceInRange(\"field\", \"ship\", 5.001)"), 1);
        // An unknown environment answers 0, while a known environment with an unknown object is
        // fatal.
        EXPECT_EQ(lv.LongOf("IsResourceInRange(\"Nowhere\", \"Ghost\", 5.001)"), 0);
        // A resource object asking finds itself.
        lv.Query("FindClosestAsteroid(\"Field\", \"Far\", \"\", x, y, z);");
        EXPECT_FLOAT_EQ(lv.Float("x"), 30.0f);
        lv.Script("FindClosestAsteroid(\"Field\", \"Ghost\", \"\", x, y, z);", kQueries);
        EXPECT_FATAL(lv.Run(), "RTS", "Could not find object!");
        lv.Script("answer = IsResourceInRange(\"Field\", \"Ghost\", 1.0);", kQueries);
        EXPECT_FATAL(lv.Run(), "RTS", "Could not find object!");
    }
    // The unused argument may be declared of any kind.
    for (const char* kind : {"long", "float", "string"}) {
        QueryLevel lv;
        // Only the declaration is compiled; the third parameter's type is varied.
        lv.Script("", std::string("external void FindClosestAsteroid(string e, string o, ") + kind +
                          " n, float& x, float& y, float& z);\n");
        // The callback is bound whatever type the third parameter has.
        EXPECT_NE(lv.Manager().GetScript().GetProgram()->FindProcedure("FindClosestAsteroid")->callback, nullptr)
            << kind;
    }
}

TEST(QueryCallbackTest, EnergyPowerAndTheOperateFlag)
{
    QueryLevel lv;
    // The fighter named Wreck is later marked destroyed to show that SetEnergy leaves wrecks
    // alone.
    lv.Populate("Field", {{"Red/Base/Station", "Plant"}, {"Red/Base/Relay", "Mill"}, {"Red/Fleet/Fighter", "Wreck"}});
    rts_species_c* red = lv.level.find_species("Red");
    lv.Object("Field", "Plant")->power = 10.0f;
    lv.Object("Field", "Mill")->power = -4.0f;
    // The species is updated before the query: 10 + (-4) = 6 is the balance GetSpeciesEnergy then
    // reports.
    red->update(0.0f, 0.05f);
    EXPECT_FLOAT_EQ(lv.FloatOf("GetSpeciesEnergy(\"red\")"), 6.0f);

    rts_object_c* plant = lv.Object("Field", "Plant");
    plant->energy = 0.25f;
    // 1.5 is stored as 1.0, so energy is capped at 1, and the object name matches in any case.
    lv.Query("SetEnergy(\"Field\", \"plant\", 1.5);");
    EXPECT_FLOAT_EQ(plant->get_energy(), 1.0f);
    // An unknown object in a known environment is skipped silently, while the first call still
    // applies.
    lv.Query("SetEnergy(\"Field\", \"Plant\", 0.5); SetEnergy(\"Field\", \"Ghost\", 0.5);");
    EXPECT_FLOAT_EQ(plant->get_energy(), 0.5f);
    rts_object_c* wreck = lv.Object("Field", "Wreck");
    wreck->energy = 0.5f;
    wreck->state_flags |= OBJECT_STATE_DESTROYED;
    // A destroyed object's energy is left unchanged at 0.5.
    lv.Query("SetEnergy(\"Field\", \"Wreck\", 1.0);");
    EXPECT_FLOAT_EQ(wreck->get_energy(), 0.5f);

    // A value that is not finite never reaches the object.
    lv.Script("SetEnergy(\"Field\", \"Plant\", nan);", kQueries);
    // The NaN is written into the global after the script is set, so only the callback can reject
    // it.
    lv.Manager().GetScript().GetProgram()->FindGlobal("nan")->F() = std::numeric_limits<float>::quiet_NaN();
    try {
        lv.Run();
        ADD_FAILURE() << "NaN was stored";
    } catch (const CScriptException& e) {
        // Rejection throws CScriptException with code 32 and names the callback and argument; the
        // plant keeps 0.5.
        EXPECT_EQ(e.GetCode(), 32);
        EXPECT_STREQ(e.GetDetail().c_str(), "SetEnergy: energy");
    }
    EXPECT_FLOAT_EQ(plant->get_energy(), 0.5f);

    // Operate matches environment and object in any case and sets MARKED only on the named object.
    lv.Query("Operate(\"field\", \"MILL\");");
    EXPECT_NE(lv.Object("Field", "Mill")->state_flags & OBJECT_STATE_MARKED, 0u);
    EXPECT_EQ(plant->state_flags & OBJECT_STATE_MARKED, 0u);

    struct Fatal {
        const char* call;
        const char* message;
    };
    // Unlike SetEnergy, Operate treats an unknown object as fatal.
    const Fatal fatals[] = {
        {"x = GetSpeciesEnergy(\"Green\");", "Could not find species!"},
        {"SetEnergy(\"Nowhere\", \"Plant\", 1.0);", "Could not find environment!"},
        {"Operate(\"Nowhere\", \"Plant\");", "Could not find environment!"},
        {"Operate(\"Field\", \"Ghost\");", "Could not find object!"},
    };
    for (const Fatal& f : fatals) {
        lv.Script(f.call, kQueries);
        EXPECT_FATAL(lv.Run(), "RTS", f.message);
    }
}

} // namespace
