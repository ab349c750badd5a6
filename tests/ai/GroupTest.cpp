// The opponent's groups on the recording world: forming each kind, attacking, pruning, merging,
// planning and the maintenance steps, read from the orders and commands the host's hook logs.

#include <cstdio>
#include <string>
#include <vector>

#include "ai/Group.h"
#include "engine/scene/Scene.h"
#include "simulation/Group.h"
#include "simulation/World.h"
#include "world/behaviour/Behaviour.h"
#include "tests/ai/AiTestWorld.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

using brktest::AiTestWorld;

namespace {

struct unit_t {
    const char* side;
    const char* type;
    const char* name;
    float x;
};

struct GroupWorld {
    GroupWorld()
    {
        // Room for every place the rows name (radius 10000), so that no destination is clamped home.
        auto* scene = new scene_c("S", &w.renderer);
        scene->far_clip_plane = 20000.0f;
        w.env()->set_scene(scene);
        ai = w.start("VAV2");
        data = ai->GetEnvData(w.env());
        ai->SetSpecies("Stone", 2);
    }
    rts_object_c* add(const unit_t& u)
    {
        rts_object_c* o = w.place(u.side, u.type, CVector3(u.x, 0.0f, 0.0f));
        o->name = u.name;
        return o;
    }
    // The environment holds them in the order given (it puts the latest first).
    void add_all(const std::vector<unit_t>& units)
    {
        for (auto u = units.rbegin(); u != units.rend(); ++u)
            objects.push_back(add(*u));
    }
    rts_object_c* find(const char* name) const
    {
        for (rts_object_c* o : objects)
            if (std::string(o->name.c_str()) == name)
                return o;
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }
    cAIGroup* form(const char* leader, AIGroupKind kind, float radius = 2000.0f)
    {
        auto* g = new cAIGroup(w.level.get(), w.side("VAV2"), w.env(), find(leader), radius, kind);
        data->groups().AddElement(g);
        return g;
    }
    static std::vector<std::string> names(const cAIGroup* g)
    {
        std::vector<std::string> out;
        for (const cAIGroupMember& m : g->members())
            out.emplace_back(m.object->name.c_str());
        return out;
    }

    AiTestWorld w;
    cAIOpponent* ai = nullptr;
    cAIEnvData* data = nullptr;
    std::vector<rts_object_c*> objects;
};

using strings = std::vector<std::string>;

TEST(AiGroupTest, FormingGathersOwnUnitsOfTheClassNearTheLeader)
{
    struct row_t {
        const char* what;
        AIGroupKind kind;
        std::vector<unit_t> units;
        const char* leader;
        float radius;
        strings members;
        int32_t maximum;
        strings orders;
    };
    const unit_t home{"VAV2", "Headquarters", "Home", 500.0f};
    const std::vector<row_t> rows = {
        // Home is beside the headquarters, behind it and clear of it by the group's reach and the world's
        // margin (10), and of its launch point (its centre here) by the launch's clearance too: one unit
        // 20 behind it, two 50.
        {"light fighters: near, same class, own side; every object visited orders the move home",
         AI_GROUP_LIGHT_FIGHTERS,
         {home,
          {"VAV2", "S5", "A", 0.0f},
          {"Stone", "S5", "E", 10.0f},
          {"VAV2", "Turret", "T", 50.0f},
          {"VAV2", "S3", "B", 100.0f},
          {"VAV2", "En", "Far", 5000.0f},
          {"VAV2", "Mitri", "C", 200.0f},
          {"VAV2", "Mitri", "D", 300.0f}},
         "A",
         2000.0f,
         {"A", "B", "C"},
         3,
         {"setTactic A 1 local", "Move[A](500 0 -20) local", "Move[A](500 0 -20) local", "Move[A](500 0 -20) local",
          "setTactic B 1 local", "Move[A B](500 0 -50) local", "Move[A B](500 0 -50) local", "setTactic C 1 local"}},
        {"heavy destroyers: the first near one fills it, even before the leader",
         AI_GROUP_HEAVY_DESTROYERS,
         {home, {"VAV2", "Sconer", "A", 0.0f}, {"VAV2", "Sconer", "B", 10.0f}},
         "B",
         2000.0f,
         {"A"},
         1,
         {"setTactic A 1 local"}},
        {"the gathering radius is strict; a turret, which cannot move, is not sent home",
         AI_GROUP_DEFENDERS,
         {{"VAV2", "Turret", "A", 0.0f}, {"VAV2", "Tracer", "B", 100.0f}, {"VAV2", "Vexe", "C", 99.0f}},
         "A",
         100.0f,
         {"A", "C"},
         3,
         {"setTactic A 1 local", "setTactic C 1 local", "Move[C](0 0 0) local"}},
        {"kamikaze",
         AI_GROUP_KAMIKAZE,
         {{"VAV2", "Worm", "A", 0.0f}, {"VAV2", "Gabel", "B", 100.0f}},
         "A",
         2000.0f,
         {"A", "B"},
         3,
         {"setTactic A 1 local", "Move[A](0 0 0) local", "setTactic B 1 local", "Move[A B](0 0 0) local"}},
        {"light destroyers",
         AI_GROUP_LIGHT_DESTROYERS,
         {{"VAV2", "Lab", "A", 0.0f}, {"VAV2", "Dubbler", "B", 100.0f}, {"VAV2", "Dailin", "C", 100.0f}},
         "A",
         2000.0f,
         {"A", "B"},
         2,
         {"setTactic A 1 local", "Move[A](0 0 0) local", "setTactic B 1 local"}},
        {"Tyonfus: the first free one of the leader's side, no tactics, no move",
         AI_GROUP_TYONFUS,
         {{"Stone", "Tyonfus", "S", 0.0f}, {"VAV2", "Tyonfus", "T1", 0.0f}, {"VAV2", "Tyonfus", "T2", 9000.0f}},
         "T2",
         0.0f,
         {"T1"},
         1,
         {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        GroupWorld g;
        g.add_all(row.units);
        g.w.hook.log.clear();
        cAIGroup* group = g.form(row.leader, row.kind, row.radius);
        EXPECT_EQ(GroupWorld::names(group), row.members);
        EXPECT_EQ(group->GetMaximumSize(), row.maximum);
        EXPECT_EQ(group->GetState(), AI_GROUP_IDLE);
        EXPECT_EQ(g.w.hook.log, row.orders);
    }
}

// The place a forming group is sent home to (behind the headquarters at (500, 0, 0), which launches
// along +z: 20 behind it for one unit) keeps off the way out of every other launcher of the environment,
// whatever its side: the exit of a portal (a level's own object) and a factory's launch point, each set
// where that place would be. Sent there, the units shut the portal or the factory for as long as they
// stand idle.
TEST(AiGroupTest, TheHomePlaceKeepsOffEveryPortalsExitAndEveryFactorysLaunchPoint)
{
    struct row_t {
        const char* what;
        const char* launcher; // "Gate", or a factory's type; null for none
        const char* side;
        CVector3 at;
        CVector3 launch_place;
    };
    const row_t rows[] = {
        {"nothing else launches", nullptr, nullptr, {}, {}},
        {"a portal whose exit lies there", "Gate", nullptr, {500, 0, -45}, {0, 0, 25}},
        {"a factory of the side's own whose launch point lies there", "Hi-Tech", "VAV2", {480, 0, -20}, {20, 0, 0}},
        {"an enemy's factory whose launch point lies there", "Metro", "Stone", {520, 0, -20}, {-20, 0, 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        GroupWorld g;
        g.w.files.Add("gate.obj", "OBJECT\nPortal 1\nStationary 1\n");
        ASSERT_TRUE(g.w.level->execute_command("AddObject Gate gate.obj"));
        // The launcher first: the environment puts the latest first, and of the side's buildings (all of
        // one class priority here) the first is its home.
        CVector3 exit;
        if (row.launcher != nullptr) {
            rts_object_c* launcher = row.side == nullptr ? g.w.level->find_object(row.launcher)->clone()
                                                         : g.w.prototype(row.side, row.launcher)->clone();
            g.w.env()->add_object(launcher);
            launcher->position = row.at;
            launcher->launch_place.position = row.launch_place;
            exit = launcher->to_world_point(launcher->launch_place.position);
        }
        g.add_all({{"VAV2", "Headquarters", "Home", 500.0f}, {"VAV2", "S5", "A", 0.0f}});
        g.w.hook.log.clear();
        g.form("A", AI_GROUP_LIGHT_FIGHTERS);
        ASSERT_FALSE(g.w.hook.log.empty());
        const std::string& move = g.w.hook.log.back();
        CVector3 home;
        ASSERT_EQ(std::sscanf(move.c_str(), "Move[A](%f %f %f) local", &home.x, &home.y, &home.z), 3) << move;
        if (row.launcher == nullptr) {
            EXPECT_EQ(move, "Move[A](500 0 -20) local");
            continue;
        }
        // Off the way out by the world's margin (10) at least.
        EXPECT_GE((home - exit).Length(), 10.0f) << move;
    }
}

TEST(AiGroupTest, AnObjectInAnotherGroupDoesNotJoin)
{
    GroupWorld g;
    g.add_all({{"VAV2", "S5", "A", 0.0f}, {"VAV2", "S5", "B", 10.0f}, {"VAV2", "S5", "C", 20.0f}});
    g.form("B", AI_GROUP_LIGHT_FIGHTERS);
    EXPECT_TRUE(cAIGroup::IsMember(g.data->groups(), g.find("A")));
    cAIGroup* second = g.form("C", AI_GROUP_LIGHT_FIGHTERS);
    EXPECT_EQ(GroupWorld::names(second), strings{"C"});
    EXPECT_FALSE(g.ai->IsFree(g.w.env(), g.find("C")));
}

TEST(AiGroupTest, Attack)
{
    struct row_t {
        const char* what;
        AIGroupKind kind;
        const char* target; // null: none
        bool portal_setting;
        int32_t state;
        strings orders;
    };
    const std::vector<row_t> rows = {
        {"a defender group does nothing", AI_GROUP_DEFENDERS, "E1", false, 0, {}},
        {"given target", AI_GROUP_LIGHT_FIGHTERS, "E1", false, 3, {"Attack[A B][E1]1 local"}},
        {"own-side target: the enemies gathered",
         AI_GROUP_LIGHT_FIGHTERS,
         "D",
         false,
         3,
         {"Attack[A B][E1 E2]1 local"}},
        {"none given: every enemy but destroyed, portal and neutral",
         AI_GROUP_HEAVY_FIGHTERS,
         nullptr,
         false,
         3,
         {"Attack[A B][E1 E2]1 local"}},
        {"portal branch: light fighters through the gate",
         AI_GROUP_LIGHT_FIGHTERS,
         "E1",
         true,
         3,
         {"Teleport[A B] Gate local"}},
        {"portal setting, heavy fighters: the draw is made, then the attack",
         AI_GROUP_HEAVY_FIGHTERS,
         "E1",
         true,
         3,
         {"Attack[A B][E1]1 local"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        GroupWorld g;
        const char* a = row.kind == AI_GROUP_DEFENDERS        ? "Turret"
                        : row.kind == AI_GROUP_LIGHT_FIGHTERS ? "S5"
                                                              : "Coulus";
        g.add_all({{"VAV2", a, "A", 0.0f},
                   {"VAV2", a, "B", 10.0f},
                   {"VAV2", a, "X", 12.0f},
                   {"VAV2", "Lab", "D", 15.0f},
                   {"Stone", "S5", "E1", 100.0f},
                   {"Stone", "S5", "E2", 100.0f},
                   {"Stone", "S5", "Dead", 100.0f},
                   {"Davozad", "S5", "Neutral", 100.0f}});
        g.find("Dead")->state_flags |= OBJECT_STATE_DESTROYED;
        // A destroyed member stays in the group but attacks no more.
        g.find("X")->state_flags |= OBJECT_STATE_DESTROYED;
        for (const char* name : {"A", "B", "X"})
            g.find(name)->class_flags |= OBJECT_KAMIKAZE; // able to attack without guns
        rts_object_c* gate = g.w.level->find_object("Rock")->clone();
        gate->class_flags |= OBJECT_PORTAL;
        gate->name = "Gate";
        g.w.env()->add_object(gate);
        if (row.portal_setting) {
            int32_t settings[9] = {0, 0, 1, 0, 0, 0, 0, 0, 0};
            g.ai->SetSettings("Field", settings);
        }
        cAIGroup* group = g.form("A", row.kind);
        if (row.portal_setting) {
            // Words whose first draw over [0, 10) is at most 3.3.
            uint32_t s = 1;
            for (;; ++s) {
                g.ai->SetRandomState(s, s);
                if (g.ai->RandomFloat(0.0f, 10.0f) <= 3.3f)
                    break;
            }
            g.ai->SetRandomState(s, s);
        }
        g.w.hook.log.clear();
        group->Attack(row.target != nullptr ? g.find(row.target) : nullptr);
        EXPECT_EQ(group->GetState(), row.state);
        EXPECT_EQ(g.w.hook.log, row.orders);
    }
}

} // namespace

namespace {

TEST(AiGroupTest, NobodyToAttackLeavesTheGroupIdle)
{
    GroupWorld g;
    g.add_all({{"VAV2", "S5", "A", 0.0f}, {"Stone", "S5", "E", 100.0f}});
    g.find("A")->class_flags |= OBJECT_KAMIKAZE;
    cAIGroup* group = g.form("A", AI_GROUP_LIGHT_FIGHTERS);
    group->SetTarget(g.find("E"));
    EXPECT_EQ(group->GetState(), AI_GROUP_TARGET_SET);
    g.ai->SetSpecies("Stone", 0); // no enemy any more
    g.w.hook.log.clear();
    group->Attack(nullptr);
    EXPECT_EQ(group->GetState(), AI_GROUP_IDLE);
    EXPECT_TRUE(g.w.hook.log.empty());
}

TEST(AiGroupTest, PruneDropsGoneMembersAndMembersWithAnotherId)
{
    GroupWorld g;
    g.add_all({{"VAV2", "S5", "A", 0.0f},
               {"VAV2", "S5", "B", 10.0f},
               {"VAV2", "S5", "C", 20.0f},
               {"Stone", "S5", "E", 100.0f}});
    cAIGroup* group = g.form("A", AI_GROUP_LIGHT_FIGHTERS);
    ASSERT_EQ(GroupWorld::names(group), (strings{"A", "B", "C"}));
    group->SetTarget(g.find("E"));
    g.w.env()->remove_object(g.find("B"));
    g.find("C")->id += 1; // its memory now holds another object
    g.w.env()->remove_object(g.find("E"));
    cAIHeldObjects held;
    held.Refresh(g.w.env());
    group->Prune(held);
    EXPECT_EQ(GroupWorld::names(group), strings{"A"});
    EXPECT_EQ(group->GetTarget(), nullptr);
    EXPECT_EQ(group->GetState(), AI_GROUP_IDLE);
    // A target is dropped only while the state is "target set".
    g.w.env()->add_object(g.find("E"));
    group->SetTarget(g.find("E"));
    group->SetState(AI_GROUP_ENGAGED);
    g.w.env()->remove_object(g.find("E"));
    held.Refresh(g.w.env());
    group->Prune(held);
    EXPECT_EQ(group->GetTarget(), g.find("E"));
    g.w.env()->add_object(g.find("B"));
    g.w.env()->add_object(g.find("E"));
}

TEST(AiGroupTest, MergingAbsorbsOneUndersizedGroupPerStep)
{
    struct row_t {
        const char* what;
        std::vector<unit_t> units;
        std::vector<std::pair<const char*, AIGroupKind>> groups; // leaders, formed with radius 0
        const char* left_alone;                                  // type, or null
        strings first_after;                                     // the first group's members after one step
        int32_t groups_after;
        strings orders;
    };
    const std::vector<row_t> rows = {
        {"light fighters: one group of one absorbed per step",
         {{"VAV2", "S5", "A", 0.0f}, {"VAV2", "S5", "B", 500.0f}, {"VAV2", "S5", "C", 900.0f}},
         {{"A", AI_GROUP_LIGHT_FIGHTERS}, {"B", AI_GROUP_LIGHT_FIGHTERS}, {"C", AI_GROUP_LIGHT_FIGHTERS}},
         nullptr,
         {"A", "B"},
         2,
         {}},
        {"beyond the merge radius",
         {{"VAV2", "S5", "A", 0.0f}, {"VAV2", "S5", "B", 1001.0f}},
         {{"A", AI_GROUP_LIGHT_FIGHTERS}, {"B", AI_GROUP_LIGHT_FIGHTERS}},
         nullptr,
         {"A"},
         2,
         {}},
        {"left-alone objects are passed over",
         {{"VAV2", "S5", "A", 0.0f}, {"VAV2", "S5", "B", 500.0f}},
         {{"A", AI_GROUP_LIGHT_FIGHTERS}, {"B", AI_GROUP_LIGHT_FIGHTERS}},
         "S5",
         {"A"},
         2,
         {}},
        {"a heavy destroyer group never merges",
         {{"VAV2", "Sconer", "A", 0.0f}, {"VAV2", "Sconer", "B", 10.0f}},
         {{"A", AI_GROUP_HEAVY_DESTROYERS}, {"B", AI_GROUP_HEAVY_DESTROYERS}},
         nullptr,
         {"A"},
         2,
         {}},
        {"defenders move home after absorbing, turrets (which cannot move) left where they stand",
         {{"VAV2", "Turret", "A", 0.0f}, {"VAV2", "Vexe", "C", 250.0f}},
         {{"A", AI_GROUP_DEFENDERS}, {"C", AI_GROUP_DEFENDERS}},
         nullptr,
         {"A", "C"},
         1,
         {"Move[C](0 0 0) local"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        GroupWorld g;
        g.add_all(row.units);
        if (row.left_alone != nullptr)
            g.ai->SetLeaveAloneStatusByType("Field", row.left_alone);
        std::vector<cAIGroup*> groups;
        for (const auto& [leader, kind] : row.groups)
            groups.push_back(g.form(leader, kind, 0.0f));
        g.w.hook.log.clear();
        for (auto* n = g.data->groups().GetHead(); n != nullptr; n = n->next)
            n->element->UpdateKind(g.data->groups());
        EXPECT_EQ(GroupWorld::names(groups.front()), row.first_after);
        int32_t non_empty = 0;
        for (cAIGroup* group : groups)
            non_empty += group->GetMemberCount() > 0 ? 1 : 0;
        EXPECT_EQ(non_empty, row.groups_after);
        EXPECT_EQ(g.w.hook.log, row.orders);
    }
}

TEST(AiGroupTest, AGroupAtItsMinimumIsNotAbsorbed)
{
    GroupWorld g;
    g.add_all({{"VAV2", "S5", "A", 0.0f},
               {"VAV2", "S5", "B", 10.0f},
               {"VAV2", "S5", "C", 20.0f},
               {"VAV2", "S5", "D", 30.0f}});
    cAIGroup* first = g.form("A", AI_GROUP_LIGHT_FIGHTERS, 0.0f);
    cAIGroup* second = g.form("B", AI_GROUP_LIGHT_FIGHTERS, 15.0f); // B and C
    cAIGroup* third = g.form("D", AI_GROUP_LIGHT_FIGHTERS, 0.0f);
    ASSERT_EQ(GroupWorld::names(second), (strings{"B", "C"}));
    // B's group of two is not below its minimum of two: D's group of one is the one absorbed.
    first->UpdateKind(g.data->groups());
    EXPECT_EQ(GroupWorld::names(first), (strings{"A", "D"}));
    EXPECT_EQ(third->GetMemberCount(), 0);
    EXPECT_EQ(second->GetMemberCount(), 2);
}

} // namespace

namespace {

TEST(AiGroupTest, Planning)
{
    struct row_t {
        const char* what;
        AIGroupKind kind;
        float own_speed, enemy_speed, enemy_at;
        bool target;
        float fill;
        strings orders;
        // The first member's world group: none, one whose targets lack the enemy, one that lists it.
        // own_targets_elsewhere: the group lists the enemy, the member attacks its own targets (not the
        // enemy) outside a "Sphere" group, where the group's list is the one that applies to it.
        enum { no_world_group, other_targets, enemy_listed, own_targets_elsewhere } world_group = enemy_listed;
    };
    const std::vector<row_t> rows = {
        {"with a target: to the target", AI_GROUP_LIGHT_FIGHTERS, 10, 5, 5000, true, 0, {"Move[A](5000 0 0) local"}},
        {"a slower enemy inside 1800 on the world group's list",
         AI_GROUP_LIGHT_FIGHTERS,
         10,
         5,
         1000,
         false,
         0,
         {"Attack[A][E]1 local"}},
        {"a slower enemy inside 1800, not on the world group's list",
         AI_GROUP_LIGHT_FIGHTERS,
         10,
         5,
         1000,
         false,
         0,
         {},
         row_t::other_targets},
        {"a slower enemy inside 1800, the first member in no world group",
         AI_GROUP_LIGHT_FIGHTERS,
         10,
         5,
         1000,
         false,
         0,
         {},
         row_t::no_world_group},
        {"a slower enemy inside 1800 on the world group's list, heavy fighters",
         AI_GROUP_HEAVY_FIGHTERS,
         10,
         5,
         1000,
         false,
         0,
         {"Attack[A][E]1 local"}},
        {"a slower enemy inside 1800 on the world group's list, the member attacking its own elsewhere",
         AI_GROUP_LIGHT_FIGHTERS,
         10,
         5,
         1000,
         false,
         0,
         {"Attack[A][E]1 local"},
         row_t::own_targets_elsewhere},
        {"an enemy as fast (0.9 of the mean)", AI_GROUP_LIGHT_FIGHTERS, 10, 9, 1000, false, 0, {}},
        {"an enemy at 1800", AI_GROUP_LIGHT_FIGHTERS, 10, 5, 1800, false, 0, {}},
        {"defenders do not seek", AI_GROUP_DEFENDERS, 10, 5, 1000, false, 0, {}},
        // Home for a carrier is beside the headquarters (at the origin), as for a group moving home.
        {"empty carrier, enemy within 2000: home", AI_GROUP_TYONFUS, 0, 0, 1900, false, 0, {"Move[A](0 0 -20) local"}},
        {"empty carrier, enemy within 1800: home (its unload finds no cargo and sends nothing)",
         AI_GROUP_TYONFUS,
         0,
         0,
         1000,
         false,
         0,
         {"Move[A](0 0 -20) local"}},
        {"part-filled carrier near an enemy: no move home", AI_GROUP_TYONFUS, 0, 0, 1000, false, 0.5f, {}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        GroupWorld g;
        const char* type = row.kind == AI_GROUP_TYONFUS ? "Tyonfus" : row.kind == AI_GROUP_DEFENDERS ? "Turret" : "S5";
        g.add_all(
            {{"VAV2", "Headquarters", "Home", 0.0f}, {"VAV2", type, "A", 0.0f}, {"Stone", "S5", "E", row.enemy_at}});
        rts_object_c* a = g.find("A");
        a->class_flags |= OBJECT_KAMIKAZE;
        a->fill_fraction = row.fill;
        if (a->get_body() != nullptr)
            a->get_body()->set_speed(row.own_speed);
        if (g.find("E")->get_body() != nullptr)
            g.find("E")->get_body()->set_speed(row.enemy_speed);
        cAIGroup* group = g.form("A", row.kind);
        a->get_behaviour()->set_mode(rts_behaviour_c::kIdle); // placed and at rest: not on its way
        if (row.target)
            group->SetTarget(g.find("E"));
        // The world group the first member flies in, attacking the enemy or the headquarters.
        rts_group_c world_group(g.w.env());
        world_group.targets.members += R<rts_object_c>(
            row.world_group == row_t::enemy_listed || row.world_group == row_t::own_targets_elsewhere ? g.find("E")
                                                                                                      : g.find("Home"));
        if (row.world_group != row_t::no_world_group)
            a->get_behaviour()->set_group(true, &world_group);
        if (row.world_group == row_t::own_targets_elsewhere) {
            a->get_behaviour()->set_attacks_own_targets(true);
            a->get_behaviour()->own_targets().push_back(R<rts_object_c>(g.find("Home")));
        }
        g.w.hook.log.clear();
        group->Plan();
        a->get_behaviour()->set_group(false, nullptr);
        EXPECT_EQ(g.w.hook.log, row.orders);
        // An attack it gave keeps the group engaged: its member attacks.
        const bool attacked = !row.orders.empty() && row.orders.front().rfind("Attack", 0) == 0;
        EXPECT_EQ(group->GetState(), row.target ? AI_GROUP_TARGET_SET : attacked ? AI_GROUP_ENGAGED : AI_GROUP_IDLE);
    }
}

} // namespace

namespace {

// Whether planning finds a group engaged, by what its first member is doing in its world group (led by
// the second member, or by the first where it leads).
TEST(AiGroupTest, PlanningFindsAGroupEngagedWhileAMemberIsOnItsWayWithItsGroup)
{
    enum class Moves { no, under_way, at_rest };
    struct row_t {
        const char* what;
        const char* formation; // of the world group; null: none
        bool leads;
        int32_t mode;
        Moves leader, member;
        int32_t state;
    };
    const int32_t moving = rts_behaviour_c::kMoving;
    const std::vector<row_t> rows = {
        {"at rest in a Sphere group", "Sphere", true, 0, Moves::at_rest, Moves::at_rest, AI_GROUP_IDLE},
        {"at rest in a Delta group", "Delta", false, 0, Moves::at_rest, Moves::at_rest, AI_GROUP_IDLE},
        {"at rest in no group", nullptr, false, 0, Moves::no, Moves::at_rest, AI_GROUP_IDLE},
        {"on its way with its Delta group", "Delta", false, moving, Moves::under_way, Moves::under_way,
         AI_GROUP_ENGAGED},
        {"arrived while its Delta leader is on its way", "Delta", false, moving, Moves::under_way, Moves::at_rest,
         AI_GROUP_ENGAGED},
        {"arrived after its Delta leader", "Delta", false, moving, Moves::at_rest, Moves::at_rest, AI_GROUP_IDLE},
        {"leading its Sphere group on its way", "Sphere", true, moving, Moves::under_way, Moves::under_way,
         AI_GROUP_ENGAGED},
        {"leading its Sphere group, arrived", "Sphere", true, moving, Moves::at_rest, Moves::at_rest, AI_GROUP_IDLE},
        {"moving alone", nullptr, false, moving, Moves::no, Moves::under_way, AI_GROUP_ENGAGED},
        {"harvesting", nullptr, false, rts_behaviour_c::kHarvesting, Moves::no, Moves::at_rest, AI_GROUP_ENGAGED},
        {"attacking with its Delta group", "Delta", false, rts_behaviour_c::kAttacking, Moves::under_way,
         Moves::under_way, AI_GROUP_ENGAGED},
        {"attacking at rest", nullptr, false, rts_behaviour_c::kAttacking, Moves::no, Moves::at_rest, AI_GROUP_ENGAGED},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        GroupWorld g;
        g.add_all({{"VAV2", "Headquarters", "Home", 0.0f}, {"VAV2", "S5", "A", 0.0f}, {"VAV2", "S5", "B", 20.0f}});
        rts_object_c* a = g.find("A");
        rts_object_c* b = g.find("B");
        ASSERT_TRUE(a->get_body() != nullptr && b->get_body() != nullptr);
        cAIGroup* group = g.form("A", AI_GROUP_LIGHT_FIGHTERS);
        ASSERT_EQ(GroupWorld::names(group), (strings{"A", "B"}));
        rts_object_c* leader = row.leads ? a : b;
        auto set_motion = [](rts_object_c* o, Moves m) {
            o->get_body()->set_position(o->position);
            o->get_body()->set_goal_point(m == Moves::under_way ? o->position + CVector3(0.0f, 0.0f, 100.0f)
                                                                : o->position);
        };
        set_motion(a, row.member);
        set_motion(b, row.leads ? Moves::at_rest : row.leader);
        a->get_behaviour()->set_mode(row.mode);
        b->get_behaviour()->set_mode(rts_behaviour_c::kIdle);
        rts_group_c world_group(g.w.env());
        world_group.dissolved = true; // the group only answers questions here: it gives no orders
        if (row.formation != nullptr) {
            world_group.formation = row.formation;
            world_group.leader = R<rts_object_c>(leader);
            world_group.members += R<rts_object_c>(a);
            world_group.members += R<rts_object_c>(b);
            a->get_behaviour()->set_group(true, &world_group);
            b->get_behaviour()->set_group(true, &world_group);
        }
        group->Plan();
        a->get_behaviour()->set_group(false, nullptr);
        b->get_behaviour()->set_group(false, nullptr);
        EXPECT_EQ(group->GetState(), row.state);
    }
}

} // namespace

namespace {

// The opponent's empty carrier on the world's own simulation: its Metro (radius 10) has a paid entry and
// launches at (0, 0, 6) along +z, where the carrier (radius 5) stands, and an enemy is within the alarm
// range. Planning every third of a second, the carrier falls back beside the Metro, outside it and its
// launch reach, and the Metro launches within 10 s. Sent into the Metro every plan it stood within reach
// of the launch point: the send-off moved it, and the next plan brought it back before the way was free.
TEST(AiGroupTest, AnEmptyCarrierFallsBackBesideItsBaseAndLetsItsFactoryLaunch)
{
    AiTestWorld w;
    simulation::register_world_maker(); // the environment added now runs the world's own simulation
    ASSERT_TRUE(w.level->execute_command("AddEnvironment Real plain.env"));
    rts_environment_c* env = w.env("Real");
    auto* scene = new scene_c("S", &w.renderer);
    scene->far_clip_plane = 20000.0f;
    env->set_scene(scene);
    rts_species_c* stone = w.side("Stone");
    stone->production_efficiency = 1000.0f;
    stone->find_object_class("Factory")->priority = 5.0f;
    cAIOpponent* ai = w.start("Stone");
    ai->SetSpecies("VAV2", 2);
    const auto mover = [](rts_object_c* o, float radius) {
        o->radius = radius;
        rts_physical_object_c* b = o->get_body();
        b->set_speed_limit(10.0f);
        b->set_acceleration(10.0f);
        b->set_deceleration(2.0f);
        b->set_turning_acceleration(4.0f);
    };
    rts_object_c* product = w.prototype("Stone", "En");
    mover(product, 3.0f);
    mover(w.prototype("Stone", "Tyonfus"), 5.0f);
    const auto put = [&](const char* side, const char* type, const CVector3& at) {
        rts_object_c* o = w.prototype(side, type)->clone();
        o->name = type;
        o->position = at;
        o->get_body()->set_position(at);
        o->get_body()->set_goal_point(at);
        env->add_object(o);
        return o;
    };
    rts_object_c* metro = put("Stone", "Metro", CVector3());
    metro->radius = 10.0f;
    metro->launch_place.position = CVector3(0, 0, 6);
    rts_object_c* carrier = put("Stone", "Tyonfus", CVector3(0, 0, 7));
    put("VAV2", "S5", CVector3(0, 0, -1900));
    cAIEnvData* data = ai->GetEnvData(env);
    data->groups().AddElement(new cAIGroup(w.level.get(), stone, env, carrier, 0.0f, AI_GROUP_TYONFUS));
    stone->set_fund(1000.0);
    metro->build_object(product, "out", 0, false);
    ASSERT_EQ(metro->get_queue_ids().size(), 1u);

    cAIHeldObjects held;
    float t = 0.0f;
    int tick = 0;
    const auto step = [&] {
        if (tick++ % 7 == 0)
            ai_maintain_groups(data->groups(), env, held);
        env->update(t, 0.05f);
        t += 0.05f;
    };
    for (int i = 0; i < 200 && !metro->get_queue_ids().empty(); ++i)
        step();
    EXPECT_TRUE(metro->get_queue_ids().empty()) << "the Metro still holds its entry; the carrier stands at "
                                               << carrier->position.x << " " << carrier->position.z;
    for (int i = 0; i < 400 && !carrier->get_body()->has_arrived(); ++i)
        step();
    EXPECT_GE((carrier->position - metro->position).Length(), metro->radius + carrier->radius)
        << "inside the Metro: " << carrier->position.x << " " << carrier->position.z;
    for (int i = 0; i < 40; ++i) { // and it stays there, plan after plan
        step();
        EXPECT_GE((carrier->position - metro->position).Length(), metro->radius + carrier->radius);
    }
}

} // namespace
