// The level script's AI_ callbacks: each hands its words to one operation of the side's opponent, found
// by the side's name in any letter case; the side-status translation; the guard of an opponent without
// its data.

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ai/AiTestWorld.h"

using brktest::AiTestWorld;

namespace {

// Shared by every RecordingOpponent, since make_recording receives only the level and the side and
// has no place to pass a log in. The fixture clears it after its world is built, and each row
// clears it again, so a check sees only the lines of one script run.
std::vector<std::string> g_log;

// Logs every script operation with its words and touches nothing.
class RecordingOpponent : public cAIOpponent {
public:
    using cAIOpponent::cAIOpponent;

    // The three lifecycle operations carry no words, so only the side and the operation name are
    // logged.
    void CreateEnvData() override { Log("CreateEnvData"); }
    void Init() override { Log("Init"); }
    void DeInit() override { Log("DeInit"); }
    // The status is logged as the opponent receives it, after the callback has translated it. The
    // rows pin that translation: a script status of 1 arrives as 0, 0 arrives as 2, and 2 arrives
    // as 1.
    void SetSpecies(const char* side, int32_t status) override
    {
        Log("SetSpecies " + std::string(side) + " " + std::to_string(status));
    }
    void SetSpeciesPriority(const char* side, float priority) override
    {
        // The priority is logged as its raw bit pattern, so the check is exact. std::to_string
        // would print 0.1f as "0.100000" and hide any difference past six decimals.
        Log("SetSpeciesPriority " + std::string(side) + " " + std::to_string(std::bit_cast<uint32_t>(priority)));
    }
    // Each mask logs 49 words, the count of long parameters that Declarations gives the four mask
    // callbacks.
    void SetBuildMask(const char* e, const int32_t v[kAITypeCount]) override { Words("SetBuildMask", e, v, 49); }
    void SetBuildLimitMask(const char* e, const int32_t v[kAITypeCount]) override
    {
        Words("SetBuildLimitMask", e, v, 49);
    }
    void SetRepairMask(const char* e, const int32_t v[kAITypeCount]) override { Words("SetRepairMask", e, v, 49); }
    void SetSellMask(const char* e, const int32_t v[kAITypeCount]) override { Words("SetSellMask", e, v, 49); }
    void SetSettings(const char* e, const int32_t v[9]) override { Words("SetSettings", e, v, 9); }
    // The script declares these five as float. The rows expect each word to be the float's bit
    // pattern read as int32_t (see FloatWords), so the array carries the floats through unchanged.
    void SetHVSettings(const char* e, const int32_t v[5]) override { Words("SetHVSettings", e, v, 5); }
    void SetBuildSettings(const char* e, const int32_t v[6]) override { Words("SetBuildSettings", e, v, 6); }
    // The six reaction operations log under short labels with six words each. Kamikaze's words are
    // float bit patterns like SetHVSettings'.
    void SetDefendersReactionBuildSettings(const char* e, const int32_t v[6]) override { Words("Defenders", e, v, 6); }
    void SetLightFightersReactionBuildSettings(const char* e, const int32_t v[6]) override
    {
        Words("LightFighters", e, v, 6);
    }
    void SetHeavyFightersReactionBuildSettings(const char* e, const int32_t v[6]) override
    {
        Words("HeavyFighters", e, v, 6);
    }
    void SetLightDestroyersReactionBuildSettings(const char* e, const int32_t v[6]) override
    {
        Words("LightDestroyers", e, v, 6);
    }
    void SetHeavyDestroyersReactionBuildSettings(const char* e, const int32_t v[6]) override
    {
        Words("HeavyDestroyers", e, v, 6);
    }
    void SetKamikazeReactionBuildSettings(const char* e, const int32_t v[6]) override { Words("Kamikaze", e, v, 6); }
    // The name operations log the environment and the name exactly as the script spelled them.
    void SetObjectsToDefendByName(const char* e, const char* n) override { Name("DefendByName", e, n); }
    void SetObjectsToDefendByType(const char* e, const char* n) override { Name("DefendByType", e, n); }
    void SetLeaveAloneStatusByName(const char* e, const char* n) override { Name("LeaveAloneByName", e, n); }
    void SetLeaveAloneStatusByType(const char* e, const char* n) override { Name("LeaveAloneByType", e, n); }
    void SetLeaveAloneStatusByClass(const char* e, const char* n) override { Name("LeaveAloneByClass", e, n); }

private:
    // Every line starts with the owning side's name as the side object holds it, not as the script
    // typed it. So "vav2" and "STONE" in the rows both log as "VAV2" and "Stone".
    void Log(const std::string& line) { g_log.push_back(std::string(GetSide()->get_name().c_str()) + " " + line); }
    // Builds "op env w0 w1 ..." from the first n words. The caller must pass the n that matches
    // the operation's array length.
    void Words(const char* op, const char* e, const int32_t* v, int n)
    {
        std::string line = std::string(op) + " " + e;
        for (int i = 0; i < n; ++i)
            line += " " + std::to_string(v[i]);
        Log(line);
    }
    void Name(const char* op, const char* e, const char* n) { Log(std::string(op) + " " + e + " " + n); }
};

// The maker handed to AiTestWorld, so each side of the fixture's level gets a recording opponent
// in place of the program's own.
cAI* make_recording(rts_layout_c* level, rts_species_c* side) { return new RecordingOpponent(level, side); }

// Builds the trailing parameter list of a script declaration. For example, Params("long", 2) gives
// ", long v0, long v1".
std::string Params(const char* type, int n, const char* prefix = "v")
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::string(", ") + type + " " + prefix + std::to_string(i);
    return out;
}

// Script text that declares every AI_ callback as external, with the side first. The word counts
// and types here must match what the level script's callbacks expect, or the calls in the rows
// would not bind.
std::string Declarations()
{
    std::string d;
    for (const char* s : {"AI_CreateEnvData", "AI_Init", "AI_DeInit"})
        d += std::string("external void ") + s + "(string side);\n";
    d += "external void AI_SetSpecies(string side, string other, long status);\n";
    d += "external void AI_SetSpeciesPriority(string side, string other, float priority);\n";
    for (const char* s : {"AI_SetBuildMask", "AI_SetBuildLimitMask", "AI_SetRepairMask", "AI_SetSellMask"})
        d += std::string("external void ") + s + "(string side, string env" + Params("long", 49) + ");\n";
    d += "external void AI_SetSettings(string side, string env" + Params("long", 9) + ");\n";
    d += "external void AI_SetHVSettings(string side, string env" + Params("float", 5) + ");\n";
    d += "external void AI_SetBuildSettings(string side, string env" + Params("long", 6) + ");\n";
    // Comparing through std::string compares the text; comparing two const char* values would
    // compare pointers.
    for (const char* s :
         {"Defenders", "LightFighters", "HeavyFighters", "LightDestroyers", "HeavyDestroyers", "Kamikaze"})
        d += std::string("external void AI_Set") + s + "ReactionBuildSettings(string side, string env" +
             Params(std::string(s) == "Kamikaze" ? "float" : "long", 6) + ");\n";
    for (const char* s : {"AI_SetObjectsToDefendByName", "AI_SetObjectsToDefendByType", "AI_SetLeaveAloneStatusByName",
                          "AI_SetLeaveAloneStatusByClass", "AI_SetLeaveAloneStatusByType"})
        d += std::string("external void ") + s + "(string side, string env, string name);\n";
    return d;
}

// Every test script is these declarations followed by the body placed inside a function named run.
std::string Mission(const std::string& body) { return Declarations() + "void run(){ " + body + " }\n"; }

// "a, b, c" of the numbers first .. first + n - 1, with a suffix.
std::string Numbers(int first, int n, const char* suffix = "")
{
    // For example, Numbers(1, 3, ".5") gives ", 1.5, 2.5, 3.5". The suffix turns the integers into
    // float literals for the float callbacks.
    std::string out;
    for (int i = 0; i < n; ++i)
        out += ", " + std::to_string(first + i) + suffix;
    return out;
}
// Builds script arguments or expected log tails of one repeated value. For example, Repeat(", 0",
// 49) gives forty-nine zero arguments.
std::string Repeat(const char* text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}
// The expected log tail for Numbers without a suffix: spaces instead of commas. For example,
// Logged(-3, 2) gives " -3 -2".
std::string Logged(int first, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " " + std::to_string(first + i);
    return out;
}
// The expected tail for Numbers(first, n, ".5"). Each first + i + 0.5 is a float that holds
// exactly, so the literal "1.5" the script parses and 1.0f + 0.5f have the same bits, and those
// bits are compared as int32_t.
std::string FloatWords(int first, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " " + std::to_string(std::bit_cast<int32_t>(static_cast<float>(first + i) + 0.5f));
    return out;
}

class AiCallbackTest : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so this clears anything the world logged
    // while it was being made.
    AiCallbackTest() { g_log.clear(); }
    // Four sides. "Enemy" serves only as a further side to look up and is never the subject of a
    // row.
    AiTestWorld world{{"VAV2", "Stone", "Davozad", "Enemy"}, &make_recording};
};

TEST_F(AiCallbackTest, EachCallbackHandsItsWordsToOneOperation)
{
    struct row_t {
        std::string call;
        std::string logged;
    };
    // Each row is one script call and the single line it must log. The rows show that sides are
    // found in any letter case, while the other side's name ("vav2" in the priority row) reaches
    // the opponent as typed.
    const std::vector<row_t> rows = {
        {"AI_CreateEnvData(\"vav2\");", "VAV2 CreateEnvData"},
        {"AI_Init(\"STONE\");", "Stone Init"},
        {"AI_DeInit(\"Davozad\");", "Davozad DeInit"},
        {"AI_SetSpecies(\"VAV2\", \"Stone\", 1);", "VAV2 SetSpecies Stone 0"},
        {"AI_SetSpecies(\"VAV2\", \"Stone\", 0);", "VAV2 SetSpecies Stone 2"},
        {"AI_SetSpecies(\"VAV2\", \"Stone\", 2);", "VAV2 SetSpecies Stone 1"},
        {"AI_SetSpeciesPriority(\"Stone\", \"vav2\", 0.1);",
         "Stone SetSpeciesPriority vav2 " + std::to_string(std::bit_cast<uint32_t>(0.1f))},
        {"AI_SetBuildMask(\"VAV2\", \"Moon\"" + Numbers(100, 49) + ");", "VAV2 SetBuildMask Moon" + Logged(100, 49)},
        {"AI_SetBuildMask(\"VAV2\", \"Field\"" + Repeat(", 0", 49) + ");",
         "VAV2 SetBuildMask Field" + Repeat(" 0", 49)},
        {"AI_SetBuildLimitMask(\"VAV2\", \"Field\"" + Numbers(-3, 49) + ");",
         "VAV2 SetBuildLimitMask Field" + Logged(-3, 49)},
        {"AI_SetRepairMask(\"VAV2\", \"Field\"" + Numbers(7, 49) + ");", "VAV2 SetRepairMask Field" + Logged(7, 49)},
        {"AI_SetSellMask(\"VAV2\", \"Field\"" + Numbers(9, 49) + ");", "VAV2 SetSellMask Field" + Logged(9, 49)},
        {"AI_SetSettings(\"VAV2\", \"Field\"" + Numbers(1, 9) + ");", "VAV2 SetSettings Field" + Logged(1, 9)},
        {"AI_SetHVSettings(\"VAV2\", \"Field\"" + Numbers(1, 5, ".5") + ");",
         "VAV2 SetHVSettings Field" + FloatWords(1, 5)},
        {"AI_SetBuildSettings(\"VAV2\", \"Field\"" + Numbers(4, 6) + ");",
         "VAV2 SetBuildSettings Field" + Logged(4, 6)},
        {"AI_SetDefendersReactionBuildSettings(\"VAV2\", \"Field\"" + Numbers(1, 6) + ");",
         "VAV2 Defenders Field" + Logged(1, 6)},
        {"AI_SetLightFightersReactionBuildSettings(\"VAV2\", \"Field\"" + Numbers(2, 6) + ");",
         "VAV2 LightFighters Field" + Logged(2, 6)},
        {"AI_SetHeavyFightersReactionBuildSettings(\"VAV2\", \"Field\"" + Numbers(3, 6) + ");",
         "VAV2 HeavyFighters Field" + Logged(3, 6)},
        {"AI_SetLightDestroyersReactionBuildSettings(\"VAV2\", \"Field\"" + Numbers(4, 6) + ");",
         "VAV2 LightDestroyers Field" + Logged(4, 6)},
        {"AI_SetHeavyDestroyersReactionBuildSettings(\"VAV2\", \"Field\"" + Numbers(5, 6) + ");",
         "VAV2 HeavyDestroyers Field" + Logged(5, 6)},
        {"AI_SetKamikazeReactionBuildSettings(\"VAV2\", \"Field\"" + Numbers(6, 6, ".5") + ");",
         "VAV2 Kamikaze Field" + FloatWords(6, 6)},
        {"AI_SetObjectsToDefendByName(\"VAV2\", \"Field\", \"Base1\");", "VAV2 DefendByName Field Base1"},
        {"AI_SetObjectsToDefendByType(\"VAV2\", \"Field\", \"Factor\");", "VAV2 DefendByType Field Factor"},
        {"AI_SetLeaveAloneStatusByName(\"VAV2\", \"Moon\", \"Rock\");", "VAV2 LeaveAloneByName Moon Rock"},
        {"AI_SetLeaveAloneStatusByClass(\"VAV2\", \"Moon\", \"Harvester\");", "VAV2 LeaveAloneByClass Moon Harvester"},
        {"AI_SetLeaveAloneStatusByType(\"VAV2\", \"Moon\", \"Hery\");", "VAV2 LeaveAloneByType Moon Hery"},
    };
    // Each row runs as its own script with a fresh log. Expecting a one-element log proves each
    // callback reaches exactly one operation of exactly one opponent.
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.call);
        g_log.clear();
        world.run_script(Mission(row.call));
        EXPECT_EQ(g_log, std::vector<std::string>{row.logged});
    }
}

TEST_F(AiCallbackTest, AnotherSideStatusEndsTheProgram)
{
    // Only 0, 1 and 2 translate. Any other status, whether 3 or negative, is fatal with the
    // callback's message.
    for (const char* status : {"3", "-1"}) {
        g_log.clear();
        EXPECT_FATAL(world.run_script(Mission(std::string("AI_SetSpecies(\"VAV2\", \"Stone\", ") + status + ");")), "",
                     "CLevelManager::EXTERNAL_CALLBACK_PROC_TEMP(AI_SetSpecies) default!");
        // An empty log shows the fatal stop comes before the opponent is called.
        EXPECT_TRUE(g_log.empty());
    }
}

TEST_F(AiCallbackTest, AnUnknownSideEndsTheProgramBeforeTheOpponentIsTouched)
{
    // The side is looked up before anything else, so an unknown name fails with the lookup's
    // message and no opponent logs.
    EXPECT_FATAL(world.run_script(Mission("AI_SetSettings(\"Nobody\", \"Field\"" + Numbers(1, 9) + ");")), "RTS",
                 "Could not find species!");
    EXPECT_TRUE(g_log.empty());
}

} // namespace

// The program's opponent behind the callbacks: a setter before its data is made, and the four masks.
TEST(AiCallbackRealTest, ASetterBeforeTheDataIsMadeStopsInTheOpponentsGuard)
{
    // No maker is passed here, unlike the fixture, so the opponents checked are not recording
    // ones.
    AiTestWorld world;
    // Calling SetSettings before AI_CreateEnvData gets past the callback and stops in the
    // opponent's own guard; the message matches kNoEnvData in CoreTest.
    EXPECT_FATAL(world.run_script(Mission("AI_SetSettings(\"VAV2\", \"Field\"" + Numbers(1, 9) + ");")), "",
                 "AI_CreateEnvData(); - nie zostalo wywolane (*na poczatku!*) ze skryptu!");
}

TEST(AiCallbackRealTest, TheFourMaskCallbacksFillFourMasksOfThatEnvironmentOnly)
{
    AiTestWorld world;
    const std::string values = Numbers(1, 49);
    std::string body = "AI_CreateEnvData(\"VAV2\");";
    // The environment is given as "moon" but read back through "Moon", so the callbacks find
    // environments in any letter case.
    for (const char* s : {"AI_SetBuildMask", "AI_SetBuildLimitMask", "AI_SetRepairMask", "AI_SetSellMask"})
        body += std::string(s) + "(\"VAV2\", \"moon\"" + values + ");";
    world.run_script(Mission(body));
    cAIOpponent* ai = world.ai("VAV2");
    const cAIParams& moon = ai->GetEnvData(world.env("Moon"))->params();
    const cAIParams& field = ai->GetEnvData(world.env("Field"))->params();
    // Each mask holds kAITypeCount consecutive entries from its offset. Numbers(1, 49) puts the
    // value i + 1 at entry i, while Field, never named by the script, keeps zeros.
    for (int offset : {cAIParams::kBuildMask, cAIParams::kBuildLimitMask, cAIParams::kRepairMask, cAIParams::kSellMask})
        for (int i = 0; i < kAITypeCount; ++i) {
            EXPECT_EQ(moon.at(offset + i), i + 1) << offset;
            EXPECT_EQ(field.at(offset + i), 0) << offset;
        }
    // Entries from kFifthMask up to kCount stay 0, so the four callbacks write nothing past their
    // own masks.
    for (int i = cAIParams::kFifthMask; i < cAIParams::kCount; ++i)
        EXPECT_EQ(moon.at(i), 0) << i;
    // The other sides' opponents are untouched.
    EXPECT_FALSE(world.ai("Stone")->HasEnvData());
}

// Two opponents set up by a mission script alone go to war.
TEST(AiCallbackRealTest, TwoOpponentsSetUpByTheScriptFight)
{
    AiTestWorld world;
    std::string body;
    // For each side, CreateEnvData comes first, because any setter before it is fatal, and Init
    // comes last. Script status 0 becomes the opponent's 2 per the translation table.
    for (const char* side : {"VAV2", "Stone"}) {
        const std::string s = std::string("\"") + side + "\"";
        const std::string other = std::string(side) == "VAV2" ? "\"Stone\"" : "\"VAV2\"";
        body += "AI_CreateEnvData(" + s + ");";
        body += "AI_SetSpecies(" + s + ", " + other + ", 0);";
        body += "AI_SetSpeciesPriority(" + s + ", " + other + ", 1.0);";
        body += "AI_SetBuildMask(" + s + ", \"Field\"" + Repeat(", 1", 49) + ");";
        body += "AI_SetSettings(" + s + ", \"Field\", 0, 1, 0, 0, 0, 0, 0, 0, 0);";
        body += "AI_Init(" + s + ");";
    }
    world.run_script(Mission(body));
    for (int i = 0; i < 3; ++i) {
        // Three units for each side, spaced 10 apart on x, with the two sides 500 apart on z. Each
        // is flagged kamikaze.
        world.place("VAV2", "S5", CVector3(10.0f * static_cast<float>(i), 0.0f, 0.0f))->class_flags |= OBJECT_KAMIKAZE;
        world.place("Stone", "En", CVector3(10.0f * static_cast<float>(i), 0.0f, 500.0f))->class_flags |=
            OBJECT_KAMIKAZE;
    }
    // Three steps for each opponent, alternating sides, with the step index used as the time.
    for (int step = 0; step < 3; ++step)
        for (const char* side : {"VAV2", "Stone"})
            world.ai(side)->Update(static_cast<float>(step));
    int vav_attacks = 0, stone_attacks = 0;
    for (const std::string& line : world.hook.log) {
        // rfind with a start of 0 is a prefix test, so only lines that begin with "Attack" are
        // counted.
        if (line.rfind("Attack", 0) != 0)
            continue;
        // A line counts as VAV2's when an S5 name comes before En. If "En" is absent, find returns
        // npos, which is larger than any position, so the line still counts for VAV2.
        const bool vav_first = line.find("S5") != std::string::npos && line.find("S5") < line.find("En");
        (vav_first ? vav_attacks : stone_attacks) += 1;
    }
    EXPECT_GT(vav_attacks, 0);
    EXPECT_GT(stone_attacks, 0);
    // The script's status 0 for Stone reads back as 2 in VAV2's side list.
    EXPECT_EQ(world.ai("VAV2")->species_list().GetSpeciesStatus(world.side("Stone")), 2);
}
