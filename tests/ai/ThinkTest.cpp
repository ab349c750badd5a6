// The think step on the recording world, one table per step: the tasks it queues, the groups it forms
// and the orders and commands its groups and units receive.

#include <string>
#include <vector>

#include "ai/Group.h"
#include "simulation/World.h"
#include "tests/ai/AiTestWorld.h"
#include "world/behaviour/Behaviour.h"
#include "world/objects/Object.h"

using brktest::AiTestWorld;

namespace {

using strings = std::vector<std::string>;

// Holds the started VAV2 opponent, its env data for the default environment and its side, in a
// fresh world with the given fund. Tests set parameters, place objects and then call think().
struct ThinkWorld {
    ThinkWorld(double fund = 0.0)
    {
        ai = w.start("VAV2", fund);
        data = ai->GetEnvData(w.env());
        side = w.side("VAV2");
    }
    // Places an object at x on the line y = z = 0 and names it, so that log lines and tasks can be
    // matched by name.
    rts_object_c* add(const char* side_name, const char* type, const char* name, float x = 0.0f)
    {
        rts_object_c* o = w.place(side_name, type, CVector3(x, 0.0f, 0.0f));
        o->name = name;
        return o;
    }
    // Pads the leading settings with zeros up to the nine words that SetSettings copies.
    void settings(std::vector<int32_t> v)
    {
        v.resize(9);
        ai->SetSettings("Field", v.data());
    }
    // Pads to the five harvester words in the same way.
    void hv(std::vector<int32_t> v)
    {
        v.resize(5);
        ai->SetHVSettings("Field", v.data());
    }
    void think()
    {
        // Clearing first leaves the log holding only this step's orders.
        w.hook.log.clear();
        ai->Think(w.env(), w.level.get(), side, 0.05f);
    }
    strings tasks() const { return AiTestWorld::tasks_of(data); }
    // The side's power figures, computed by the side's own step with the opponent switched off.
    void refresh_power()
    {
        ai->DeInit();
        side->update(0.0f, 0.05f);
        ai->Init();
    }

    AiTestWorld w;
    cAIOpponent* ai = nullptr;
    cAIEnvData* data = nullptr;
    rts_species_c* side = nullptr;
};

// The second settings value picks the level. A power-source task with weight 2 is queued once
// consumption reaches the level's bound: with supply 100, level 1 triggers from 167, level 2 from
// 100 and level 3 from 77. Zero supply with zero consumption still queues at level 1, and levels 0
// and 4 never queue.
TEST(AiThinkTest, PowerSourceByLevelAroundItsFactor)
{
    struct row_t {
        int32_t level;
        float supply, consumption;
        bool task;
    };
    const std::vector<row_t> rows = {
        {1, 100, 166, false}, {1, 100, 167, true}, {2, 100, 99, false}, {2, 100, 100, true}, {3, 100, 76, false},
        {3, 100, 77, true},   {1, 0, 0, true},     {0, 0, 10, false},   {4, 0, 10, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::to_string(row.level) + " " + std::to_string(row.consumption));
        ThinkWorld t;
        // A positive power is supply and a negative one is consumption.
        t.add("VAV2", "Flat", "Plant")->power = row.supply;
        t.add("VAV2", "Rocky", "User")->power = -row.consumption;
        t.refresh_power();
        ASSERT_EQ(t.side->get_power_supply(), row.supply);
        t.settings({0, row.level});
        t.think();
        EXPECT_EQ(t.tasks(), row.task ? strings{"cTaskCommonBuildPowerSource 2 0"} : strings{});
    }
}

// At 0.94 Worn is below the repair bound, while Fine at 0.95 is not. The queued task carries 7,
// the priority set for class "Builder", and it holds Worn. Stone's worn unit is not VAV2's and is
// ignored.
TEST(AiThinkTest, RepairBelowTheThresholdWeightedByClassPriority)
{
    ThinkWorld t;
    t.side->find_object_class("Builder")->priority = 7.0f;
    t.add("VAV2", "Rocky", "Worn")->set_energy(0.94f);
    t.add("VAV2", "Cruncher", "Fine")->set_energy(0.95f);
    t.add("Stone", "Rocky", "Theirs")->set_energy(0.1f);
    t.think();
    EXPECT_EQ(t.tasks(), strings{"cTaskCommon0Repair 7 0"});
    EXPECT_EQ(std::string(t.data->tasks().tasks().GetHead()->element->GetObject()->name.c_str()), "Worn");
}

// Below the minimum, one task of weight 1 is queued. Between the minimum and the maximum, a task
// is queued only when own strength is strictly above the limit (3 > 2 queues, 3 > 3 does not).
// Nothing is queued at the maximum or when funds reach the limit. Without a deposit all harvesters
// are sold with weight 2, unless keep is set.
TEST(AiThinkTest, Harvesters)
{
    struct row_t {
        const char* what;
        double fund;
        bool deposit;
        int harvesters;
        std::vector<int32_t> hv; // minimum, maximum, strength limit, keep, funds limit
        int own_fighters;        // strength balance: each S5 counts 1
        strings tasks;
    };
    const std::vector<row_t> rows = {
        {"below the minimum", 100, true, 1, {2, 5, 0, 0, 500}, 0, {"cTaskCommonBuildHV 1 0"}},
        {"the second task is dropped while the first is queued",
         100,
         true,
         1,
         {2, 5, 0, 0, 500},
         3,
         {"cTaskCommonBuildHV 1 0"}},
        {"below the maximum with the strength above the limit",
         100,
         true,
         2,
         {2, 5, 2, 0, 500},
         3,
         {"cTaskCommonBuildHV 1 0"}},
        {"strength not above the limit", 100, true, 2, {2, 5, 3, 0, 500}, 3, {}},
        {"at the maximum", 100, true, 5, {2, 5, 0, 0, 500}, 3, {}},
        {"funds at the limit", 500, true, 0, {2, 5, 0, 0, 500}, 0, {}},
        {"no deposit: sell them all", 100, false, 2, {2, 5, 0, 0, 500}, 0, {"cTaskCommonSellAllHV 2 0"}},
        {"no deposit, kept", 100, false, 2, {2, 5, 0, 1, 500}, 0, {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        ThinkWorld t(row.fund);
        if (row.deposit)
            t.w.place_rock();
        for (int i = 0; i < row.harvesters; ++i)
            t.add("VAV2", "Hery", "H");
        for (int i = 0; i < row.own_fighters; ++i)
            t.add("VAV2", "S5", "F");
        t.hv(row.hv);
        t.think();
        strings tasks;
        // Only harvester lines are compared, because think may queue other tasks too.
        for (const std::string& line : t.tasks())
            if (line.find("HV") != std::string::npos)
                tasks.push_back(line);
        EXPECT_EQ(tasks, row.tasks);
    }
}

// Nothing is queued unless funds exceed 250. If Tyonfus is allowed and below its limit, its task
// comes first. Then comes the kind with a positive value in the build settings: the first word
// means defender, the fourth light destroyer and the sixth heavy kamikaze. Every task weighs 0.7.
TEST(AiThinkTest, ReactionBuild)
{
    struct row_t {
        const char* what;
        double fund;
        bool tyonfus_mask;
        int tyonfus_limit, tyonfuses;
        std::vector<int32_t> build;
        strings tasks;
    };
    const std::vector<row_t> rows = {
        {"at 250 nothing", 250, true, 5, 0, {0, 0, 0, 0, 0, 1}, {}},
        {"Tyonfus below its limit, then the one kind with a value",
         251,
         true,
         2,
         1,
         {0, 0, 0, 0, 0, 1},
         {"cTaskStone0BuildTyonfus 0.7 0", "cTaskCommonBuildHeavyKamikaze 0.7 0"}},
        {"Tyonfus at its limit", 251, true, 1, 1, {0, 0, 0, 1, 0, 0}, {"cTaskCommonBuildLightDestroyer 0.7 0"}},
        {"Tyonfus not allowed", 251, false, 5, 0, {3, 0, 0, 0, 0, 0}, {"cTaskCommonBuildDefender 0.7 0"}},
        {"no element, no task", 251, false, 5, 0, {0, -1, 0, 0, 0, 0}, {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        ThinkWorld t(row.fund);
        int32_t mask[kAITypeCount] = {}, limit[kAITypeCount] = {};
        mask[AI_TYONFUS] = row.tyonfus_mask ? 1 : 0;
        limit[AI_TYONFUS] = row.tyonfus_limit;
        t.ai->SetBuildMask("Field", mask);
        t.ai->SetBuildLimitMask("Field", limit);
        std::vector<int32_t> build = row.build;
        t.ai->SetBuildSettings("Field", build.data());
        for (int i = 0; i < row.tyonfuses; ++i)
            t.add("VAV2", "Tyonfus", "T", 9000.0f * static_cast<float>(i + 1));
        t.think();
        EXPECT_EQ(t.tasks(), row.tasks);
    }
}

// The fifth settings word is the strength threshold, and 0 switches it off. With the enemies at
// 50, a threshold of 4 is reached and 6 is not, and enemies at 100 lie on the range's edge, which
// counts as outside. Only the first candidate is checked. When First's waypoint lies where it
// stands, First is no candidate and Second blasts instead.
TEST(AiThinkTest, ExplosiveOnlyTheFirstCandidateStrictlyInsideItsRange)
{
    struct row_t {
        const char* what;
        int32_t threshold;
        float enemy_at;
        float first_waypoint_at; // from the first candidate
        const char* blast;
    };
    const std::vector<row_t> rows = {
        {"threshold reached", 4, 50.0f, 10.0f, "blast First local"},
        {"below the threshold", 6, 50.0f, 10.0f, ""},
        {"on the range: outside", 4, 100.0f, 10.0f, ""},
        {"0 disables", 0, 50.0f, 10.0f, ""},
        {"a waypoint where it stands is none: the next one is the candidate", 4, 50.0f, 0.0f, "blast Second local"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        ThinkWorld t;
        t.side->shock_wave_range = 10.0f;
        // Environment order: Second is visited after First.
        rts_object_c* second = t.add("VAV2", "Rocky", "Second", 1000.0f);
        rts_object_c* first = t.add("VAV2", "Rocky", "First");
        CListNode<rts_goal_c> first_goal{R<rts_goal_c>::Own(new rts_goal_c{{row.first_waypoint_at, 0, 0}, 1}), nullptr,
                                         nullptr};
        CListNode<rts_goal_c> second_goal{R<rts_goal_c>::Own(new rts_goal_c{{1010.0f, 0, 0}, 1}), nullptr, nullptr};
        first->get_behaviour()->set_waypoint(&first_goal);
        second->get_behaviour()->set_waypoint(&second_goal);
        for (rts_object_c* o : {first, second}) {
            o->radius = 10.0f;
            o->charged = 1.0f;
        }
        t.add("Stone", "S5", "E1", row.enemy_at)->class_flags |= OBJECT_MILITARY;
        t.add("Davozad", "Dubbler", "E2", row.enemy_at); // strength 4 without the first
        t.add("Stone", "Lab", "Near second", 1000.0f);
        t.settings({0, 0, 0, 0, row.threshold});
        t.think();
        strings blasts;
        for (const std::string& line : t.w.hook.log)
            if (line.rfind("blast", 0) == 0)
                blasts.push_back(line);
        // An empty blast string means no blast is expected.
        EXPECT_EQ(blasts, *row.blast != '\0' ? strings{row.blast} : strings{});
        // The waypoints point at the stack nodes above, which end with this iteration, so they are
        // cleared first.
        for (rts_object_c* o : {first, second})
            o->get_behaviour()->set_waypoint(nullptr);
    }
}

// Groups are listed in kind order, not in the order the units were placed. Grouped units no longer
// count as free, and a second think forms no new groups.
TEST(AiThinkTest, NewGroupsInKindOrderAndTheirMembersAreNotFree)
{
    ThinkWorld t;
    t.add("VAV2", "Sconer", "HD");
    t.add("VAV2", "S5", "LF");
    t.add("VAV2", "Worm", "K");
    t.add("VAV2", "Turret", "D");
    t.add("VAV2", "Tyonfus", "T");
    t.think();
    std::vector<int32_t> kinds;
    for (auto* n = t.data->groups().GetHead(); n != nullptr; n = n->next)
        kinds.push_back(n->element->GetKind());
    EXPECT_EQ(kinds, (std::vector<int32_t>{AI_GROUP_DEFENDERS, AI_GROUP_KAMIKAZE, AI_GROUP_LIGHT_FIGHTERS,
                                           AI_GROUP_HEAVY_DESTROYERS, AI_GROUP_TYONFUS}));
    EXPECT_EQ(t.ai->CountFreeLightFighter(t.w.env()), 0);
    t.think();
    EXPECT_EQ(t.data->groups().GetCount(), 5);
}

// When Tyonfus is allowed and the enemy is 9000 away, A's light-fighter group docks at T2 (x =
// 1500) and enters the boarding state. T1 at 1900 is full and T3 at 2500 is farther away. An enemy
// at 100, or a mask that forbids Tyonfus, sends the group to attack and puts it in the engaged
// state.
TEST(AiThinkTest, GroupActions)
{
    struct row_t {
        const char* what;
        bool tyonfus_mask;
        float enemy_at;
        strings orders; // the group's orders (tactics left out)
        int32_t state;
    };
    const std::vector<row_t> rows = {
        {"boarding the nearest carrier that is not full", true, 9000.0f, {"Dock T2 A local"}, AI_GROUP_BOARDING},
        {"an enemy near: attack always present", true, 100.0f, {"Attack[A][E]1 local"}, AI_GROUP_ENGAGED},
        {"no Tyonfus allowed: attack", false, 9000.0f, {"Attack[A][E]1 local"}, AI_GROUP_ENGAGED},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        ThinkWorld t;
        t.ai->SetSpecies("Stone", 2);
        t.ai->SetSpeciesPriority("Stone", 1.0f);
        int32_t mask[kAITypeCount] = {};
        mask[AI_TYONFUS] = row.tyonfus_mask ? 1 : 0;
        t.ai->SetBuildMask("Field", mask);
        t.add("Stone", "S5", "E", row.enemy_at);
        // fill_fraction 1 marks T1 as full.
        t.add("VAV2", "Tyonfus", "T1", 1900.0f)->fill_fraction = 1.0f;
        t.add("VAV2", "Tyonfus", "T2", 1500.0f);
        t.add("VAV2", "Tyonfus", "T3", 2500.0f);
        t.add("VAV2", "S5", "A")->class_flags |= OBJECT_KAMIKAZE;
        t.think();
        strings orders;
        // Tactic and move lines are dropped, and what remains are the group's orders.
        for (const std::string& line : t.w.hook.log)
            if (line.rfind("setTactic", 0) != 0 && line.rfind("Move", 0) != 0)
                orders.push_back(line);
        EXPECT_EQ(orders, row.orders);
        cAIGroup* group = nullptr;
        for (auto* n = t.data->groups().GetHead(); n != nullptr; n = n->next)
            if (n->element->GetKind() == AI_GROUP_LIGHT_FIGHTERS)
                group = n->element;
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetState(), row.state);
    }
}

// On each step, F in its preset group and D each get tactic 2, with F first. The Rocky B and
// Stone's unit do not get it.
TEST(AiThinkTest, TacticsTwoForEveryOwnFighterAndDestroyerEachStep)
{
    ThinkWorld t;
    t.add("VAV2", "Sconer", "D");
    t.add("VAV2", "Rocky", "B");
    t.add("Stone", "S5", "Theirs");
    t.data->groups().AddElement(
        new cAIGroup(t.w.level.get(), t.side, t.w.env(), t.add("VAV2", "S5", "F"), 0.0f, AI_GROUP_LIGHT_FIGHTERS));
    for (int step = 0; step < 2; ++step) {
        t.think();
        strings tactics;
        for (const std::string& line : t.w.hook.log)
            if (line.rfind("setTactic", 0) == 0 && line.find(" 2 ") != std::string::npos)
                tactics.push_back(line);
        EXPECT_EQ(tactics, (strings{"setTactic F 2 local", "setTactic D 2 local"}));
    }
}

} // namespace

namespace {

// Two opponents at war over a few hundred steps: their orders and commands, in order.
strings battle(uint32_t s1, uint32_t s2)
{
    AiTestWorld w;
    cAIOpponent* a = w.start("VAV2", 100.0);
    cAIOpponent* b = w.start("Stone", 100.0);
    a->SetSpecies("Stone", 2);
    b->SetSpecies("VAV2", 2);
    a->SetSpeciesPriority("Stone", 1.0f);
    b->SetSpeciesPriority("VAV2", 1.0f);
    int32_t settings[9] = {0, 0, 0, 0, 0, 40, 40, 40, 20};
    a->SetSettings("Field", settings);
    b->SetSettings("Field", settings);
    a->SetRandomState(s1, s2);
    b->SetRandomState(s2, s1);
    for (int i = 0; i < 3; ++i)
        w.place_rock()->position = CVector3(300.0f * static_cast<float>(i), 0.0f, 0.0f);
    const char* const vav[] = {"S5", "S3", "Tracer", "Turret", "Worm", "Army Unit", "Dubbler", "Coulus"};
    const char* const stone[] = {"En", "Mitri", "Buzzer", "Drippin", "Gabel", "Sconer", "Dailin", "Coulus"};
    for (int i = 0; i < 24; ++i) {
        rts_object_c* x = w.place("VAV2", vav[i % 8], CVector3(100.0f * static_cast<float>(i), 0.0f, 0.0f));
        x->name = ("V" + std::to_string(i)).c_str();
        x->class_flags |= OBJECT_KAMIKAZE;
        rts_object_c* y = w.place("Stone", stone[i % 8], CVector3(100.0f * static_cast<float>(i), 0.0f, 1500.0f));
        y->name = ("S" + std::to_string(i)).c_str();
        y->class_flags |= OBJECT_KAMIKAZE;
    }
    for (int step = 0; step < 300; ++step) {
        a->Update(static_cast<float>(step) / 3.0f);
        b->Update(static_cast<float>(step) / 3.0f);
    }
    return w.hook.log;
}

TEST(AiThinkTest, TheSameRandomWordsGiveTheSameBattle)
{
    const strings first = battle(11, 22);
    EXPECT_GT(first.size(), 300u);
    EXPECT_EQ(battle(11, 22), first);
    // Changing a single word must change the battle's log.
    EXPECT_NE(battle(12, 22), first);
}

} // namespace

namespace {

// Both groups are preset. A's group is near the enemy and attacks. B's group is 9000 from the
// enemy and near the carrier at 9500, yet it also attacks instead of docking.
TEST(AiThinkTest, TheEnemyNearFlagIsCarriedToTheNextGroup)
{
    ThinkWorld t;
    t.ai->SetSpecies("Stone", 2);
    int32_t mask[kAITypeCount] = {};
    mask[AI_TYONFUS] = 1;
    t.ai->SetBuildMask("Field", mask);
    t.add("Stone", "S5", "E", 0.0f);
    t.add("VAV2", "Tyonfus", "T", 9500.0f);
    rts_object_c* a = t.add("VAV2", "S5", "A", 100.0f);
    rts_object_c* b = t.add("VAV2", "S5", "B", 9000.0f);
    for (rts_object_c* o : {a, b}) {
        o->class_flags |= OBJECT_KAMIKAZE;
        t.data->groups().AddElement(new cAIGroup(t.w.level.get(), t.side, t.w.env(), o, 0.0f, AI_GROUP_LIGHT_FIGHTERS));
    }
    t.think();
    strings orders;
    for (const std::string& line : t.w.hook.log)
        if (line.rfind("Dock", 0) == 0 || line.rfind("Attack", 0) == 0)
            orders.push_back(line);
    // B's group is far from the enemy and near the carrier, yet attacks: the flag set by A's group holds.
    EXPECT_EQ(orders, (strings{"Attack[A][E]1 local", "Attack[B][E]1 local"}));
}

} // namespace
