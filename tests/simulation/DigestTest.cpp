// The world digest counts group memberships: the same objects at the same places give another hash
// when they move in other groups, and the same hash for the same grouping.
#include <gtest/gtest.h>

#include "app/WorldDigest.h"
#include "tests/simulation/SimulationTestSupport.h"
#include "world/level/Layout.h"

using namespace brktest;

namespace {

// Digests a level whose one environment holds a, b and c, grouped by `order`.
std::uint64_t digest_of(void (*order)(rts_simulation_world_c&, rts_object_c*, rts_object_c*, rts_object_c*,
                                      rts_environment_c*))
{
    // The world maker stays registered only for one digest and is cleared before returning. This
    // lets rts_simulation_world_of find a simulation world for the new environment, and each call
    // starts alike.
    simulation::register_world_maker();
    RecordingRenderer renderer;
    // The three objects are clones of one template with fixed ids, so between calls only their
    // grouping differs.
    rts_object_c tank("tank");
    tank.formation = "Claw";
    std::uint64_t hash = 0;
    {
        rts_layout_c level("L", &renderer, nullptr, nullptr, nullptr, nullptr, "");
        auto* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
        level.add_environment(environment);
        rts_object_c* a = tank.clone();
        rts_object_c* b = tank.clone();
        rts_object_c* c = tank.clone();
        a->id = 101;
        b->id = 102;
        c->id = 103;
        for (rts_object_c* o : {a, b, c})
            environment->add_object(o);
        order(*rts_simulation_world_of(environment), a, b, c, environment);
        hash = ComputeWorldDigest(level).hash;
    }
    world_simulation::register_world_maker(nullptr);
    return hash;
}

// Two groups sent to one point: {a, b} and {c}.
void apart(rts_simulation_world_c& w, rts_object_c* a, rts_object_c* b, rts_object_c* c, rts_environment_c* e)
{
    w.move_group(list_of({a, b}), CVector3(0, 0, 100), e, 0, false);
    w.move_group(list_of({c}), CVector3(0, 0, 100), e, 0, false);
}
void together(rts_simulation_world_c& w, rts_object_c* a, rts_object_c* b, rts_object_c* c, rts_environment_c* e)
{
    w.move_group(list_of({a, b, c}), CVector3(0, 0, 100), e, 0, false);
}
// Groups of the same sizes as apart, but with another pair. A different hash shows that the digest
// depends on who is grouped with whom, not only on the group sizes.
void other_pair(rts_simulation_world_c& w, rts_object_c* a, rts_object_c* b, rts_object_c* c, rts_environment_c* e)
{
    w.move_group(list_of({a}), CVector3(0, 0, 100), e, 0, false);
    w.move_group(list_of({b, c}), CVector3(0, 0, 100), e, 0, false);
}
void none(rts_simulation_world_c&, rts_object_c*, rts_object_c*, rts_object_c*, rts_environment_c*) {}

TEST(DigestTest, GroupMembershipsChangeTheHash)
{
    const std::uint64_t h_none = digest_of(none);
    const std::uint64_t h_apart = digest_of(apart);
    const std::uint64_t h_together = digest_of(together);
    const std::uint64_t h_other = digest_of(other_pair);
    EXPECT_NE(h_none, h_apart);
    EXPECT_NE(h_apart, h_together);
    EXPECT_NE(h_apart, h_other);
    EXPECT_NE(h_none, h_together);
    // A second digest of the same grouping must give the same hash, so repeated runs agree.
    EXPECT_EQ(h_apart, digest_of(apart));
}

} // namespace
