// A "Sphere" group that goes on fighting and moving as a whole when one of its members acts alone or
// leaves: an attack ordered for one escort, a follower removed or destroyed in the middle of an attack,
// the leader or one escort ordered alone after the group's move has ended, and a leader sent away to
// dock, leaving its escorts behind. The members are armed with beam guns and
// step with the environment, which holds the target and the beams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Bounds.h"
#include "tests/simulation/BehaviourTestSupport.h"

using namespace brktest;

namespace {

constexpr float kTick = 0.05f;

// A leader L and escorts e1 .. e3 of side red, armed with beams of range 200, moved as a "Sphere"
// group; an enemy target T 60 ahead, armoured so that it takes many ticks to destroy. The members are
// held outside the environment (their guns own the beams' prototypes, which must outlive the beams) and
// stepped before it every tick.
struct SphereFight {
    SphereFight()
    {
        rts_object_c* carrier = area.mover("carrier", 0, 2.0f, &area.red);
        carrier->formation = "Sphere";
        rts_object_c* escort = area.mover("escort", OBJECT_ESCORT, 2.0f, &area.red);
        escort->formation = "Sphere";
        l = armed(carrier, "L", CVector3(0, 0, 0));
        for (int i = 0; i < 3; ++i)
            e.push_back(armed(escort, ("e" + std::to_string(i + 1)).c_str(), CVector3(6.0f * (i + 1), 0, 0)));
        rts_object_c* target_kind = area.sim.kind("target", "", 0, 3.0f, &area.green);
        target_kind->armor = 100.0f;
        target_kind->set_bounding_box(cube_bounds(3.0f));
        t = area.put(target_kind, "T", CVector3(0, 0, 60));
        world.move_group(list_of({l, e[0], e[1], e[2]}), CVector3(0, 0, 10), area.environment, 0, false);
    }
    rts_object_c* armed(rts_object_c* kind, const char* name, const CVector3& at)
    {
        rts_object_c* o = area.sim.make(kind, name, at, false);
        arm_with_beam(o, &area.red, 200.0f);
        loose.push_back(o);
        return o;
    }
    void tick()
    {
        const float time = area.time + kTick;
        for (rts_object_c* o : loose)
            if (o != nullptr)
                o->update(area.environment, time, kTick);
        area.tick();
    }
    template <class Test> bool tick_until(Test test, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            tick();
            if (test())
                return true;
        }
        return false;
    }
    // The object takes no further steps here (as if it left the environment).
    void forget(rts_object_c* o)
    {
        for (rts_object_c*& held : loose)
            if (held == o)
                held = nullptr;
    }
    // One group on the list, led by L, holding all four (the escorts in any order).
    bool whole_group() const
    {
        if (world.groups().GetCount() != 1)
            return false;
        const rts_group_c& g = *world.groups().GetHeadElement();
        bool all = g.leader.Get() == l && g.members.GetCount() == 4;
        for (rts_object_c* m : e)
            all = all && rts_list_contains(g.members, m);
        return all;
    }
    bool leaderless_group() const
    {
        for (const CListNode<rts_group_c>* n = world.groups().GetHeadNode(); n != world.groups().GetSentinel();
             n = n->next)
            if (!n->element->leader)
                return true;
        return false;
    }

    BehaviourArea area;
    rts_simulation_world_c& world = *area.sim.world;
    std::vector<rts_object_c*> loose;
    rts_object_c* l = nullptr;
    std::vector<rts_object_c*> e;
    rts_object_c* t = nullptr;
};

TEST(FormationFightTest, ASphereGroupFightsAndMovesAsAWholeWhateverOneMemberDoes)
{
    struct case_t {
        const char* name;
        // The order and what follows it, with its checks.
        void (*run)(SphereFight& f);
    };
    const case_t cases[] = {
        {"an attack ordered for one escort is the group's",
         [](SphereFight& f) {
             f.world.attack_group_to_group(list_of({f.e[0]}), list_of({f.t}), f.area.environment, false);
             ASSERT_EQ(f.world.groups().GetCount(), 1);
             const rts_group_c& g = *f.world.groups().GetHeadElement();
             EXPECT_EQ(g.leader.Get(), f.l);
             EXPECT_EQ(names(g.targets.members), "[T]");
             for (rts_object_c* m : {f.l, f.e[0], f.e[1], f.e[2]})
                 EXPECT_FALSE(m->get_behaviour()->attacks_own_targets()) << m->name.c_str();
             EXPECT_TRUE(f.tick_until([&] { return f.t->get_energy() < 1.0f; }, 400)) << "T was never hit";
             ASSERT_EQ(f.world.groups().GetCount(), 1);
             EXPECT_TRUE(f.world.groups().GetHeadElement()->attacking);
         }},
        {"a follower removed in the middle of an attack",
         [](SphereFight& f) {
             f.world.attack_group_to_group(list_of({f.l}), list_of({f.t}), f.area.environment, false);
             ASSERT_TRUE(f.tick_until([&] { return f.t->get_energy() < 1.0f; }, 400));
             f.world.remove_object(f.e[1]);
             f.forget(f.e[1]);
             for (const CListNode<rts_group_c>* n = f.world.groups().GetHeadNode(); n != f.world.groups().GetSentinel();
                  n = n->next) {
                 EXPECT_TRUE(n->element->attacking);
                 EXPECT_EQ(names(n->element->targets.members), "[T]");
             }
             const float before = f.t->get_energy();
             EXPECT_TRUE(f.tick_until([&] { return f.t->get_energy() < before; }, 400)) << "T no longer attacked";
         }},
        {"a follower destroyed in the middle of an attack",
         [](SphereFight& f) {
             f.world.attack_group_to_group(list_of({f.l}), list_of({f.t}), f.area.environment, false);
             ASSERT_TRUE(f.tick_until([&] { return f.t->get_energy() < 1.0f; }, 400));
             // The environment's path for a destroyed object: stopped, then taken out of the world.
             f.world.stop_command(list_of({f.e[1]}), f.area.environment);
             f.world.remove_object(f.e[1]);
             f.forget(f.e[1]);
             ASSERT_EQ(group_lines(f.world), (std::vector<std::string>{"Sphere[L e1 e3] L"}));
             const rts_group_c& g = *f.world.groups().GetHeadElement();
             EXPECT_TRUE(g.attacking);
             EXPECT_EQ(names(g.targets.members), "[T]");
             const float before = f.t->get_energy();
             EXPECT_TRUE(f.tick_until([&] { return f.t->get_energy() < before; }, 400)) << "T no longer attacked";
         }},
        {"after its move the leader ordered alone brings its escorts",
         [](SphereFight& f) {
             ASSERT_TRUE(f.tick_until(
                 [&] { return f.world.groups().IsEmpty() || !f.world.groups().GetHeadElement()->moving; }, 1200));
             const CVector3 goal(200, 0, 100);
             f.world.move_group(list_of({f.l}), goal, f.area.environment, 0, false);
             ASSERT_TRUE(f.whole_group());
             ASSERT_TRUE(f.tick_until([&] { return !f.world.groups().GetHeadElement()->moving; }, 2400));
             for (rts_object_c* m : {f.l, f.e[0], f.e[1], f.e[2]})
                 EXPECT_LT((m->position - goal).Length(), 40.0f) << m->name.c_str();
         }},
        {"after its move an attack ordered for one escort is the leader's",
         [](SphereFight& f) {
             ASSERT_TRUE(f.tick_until(
                 [&] { return f.world.groups().IsEmpty() || !f.world.groups().GetHeadElement()->moving; }, 1200));
             f.world.attack_group_to_group(list_of({f.e[1]}), list_of({f.t}), f.area.environment, false);
             ASSERT_TRUE(f.whole_group());
             EXPECT_EQ(names(f.world.groups().GetHeadElement()->targets.members), "[T]");
             EXPECT_TRUE(f.tick_until([&] { return f.t->get_energy() < 1.0f; }, 400)) << "T was never hit";
         }},
        {"a leader sent away to dock leaves no busy escort behind",
         [](SphereFight& f) {
             for (int i = 0; i < 10; ++i)
                 f.tick();
             ASSERT_EQ(f.world.groups().GetCount(), 1);
             const rts_group_c* old = f.world.groups().GetHeadElement().Get();
             rts_object_c* depot_kind = f.area.sim.kind("depot", "", OBJECT_DEPOT, 10.0f, &f.area.red);
             depot_kind->dock_radius = 5.0f;
             rts_object_c* depot = f.area.put(depot_kind, "depot", CVector3(-200, 0, 0));
             f.world.dock_object(R<rts_object_c>(f.l), R<rts_object_c>(depot), f.area.environment);
             EXPECT_FALSE(f.leaderless_group());
             for (const CListNode<rts_group_c>* n = f.world.groups().GetHeadNode(); n != f.world.groups().GetSentinel();
                  n = n->next) {
                 EXPECT_NE(n->element.Get(), old);
                 EXPECT_NE(n->element->get_step_word(), nullptr); // each reserves a goal of its own
             }
             // Every goal belongs to a group on the list or to the leader's own move.
             const int leader_goal = f.l->get_behaviour()->get_waypoint() != nullptr ? 1 : 0;
             EXPECT_EQ(f.world.goals().GetCount(), f.world.groups().GetCount() + leader_goal);
             // Each escort arrives and is free again within 10 s of arriving.
             for (int i = 0; i < 3; ++i) {
                 rts_object_c* m = f.e[i];
                 ASSERT_TRUE(f.tick_until([&] { return m->get_body()->has_arrived(); }, 1200)) << m->name.c_str();
                 EXPECT_TRUE(
                     f.tick_until([&] { return m->get_behaviour()->get_mode() != rts_behaviour_c::kMoving; }, 200))
                     << m->name.c_str() << " stays busy";
             }
             EXPECT_FALSE(f.leaderless_group());
         }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        SphereFight f;
        ASSERT_EQ(group_lines(f.world), (std::vector<std::string>{"Sphere[L e1 e2 e3] L"}));
        c.run(f);
    }
}

} // namespace
