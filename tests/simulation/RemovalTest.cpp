// Taking an object out of the world: its groups ("Sphere" groups fall apart into groups of one), its
// records, the portal link on both sides, the copy-walk of the group list while groups leave it, and
// every reference that other objects, shots and groups held to it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "tests/simulation/SimulationTestSupport.h"
#include "world/objects/ExactState.h"
#include "world/volume/SpatialGrid.h"

using namespace brktest;

namespace {

using lines_t = std::vector<std::string>;

// Each test gets a fresh SimulationWorld; world and environment are declared after sim so that,
// with members built in declaration order, they alias a world and environment that already exist.
class RemovalTest : public ::testing::Test {
protected:
    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
    rts_environment_c* environment = sim.environment.get();
};

TEST_F(RemovalTest, RemovingTheLastMemberTakesTheGroupAndItsGoalOff)
{
    rts_object_c* tank = sim.make(sim.kind("tank", "Claw"), "t", CVector3());
    // A move order for one object creates one group and one goal, which the two asserts after it
    // check before the removal.
    world.move_group(list_of({tank}), CVector3(0, 0, 100), environment, 0, false);
    ASSERT_EQ(world.groups().GetCount(), 1);
    ASSERT_EQ(world.goals().GetCount(), 1);
    // The tank is the group's only member, so removing it must remove the group and that group's
    // goal too, and clear the tank's own link to the group.
    world.remove_object(tank);
    EXPECT_EQ(world.groups().GetCount(), 0);
    EXPECT_EQ(world.goals().GetCount(), 0);
    EXPECT_FALSE(tank->get_behaviour()->in_group());
    EXPECT_EQ(tank->get_behaviour()->get_group(), nullptr);
    world.remove_object(tank); // taking part in nothing: nothing changes
    EXPECT_EQ(world.groups().GetCount(), 0);
}

TEST_F(RemovalTest, ASphereMembersRemovalLeavesGroupsOfOne)
{
    rts_object_c* carrier = sim.kind("carrier", "Sphere");
    rts_object_c* escort = sim.kind("escort", "Sphere", OBJECT_ESCORT);
    rts_object_c* l = sim.make(carrier, "L", CVector3());
    std::vector<rts_object_c*> e;
    for (int i = 0; i < 3; ++i)
        e.push_back(sim.make(escort, ("e" + std::to_string(i)).c_str(), CVector3(5.0f * (i + 1), 0, 0)));
    // All four objects are given one move order, so they form a single group whose line lists the
    // members in order L, e0, e1, e2.
    world.move_group(list_of({l, e[0], e[1], e[2]}), CVector3(0, 0, 300), environment, 0, false);
    ASSERT_EQ(group_lines(world), (lines_t{"Sphere[L e0 e1 e2] L"}));

    // Removing a middle escort does not leave a three-member group: each of the three that remain
    // gets a group of its own, listed in the old member order L, e0, e2.
    world.remove_object(e[1]);
    EXPECT_EQ(group_lines(world), (lines_t{"Sphere[L] L", "Sphere[e0] e0", "Sphere[e2] e2"}));
    // The group list ends at a sentinel node rather than at null, so the walk stops when it comes
    // back to GetSentinel().
    for (const CListNode<rts_group_c>* n = world.groups().GetHeadNode(); n != world.groups().GetSentinel();
         n = n->next) {
        const rts_group_c& g = *n->element;
        EXPECT_TRUE(g.moving); // each keeps the old group's order
        // A new group must also be the group its only member points back to, or the member and the
        // group would disagree after the split.
        EXPECT_EQ(g.members.GetHeadElement()->get_behaviour()->get_group(), &g);
        EXPECT_NE(g.get_step_word(), nullptr);
    }
    EXPECT_FALSE(e[1]->get_behaviour()->in_group());
    // Three goals: one for each group of one (4 members − 1 removed = 3).
    EXPECT_EQ(world.goals().GetCount(), 3); // the old group's goal went with it
}

TEST_F(RemovalTest, ThePiecesOfAnAttackingSphereGroupKeepItsTargetsAndAttack)
{
    rts_object_c* carrier = sim.kind("carrier", "Sphere");
    rts_object_c* escort = sim.kind("escort", "Sphere", OBJECT_ESCORT);
    rts_object_c* l = sim.make(carrier, "L", CVector3());
    std::vector<rts_object_c*> e;
    for (int i = 0; i < 3; ++i)
        e.push_back(sim.make(escort, ("e" + std::to_string(i)).c_str(), CVector3(5.0f * (i + 1), 0, 0)));
    rts_object_c* t = sim.make(sim.kind("target"), "T", CVector3(0, 0, 300));
    // This is the same split as the move case, but under an attack order, so each piece must carry
    // over the targets and the attack instead of a move.
    world.attack_group_to_group(list_of({l, e[0], e[1], e[2]}), list_of({t}), environment, false);
    ASSERT_EQ(group_lines(world), (lines_t{"Sphere[L e0 e1 e2] L"}));

    world.remove_object(e[1]);
    EXPECT_EQ(group_lines(world), (lines_t{"Sphere[L] L", "Sphere[e0] e0", "Sphere[e2] e2"}));
    for (const CListNode<rts_group_c>* n = world.groups().GetHeadNode(); n != world.groups().GetSentinel();
         n = n->next) {
        const rts_group_c& g = *n->element;
        EXPECT_TRUE(g.attacking);
        // An attacking group is not also moving; the split must copy the order's kind, not set
        // both.
        EXPECT_FALSE(g.moving);
        EXPECT_EQ(names(g.targets.members), "[T]");
        // The attack reaches each member's own behaviour as well as the group's flags.
        EXPECT_EQ(g.members.GetHeadElement()->get_behaviour()->get_mode(), rts_behaviour_c::kAttacking);
    }
}

TEST_F(RemovalTest, TheCopyWalkGoesOnPastAGroupThatLeavesTheList)
{
    // The victim and the hunter share one kind, which carries OBJECT_KAMIKAZE.
    rts_object_c* tank = sim.kind("tank", "Delta", OBJECT_KAMIKAZE);
    rts_object_c* victim = sim.make(tank, "v", CVector3(0, 0, 0));
    rts_object_c* hunter = sim.make(tank, "h", CVector3(100, 0, 0));
    // The victim's move group is created first and the hunter's attack group second, so the
    // hunters group is the tail of the list.
    world.move_group(list_of({victim}), CVector3(0, 0, 200), environment, 0, false);
    world.attack_group_to_group(list_of({hunter}), list_of({victim}), environment, false);
    ASSERT_EQ(world.groups().GetCount(), 2);
    const rts_group_c* hunters = world.groups().GetTailElement().Get();
    ASSERT_EQ(names(hunters->targets.members), "[v]");

    world.remove_object(victim); // the first group empties and leaves during the walk
    ASSERT_EQ(world.groups().GetCount(), 1);
    // The walk went past the victim's group as it left the list and still reached the hunters
    // group, which is now the head.
    EXPECT_EQ(world.groups().GetHeadElement().Get(), hunters);
    EXPECT_EQ(names(hunters->targets.members), "[]");
    // Once its only target is gone the hunters group reports its targets exhausted.
    EXPECT_TRUE(hunters->targets_exhausted());
}

TEST_F(RemovalTest, NoDockTargetOrShotRecordReferstoTheRemovedObject)
{
    rts_object_c* depot_kind = sim.kind("depot", "", OBJECT_DEPOT, 10.0f);
    rts_object_c* truck_kind = sim.kind("truck", "", OBJECT_HARVESTER);
    rts_object_c* missile_kind = sim.kind("missile", "", OBJECT_MISSILE | OBJECT_HOMING, 0.5f);
    rts_object_c* tank_kind = sim.kind("tank", "X", OBJECT_KAMIKAZE);
    rts_object_c* depot = sim.make(depot_kind, "depot", CVector3(0, 0, 0), true);
    rts_object_c* truck = sim.make(truck_kind, "truck", CVector3(30, 0, 0), true);
    rts_object_c* missile = sim.make(missile_kind, "missile", CVector3(-30, 0, 0), true);
    rts_object_c* tank = sim.make(tank_kind, "tank", CVector3(60, 0, 0), true);

    // Docking puts the truck on the world's docking list and sets its mode to kDocking, as the
    // asserts after it check.
    world.dock_object(truck, depot, environment);
    ASSERT_EQ(names(world.docking()), "[truck]");
    ASSERT_EQ(truck->get_behaviour()->get_mode(), rts_behaviour_c::kDocking);
    // This target is set on the missile's behaviour directly, apart from any shot record.
    missile->get_behaviour()->set_target(R<rts_object_c>(depot));
    rts_shot_list_t shots;
    // The shot record pairs the missile as shooter with the depot as target; Own hands the new
    // record to the handle.
    shots.AddElement(
        R<rts_shot_record_c>::Own(new rts_shot_record_c(R<rts_object_c>(missile), R<rts_object_c>(depot))));
    world.add_shot_records(shots);
    // A third holder: the tank's group names the depot as its target.
    world.attack_group_to_group(list_of({tank}), list_of({depot}), environment, false);

    // One removal must reach all four holders: the docking list and the truck's dock, the
    // missile's own target, the shot record's target, and the group's targets.
    world.remove_object(depot);
    EXPECT_EQ(names(world.docking()), "[]");
    EXPECT_FALSE(truck->get_behaviour()->get_dock());
    // A truck whose dock was removed falls back to kIdle instead of staying in kDocking.
    EXPECT_EQ(truck->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
    EXPECT_FALSE(missile->get_behaviour()->get_target());
    // The shot record itself stays; only its target is cleared.
    ASSERT_EQ(world.shots().GetCount(), 1);
    EXPECT_FALSE(world.shots().GetHeadElement()->get_target());
    EXPECT_EQ(names(world.groups().GetHeadElement()->targets.members), "[]");

    // The depot leaves the game and its pooled slot comes back as a new object far away: the missile
    // does not chase it.
    sim.environment->remove_object(depot);
    // After release the next clone of the depot kind hands back the same pointer, which the
    // EXPECT_EQ after it confirms.
    depot->release();
    rts_object_c* reused = depot_kind->clone();
    EXPECT_EQ(reused, depot);
    SimulationWorld::place(reused, CVector3(500, 0, 500));
    sim.environment->add_object(reused);
    // One world step at time 0 with a 0.05 step lets the missile pick a goal if it still held a
    // target.
    world.update(environment, 0.0f, 0.05f);
    // The goal stays at the missile's own start point (-30, 0, 0) and not at the reused object's
    // (500, 0, 500).
    EXPECT_EQ(missile->get_body()->get_goal_point(), CVector3(-30, 0, 0));
}

// A removal walks the objects for holders of the removed one as their target only while some target
// names it: every way a target is taken, changed, copied, dropped or outlived keeps that knowledge right,
// and every holder is cleared.
TEST_F(RemovalTest, EveryHolderOfARemovedTargetIsClearedHoweverItTookIt)
{
    rts_object_c* tank_kind = sim.kind("tank");
    rts_object_c* a = sim.make(tank_kind, "a", CVector3(0, 0, 0), true);
    rts_object_c* b = sim.make(tank_kind, "b", CVector3(10, 0, 0), true);
    rts_object_c* c = sim.make(tank_kind, "c", CVector3(20, 0, 0), true);
    rts_object_c* x = sim.make(tank_kind, "x", CVector3(30, 0, 0), true);
    rts_object_c* y = sim.make(tank_kind, "y", CVector3(40, 0, 0), true);
    // No one has taken x yet, so it starts with no holders.
    EXPECT_FALSE(rts_behaviour_c::is_anyones_target(x));
    a->get_behaviour()->set_target(R<rts_object_c>(x));
    b->get_behaviour()->set_target(R<rts_object_c>(x));
    b->get_behaviour()->set_target(R<rts_object_c>(x)); // again: still one holder
    c->get_behaviour()->set_target(R<rts_object_c>(y));
    c->get_behaviour()->set_target(R<rts_object_c>(x)); // changed from y to x
    // Changing c's target from y to x gave up its hold on y, and y had no other holder.
    EXPECT_FALSE(rts_behaviour_c::is_anyones_target(y));
    // A copy of a behaviour holds what the original holds; a destroyed holder holds nothing.
    tank_kind->get_behaviour()->set_target(R<rts_object_c>(y));
    rts_object_c* copy = sim.make(tank_kind, "copy", CVector3(50, 0, 0), true);
    // Clearing the kind's hold afterwards does not clear the copy's, so y still has a holder.
    tank_kind->get_behaviour()->clear_target();
    EXPECT_TRUE(rts_behaviour_c::is_anyones_target(y));
    EXPECT_EQ(copy->get_behaviour()->get_target().Get(), y);
    {
        // gone is a heap object built outside the world; its destructor runs at the end of the
        // block and must give up its hold on a.
        auto gone = std::make_unique<rts_object_c>("gone");
        gone->get_behaviour()->set_target(R<rts_object_c>(a));
        EXPECT_TRUE(rts_behaviour_c::is_anyones_target(a));
    }
    EXPECT_FALSE(rts_behaviour_c::is_anyones_target(a));
    a->get_behaviour()->clear_target();
    a->get_behaviour()->clear_target(); // twice: nothing more to drop
    // Now x has three holders: a, b and c.
    a->get_behaviour()->set_target(R<rts_object_c>(x));

    world.remove_object(x);
    for (rts_object_c* holder : {a, b, c})
        EXPECT_FALSE(holder->get_behaviour()->get_target()) << holder->name.c_str();
    EXPECT_FALSE(rts_behaviour_c::is_anyones_target(x));
    // y's only holder left is the copy made from the kind.
    world.remove_object(y);
    EXPECT_FALSE(copy->get_behaviour()->get_target());
    EXPECT_FALSE(rts_behaviour_c::is_anyones_target(y));
}

TEST_F(RemovalTest, ARemovedPortalClearsBothLinksAndLeavesThePartnersTeleports)
{
    rts_object_c* portal_kind = sim.kind("portal", "", OBJECT_PORTAL, 10.0f);
    rts_object_c* truck_kind = sim.kind("truck");
    rts_object_c* here = sim.make(portal_kind, "here", CVector3());
    // The partner's environment, with its own world.
    rts_environment_c there_environment("F", nullptr, &sim.renderer, nullptr, nullptr);
    rts_simulation_world_c& there = *rts_simulation_world_of(&there_environment);
    rts_object_c* far = sim.make(portal_kind, "far", CVector3(1000, 0, 0));
    // Each end is linked to the other together with the environment that end belongs to, and each
    // holds the other as its partner.
    here->get_behaviour()->set_portal_link(far, &there_environment);
    far->get_behaviour()->set_portal_link(here, environment);
    here->get_behaviour()->set_portal_partner(R<rts_object_c>(far));
    far->get_behaviour()->set_portal_partner(R<rts_object_c>(here));
    rts_object_c* traveller = sim.make(truck_kind, "traveller", CVector3(1010, 0, 0));
    // The traveller's teleport record belongs to the other world but names here, an object of this
    // world.
    there.teleport_objects(list_of({traveller}), R<rts_object_c>(here), &there_environment);
    ASSERT_EQ(there.teleports().GetCount(), 1);
    ASSERT_EQ(there.teleports().GetHeadElement()->portal.Get(), here);

    // Removing here must reach across: its own links, far's links and partner, and the other
    // world's teleport record.
    world.remove_object(here);
    EXPECT_EQ(here->get_behaviour()->get_portal_link(), nullptr);
    EXPECT_EQ(here->get_behaviour()->get_portal_link_environment(), nullptr);
    EXPECT_EQ(far->get_behaviour()->get_portal_link(), nullptr);
    EXPECT_EQ(far->get_behaviour()->get_portal_link_environment(), nullptr);
    EXPECT_FALSE(far->get_behaviour()->get_portal_partner());
    EXPECT_FALSE(here->get_behaviour()->get_portal_partner());
    // The teleport record is kept; only its portal and gate handles are cleared.
    ASSERT_EQ(there.teleports().GetCount(), 1);
    EXPECT_FALSE(there.teleports().GetHeadElement()->portal);
    EXPECT_FALSE(there.teleports().GetHeadElement()->gate);
}

TEST_F(RemovalTest, ADestroyedObjectIsOutOfTheWorldBeforeTheWorldStepsThatTick)
{
    rts_object_c* tank_kind = sim.kind("tank", "Wall");
    rts_object_c* a = sim.make(tank_kind, "a", CVector3(), true);
    rts_object_c* b = sim.make(tank_kind, "b", CVector3(20, 0, 0), true);
    world.move_group(list_of({a, b}), CVector3(0, 0, 300), environment, 0, false);
    // The object is marked destroyed by setting the flag directly, with no removal call.
    a->state_flags |= OBJECT_STATE_DESTROYED;
    // An environment update must take the destroyed object out of the world before the world
    // steps, so the group that comes out of the tick has only b.
    sim.environment->update(0.0f, 0.05f);
    ASSERT_EQ(world.groups().GetCount(), 1);
    EXPECT_EQ(names(world.groups().GetHeadElement()->members), "[b]");
    EXPECT_FALSE(a->get_behaviour()->in_group());
}

// Every kind of record that can hold an object: the object handed to the world is marked as recorded,
// the record holds it, and its removal takes it out.
struct held_case_t {
    // Serves as the suffix of the test name and as the text PrintTo writes.
    const char* name;
    // Sets up the record in the world and answers the object it holds.
    std::function<rts_object_c*(SimulationWorld&)> hold;
};

// Lets googletest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const held_case_t& c, std::ostream* os) { *os << c.name; }

// Each case builds its own SimulationWorld inside the test body, so the fixture keeps no state.
class RemovalFromEachRecord : public ::testing::TestWithParam<held_case_t> {};

TEST_P(RemovalFromEachRecord, TheRemovedObjectIsMarkedAndLeavesTheRecord)
{
    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
    rts_object_c* x = GetParam().hold(sim);
    // The object must be in one of the world's records before the removal, or the check after it
    // would prove nothing.
    ASSERT_TRUE(world.holds(x));
    // An object handed to the world in a record is marked as one that may be recorded, which lets
    // its removal search the records.
    EXPECT_TRUE(x->get_behaviour()->may_be_recorded());
    world.remove_object(x);
    EXPECT_FALSE(world.holds(x));
}

// Builds an object x and a load y at x = 10 and records them as a pair: a shot record with x as
// shooter and y as target when shot is set, otherwise an attachment with x first and y second;
// second picks which of the two is returned.
rts_object_c* HeldPair(SimulationWorld& sim, bool second, bool shot)
{
    // Only the shot case needs a homing missile kind; the attachment case uses a plain kind with
    // no flags.
    rts_object_c* kind = sim.kind(shot ? "missile" : "crane", "", shot ? OBJECT_MISSILE | OBJECT_HOMING : 0u);
    rts_object_c* a = sim.make(kind, "x", CVector3(), true);
    rts_object_c* b = sim.make(sim.kind("load"), "y", CVector3(10, 0, 0), true);
    if (shot) {
        rts_shot_list_t shots;
        shots.AddElement(R<rts_shot_record_c>::Own(new rts_shot_record_c(R<rts_object_c>(a), R<rts_object_c>(b))));
        sim.world->add_shot_records(shots);
    } else {
        rts_attachment_list_t pairs;
        R<rts_object_pair_c> pair = R<rts_object_pair_c>::Own(new rts_object_pair_c);
        pair->first = R<rts_object_c>(a);
        pair->second = R<rts_object_c>(b);
        pairs.AddElement(pair);
        sim.world->append_attachments(pairs);
    }
    return second ? b : a;
}

// Thirteen cases, one for each place a record can hold an object, including both ends of an
// attachment and of a shot record.
const held_case_t kHeldCases[] = {
    {"GroupMember",
     [](SimulationWorld& sim) {
         rts_object_c* tank = sim.kind("tank", "Claw");
         rts_object_c* x = sim.make(tank, "x", CVector3());
         // x is one of two members of the group.
         sim.world->move_group(list_of({x, sim.make(tank, "y", CVector3(10, 0, 0))}), CVector3(0, 0, 100),
                               sim.environment.get(), 0, false);
         return x;
     }},
    {"GroupTarget",
     [](SimulationWorld& sim) {
         rts_object_c* x = sim.make(sim.kind("target"), "x", CVector3(0, 0, 100));
         rts_object_c* hunter = sim.make(sim.kind("tank", "X", OBJECT_KAMIKAZE), "h", CVector3());
         sim.world->attack_group_to_group(list_of({hunter}), list_of({x}), sim.environment.get(), false);
         return x;
     }},
    {"MembersOwnTarget",
     [](SimulationWorld& sim) {
         rts_object_c* escort = sim.kind("escort", "Sphere", OBJECT_ESCORT);
         rts_object_c* l = sim.make(sim.kind("carrier", "Sphere"), "L", CVector3());
         rts_object_c* e = sim.make(escort, "e", CVector3(5, 0, 0));
         rts_object_c* x = sim.make(sim.kind("target"), "x", CVector3(0, 0, 300));
         sim.world->move_group(list_of({l, e}), CVector3(0, 0, 100), sim.environment.get(), 0, false);
         // A lone escort's order is its group's; an escort holds targets of its own only through the
         // group's own-target attack (as an older game's load leaves it).
         sim.world->attack_group_to_group(list_of({e}), list_of({x}), sim.environment.get(), false);
         // The group's own attack is called directly so that the escort holds x as a target of its
         // own, which the next line confirms.
         sim.world->groups().GetHeadElement()->attack(list_of({x}), false, true, false, R<rts_object_c>(e));
         EXPECT_EQ(e->get_behaviour()->own_targets().size(), 1u);
         return x;
     }},
    {"Harvester",
     [](SimulationWorld& sim) {
         rts_object_c* truck = sim.kind("truck", "", OBJECT_HARVESTER);
         rts_object_c* x = sim.make(truck, "x", CVector3());
         // Two harvesters on one ore source; x is one of the harvesters.
         sim.world->harvest(list_of({x, sim.make(truck, "y", CVector3(10, 0, 0))}),
                            list_of({sim.make(sim.kind("ore"), "ore", CVector3(100, 0, 0))}), sim.environment.get());
         return x;
     }},
    {"HarvestSource",
     [](SimulationWorld& sim) {
         rts_object_c* ore = sim.kind("ore");
         rts_object_c* x = sim.make(ore, "x", CVector3(100, 0, 0));
         // One harvester on two ore sources; x is one of the sources.
         sim.world->harvest(list_of({sim.make(sim.kind("truck", "", OBJECT_HARVESTER), "h", CVector3())}),
                            list_of({x, sim.make(ore, "y", CVector3(-100, 0, 0))}), sim.environment.get());
         return x;
     }},
    {"Traveller",
     [](SimulationWorld& sim) {
         rts_object_c* truck = sim.kind("truck");
         rts_object_c* portal = sim.make(sim.kind("portal", "", OBJECT_PORTAL, 10.0f), "portal", CVector3());
         rts_object_c* x = sim.make(truck, "x", CVector3(20, 0, 0));
         // Two travellers through one portal; x is one of them.
         sim.world->teleport_objects(list_of({x, sim.make(truck, "y", CVector3(30, 0, 0))}), R<rts_object_c>(portal),
                                     sim.environment.get());
         return x;
     }},
    {"Portal",
     [](SimulationWorld& sim) {
         rts_object_c* x = sim.make(sim.kind("portal", "", OBJECT_PORTAL, 10.0f), "x", CVector3());
         // Here the object in the record is the portal, not a traveller.
         sim.world->teleport_objects(list_of({sim.make(sim.kind("truck"), "t", CVector3(20, 0, 0))}),
                                     R<rts_object_c>(x), sim.environment.get());
         return x;
     }},
    {"LoneMover",
     [](SimulationWorld& sim) {
         rts_object_c* x = sim.make(sim.kind("truck"), "x", CVector3());
         // A group of one on a plain move order.
         sim.world->move_group(list_of({x}), CVector3(0, 0, 100), sim.environment.get(), 0, false);
         return x;
     }},
    {"Docking",
     [](SimulationWorld& sim) {
         rts_object_c* depot = sim.make(sim.kind("depot", "", OBJECT_DEPOT, 10.0f), "depot", CVector3());
         rts_object_c* x = sim.make(sim.kind("truck", "", OBJECT_HARVESTER), "x", CVector3(50, 0, 0));
         // x is the docking object, not the dock.
         sim.world->dock_object(x, depot, sim.environment.get());
         return x;
     }},
    {"AttachedFirst", [](SimulationWorld& sim) { return HeldPair(sim, false, false); }},
    {"AttachedSecond", [](SimulationWorld& sim) { return HeldPair(sim, true, false); }},
    {"RecordedShot", [](SimulationWorld& sim) { return HeldPair(sim, false, true); }},
    {"RecordedShotsTarget", [](SimulationWorld& sim) { return HeldPair(sim, true, true); }},
};

// The name generator takes each case's name, so every instance is reported as
// Records/RemovalFromEachRecord.<name>.
INSTANTIATE_TEST_SUITE_P(Records, RemovalFromEachRecord, ::testing::ValuesIn(kHeldCases),
                         [](const ::testing::TestParamInfo<held_case_t>& info) { return info.param.name; });

// Records read from a game written by another world were never handed to the reading world as orders:
// the load marks whatever they hold, and removals clear them.
TEST_F(RemovalTest, TheObjectsOfLoadedRecordsAreMarkedAndClearedWhenRemoved)
{
    rts_object_c* tank = sim.kind("tank", "X", OBJECT_KAMIKAZE);
    rts_object_c* target = sim.kind("target");
    rts_object_c* truck = sim.kind("truck");
    rts_object_c* missile = sim.kind("missile", "", OBJECT_MISSILE | OBJECT_HOMING);
    // The same five objects are made in the same order and at the same places (x = 0, 20, 40, 60,
    // 80) in both worlds, so the second world can rebuild every record.
    const std::vector<std::pair<rts_object_c*, const char*>> made = {
        {tank, "a"}, {tank, "b"}, {target, "t"}, {truck, "m"}, {missile, "s"}};
    std::vector<rts_object_c*> here;
    for (std::size_t i = 0; i < made.size(); ++i)
        here.push_back(sim.make(made[i].first, made[i].second, CVector3(20.0f * i, 0, 0), true));
    // a and b attack t, m moves alone, and s is the shooter in a shot record aimed at t, so all
    // five are held by some record.
    world.attack_group_to_group(list_of({here[0], here[1]}), list_of({here[2]}), environment, false);
    world.move_group(list_of({here[3]}), CVector3(0, 0, 100), environment, 0, false);
    rts_shot_list_t shots;
    shots.AddElement(
        R<rts_shot_record_c>::Own(new rts_shot_record_c(R<rts_object_c>(here[4]), R<rts_object_c>(here[2]))));
    world.add_shot_records(shots);
    // The first world's records are written to text here and read into the second world below.
    const std::string text = exact_words_of(world);

    SimulationWorld other;
    std::map<uint32_t, rts_object_c*> by_id;
    std::vector<rts_object_c*> there;
    for (std::size_t i = 0; i < made.size(); ++i) {
        there.push_back(other.make(made[i].first, made[i].second, CVector3(20.0f * i, 0, 0), true));
        // Maps each first-world id to the matching second-world object so the reader can bind the
        // handles it loads.
        by_id[here[i]->id] = there.back();
    }
    ASSERT_TRUE(read_exact_words(*other.world, text, by_id));
    for (rts_object_c* o : there) {
        // Every object named by a loaded record must be both held and marked, although none was
        // handed to the second world by an order.
        EXPECT_TRUE(other.world->holds(o)) << o->name.c_str();
        EXPECT_TRUE(o->get_behaviour()->may_be_recorded()) << o->name.c_str();
    }
    for (rts_object_c* o : there) {
        // The objects are removed one by one, and each must leave every record.
        other.world->remove_object(o);
        EXPECT_FALSE(other.world->holds(o)) << o->name.c_str();
    }
}

// A shot that no record names was never marked, and its removal walks none of the records: an entry
// slipped into a group behind the world's back stays where it is, and the spatial index's checked mode
// (which searches the records on every such removal) stops on it.
TEST_F(RemovalTest, AShotNoRecordNamesIsRemovedWithoutWalkingTheRecords)
{
    rts_object_c* t = sim.make(sim.kind("target"), "t", CVector3(0, 0, 100), true);
    rts_object_c* hunter = sim.make(sim.kind("tank", "X", OBJECT_KAMIKAZE), "h", CVector3(), true);
    world.attack_group_to_group(list_of({hunter}), list_of({t}), environment, false);
    // A plain missile kind with no OBJECT_HOMING.
    rts_object_c* shot = sim.make(sim.kind("shot", "", OBJECT_MISSILE, 0.5f), "shot", CVector3(0, 0, 5), true);
    // Setting the behaviour's target hands nothing to the world, so the shot is neither marked nor
    // held.
    shot->get_behaviour()->set_target(R<rts_object_c>(t));
    EXPECT_FALSE(shot->get_behaviour()->may_be_recorded());
    EXPECT_FALSE(world.holds(shot));
    world.remove_object(shot);
    // The removal leaves the hunter's group and its target t as they were.
    ASSERT_EQ(group_lines(world), (lines_t{"X[h] h"}));
    rts_group_c& g = *world.groups().GetHeadElement();
    EXPECT_EQ(names(g.targets.members), "[t]");

    // The shot is put into the group's targets directly, so it is in a record but still not
    // marked.
    g.targets.members.AddElement(R<rts_object_c>(shot));
    world.remove_object(shot);
    // Because the shot was never marked, the removal searched no records and the entry stays.
    EXPECT_EQ(names(g.targets.members), "[t shot]");
    // The index mode is saved and restored around the checked call so later tests run in the mode
    // they started with.
    const rts_spatial_index_mode_t saved = rts_spatial_index_mode();
    rts_set_spatial_index_mode(kSpatialIndexChecked);
    EXPECT_THROW(world.remove_object(shot), CFatalError);
    rts_set_spatial_index_mode(saved);
    // The stray entry is taken out by hand so the group no longer names the shot when the fixture
    // is torn down.
    g.targets.members.RemoveElement(g.targets.members.FindNode(shot));
}

TEST_F(RemovalTest, AnAttachedObjectIsHeldAtItsCarrierUntilEitherLeaves)
{
    rts_object_c* kind = sim.kind("crate");
    rts_object_c* crate = sim.make(kind, "crate", CVector3(0, 0, 0));
    rts_object_c* carrier = sim.make(kind, "carrier", CVector3(40, 0, 10));
    rts_object_c* other = sim.make(kind, "other", CVector3(-40, 0, 0));
    rts_attachment_list_t batch;
    batch.AddElement(
        R<rts_object_pair_c>::Own(new rts_object_pair_c{R<rts_object_c>(crate), R<rts_object_c>(carrier)}));
    world.append_attachments(batch);
    world.append_attachments(rts_attachment_list_t()); // an empty batch adds nothing
    ASSERT_EQ(world.attachments().GetCount(), 1);
    // After one step the crate's goal point is the carrier's position (40, 0, 10).
    world.update(environment, 0.05f, 0.05f);
    EXPECT_EQ(crate->get_body()->get_goal_point(), CVector3(40, 0, 10));
    // Removing an object that takes no part leaves it; removing the carrier ends it.
    world.remove_object(other);
    EXPECT_EQ(world.attachments().GetCount(), 1);
    world.remove_object(carrier);
    EXPECT_EQ(world.attachments().GetCount(), 0);
    // The crate is put back at the origin; with the pair gone the next step leaves its goal there
    // instead of pulling it to the carrier.
    SimulationWorld::place(crate, CVector3(0, 0, 0));
    world.update(environment, 0.10f, 0.05f);
    EXPECT_EQ(crate->get_body()->get_goal_point(), CVector3(0, 0, 0));
}

// A record whose last object is removed leaves the world's list during the walk over a copy of that list:
// the copy's share and the list's share are each given back once, so a handle held elsewhere is the last
// one left and still names a living record (run under the sanitizers, a share given back twice is a use
// of freed memory).

template <class T> std::vector<R<T>> HandlesOf(const CList<R<T>>& list)
{
    // Copies every handle in the list into a vector, so each record gains one share held outside
    // the world.
    std::vector<R<T>> out;
    for (const CListNode<T>* node = list.GetHeadNode(); node != list.GetSentinel(); node = node->next)
        out.push_back(node->element);
    return out;
}

// The parameter picks which kind of record the removal empties: "Harvest" or "Teleport".
class RecordEmptiedByARemoval : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordEmptiedByARemoval, LeavesTheListAndEveryOtherShareStands)
{
    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
    const std::string which = GetParam();
    rts_object_c* x = nullptr;
    std::vector<R<rts_harvest_operation_c>> harvests;
    std::vector<R<rts_teleport_operation_c>> teleports;
    if (which == "Harvest") {
        x = sim.make(sim.kind("truck", "", OBJECT_HARVESTER), "x", CVector3());
        world.harvest(list_of({x}), list_of({sim.make(sim.kind("ore"), "ore", CVector3(100, 0, 0))}),
                      sim.environment.get());
        // The extra shares are taken before the removal so they can be counted after it.
        harvests = HandlesOf(world.harvests());
        ASSERT_EQ(harvests.size(), 1u);
    } else {
        rts_object_c* portal = sim.make(sim.kind("portal", "", OBJECT_PORTAL, 10.0f), "portal", CVector3());
        x = sim.make(sim.kind("truck"), "x", CVector3(20, 0, 0));
        world.teleport_objects(list_of({x}), R<rts_object_c>(portal), sim.environment.get());
        teleports = HandlesOf(world.teleports());
        ASSERT_EQ(teleports.size(), 1u);
    }
    // x is the record's only object, so its removal empties the record during the walk.
    world.remove_object(x);
    EXPECT_TRUE(world.harvests().IsEmpty());
    EXPECT_TRUE(world.teleports().IsEmpty());
    for (const auto& r : harvests) {
        // A count of 1 means only the vector's share is left: the world gave back both its list
        // share and its walk copy's share, each exactly once.
        EXPECT_EQ(r.GetCount(), 1u);
        EXPECT_TRUE(r->is_empty());
    }
    for (const auto& r : teleports) {
        EXPECT_EQ(r.GetCount(), 1u);
        EXPECT_TRUE(r->is_empty());
    }
}

// The generator turns each parameter string into the instance name.
INSTANTIATE_TEST_SUITE_P(Records, RecordEmptiedByARemoval, ::testing::Values("Harvest", "Teleport"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
