// Orders on the other records: harvest records split by a stop, a repeated harvest, docking taken over
// by a new order and stopped, lone movers stopped in place, teleport records withdrawn.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/simulation/SimulationTestSupport.h"

using namespace brktest;

namespace {

class RecordOrderTest : public ::testing::Test {
protected:
    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
    rts_environment_c* environment = sim.environment.get();
};

TEST_F(RecordOrderTest, AStopSplitsAHarvestRecordAndARepeatedHarvestChangesNothing)
{
    rts_object_c* harvester = sim.kind("harvester", "", OBJECT_HARVESTER);
    rts_object_c* armed = sim.kind("armed", "X", OBJECT_HARVESTER);
    rts_object_c* ore = sim.make(sim.kind("ore"), "ore", CVector3(100, 0, 0));
    std::vector<rts_object_c*> h;
    for (int i = 0; i < 3; ++i)
        h.push_back(sim.make(harvester, ("h" + std::to_string(i)).c_str(), CVector3(10.0f * i, 0, 0)));
    rts_object_c* k = sim.make(armed, "k", CVector3(-10, 0, 0));
    world.harvest(list_of({h[0], k, h[1], h[2]}), list_of({ore}), environment);
    ASSERT_EQ(world.harvests().GetCount(), 1);
    const rts_harvest_operation_c* first = world.harvests().GetHeadElement().Get();
    EXPECT_EQ(names(first->members), "[h0 h1 h2]"); // one with a formation harvests nothing
    EXPECT_EQ(h[1]->get_behaviour()->get_mode(), rts_behaviour_c::kHarvesting);

    world.harvest(list_of({h[2], h[1], h[0]}), list_of({ore}), environment);
    ASSERT_EQ(world.harvests().GetCount(), 1);
    EXPECT_EQ(world.harvests().GetHeadElement().Get(), first);

    // The stopped harvester's own record is stopped at once: it lets the harvester go and leaves.
    world.stop_command(list_of({h[1]}), environment);
    ASSERT_EQ(world.harvests().GetCount(), 1);
    EXPECT_EQ(names(world.harvests().GetHeadElement()->members), "[h0 h2]");
    EXPECT_EQ(names(world.harvests().GetHeadElement()->sources.members), "[ore]");
    EXPECT_EQ(h[1]->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);

    // A move takes a harvester out of its record; the last one's move ends the record.
    world.move_group(list_of({h[0], h[2]}), CVector3(0, 0, 50), environment, 0, false);
    EXPECT_EQ(world.harvests().GetCount(), 0);
    EXPECT_EQ(h[2]->get_behaviour()->get_mode(), rts_behaviour_c::kMoving);
}

TEST_F(RecordOrderTest, DockingIsTakenOverByANewOrderAndEndedByAStop)
{
    rts_object_c* depot = sim.make(sim.kind("depot", "", OBJECT_DEPOT, 10.0f), "depot", CVector3());
    rts_object_c* truck_kind = sim.kind("truck", "", OBJECT_HARVESTER);
    rts_object_c* a = sim.make(truck_kind, "a", CVector3(50, 0, 0));
    rts_object_c* b = sim.make(truck_kind, "b", CVector3(-50, 0, 0));
    world.dock_object(a, depot, environment);
    world.dock_object(b, depot, environment);
    world.dock_object(a, depot, environment); // already docking there: unchanged
    EXPECT_EQ(names(world.docking()), "[a b]");
    EXPECT_EQ(a->get_behaviour()->get_dock().Get(), depot);

    world.move_group(list_of({a}), CVector3(0, 0, 200), environment, 0, false);
    EXPECT_EQ(names(world.docking()), "[b]");
    EXPECT_FALSE(a->get_behaviour()->get_dock());
    EXPECT_EQ(names(world.objects()), "[a]");

    b->get_body()->set_goal_point(CVector3(-40, 0, 0)); // on its way
    world.stop_command(list_of({b, a}), environment);
    EXPECT_EQ(names(world.docking()), "[]");
    EXPECT_EQ(b->get_behaviour()->get_mode(), rts_behaviour_c::kIdle);
    EXPECT_EQ(names(world.objects()), "[a]"); // a lone mover keeps its entry, stopped in place
    EXPECT_EQ(a->get_body()->get_goal_point(), CVector3(50, 0, 0));
}

TEST_F(RecordOrderTest, ATeleportRecordLosesTheObjectsOrderedAwayAndGoesWithTheLast)
{
    rts_object_c* portal = sim.make(sim.kind("portal", "", OBJECT_PORTAL, 10.0f), "portal", CVector3());
    rts_object_c* truck_kind = sim.kind("truck");
    rts_object_c* a = sim.make(truck_kind, "a", CVector3(20, 0, 0));
    rts_object_c* b = sim.make(truck_kind, "b", CVector3(30, 0, 0));
    world.teleport_objects(list_of({a, b}), R<rts_object_c>(portal), environment);
    for (int tick = 1; tick <= 3; ++tick)
        world.update(environment, 0.05f * static_cast<float>(tick), 0.05f);
    ASSERT_EQ(world.teleports().GetCount(), 1);
    const rts_teleport_operation_c* record = world.teleports().GetHeadElement().Get();
    const int32_t state_a = a->get_behaviour()->get_teleport_state();
    const int32_t state_b = b->get_behaviour()->get_teleport_state();
    const CVector3 goal_a = a->get_body()->get_goal_point();
    const CVector3 goal_b = b->get_body()->get_goal_point();
    const int goals = world.goals().GetCount();
    // The same order again, the travellers named the other way round: the running record goes on as it was.
    world.teleport_objects(list_of({b, a}), R<rts_object_c>(portal), environment);
    ASSERT_EQ(world.teleports().GetCount(), 1);
    ASSERT_EQ(world.teleports().GetHeadElement().Get(), record);
    EXPECT_EQ(names(record->members), "[a b]");
    EXPECT_EQ(a->get_behaviour()->get_teleport_state(), state_a);
    EXPECT_EQ(b->get_behaviour()->get_teleport_state(), state_b);
    EXPECT_EQ(a->get_body()->get_goal_point(), goal_a);
    EXPECT_EQ(b->get_body()->get_goal_point(), goal_b);
    EXPECT_EQ(world.goals().GetCount(), goals);
    EXPECT_EQ(a->get_behaviour()->get_mode(), rts_behaviour_c::kTeleporting);
    world.move_group(list_of({a}), CVector3(0, 0, 100), environment, 0, false);
    ASSERT_EQ(world.teleports().GetCount(), 1);
    EXPECT_EQ(names(world.teleports().GetHeadElement()->members), "[b]");
    world.move_group(list_of({b}), CVector3(0, 0, 100), environment, 0, false);
    EXPECT_EQ(world.teleports().GetCount(), 0);
    EXPECT_EQ(b->get_behaviour()->get_mode(), rts_behaviour_c::kMoving);
}

// Each order takes its objects out of the running records in its own sequence: the records it is about
// to start first where it starts records of its own kind, and docking last but for a dock order.
TEST(WithdrawTableTest, EachOrderWithdrawsFromTheRecordsInItsOwnSequence)
{
    auto spelled = [](std::span<const rts_record_kind_e> row) {
        std::string out;
        for (const rts_record_kind_e kind : row) {
            static const char* const kNames[] = {"groups", "harvesting", "teleports", "moves", "docking"};
            out += std::string(out.empty() ? "" : " ") + kNames[static_cast<int>(kind)];
        }
        return out;
    };
    const struct {
        rts_withdrawal_e order;
        const char* row;
    } kCases[] = {
        {rts_withdrawal_e::kMoveGroups, "groups teleports docking"},
        {rts_withdrawal_e::kMoveAlone, "moves harvesting teleports docking"},
        {rts_withdrawal_e::kAttack, "groups teleports docking"},
        {rts_withdrawal_e::kHarvest, "harvesting moves teleports docking"},
        {rts_withdrawal_e::kTeleport, "teleports moves groups harvesting docking"},
        {rts_withdrawal_e::kDock, "docking moves groups harvesting teleports"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(spelled(rts_simulation_world_c::withdrawal_row(c.order)), c.row)
            << "order " << static_cast<int>(c.order);
}

} // namespace
