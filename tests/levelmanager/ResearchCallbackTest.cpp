// The research and allegiance callbacks: a side's research tree from the script's switches, the
// indestructible and deserted units, and the swarm attack with its drawn target.

#include <cstdint>
#include <string>
#include <vector>

#include "base/math/Random.h"
#include "tests/levelmanager/SidesLevel.h"

using lmtest::SidesLevel;

namespace {

const char* kResearchDeclarations =
    "external void SetResearchTree(string side, long a1, long a2, long a3, long a4, long a5, long a6, long a7, "
    "long a8, long a9, long a10, long a11, long a12, long a13, long a14, long a15);\n"
    "external void EndureUnit(string name);\n"
    "external void DesertUnit(string name);\n"
    "external void EnlistUnit(string name);\n"
    "external void LocustAttack(string env, string side);\n"
    "string side; string env; string name;\n"
    "long s1; long s2; long s3; long s4; long s5; long s6; long s7; long s8; long s9; long s10; long s11; long s12; "
    "long s13; long s14; long s15;\n";

const char* kSetTree = "SetResearchTree(side, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15);";

// The generator's word from which its next draw is the state `s` (the inverse of one Park-Miller
// step: 1407677000 is 16807's inverse modulo 2^31 - 1).
int32_t WordBefore(int64_t s)
{
    constexpr int64_t kModulus = 2147483647;
    const int64_t previous = s * 1407677000LL % kModulus;
    return static_cast<int32_t>(previous) ^ 0x075BD924;
}

// Makes the next RandomRange(0, 6) answer a value in [k, k + 1) (k < 6), or 6.0 itself for k = 6.
void NextDrawIs(int k)
{
    constexpr int64_t kModulus = 2147483647;
    const int64_t s = k == 6 ? kModulus - 1 : static_cast<int64_t>((k + 0.5) / 6.0 * kModulus);
    SetRandomWord(WordBefore(s));
}

class ResearchCallbackTest : public ::testing::Test {
protected:
    std::vector<std::string> Tree(const char* side)
    {
        std::vector<std::string> names;
        for (const rts_invention_class_c* c : lv.Side(side)->research_options())
            names.push_back(c->get_name().c_str());
        return names;
    }

    SidesLevel lv;
};

TEST(ResearchDraws, TheTestsWordsGiveTheirDraws)
{
    const int32_t saved = GetRandomWord();
    for (int k = 0; k <= 6; ++k) {
        NextDrawIs(k);
        const float draw = RandomRange(0.0f, 6.0f);
        if (k == 6)
            EXPECT_EQ(draw, 6.0f); // the generator's largest words round up to the end of the range
        else
            EXPECT_EQ(static_cast<int>(draw), k);
    }
    SetRandomWord(saved);
}

TEST_F(ResearchCallbackTest, TheSwitchesReplaceTheSidesResearchTree)
{
    lv.Script(kResearchDeclarations, kSetTree);
    const struct {
        std::vector<int> on; // switch numbers 1 to 15
        std::vector<std::string> tree;
    } table[] = {
        {{}, {}},
        {{4}, {"Power"}},
        {{13}, {"Power"}},
        {{4, 13}, {"Power", "Power"}},
        {{7, 14}, {"Shield", "Shield"}},
        {{15, 1, 9}, {"Harvest", "Blast", "Outburst"}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {"Harvest", "Harvester", "Mothership", "Power", "Production", "Sell", "Shield", "Spark", "Blast", "Chaos",
          "Shock", "Nullify", "Power", "Shield", "Outburst"}},
    };
    lv.Global("side")->S() = "green"; // the side's name in any case
    for (const auto& row : table) {
        // The side starts each row with a tree of its own, which the call replaces whole.
        lv.Side("Green")->collect_research_options({lv.Side("Green")->find_invention_class("Chaos")});
        for (int i = 1; i <= 15; ++i)
            lv.Global(("s" + std::to_string(i)).c_str())->L() = 0;
        for (int i : row.on)
            lv.Global(("s" + std::to_string(i)).c_str())->L() = i == 15 ? -1 : 1; // any value but 0 is on
        lv.Run();
        EXPECT_EQ(Tree("Green"), row.tree) << row.on.size();
        EXPECT_TRUE(Tree("Amber").empty());
    }
    // The classes are the side's own, not another side's of the same name.
    for (const rts_invention_class_c* c : lv.Side("Green")->research_options())
        EXPECT_EQ(c->get_species(), lv.Side("Green"));
}

TEST_F(ResearchCallbackTest, AnUnknownSideOrInventionClassIsFatal)
{
    lv.Script(kResearchDeclarations, kSetTree);
    lv.Global("side")->S() = "Nobody";
    auto fatal = brktest::CatchFatal([&] { lv.Run(); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Could not find species!");

    lv.Global("side")->S() = "Grey"; // no invention classes at all
    lv.Global("s10")->L() = 1;
    fatal = brktest::CatchFatal([&] { lv.Run(); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Could not find invention class!");
    EXPECT_STREQ(fatal->location(), "Chaos");
}

TEST_F(ResearchCallbackTest, EnduringDesertingAndEnlistingTakeTheFirstOfTheNameInEveryEnvironment)
{
    lv.Populate("Field", {{"Green/Fighter/s5", "Hero"}, {"Green/Fighter/s5", "HERO"}, {"Green/Fighter/s5", "Other"}});
    lv.Populate("Yard", {{"Green/Fighter/s5", "hero"}});
    lv.level.set_active_species(lv.Side("Green"));
    rts_object_c* first = lv.Object("Field", "Hero");
    rts_object_c* second = first->get_next();
    rts_object_c* yard = lv.Object("Yard", "Hero");
    rts_object_c* other = lv.Object("Field", "Other");
    ASSERT_TRUE(first->is_selectable());

    lv.Script(kResearchDeclarations, "EndureUnit(name); DesertUnit(name);");
    lv.Global("name")->S() = "hErO";
    lv.Run();
    for (rts_object_c* o : {first, yard}) {
        EXPECT_EQ(o->state_flags & (OBJECT_STATE_INDESTRUCTIBLE | OBJECT_STATE_DESERTED),
                  OBJECT_STATE_INDESTRUCTIBLE | OBJECT_STATE_DESERTED);
        EXPECT_FALSE(o->is_selectable()); // deserted: out of the player's command
    }
    EXPECT_EQ(second->state_flags & (OBJECT_STATE_INDESTRUCTIBLE | OBJECT_STATE_DESERTED), 0u);
    EXPECT_EQ(other->state_flags & (OBJECT_STATE_INDESTRUCTIBLE | OBJECT_STATE_DESERTED), 0u);

    // An endured unit survives lethal damage and the destroy command; the others do not.
    first->set_energy(0.0f);
    first->destroy(true);
    EXPECT_FALSE(first->is_destroyed());
    EXPECT_EQ(first->get_energy(), 1.0f);
    second->set_energy(0.0f);
    EXPECT_TRUE(second->is_destroyed());

    lv.Script(kResearchDeclarations, "EnlistUnit(name);");
    lv.Global("name")->S() = "HERO";
    lv.Run();
    EXPECT_EQ(first->state_flags & OBJECT_STATE_DESERTED, 0u);
    EXPECT_EQ(yard->state_flags & OBJECT_STATE_DESERTED, 0u);
    EXPECT_TRUE(first->is_selectable());
    EXPECT_NE(first->state_flags & OBJECT_STATE_INDESTRUCTIBLE, 0u); // enlisting does not end the protection

    // A name that nothing bears changes nothing.
    const uint32_t before = other->state_flags;
    lv.Script(kResearchDeclarations, "EndureUnit(name); DesertUnit(name); EnlistUnit(name);");
    lv.Global("name")->S() = "Nobody";
    lv.Run();
    EXPECT_EQ(other->state_flags, before);
}

class LocustAttackTest : public ResearchCallbackTest {
protected:
    LocustAttackTest() { saved_ = GetRandomWord(); }
    ~LocustAttackTest() override { SetRandomWord(saved_); }

    // The swarm: A1 idle, A2 moving, A3 deserted, A4 idle; a Green tower that is no military unit.
    void Swarm()
    {
        lv.Populate("Field", {{"Green/Fighter/s5", "A1"}});
        lv.Place("Field", {"Green/Fighter/s5", "A2"}, CVector3(0.0f, 0.0f, 10.0f));
        lv.Place("Field", {"Green/Fighter/Dart", "A3"})->state_flags |= OBJECT_STATE_DESERTED;
        lv.Place("Field", {"Green/Base/Tower", "G1"});
        lv.Place("Field", {"Green/Destroyer/Lancer", "A4"});
    }
    void Attack(int draw)
    {
        lv.Script(kResearchDeclarations, "LocustAttack(\"field\", \"GREEN\");");
        NextDrawIs(draw);
        lv.Run();
    }

    int32_t saved_ = 0;
};

TEST_F(LocustAttackTest, TheDrawPicksTheCandidateOrTheHighestPriority)
{
    // Amber's objects in list order: a tower (class priority 5, the first of the highest), a factory, a
    // destroyed factory after it, a builder, a harvester, two fighting ships (the last one counts).
    Swarm();
    lv.Populate("Field", {{"Amber/Base/Tower", "Top"},
                          {"Amber/Base/Works", "Works"},
                          {"Amber/Base/Works", "Works2"},
                          {"Amber/Base/Crane", "Crane"},
                          {"Amber/Base/Miner", "Miner"},
                          {"Amber/Destroyer/Lancer", "Lancer"},
                          {"Amber/Fighter/Dart", "Dart"}});
    lv.Object("Field", "Works2")->state_flags |= OBJECT_STATE_DESTROYED;
    const struct {
        int draw;
        const char* target;
    } table[] = {{0, "Top"}, {1, "Works"}, {2, "Crane"}, {3, "Miner"}, {4, "Dart"}, {5, "Top"}, {6, "Top"}};
    for (const auto& row : table) {
        Attack(row.draw);
        // The swarm (list order: A4, A1), each set to tactics 2 first, then one attack.
        EXPECT_EQ(lv.hook.log, (brktest::event_log_t{"setTactic A4 2 local", "setTactic A1 2 local",
                                                     std::string("Attack[A4 A1][") + row.target + "]1 local"}))
            << row.draw;
    }
    EXPECT_EQ(lv.Object("Field", "A1")->tactics, 2u);
    EXPECT_EQ(lv.Object("Field", "A2")->tactics, 0u); // moving
    EXPECT_EQ(lv.Object("Field", "A3")->tactics, 0u); // deserted
}

TEST_F(LocustAttackTest, AMissingCandidateTakesTheHighestPriority)
{
    Swarm();
    lv.Populate("Field", {{"Amber/Base/Tower", "Top"}, {"Amber/Fighter/Dart", "Dart"}, {"Rock", "Rock"}});
    const struct {
        int draw;
        const char* target;
    } table[] = {{1, "Top"}, {2, "Top"}, {3, "Top"}, {4, "Dart"}, {0, "Top"}};
    for (const auto& row : table) {
        Attack(row.draw);
        ASSERT_EQ(lv.hook.log.size(), 3u);
        EXPECT_EQ(lv.hook.log[2], std::string("Attack[A4 A1][") + row.target + "]1 local") << row.draw;
    }
    // The tower destroyed: the dart's class priority 1 beats the rock's 0 (the rock, of no side, is of
    // another side too).
    lv.Object("Field", "Top")->state_flags |= OBJECT_STATE_DESTROYED;
    Attack(2);
    ASSERT_EQ(lv.hook.log.size(), 3u);
    EXPECT_EQ(lv.hook.log[2], "Attack[A4 A1][Dart]1 local");
}

TEST_F(LocustAttackTest, WithoutSwarmNothingHappensAndWithoutEnemiesNoAttack)
{
    // No military unit of the side at all, or only a moving one: no order and no draw.
    lv.Populate("Field", {{"Amber/Base/Works", "Works"}, {"Green/Base/Tower", "Keep"}});
    lv.Script(kResearchDeclarations, "LocustAttack(\"Field\", \"Green\");");
    const int32_t word = GetRandomWord();
    lv.Run();
    EXPECT_TRUE(lv.hook.log.empty());
    EXPECT_EQ(GetRandomWord(), word);
    lv.Place("Field", {"Green/Fighter/s5", "Busy"}, CVector3(0.0f, 0.0f, 10.0f));
    lv.Run();
    EXPECT_TRUE(lv.hook.log.empty());
    EXPECT_EQ(GetRandomWord(), word);

    // A swarm alone: tactics, no attack (the draw is made, it has nothing to pick).
    lv.Populate("Yard", {{"Green/Fighter/s5", "Y1"}, {"Green/Base/Tower", "Mine"}});
    lv.Script(kResearchDeclarations, "LocustAttack(\"Yard\", \"Green\");");
    lv.Run();
    EXPECT_EQ(lv.hook.log, (brktest::event_log_t{"setTactic Y1 2 local"}));

    lv.Script(kResearchDeclarations, "LocustAttack(\"Nowhere\", \"Green\");");
    const auto fatal = brktest::CatchFatal([&] { lv.Run(); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Could not find environment!");
}

} // namespace
