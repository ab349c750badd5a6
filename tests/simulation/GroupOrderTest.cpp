// Orders on groups: a mixed selection sorted into "Single" groups, shaped groups per unit type and
// moves alone; "Sphere" groups sharing their escorts; a leader bringing its escorts along; a repeated
// attack; stopping part of a group; the world step's phases on groups and lone movers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/simulation/SimulationTestSupport.h"

using namespace brktest;

namespace {

class GroupOrderTest : public ::testing::Test {
protected:
    rts_species_c red{"red"}; // outlives the objects of its side
    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
    rts_environment_c* environment = sim.environment.get();
};

using lines_t = std::vector<std::string>;

TEST_F(GroupOrderTest, AMixedSelectionFormsSingleGroupsShapedGroupsPerTypeAndLoneMoves)
{
    rts_object_c* tank = sim.kind("tank", "Claw");
    rts_object_c* jeep = sim.kind("jeep", "claw");
    rts_object_c* fighter = sim.kind("fighter", "", OBJECT_KAMIKAZE);
    rts_object_c* truck = sim.kind("truck");
    rts_object_c* odd = sim.kind("odd", "Wedge"); // a formation nobody knows: no group, no move
    const rts_object_list_t selection =
        list_of({sim.make(tank, "t1", CVector3(0, 0, 0)), sim.make(fighter, "f1", CVector3(10, 0, 0)),
                 sim.make(jeep, "j1", CVector3(20, 0, 0)), sim.make(truck, "u1", CVector3(30, 0, 0)),
                 sim.make(tank, "t2", CVector3(40, 0, 0)), sim.make(fighter, "f2", CVector3(50, 0, 0)),
                 sim.make(odd, "o1", CVector3(60, 0, 0))});
    world.move_group(selection, CVector3(0, 0, 500), environment, 0, false);

    EXPECT_EQ(group_lines(world), (lines_t{"Single[f1] f1", "Single[f2] f2", "Claw[t1 t2] t1", "Claw[j1] j1"}));
    EXPECT_EQ(names(world.objects()), "[u1]");
    for (const CListNode<rts_group_c>* n = world.groups().GetHeadNode(); n != world.groups().GetSentinel();
         n = n->next) {
        EXPECT_TRUE(n->element->moving);
        for (const rts_object_node_t* m = n->element->members.GetHeadNode(); m != n->element->members.GetSentinel();
             m = m->next) {
            EXPECT_EQ(m->element->get_behaviour()->get_group(), n->element.Get());
            EXPECT_EQ(m->element->get_behaviour()->get_mode(), rts_behaviour_c::kMoving);
        }
    }
    // Every group and the lone mover hold one reserved goal each.
    EXPECT_EQ(world.goals().GetCount(), 5);
}

TEST_F(GroupOrderTest, SphereLeadersShareTheEscortsNearestFirstAndALeaderBringsItsEscorts)
{
    rts_object_c* leader = sim.kind("carrier", "Sphere");
    rts_object_c* escort = sim.kind("escort", "Sphere", OBJECT_ESCORT);
    rts_object_c* l1 = sim.make(leader, "L1", CVector3(0, 0, 0));
    rts_object_c* l2 = sim.make(leader, "L2", CVector3(1000, 0, 0));
    std::vector<rts_object_c*> escorts;
    const float x[5] = {990, 5, 1010, 10, 15};
    for (int i = 0; i < 5; ++i)
        escorts.push_back(sim.make(escort, ("e" + std::to_string(i)).c_str(), CVector3(x[i], 0, 0)));
    world.move_group(list_of({l1, l2, escorts[0], escorts[1], escorts[2], escorts[3], escorts[4]}), CVector3(0, 0, 800),
                     environment, 0, false);
    // 5 escorts, 2 leaders: two each, the first leader takes one more (its nearest remaining).
    EXPECT_EQ(group_lines(world), (lines_t{"Sphere[L1 e1 e3 e4] L1", "Sphere[L2 e0 e2] L2"}));

    // Ordering the first leader alone brings its escorts along: the group forms again whole.
    world.move_group(list_of({l1}), CVector3(0, 0, -800), environment, 0, false);
    EXPECT_EQ(group_lines(world), (lines_t{"Sphere[L2 e0 e2] L2", "Sphere[L1 e1 e3 e4] L1"}));

    // Escorts without a leader: one group each.
    rts_object_c* lone = sim.make(escort, "lone", CVector3(-50, 0, 0));
    world.move_group(list_of({lone}), CVector3(), environment, 0, false);
    EXPECT_EQ(group_lines(world).back(), "Sphere[lone] lone");
}

TEST_F(GroupOrderTest, AnAttackOrderedForOneEscortIsCarriedOutByItsLeader)
{
    rts_object_c* leader = sim.kind("carrier", "Sphere");
    rts_object_c* escort = sim.kind("escort", "Sphere", OBJECT_ESCORT);
    rts_object_c* target_kind = sim.kind("target");
    rts_object_c* l = sim.make(leader, "L", CVector3(0, 0, 0));
    rts_object_c* e1 = sim.make(escort, "e1", CVector3(5, 0, 0));
    rts_object_c* e2 = sim.make(escort, "e2", CVector3(-5, 0, 0));
    rts_object_c* t = sim.make(target_kind, "T", CVector3(0, 0, 300));
    world.move_group(list_of({l, e1, e2}), CVector3(0, 0, 100), environment, 0, false);

    world.attack_group_to_group(list_of({e1}), list_of({t}), environment, false);
    ASSERT_EQ(group_lines(world), (lines_t{"Sphere[L e1 e2] L"}));
    const rts_group_c& g = *world.groups().GetHeadElement();
    EXPECT_TRUE(g.attacking);
    // The whole group takes the target on: the group's targets, no member on its own.
    EXPECT_EQ(names(g.targets.members), "[T]");
    for (rts_object_c* m : {l, e1, e2}) {
        EXPECT_TRUE(m->get_behaviour()->own_targets().empty()) << m->name.c_str();
        EXPECT_FALSE(m->get_behaviour()->attacks_own_targets()) << m->name.c_str();
        EXPECT_EQ(m->get_behaviour()->get_mode(), rts_behaviour_c::kAttacking) << m->name.c_str();
    }
    EXPECT_FALSE(g.targets_exhausted());
}

TEST_F(GroupOrderTest, ARepeatedIdenticalAttackChangesNothing)
{
    rts_object_c* tank = sim.kind("tank", "Delta", OBJECT_KAMIKAZE);
    rts_object_c* target_kind = sim.kind("target");
    const rts_object_list_t attackers =
        list_of({sim.make(tank, "a", CVector3(0, 0, 0)), sim.make(tank, "b", CVector3(10, 0, 0))});
    const rts_object_list_t targets = list_of({sim.make(target_kind, "T", CVector3(0, 0, 300))});
    world.attack_group_to_group(attackers, targets, environment, true);
    ASSERT_EQ(world.groups().GetCount(), 1);
    const rts_group_c* first = world.groups().GetHeadElement().Get();
    const CVector3 destination = first->destination;
    const int goals = world.goals().GetCount();

    world.attack_group_to_group(attackers, targets, environment, true);
    ASSERT_EQ(world.groups().GetCount(), 1);
    EXPECT_EQ(world.groups().GetHeadElement().Get(), first);
    EXPECT_EQ(first->destination, destination);
    EXPECT_EQ(world.goals().GetCount(), goals);

    // Another order byte is another order: the running group is replaced.
    world.attack_group_to_group(attackers, targets, environment, false);
    ASSERT_EQ(world.groups().GetCount(), 1);
    EXPECT_FALSE(world.groups().GetHeadElement()->attack_flag);
}

TEST_F(GroupOrderTest, StoppingTwoOfFiveMembersLeavesAHaltedGroupOfTwo)
{
    rts_object_c* tank = sim.kind("tank", "Wall");
    std::vector<rts_object_c*> t;
    for (int i = 0; i < 5; ++i)
        t.push_back(sim.make(tank, ("t" + std::to_string(i)).c_str(), CVector3(10.0f * i, 0, 0)));
    world.move_group(list_of({t[0], t[1], t[2], t[3], t[4]}), CVector3(0, 0, 500), environment, 0, false);
    const rts_group_c* running = world.groups().GetHeadElement().Get();

    world.stop_command(list_of({t[3], t[1]}), environment);
    ASSERT_EQ(world.groups().GetCount(), 2);
    EXPECT_EQ(world.groups().GetHeadElement().Get(), running); // the old group runs on with the rest
    EXPECT_EQ(names(running->members), "[t0 t2 t4]");
    EXPECT_TRUE(running->moving);
    EXPECT_FALSE(running->started);
    const rts_group_c& halted = *world.groups().GetTailElement();
    EXPECT_EQ(names(halted.members), "[t1 t3]");
    EXPECT_TRUE(halted.started); // halted: no longer steered to the destination
    EXPECT_EQ(t[1]->get_behaviour()->get_group(), &halted);
    EXPECT_EQ(t[0]->get_behaviour()->get_group(), running);

    // Stopping every member of a group halts it and makes no new group.
    world.stop_command(list_of({t[0], t[2], t[4]}), environment);
    EXPECT_EQ(world.groups().GetCount(), 2);
    EXPECT_TRUE(world.groups().GetHeadElement()->started);
}

TEST_F(GroupOrderTest, ANewOrderTakesObjectsOutOfTheirGroupsAndMovesAlone)
{
    rts_object_c* tank = sim.kind("tank", "X");
    rts_object_c* truck = sim.kind("truck");
    std::vector<rts_object_c*> t;
    for (int i = 0; i < 3; ++i)
        t.push_back(sim.make(tank, ("t" + std::to_string(i)).c_str(), CVector3(10.0f * i, 0, 0)));
    rts_object_c* u = sim.make(truck, "u", CVector3(-10, 0, 0));
    world.move_group(list_of({t[0], t[1], t[2], u}), CVector3(0, 0, 500), environment, 0, false);
    world.move_group(list_of({t[1]}), CVector3(0, 0, -500), environment, 0, false);
    EXPECT_EQ(group_lines(world), (lines_t{"X[t0 t2] t0", "X[t1] t1"}));
    // All three again: the old groups are taken off and one group forms.
    world.move_group(list_of({t[0], t[1], t[2]}), CVector3(0, 0, 900), environment, 0, false);
    EXPECT_EQ(group_lines(world), (lines_t{"X[t0 t1 t2] t0"}));
    EXPECT_EQ(world.goals().GetCount(), 2); // the group's and the truck's

    // Moving the truck again keeps one entry and one goal for it.
    world.move_group(list_of({u}), CVector3(300, 0, 0), environment, 0, false);
    EXPECT_EQ(names(world.objects()), "[u]");
    EXPECT_EQ(world.goals().GetCount(), 2);
    EXPECT_EQ(u->get_behaviour()->get_mode(), rts_behaviour_c::kMoving);
    EXPECT_EQ(u->get_body()->get_goal_point(), CVector3(300, 0, 0));
}

TEST_F(GroupOrderTest, AMoveToWhereAnObjectStandsAtRestIsExact)
{
    rts_object_c* truck = sim.kind("truck");
    rts_object_c* a = sim.make(truck, "a", CVector3(0, 0, 0));
    rts_object_c* b = sim.make(truck, "b", CVector3(40, 0, 0));
    world.command_object(R<rts_object_c>(b), CVector3(3, 0, 0), CMatrix3::Identity(), true); // a goal nearby
    world.move_group(list_of({a}), CVector3(0, 0, 0), environment, 0, false);
    EXPECT_TRUE(a->get_behaviour()->get_command_flag());
    EXPECT_EQ(a->get_body()->get_goal_point(), CVector3(0, 0, 0)); // reserved unchanged, overlapping
}

TEST_F(GroupOrderTest, TheWorldStepEndsMovesWhoseMembersHaveSettled)
{
    rts_object_c* tank = sim.kind("tank", "Claw");
    rts_object_c* truck = sim.kind("truck");
    rts_object_c* a = sim.make(tank, "a", CVector3(0, 0, 0));
    rts_object_c* u = sim.make(truck, "u", CVector3(50, 0, 0));
    world.move_group(list_of({a, u}), CVector3(0, 0, 0), environment, 0, false);
    // Both stand on their goals at rest: the first step ends both moves.
    SimulationWorld::place(u, u->get_body()->get_goal_point());
    world.update(environment, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(world.get_time(), 0.0f);
    EXPECT_EQ(world.groups().GetCount(), 0); // the move is over: the group lets its member go
    EXPECT_FALSE(a->get_behaviour()->in_group());
    EXPECT_EQ(a->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
    EXPECT_EQ(u->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
    EXPECT_EQ(names(world.objects()), "[u]"); // a lone mover stays on the list

    // A group far from its destination keeps moving.
    world.move_group(list_of({a}), CVector3(0, 0, 400), environment, 0, false);
    world.update(environment, 0.05f, 0.05f);
    EXPECT_TRUE(world.groups().GetHeadElement()->moving);
    EXPECT_EQ(a->get_body()->get_goal_point(), CVector3(0, 0, 400));
}

TEST_F(GroupOrderTest, AnAttackWhoseTargetsAreGoneWindsDownThenEndsWhenTheMembersSettle)
{
    rts_object_c* tank = sim.kind("tank", "Claw", OBJECT_KAMIKAZE);
    rts_object_c* target_kind = sim.kind("target");
    rts_object_c* a = sim.make(tank, "a", CVector3(0, 0, 0));
    rts_object_c* b = sim.make(tank, "b", CVector3(20, 0, 0));
    rts_object_c* t = sim.make(target_kind, "T", CVector3(0, 0, 300));
    world.attack_group_to_group(list_of({a, b}), list_of({t}), environment, false);
    const R<rts_group_c> held = world.groups().GetHeadElement(); // the group outlives its time on the list
    rts_group_c& g = *held;
    ASSERT_TRUE(g.attacking);
    EXPECT_EQ(a->get_behaviour()->get_mode(), rts_behaviour_c::kAttacking);

    // Targets left: the attack goes on.
    b->get_body()->set_goal_point(CVector3(20, 0, 100));
    world.update(environment, 0.0f, 0.05f);
    EXPECT_TRUE(g.attacking);
    EXPECT_FALSE(g.started);

    // The target leaves the world: the group winds down (halts where its leader comes to rest) but
    // attacks on while a member is still under way.
    world.remove_object(t);
    b->get_body()->set_goal_point(CVector3(20, 0, 100));
    world.update(environment, 0.05f, 0.05f);
    EXPECT_TRUE(g.started);
    EXPECT_TRUE(g.attacking);

    // Everybody at rest: the attack ends and the members go idle.
    for (rts_object_c* o : {a, b})
        SimulationWorld::place(o, o->position);
    world.update(environment, 0.10f, 0.05f);
    EXPECT_FALSE(g.attacking);
    EXPECT_EQ(world.groups().GetCount(), 0); // over: off the list
    EXPECT_EQ(a->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
    EXPECT_EQ(b->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
}

TEST_F(GroupOrderTest, ASphereFollowerAttackingItsOwnTargetsReadsThemAsItsTargetList)
{
    rts_object_c* l = sim.make(sim.kind("carrier", "Sphere"), "L", CVector3(0, 0, 0));
    rts_object_c* e = sim.make(sim.kind("escort", "Sphere", OBJECT_ESCORT), "e", CVector3(5, 0, 0));
    rts_object_c* target_kind = sim.kind("target");
    rts_object_c* t = sim.make(target_kind, "T", CVector3(0, 0, 300));
    rts_object_c* u = sim.make(target_kind, "U", CVector3(0, 0, 400));
    world.move_group(list_of({l, e}), CVector3(0, 0, 100), environment, 0, false);
    world.attack_group_to_group(list_of({l}), list_of({t}), environment, false);
    ASSERT_EQ(group_lines(world), (lines_t{"Sphere[L e] L"}));
    rts_group_c& g = *world.groups().GetHeadElement();
    EXPECT_FALSE(l->get_behaviour()->is_sphere_follower());
    EXPECT_FALSE(e->get_behaviour()->is_sphere_follower());
    EXPECT_EQ(names(g.get_target_list(R<rts_object_c>(e))), "[T]");
    // The escort takes targets of its own: it alone reads them, the leader the group's.
    g.attack(list_of({u}), false, true, false, R<rts_object_c>(e));
    EXPECT_TRUE(e->get_behaviour()->is_sphere_follower());
    EXPECT_FALSE(l->get_behaviour()->is_sphere_follower());
    EXPECT_EQ(names(g.get_target_list(R<rts_object_c>(e))), "[U]");
    EXPECT_EQ(names(g.get_target_list(R<rts_object_c>(l))), "[T]");
    EXPECT_EQ(names(g.get_target_list(R<rts_object_c>())), "[T]");
}

TEST_F(GroupOrderTest, AnObjectIsOnItsWayWithItsGroupUntilItOrItsLeaderIsAtRest)
{
    rts_object_c* carrier = sim.kind("carrier", "Sphere");
    rts_object_c* escort = sim.kind("escort", "Sphere", OBJECT_ESCORT);
    rts_object_c* tank = sim.kind("tank", "Claw");
    rts_object_c* l = sim.make(carrier, "L", CVector3(0, 0, 0));
    rts_object_c* e = sim.make(escort, "e", CVector3(5, 0, 0));
    rts_object_c* a = sim.make(tank, "a", CVector3(100, 0, 0));
    rts_object_c* b = sim.make(tank, "b", CVector3(110, 0, 0));
    rts_object_c* lone = sim.make(sim.kind("truck"), "u", CVector3(-50, 0, 0));
    world.move_group(list_of({l, e}), CVector3(0, 0, 300), environment, 0, false);
    world.move_group(list_of({a, b}), CVector3(100, 0, 300), environment, 0, false);
    const rts_group_c& claw = *world.groups().GetTailElement();
    ASSERT_EQ(claw.leader.Get(), a);
    auto test = [](rts_object_c* o) { return o->get_behaviour()->sphere_formation_test(); };
    auto rest = [](rts_object_c* o) { SimulationWorld::place(o, o->position); };
    auto away = [](rts_object_c* o) { o->get_body()->set_goal_point(o->position + CVector3(0, 0, 100)); };

    // Moving in a "Sphere" group: the leader (no Escort) and the escort follower, each until at rest.
    away(l);
    away(e);
    EXPECT_TRUE(test(l));
    EXPECT_TRUE(test(e));
    rest(l);
    EXPECT_FALSE(test(l));
    EXPECT_TRUE(test(e));
    rest(e);
    EXPECT_FALSE(test(e));
    // Moving in another group: undecided while the leader is under way, then the member's own rest.
    away(a);
    away(b);
    EXPECT_TRUE(test(b));
    rest(a);
    EXPECT_TRUE(test(b));
    EXPECT_FALSE(test(a));
    rest(b);
    EXPECT_FALSE(test(b));
    // Outside a move: whether it has a mode at all; moving without a group: true; destroyed: false.
    EXPECT_FALSE(test(lone));
    lone->get_behaviour()->set_mode(rts_behaviour_c::kAttacking);
    EXPECT_TRUE(test(lone));
    lone->get_behaviour()->set_mode(rts_behaviour_c::kMoving);
    EXPECT_TRUE(test(lone));
    b->state_flags |= OBJECT_STATE_DESTROYED;
    away(b);
    EXPECT_FALSE(test(b));
    b->state_flags &= ~OBJECT_STATE_DESTROYED;
}

TEST_F(GroupOrderTest, ALaunchedObjectIsSentOnAsItsSideAndClassSay)
{
    const CVector3 point(0, 0, 40);
    // Without a side: a steering goal exactly there.
    rts_object_c* loose = sim.make(sim.kind("crate"), "c", CVector3(), true);
    loose->get_behaviour()->reissue_move(point, environment, true);
    EXPECT_EQ(loose->get_body()->get_goal_point(), point);
    EXPECT_NE(loose->get_behaviour()->get_waypoint(), nullptr);
    EXPECT_EQ(world.objects().GetCount(), 0);
    // With a side: a move order of its own.
    rts_object_c* truck = sim.make(sim.kind("truck", "", 0, 2.0f, &red), "t", CVector3(), true);
    truck->get_behaviour()->reissue_move(point, environment, true);
    EXPECT_EQ(names(world.objects()), "[t]");
    EXPECT_EQ(truck->get_behaviour()->get_mode(), rts_behaviour_c::kMoving);
    // A missile or a beam with a side: nothing.
    for (uint32_t flag : {OBJECT_MISSILE, OBJECT_LASER}) {
        rts_object_c* shot = sim.make(sim.kind("shot", "", flag, 0.5f, &red), "s", CVector3(), true);
        shot->get_behaviour()->reissue_move(point, environment, true);
        EXPECT_EQ(shot->get_body()->get_goal_point(), CVector3());
        EXPECT_EQ(shot->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
    }
    EXPECT_EQ(names(world.objects()), "[t]");
}

TEST_F(GroupOrderTest, TheEnvironmentGivesTheSteeringItsGroupsSpacingItsFellowsAndReservedGoals)
{
    rts_object_c* tank = sim.kind("tank", "Claw", 0, 3.0f);
    rts_object_c* a = sim.make(tank, "a", CVector3(0, 0, 0), true);
    rts_object_c* b = sim.make(tank, "b", CVector3(10, 0, 0), true);
    rts_object_c* c = sim.make(tank, "c", CVector3(20, 0, 0), true);
    rts_object_c* other = sim.make(sim.kind("truck"), "u", CVector3(0, 0, -30), true);
    world.move_group(list_of({a, b, c}), CVector3(0, 0, 500), environment, 0, false);
    ASSERT_EQ(world.groups().GetCount(), 1);
    const rts_group_c& g = *world.groups().GetHeadElement();

    // The group's share of the spacing: its formation radius less its leader's radius. Three "Claw"
    // members of radius 3: the layout's radius 3 + 10 + 2 * 3 / |e| = 16.899 (|e| = 1.5388 for one ring),
    // less the leader's 3. Every member steers with the same share.
    EXPECT_NEAR(g.get_formation_radius(), 16.899f, 1e-3f);
    for (rts_object_c* o : {a, b, c})
        EXPECT_NEAR(environment->surroundings_for(o)->get_group_spacing(), 13.899f, 1e-3f);
    // Its fellows are marked as such, anybody else not.
    rts_body_surroundings_i* around = environment->surroundings_for(b);
    ASSERT_EQ(around->get_neighbour_count(), 3u);
    int fellows = 0;
    for (std::size_t i = 0; i < around->get_neighbour_count(); ++i) {
        const rts_body_neighbour_t n = around->get_neighbour(i);
        if (n.position == other->position)
            EXPECT_FALSE(n.same_group);
        else
            fellows += n.same_group ? 1 : 0;
    }
    EXPECT_EQ(fellows, 2);
    // Outside a group: no share and no fellows.
    around = environment->surroundings_for(other);
    EXPECT_FLOAT_EQ(around->get_group_spacing(), 0.0f);
    for (std::size_t i = 0; i < around->get_neighbour_count(); ++i)
        EXPECT_FALSE(around->get_neighbour(i).same_group);

    // A lone object's steering goal is reserved in the world's goal list: a second one asked for the same
    // spot goes beside it, an exact one stays where it is asked for.
    const int goals = world.goals().GetCount();
    const CVector3 spot(0, 0, -300);
    EXPECT_EQ(environment->surroundings_for(other)->command_goal(spot, false), spot);
    EXPECT_EQ(world.goals().GetCount(), goals + 1);
    rts_object_c* second = sim.make(sim.kind("jeep"), "v", CVector3(30, 0, -30), true);
    const CVector3 beside = environment->surroundings_for(second)->command_goal(spot, false);
    EXPECT_GE((beside - spot).Length(), 2.0f + 2.0f + 10.0f);
    EXPECT_EQ(environment->surroundings_for(second)->command_goal(spot, true), spot);
    EXPECT_EQ(world.goals().GetCount(), goals + 2);
    // A member of the group is given the point asked for, inside its group's own reservation, and holds
    // no goal of its own that would stay behind once the group steps on.
    const CVector3 inside = g.destination + CVector3(5, 0, 0);
    EXPECT_EQ(environment->surroundings_for(c)->command_goal(inside, false), inside);
    EXPECT_EQ(c->get_behaviour()->get_waypoint(), nullptr);
    EXPECT_EQ(world.goals().GetCount(), goals + 2);
}

} // namespace

TEST_F(GroupOrderTest, TheWorldListsItsGroupsAndTakesANewLeaderForTheSavegame)
{
    rts_object_c* tank = sim.kind("tank", "Claw");
    rts_object_c* truck = sim.kind("truck");
    rts_object_c* t1 = sim.make(tank, "t1", CVector3(0, 0, 0));
    rts_object_c* t2 = sim.make(tank, "t2", CVector3(40, 0, 0));
    rts_object_c* u1 = sim.make(truck, "u1", CVector3(30, 0, 0));
    rts_world_c& base = world;
    base.move_group({t1, u1, t2}, CVector3(0, 0, 500), environment, 0, false);

    std::vector<rts_world_group_t> groups;
    base.list_groups(groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].formation, "Claw");
    EXPECT_EQ(groups[0].leader, t1);
    EXPECT_EQ(groups[0].members, (rts_object_array_t{t1, t2}));

    base.set_group_leader(t2);
    base.set_group_leader(u1); // moves alone: no group to lead
    base.set_group_leader(nullptr);
    base.list_groups(groups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].leader, t2);
    EXPECT_EQ(world.groups().GetHeadNode()->element->get_leader().Get(), t2);
}
