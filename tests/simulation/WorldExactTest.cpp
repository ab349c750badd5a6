// The simulation world's savegame words: a world read back from them writes the same words again, with
// every kind of record in it (groups with their members' binding and reservations, lone movers, docking,
// harvest and teleport records, attachments, homing shots and the objects' reservations).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/simulation/SimulationTestSupport.h"
#include "world/objects/ExactState.h"
#include "world/objects/ObjectId.h"

using namespace brktest;

namespace {

struct exact_placed_t {
    rts_object_c* kind;
    const char* name;
};

// The objects of the world, made with the same ids in each world that is given the same list.
std::vector<rts_object_c*> make_exact_objects(SimulationWorld& sim, const std::vector<exact_placed_t>& placed)
{
    rts_set_object_ids(5000);
    std::vector<rts_object_c*> objects;
    for (std::size_t i = 0; i < placed.size(); ++i)
        objects.push_back(sim.make(placed[i].kind, placed[i].name, CVector3(20.0f * i, 0, 0), true));
    return objects;
}

TEST(WorldExactTest, AWorldReadBackFromItsWordsWritesTheSameWords)
{
    // The two worlds' environments take the same id: the harvest and teleport records name theirs by it.
    rts_set_object_ids(4000);
    SimulationWorld sim;
    rts_environment_c* environment = sim.environment.get();
    rts_object_c* tank = sim.kind("tank", "X", OBJECT_KAMIKAZE);
    rts_object_c* target = sim.kind("target");
    rts_object_c* truck = sim.kind("truck");
    rts_object_c* harvester = sim.kind("harvester", "", OBJECT_HARVESTER);
    rts_object_c* gate = sim.kind("gate", "", OBJECT_PORTAL, 10.0f);
    rts_object_c* missile = sim.kind("missile", "", OBJECT_MISSILE | OBJECT_HOMING);
    const std::vector<exact_placed_t> placed = {{tank, "a"},  {tank, "b"},   {target, "t"},    {truck, "m"},
                                                {truck, "d"}, {target, "p"}, {harvester, "h"}, {target, "s"},
                                                {truck, "v"}, {gate, "g"},   {missile, "x"},   {truck, "c"}};
    const std::vector<rts_object_c*> o = make_exact_objects(sim, placed);
    rts_simulation_world_c& world = *sim.world;
    world.attack_group_to_group(list_of({o[0], o[1]}), list_of({o[2]}), environment, false);
    world.move_group(list_of({o[3]}), CVector3(0, 0, 100), environment, 0, false);
    world.dock_object(R<rts_object_c>(o[4]), R<rts_object_c>(o[5]), environment);
    world.harvest(list_of({o[6]}), list_of({o[7]}), environment);
    world.teleport_objects(list_of({o[8]}), R<rts_object_c>(o[9]), environment);
    rts_attachment_list_t attachments;
    R<rts_object_pair_c> pair = R<rts_object_pair_c>::Own(new rts_object_pair_c);
    pair->first = R<rts_object_c>(o[11]);
    pair->second = R<rts_object_c>(o[5]);
    attachments.AddElement(pair);
    world.append_attachments(attachments);
    rts_shot_list_t shots;
    shots.AddElement(R<rts_shot_record_c>::Own(new rts_shot_record_c(R<rts_object_c>(o[10]), R<rts_object_c>(o[2]))));
    world.add_shot_records(shots);
    // Every list holds something, so that every field is written and read.
    ASSERT_GT(world.goals().GetCount(), 0);
    ASSERT_EQ(world.objects().GetCount(), 1);
    ASSERT_EQ(world.docking().GetCount(), 1);
    ASSERT_EQ(world.groups().GetCount(), 1);
    ASSERT_EQ(world.harvests().GetCount(), 1);
    ASSERT_EQ(world.teleports().GetCount(), 1);
    ASSERT_EQ(world.attachments().GetCount(), 1);
    ASSERT_EQ(world.shots().GetCount(), 1);
    const std::string text = exact_words_of(world);

    rts_set_object_ids(4000);
    SimulationWorld other;
    ASSERT_EQ(other.environment->get_id(), environment->get_id());
    const std::vector<rts_object_c*> there = make_exact_objects(other, placed);
    std::map<uint32_t, rts_object_c*> by_id;
    for (std::size_t i = 0; i < o.size(); ++i) {
        ASSERT_EQ(there[i]->id, o[i]->id);
        by_id[there[i]->id] = there[i];
    }
    ASSERT_TRUE(read_exact_words(*other.world, text, by_id));
    EXPECT_EQ(exact_words_of(*other.world), text);
    EXPECT_EQ(group_lines(*other.world), group_lines(world));
}

} // namespace
