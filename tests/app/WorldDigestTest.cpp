// The world digest: what changes the hash and what does not, the side lines and the number format.

#include <gtest/gtest.h>

#include "app/WorldDigest.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

namespace {

using brktest::RecordingRenderer;

// A level with two sides, VAV with id 1 and Stone with id 2, and one environment holding two
// objects: the scout on VAV and the rock with no side.
class WorldDigestTest : public testing::Test {
protected:
    WorldDigestTest()
    {
        vav->id = 1;
        stone->id = 2;
        level.add_species(vav);
        level.add_species(stone);
        level.add_environment(environment);
        scout.id = 10;
        scout.side = vav;
        scout.position = CVector3(1.0f, 2.0f, 3.0f);
        rock.id = 11;
        rock.position = CVector3(-4.0f, 0.0f, 5.5f);
        environment->add_object(&scout);
        environment->add_object(&rock);
    }

    // The environment releases its objects when the level goes, which deletes objects made without a
    // prototype.
    rts_object_c& scout = *new rts_object_c("scout");
    rts_object_c& rock = *new rts_object_c("rock");
    // Members are built in declaration order, so the renderer exists before the level and
    // environment that take its address, and the level before the environment that takes it.
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c* vav = new rts_species_c("VAV");
    rts_species_c* stone = new rts_species_c("Stone");
    rts_environment_c* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
};

TEST_F(WorldDigestTest, TheHashFollowsIdsSidesAndPositionsToAThousandth)
{
    const std::uint64_t start = ComputeWorldDigest(level).hash;
    EXPECT_EQ(ComputeWorldDigest(level).hash, start); // the same state, the same hash

    // x goes from 1.0 to 1.0002, which still rounds to 1000 thousandths, so the hash stays; after
    // the next step x is 1.0022, which rounds to 1002, so the hash must change.
    scout.position.x += 0.0002f; // below the rounding
    EXPECT_EQ(ComputeWorldDigest(level).hash, start);
    scout.position.x += 0.002f;
    const std::uint64_t moved = ComputeWorldDigest(level).hash;
    EXPECT_NE(moved, start);

    // Setting the side back brings back the earlier hash, so the hash reflects only the current
    // state, not how the world got there.
    scout.side = stone;
    EXPECT_NE(ComputeWorldDigest(level).hash, moved);
    scout.side = vav;
    EXPECT_EQ(ComputeWorldDigest(level).hash, moved);
    // Which object is the prototype enters the hash.
    rock.prototype = &scout;
    EXPECT_NE(ComputeWorldDigest(level).hash, moved);
    rock.prototype = &rock; // back to being its own prototype
    EXPECT_EQ(ComputeWorldDigest(level).hash, moved);
    // The id alone, with nothing else changed, is enough to change the hash.
    rock.id = 12;
    EXPECT_NE(ComputeWorldDigest(level).hash, moved);
}

TEST_F(WorldDigestTest, OneLineForTheHashAndOneForEachSide)
{
    const WorldDigest digest = ComputeWorldDigest(level);
    ASSERT_EQ(digest.sides.size(), 2u);
    // Sides are reported in the order the species were added, so VAV is first; it counts the
    // scout.
    EXPECT_EQ(digest.sides[0].objects, 1u); // the rock has no side
    EXPECT_EQ(digest.sides[1].objects, 0u);
    // Sixteen hex digits plus the terminating null; the zero padding keeps the hash at a fixed
    // width.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(digest.hash));
    // VAV's energy of 1.000 comes from the scout alone, since the sideless rock is left out; Stone
    // has no objects and shows 0.000.
    EXPECT_EQ(DigestLines(40, digest), std::string("tick 40 digest ") + hash +
                                           "\n"
                                           "tick 40 side VAV objects 1 energy 1.000 fund 0.000 ordered 0 "
                                           "harvesting 0 attacking 0 lost 0 refused 0\n"
                                           "tick 40 side Stone objects 0 energy 0.000 fund 0.000 ordered 0 "
                                           "harvesting 0 attacking 0 lost 0 refused 0\n");
    // The outcome prints with its sign, here a loss of -1 at tick 7.
    EXPECT_EQ(OutcomeLine(7, -1), "tick 7 outcome -1\n");
}

TEST_F(WorldDigestTest, EnergiesAndFundsEnterTheSideLinesAndTheHash)
{
    const std::uint64_t start = ComputeWorldDigest(level).hash;
    // In thousandths, 0.25 becomes 250 and the fund of 1500.0 becomes 1500000, as checked below.
    scout.set_energy(0.25f);
    rock.set_energy(0.5f); // no side: in the hash, in no side line
    stone->set_fund(1500.0);
    const WorldDigest digest = ComputeWorldDigest(level);
    EXPECT_NE(digest.hash, start);
    EXPECT_EQ(digest.sides[0].energyMilli, 250);
    EXPECT_EQ(digest.sides[1].energyMilli, 0);
    EXPECT_EQ(digest.sides[1].fundMilli, 1500000);
}

// The battle read-out: units the opponent named, harvesters, attackers (living ones only) and losses.
TEST_F(WorldDigestTest, TheSideLineCountsOrderedHarvestingAttackingAndLostObjects)
{
    struct Case {
        const char* name;
        rts_species_c* side;
        int32_t mode;
        bool destroyed;
    };
    // Tally for VAV: UnitVAV0 and UnitVAV17 are living and named with a number, so ordered is 2,
    // one of them harvesting and one attacking; UnitVAV3 is destroyed and counts only as lost, so
    // lost is 1. Stone's own UnitStone4 gives it ordered 1.
    const Case cases[] = {
        {"UnitVAV0", vav, rts_behaviour_c::kHarvesting, false}, // ordered and harvesting
        {"UnitVAV17", vav, rts_behaviour_c::kAttacking, false}, // ordered and attacking
        {"UnitVAV3", vav, rts_behaviour_c::kAttacking, true},   // destroyed: lost only
        {"UnitVAV", vav, rts_behaviour_c::kIdle, false},        // no number: not the opponent's
        {"UnitVAVx1", vav, rts_behaviour_c::kIdle, false},      // not a number
        {"UnitStone4", vav, rts_behaviour_c::kMoving, false},   // another side's name
        {"UnitStone4", stone, rts_behaviour_c::kIdle, false},   // Stone's own
        {"Shot", vav, rts_behaviour_c::kIdle, true},            // a spent missile: not a loss
    };
    const std::uint64_t start = ComputeWorldDigest(level).hash;
    for (const Case& c : cases) {
        auto* object = new rts_object_c(c.name);
        object->side = c.side;
        // Only the "Shot" case is flagged as a missile, and that flag is what keeps its
        // destruction out of the lost count.
        object->class_flags = std::string(c.name) == "Shot" ? uint32_t{OBJECT_MISSILE} : 0u;
        environment->add_object(object);
        // The mode can only be set when the object has a behaviour, so objects without one keep
        // their default mode.
        if (object->get_behaviour() != nullptr)
            object->get_behaviour()->set_mode(c.mode);
        if (c.destroyed)
            object->destroy(true);
    }
    const WorldDigest digest = ComputeWorldDigest(level);
    EXPECT_NE(digest.hash, start);
    EXPECT_EQ(digest.sides[0].ordered, 2u);
    EXPECT_EQ(digest.sides[0].harvesting, 1u);
    EXPECT_EQ(digest.sides[0].attacking, 1u);
    EXPECT_EQ(digest.sides[0].lost, 1u);
    EXPECT_EQ(digest.sides[1].ordered, 1u);
    EXPECT_EQ(digest.sides[1].lost, 0u);
}

// Rounding goes to the nearest thousandth in both signs, so -1.2346 gives -1235; an infinite input
// gives 0; a negative value below one keeps its sign, so -5 prints as "-0.005".
TEST(WorldDigestNumbers, ThousandthsRoundToTheNearestAndPrintWithThreePlaces)
{
    EXPECT_EQ(RoundToMilli(1.2346), 1235);
    EXPECT_EQ(RoundToMilli(1.2344), 1234);
    EXPECT_EQ(RoundToMilli(-1.2346), -1235);
    EXPECT_EQ(RoundToMilli(0.0004), 0);
    EXPECT_EQ(RoundToMilli(1.0 / 0.0), 0);
    EXPECT_EQ(FormatMilli(0), "0.000");
    EXPECT_EQ(FormatMilli(1250), "1.250");
    EXPECT_EQ(FormatMilli(-1250), "-1.250");
    EXPECT_EQ(FormatMilli(-5), "-0.005");
}

} // namespace
