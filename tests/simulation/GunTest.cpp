// Guns and the weapon step: the firing rhythm and its series, the field of fire (the full circle and the
// cone with its tolerance), the target choice (hidden candidates, equal scores), the lead aim (with a
// target as fast as the shot), the line of fire, homing and plain missiles, shots repeated from the
// generator's word, laser beams (pull, cease-fire, removal of the gun), and the weapon step's aim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "base/math/Random.h"
#include "tests/simulation/SimulationTestSupport.h"
#include "world/volume/SpatialGrid.h"

using namespace brktest;

namespace {

constexpr float kDegrees = 0.017453292519943295f;

struct rhythm_t {
    float fire_duration = 0, fire_interval = 0, series_duration = 0, series_interval = 0;
};

class GunTest : public ::testing::Test {
protected:
    // A shot prototype (the gun takes it over).
    rts_object_c* shot(uint32_t flags, float speed = 50.0f)
    {
        auto* p = new rts_object_c("shot", nullptr, &red);
        p->class_flags = flags;
        p->radius = 0.5f;
        p->get_body()->set_speed_limit(speed);
        return p;
    }
    // A gun on the object, pointing along +z from its centre, its mount already in world space.
    rts_gun_c& arm(rts_object_c* o, const char* type, float field_degrees, float range, rts_object_c* shot_prototype,
                   rhythm_t r = {}, float thrust = 0.0f)
    {
        o->get_behaviour()->add_gun("gun", type, 0.0f, CVector3(), CVector3(0, 0, 1), field_degrees * kDegrees, range,
                                    r.series_interval + r.series_duration, r.series_duration,
                                    r.fire_interval + r.fire_duration, r.fire_duration, shot_prototype, o, thrust);
        rts_gun_c& gun = *o->get_behaviour()->get_guns().back();
        gun.set_world_mount(o->position, CVector3(0, 0, 1));
        return gun;
    }
    rts_object_c* unit(const char* name, const CVector3& at, rts_species_c* side, float radius = 2.0f,
                       uint32_t flags = 0)
    {
        rts_object_c* k = sim.kind(name, "", flags, radius, side);
        return sim.make(k, name, at, true);
    }
    // An armed object outside the environment: its guns own their shot prototypes, so it must go after
    // the shots that the environment still holds.
    rts_object_c* shooter(const char* name, const CVector3& at, uint32_t flags = 0)
    {
        return sim.make(sim.kind(name, "", flags, 2.0f, &red), name, at, false);
    }
    std::vector<rts_object_c*> projectiles() const
    {
        std::vector<rts_object_c*> out;
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->is_projectile())
                out.push_back(o);
        return out;
    }

    rts_species_c red{"Red"};
    rts_species_c blue{"Blue"};
    SimulationWorld sim;
    rts_simulation_world_c& world = *sim.world;
    rts_environment_c* environment = sim.environment.get();
};

TEST_F(GunTest, TheRhythmKeepsSeriesAndShots)
{
    rts_object_c* a = shooter("a", CVector3());
    struct Case {
        const char* type;
        rhythm_t rhythm;
        float cycle;
        bool ready;
    } const cases[] = {
        {"BULLET_GUN", {}, 0.0f, true}, // all four timings 0: ready on every step
        {"BULLET_GUN", {}, 17.3f, true},
        {"BULLET_GUN", {0.05f, 0.2f, 1.0f, 2.0f}, -0.1f, false}, // before the series
        {"BULLET_GUN", {0.05f, 0.2f, 1.0f, 2.0f}, 0.1f, false},  // the fire period has not passed
        {"BULLET_GUN", {0.05f, 0.2f, 1.0f, 2.0f}, 0.3f, true},
        {"BULLET_GUN", {0.05f, 0.2f, 1.0f, 2.0f}, 1.5f, false}, // the pause between series
        {"BULLET_GUN", {0.05f, 0.2f, 1.0f, 2.0f}, 3.0f, true},
        {"LASER_GUN", {0.05f, 0.2f, 1.0f, 2.0f}, 0.04f, true}, // the beam stays on through its duration
        {"LASER_GUN", {0.05f, 0.2f, 1.0f, 2.0f}, 0.1f, false},
        {"LASER_GUN", {0.05f, 0.2f, 1.0f, 2.0f}, 0.3f, true},
        {"ROCK_GUN", {}, 1.0f, false}, // neither kind
    };
    for (const Case& c : cases) {
        rts_gun_c& gun = arm(a, c.type, 30.0f, 100.0f, nullptr, c.rhythm);
        EXPECT_EQ(gun.is_ready_to_fire(c.cycle + gun.get_phase()), c.ready) << c.type << " " << c.cycle;
        a->get_behaviour()->remove_gun("gun");
    }
}

TEST_F(GunTest, ABulletStartsANewSeriesAfterTheSeriesPeriodAndCountsAsFiredEvenWithoutAnAimPoint)
{
    rts_object_c* a = shooter("a", CVector3());
    rts_object_c* t = unit("t", CVector3(0, 0, 50), &blue);
    rts_gun_c& gun = arm(a, "BULLET_GUN", 30.0f, 100.0f, shot(OBJECT_MISSILE, 10.0f), {0.05f, 0.2f, 1.0f, 2.0f});
    // The target runs away faster than the shot: no intercept.
    t->direction = CVector3(0, 0, 1);
    t->get_body()->set_direction(CVector3(0, 0, 1));
    t->get_body()->set_speed(30.0f);
    const float phase = gun.get_phase();
    EXPECT_FALSE(gun.fire(environment, phase + 3.5f, 0.05f, R<rts_object_c>(t)));
    EXPECT_FLOAT_EQ(gun.get_series_start(), 3.5f);
    EXPECT_FLOAT_EQ(gun.get_fire_start(), 3.5f);
    EXPECT_FALSE(gun.fire(environment, phase + 4.0f, 0.05f, R<rts_object_c>(t)));
    EXPECT_FLOAT_EQ(gun.get_series_start(), 3.5f); // within the series period
    EXPECT_FLOAT_EQ(gun.get_fire_start(), 4.0f);
    EXPECT_TRUE(projectiles().empty());
}

TEST_F(GunTest, TheFieldOfFireIsAFullCircleOnlyAtExactly360AndTheConeKeepsItsTolerance)
{
    rts_object_c* a = shooter("a", CVector3());
    struct Case {
        float field; // degrees
        CVector3 at;
        bool engaged;
    } const cases[] = {
        {360.0f, CVector3(0, 0, -50), true}, // behind: a full circle engages everything in range
        {359.9f, CVector3(0, 0, -50), false},
        {360.0f, CVector3(0, 0, -104.5f), false}, // out of range: 104.5 - 2 - 2 - 0.001 > 100
        {90.0f, CVector3(0, 0, 103.99f), true},   // in range by the radii
        {90.0f, CVector3(50 * std::sin(44 * kDegrees), 0, 50 * std::cos(44 * kDegrees)), true},
        // Within 45 degrees, but not by the tolerance of 0.001 on the cosine.
        {90.0f, CVector3(50 * std::sin(44.95f * kDegrees), 0, 50 * std::cos(44.95f * kDegrees)), false},
        {90.0f, CVector3(50, 0, 0), false}, // square to the axis: k is 0
    };
    for (const Case& c : cases) {
        rts_gun_c& gun = arm(a, "BULLET_GUN", c.field, 100.0f, nullptr);
        rts_object_c* t = unit("t", c.at, &blue);
        EXPECT_EQ(gun.is_full_circle(), c.field == 360.0f) << c.field;
        EXPECT_EQ(gun.can_engage(R<rts_object_c>(t)), c.engaged) << c.field << " " << c.at.x << " " << c.at.z;
        a->get_behaviour()->remove_gun("gun");
        environment->remove_object(t);
        t->release();
    }
}

TEST_F(GunTest, TheTargetChoiceSkipsHiddenAndUnreachableCandidatesAndKeepsTheEarlierOfEqualScores)
{
    rts_object_c* a = shooter("a", CVector3());
    rts_gun_c& gun = arm(a, "BULLET_GUN", 360.0f, 100.0f, nullptr);
    rts_object_c* hidden = unit("hidden", CVector3(0, 0, 10), &blue);
    hidden->state_flags |= OBJECT_STATE_HIDDEN;
    rts_object_c* far = unit("far", CVector3(0, 0, 500), &blue);
    rts_object_c* left = unit("left", CVector3(-40, 0, 0), &blue);
    rts_object_c* right = unit("right", CVector3(40, 0, 0), &blue);
    R<rts_object_c> out;
    EXPECT_TRUE(gun.select_target(list_of({hidden, far, right, left}), out));
    EXPECT_EQ(out.Get(), right);
    EXPECT_TRUE(gun.select_target(list_of({left, right}), out));
    EXPECT_EQ(out.Get(), left);
    // Nothing engageable: the answer is false and the handle keeps what it held.
    EXPECT_FALSE(gun.select_target(list_of({hidden, far}), out));
    EXPECT_EQ(out.Get(), left);
    EXPECT_FALSE(gun.select_target(rts_object_list_t(), out));
}

TEST_F(GunTest, TheTargetChoiceAmongManyCandidatesTakesTheNearestWithinTheCone)
{
    // More candidates than the choice keeps measured, the nearer ones behind the gun or beside its cone.
    rts_object_c* a = shooter("a", CVector3());
    rts_gun_c& gun = arm(a, "BULLET_GUN", 90.0f, 100.0f, nullptr);
    std::vector<rts_object_c*> candidates;
    for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>(i % 10) * 8.0f - 36.0f;
        CVector3 at(x, 0, 70); // within the cone, farther
        if (i % 3 == 0)
            at = CVector3(x, 0, -20); // behind
        else if (i % 3 == 1)
            at = CVector3(i % 2 != 0 ? 25.0f : -25.0f, 0, 10); // beside the cone
        candidates.push_back(unit("c", at, &blue));
    }
    rts_object_c* nearest = unit("nearest", CVector3(3, 0, 45), &blue);
    candidates.insert(candidates.begin() + 37, nearest);
    R<rts_object_c> out;
    rts_object_list_t list;
    for (rts_object_c* c : candidates)
        list.AddElement(R<rts_object_c>(c));
    EXPECT_TRUE(gun.select_target(list, out));
    EXPECT_EQ(out.Get(), nearest);
}

TEST_F(GunTest, TheTargetChoiceIsTheFirstOfTheLowestScoresOfTheCandidatesTheGunEngages)
{
    // Random crowds on a coarse lattice (equal distances, and so equal scores, are common), some hidden,
    // some on the mount itself, of two sides that weigh distance apart, against guns with a cone and with
    // the full circle pointing anywhere: the choice is the first candidate, in list order, of the lowest
    // score among those the gun engages one by one (can_engage), the score being the side's distance
    // weight times the distance over the farthest candidate's.
    rts_species_c green{"Green"};
    green.distance_attack_weight = 0.5f;
    rts_object_c* a = shooter("a", CVector3());
    std::vector<rts_object_c*> pool;
    for (int i = 0; i < 23; ++i)
        pool.push_back(unit("c", CVector3(), i % 3 == 0 ? &green : &blue, static_cast<float>(i % 3)));
    // A candidate of radius 0 sixty away lies exactly at the edge of the range, not beyond it.
    const float edge = 60.0f - 0.0f - 2.0f - 0.001f;
    std::mt19937 random(12345u);
    auto RandomInt = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto RandomRange = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    int chosen = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const float field = trial % 2 == 0 ? 90.0f : 360.0f;
        rts_gun_c& gun = arm(a, "BULLET_GUN", field, edge, nullptr);
        const CVector3 mount(static_cast<float>(RandomInt(-3, 3)) * 10.0f, 0.0f, 0.0f);
        CVector3 aim(RandomRange(-1.0f, 1.0f), RandomRange(-0.2f, 0.2f), RandomRange(-1.0f, 1.0f));
        gun.set_world_mount(mount, aim);
        const std::size_t count = static_cast<std::size_t>(RandomInt(1, static_cast<int>(pool.size())));
        rts_object_list_t list;
        for (std::size_t i = 0; i < count; ++i) {
            rts_object_c* c = pool[i];
            c->position = RandomInt(0, 9) == 0 ? mount
                                               : CVector3(static_cast<float>(RandomInt(-8, 8)) * 10.0f, 0.0f,
                                                          static_cast<float>(RandomInt(-8, 8)) * 10.0f);
            c->state_flags = RandomInt(0, 7) == 0 ? OBJECT_STATE_HIDDEN : 0u;
            list.AddElement(R<rts_object_c>(c));
        }
        float farthest = 0.0f;
        for (std::size_t i = 0; i < count; ++i)
            farthest = std::max(farthest, (pool[i]->position - gun.get_world_position()).Length());
        rts_object_c* expected = nullptr;
        float lowest = 0.0f;
        for (std::size_t i = 0; i < count; ++i) {
            rts_object_c* c = pool[i];
            if ((c->state_flags & OBJECT_STATE_HIDDEN) != 0 || !gun.can_engage(R<rts_object_c>(c)))
                continue;
            const float distance = (c->position - gun.get_world_position()).Length();
            const float key = c->get_distance_attack_weight() * (farthest != 0.0f ? distance / farthest : distance);
            if (expected == nullptr || key < lowest) {
                expected = c;
                lowest = key;
            }
        }
        R<rts_object_c> out;
        ASSERT_EQ(gun.select_target(list, out), expected != nullptr) << trial;
        if (expected != nullptr) {
            ASSERT_EQ(out.Get(), expected) << trial;
            ++chosen;
        }
        a->get_behaviour()->remove_gun("gun");
    }
    EXPECT_GT(chosen, 1000);
}

TEST_F(GunTest, TheLeadAimMeetsAMovingTargetAndATargetAsFastAsTheShot)
{
    rts_object_c* a = shooter("a", CVector3());
    rts_gun_c& gun = arm(a, "BULLET_GUN", 360.0f, 1000.0f, shot(OBJECT_MISSILE, 20.0f));
    struct Case {
        const char* name;
        CVector3 direction;
        float speed;
        bool aimed;
        CVector3 aim;
    } const cases[] = {
        {"standing", CVector3(1, 0, 0), 0.0f, true, CVector3(0, 0, 100)},
        {"crossing", CVector3(1, 0, 0), 10.0f, true, CVector3(57.735f, 0, 100)},
        {"as fast, coming", CVector3(0, 0, -1), 20.0f, true, CVector3(0, 0, 50)},
        {"as fast, leaving", CVector3(0, 0, 1), 20.0f, false, CVector3()},
        {"faster, leaving", CVector3(0, 0, 1), 30.0f, false, CVector3()},
    };
    for (const Case& c : cases) {
        rts_object_c* t = unit("t", CVector3(0, 0, 100), &blue);
        t->direction = c.direction;
        t->get_body()->set_direction(c.direction);
        t->get_body()->set_speed(c.speed);
        CVector3 aim;
        ASSERT_EQ(gun.lead_target(*t, aim), c.aimed) << c.name;
        if (c.aimed) {
            EXPECT_NEAR(aim.x, c.aim.x, 0.05f) << c.name;
            EXPECT_NEAR(aim.y, c.aim.y, 0.05f) << c.name;
            EXPECT_NEAR(aim.z, c.aim.z, 0.05f) << c.name;
        }
        environment->remove_object(t);
        t->release();
    }
}

TEST_F(GunTest, AUnitOfASideInTheLineOfFireBlocksIt)
{
    rts_object_c* a = shooter("a", CVector3());
    rts_gun_c& gun = arm(a, "BULLET_GUN", 360.0f, 1000.0f, nullptr);
    rts_object_c* t = unit("t", CVector3(0, 0, 100), &blue);
    EXPECT_FALSE(gun.is_line_blocked(environment, t->position, t));
    rts_object_c* aside = unit("aside", CVector3(10, 0, 50), &blue, 3.0f);
    EXPECT_FALSE(gun.is_line_blocked(environment, t->position, t));
    rts_object_c* sideless = unit("rock", CVector3(0, 0, 50), nullptr, 3.0f);
    EXPECT_FALSE(gun.is_line_blocked(environment, t->position, t));
    rts_object_c* between = unit("between", CVector3(1, 0, 50), &red, 3.0f);
    EXPECT_TRUE(gun.is_line_blocked(environment, t->position, t));
    // Beyond the point nothing blocks.
    EXPECT_FALSE(gun.is_line_blocked(environment, CVector3(0, 0, 40), t));
    (void)aside;
    (void)sideless;
    (void)between;
}

// The line of fire takes the units along the line from the environment's index: over a field of units
// every answer is the walk's (the index off), and the checked mode, which walks as well, finds no
// difference.
TEST_F(GunTest, TheLineOfFireIsTheSameWithTheIndexOffOnAndChecked)
{
    rts_object_c* a = shooter("a", CVector3(3, 0, -2));
    rts_gun_c& gun = arm(a, "BULLET_GUN", 360.0f, 1000.0f, nullptr);
    for (int i = -12; i <= 12; ++i)
        for (int k = -12; k <= 12; ++k)
            if (i != 0 || k != 0)
                unit("u", CVector3(17.0f * i + 0.5f * k, 0.0f, 17.0f * k), (i + k) % 2 != 0 ? &red : &blue,
                     1.0f + static_cast<float>((i + 12) % 4));
    const rts_spatial_index_mode_t saved = rts_spatial_index_mode();
    int blocked = 0;
    int clear = 0;
    for (float distance : {20.0f, 60.0f, 150.0f, 400.0f})
        for (int d = 0; d < 48; ++d) {
            const float angle = static_cast<float>(d) * 6.2831853f / 48.0f;
            const CVector3 point(distance * std::cos(angle), 0.0f, distance * std::sin(angle));
            bool answers[3];
            for (rts_spatial_index_mode_t mode : {kSpatialIndexOff, kSpatialIndexOn, kSpatialIndexChecked}) {
                rts_set_spatial_index_mode(mode);
                answers[mode] = gun.is_line_blocked(environment, point, nullptr);
            }
            EXPECT_EQ(answers[kSpatialIndexOn], answers[kSpatialIndexOff]) << distance << " " << d;
            EXPECT_EQ(answers[kSpatialIndexChecked], answers[kSpatialIndexOff]) << distance << " " << d;
            ++(answers[kSpatialIndexOff] ? blocked : clear);
        }
    rts_set_spatial_index_mode(saved);
    EXPECT_GT(blocked, 0);
    EXPECT_GT(clear, 0);
    EXPECT_TRUE(environment->last_near_narrowed()); // the index answered, not the whole list
}

TEST_F(GunTest, AHomingMissileIsKeptOnItsTargetAPlainOneFliesToItsHitPoint)
{
    struct Case {
        uint32_t flags;
        bool homing;
    } const cases[] = {{OBJECT_MISSILE | OBJECT_HOMING, true}, {OBJECT_MISSILE, false}};
    for (const Case& c : cases) {
        SimulationWorld s;
        rts_environment_c* env = s.environment.get();
        rts_object_c* a = s.make(s.kind("a", "", 0, 2.0f, &red), "a", CVector3(), false);
        rts_object_c* t = s.make(s.kind("t", "", 0, 2.0f, &blue), "t", CVector3(0, 0, 100), true);
        a->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 360.0f * kDegrees, 200.0f,
                                    0.0f, 0.0f, 0.0f, 0.0f, shot(c.flags), a, 0.0f);
        rts_gun_c& gun = *a->get_behaviour()->get_guns().back();
        gun.set_world_mount(a->position, CVector3(0, 0, 1));
        ASSERT_TRUE(gun.fire(env, 1.0f, 0.05f, R<rts_object_c>(t)));
        rts_object_c* missile = env->get_tail();
        ASSERT_TRUE(missile != nullptr && missile->is_projectile());
        EXPECT_EQ(missile->get_behaviour()->get_target().Get(), t);
        // It starts half its length ahead of the mount, toward the target.
        EXPECT_NEAR(missile->position.z, 0.5f, 1e-3f);
        ASSERT_EQ(s.world->shots().GetCount(), c.homing ? 1u : 0u);
        if (!c.homing) {
            EXPECT_NEAR(missile->get_body()->get_goal_point().z, 100.0f, 0.01f); // the hit point: spread 0
        } else {
            SimulationWorld::place(t, CVector3(30, 0, 80));
            s.world->update(env, 1.05f, 0.05f);
            EXPECT_EQ(missile->get_body()->get_goal_point(), CVector3(30, 0, 80));
        }
    }
}

TEST_F(GunTest, ShotPositionsRepeatFromThePinnedGenerator)
{
    rts_object_c* a = shooter("a", CVector3());
    rts_object_c* t = unit("t", CVector3(0, 0, 100), &blue);
    rts_gun_c& gun = arm(a, "BULLET_GUN", 30.0f, 200.0f, shot(OBJECT_MISSILE));
    auto run = [&] {
        SetRandomWord(4242);
        std::vector<CVector3> hits;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(gun.fire(environment, static_cast<float>(i), 0.05f, R<rts_object_c>(t)));
            hits.push_back(environment->get_tail()->get_body()->get_goal_point());
        }
        return hits;
    };
    const std::vector<CVector3> first = run();
    const std::vector<CVector3> second = run();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i], second[i]) << i;
        EXPECT_NEAR(first[i].z, 100.0f, 2.0f) << i; // scattered within the target
    }
    EXPECT_NE(first[0], first[1]);
}

TEST_F(GunTest, ALaserBeamStretchesToItsTargetPullsItAndGoesWithACeaseFireOrItsGun)
{
    rts_object_c* a = shooter("a", CVector3());
    rts_object_c* t = unit("t", CVector3(0, 0, 80), &blue);
    rts_gun_c& gun = arm(a, "LASER_GUN", 360.0f, 200.0f, shot(OBJECT_LASER), {}, -5.0f);
    ASSERT_TRUE(gun.fire(environment, 1.0f, 0.05f, R<rts_object_c>(t)));
    ASSERT_EQ(projectiles().size(), 1u);
    rts_object_c* beam = gun.get_beam();
    EXPECT_EQ(beam, projectiles()[0]);
    EXPECT_EQ(beam->get_behaviour()->get_target().Get(), t);
    EXPECT_FLOAT_EQ(gun.get_beam_length(), 80.0f);
    // A negative thrust on a massless target is no pull (not an infinite one).
    EXPECT_EQ(t->get_body()->get_position(), CVector3(0, 0, 80));
    // A second step keeps the one beam.
    ASSERT_TRUE(gun.fire(environment, 1.05f, 0.05f, R<rts_object_c>(t)));
    EXPECT_EQ(projectiles().size(), 1u);
    gun.cease_fire();
    EXPECT_TRUE(projectiles().empty());
    EXPECT_EQ(gun.get_beam(), nullptr);

    // A positive thrust on a massless target pulls it the whole way, to the muzzle.
    rts_gun_c& puller = arm(a, "LASER_GUN", 360.0f, 200.0f, shot(OBJECT_LASER), {}, 5.0f);
    ASSERT_TRUE(puller.fire(environment, 2.0f, 0.05f, R<rts_object_c>(t)));
    EXPECT_LT(t->get_body()->get_position().Length(), 0.01f);
    // Forgetting another object keeps the beam; forgetting its target stops it.
    puller.forget_target(R<rts_object_c>(a));
    EXPECT_EQ(projectiles().size(), 1u);
    puller.forget_target(R<rts_object_c>(t));
    EXPECT_TRUE(projectiles().empty());

    // RemoveGun on a firing laser leaves no beam object behind.
    ASSERT_TRUE(puller.fire(environment, 3.0f, 0.05f, R<rts_object_c>(t)));
    ASSERT_EQ(projectiles().size(), 1u);
    a->get_behaviour()->remove_gun("gun");
    a->get_behaviour()->remove_gun("gun");
    EXPECT_EQ(a->get_behaviour()->get_gun_count(), 0u);
    EXPECT_TRUE(projectiles().empty());
}

TEST_F(GunTest, ABlockedLaserKeepsItsBeamWhereItWas)
{
    rts_object_c* a = shooter("a", CVector3());
    rts_object_c* t = unit("t", CVector3(0, 0, 80), &blue);
    rts_gun_c& gun = arm(a, "LASER_GUN", 360.0f, 200.0f, shot(OBJECT_LASER));
    ASSERT_TRUE(gun.fire(environment, 1.0f, 0.05f, R<rts_object_c>(t)));
    unit("wall", CVector3(0, 0, 40), &red, 5.0f);
    SimulationWorld::place(t, CVector3(0, 0, 90));
    ASSERT_TRUE(gun.fire(environment, 1.05f, 0.05f, R<rts_object_c>(t)));
    EXPECT_FLOAT_EQ(gun.get_beam_length(), 80.0f);
    EXPECT_EQ(projectiles().size(), 1u);
    gun.cease_fire();
}

TEST_F(GunTest, TheWeaponStepAimsFiresAndCeasesFire)
{
    rts_object_c* a = shooter("a", CVector3());
    rts_object_c* t = unit("t", CVector3(0, 0, 80), &blue);
    rts_object_c* distant = unit("distant", CVector3(0, 0, 900), &blue);
    arm(a, "LASER_GUN", 60.0f, 200.0f, shot(OBJECT_LASER));
    rts_behaviour_c& b = *a->get_behaviour();
    b.set_mode(rts_behaviour_c::kAttacking);

    b.weapon_step(environment, list_of({distant, t}), 1.0f, 0.05f);
    EXPECT_TRUE(b.has_fired());
    EXPECT_EQ(b.get_aim_target().Get(), t);
    EXPECT_EQ(projectiles().size(), 1u);

    // Nothing in reach: every gun ceases fire, nothing fired, no aim.
    b.weapon_step(environment, list_of({distant}), 1.05f, 0.05f);
    EXPECT_FALSE(b.has_fired());
    EXPECT_EQ(b.get_aim_target().Get(), nullptr);
    EXPECT_TRUE(projectiles().empty());

    // The mount follows the owner's turn: facing away, the 60-degree cone no longer reaches.
    a->rotation = CVector3(3.14159265f, 0, 0);
    b.weapon_step(environment, list_of({t}), 1.1f, 0.05f);
    EXPECT_EQ(b.get_aim_target().Get(), nullptr);
    EXPECT_NEAR(b.get_guns()[0]->get_world_direction().z, -1.0f, 1e-3f);

    // In the ram style no gun works; the aim follows the group's target while it is close.
    a->rotation = CVector3();
    const rts_ram_aim_t close{true, t};
    b.weapon_step(environment, list_of({t}), 1.15f, 0.05f, &close);
    EXPECT_FALSE(b.has_fired());
    EXPECT_EQ(b.get_aim_target().Get(), t);
    EXPECT_TRUE(projectiles().empty());
    const rts_ram_aim_t far{false, t};
    b.weapon_step(environment, list_of({t}), 1.2f, 0.05f, &far);
    EXPECT_EQ(b.get_aim_target().Get(), nullptr);
    // Turned back, the mount follows again: the rotation of the turn is not kept.
    b.weapon_step(environment, list_of({t}), 1.25f, 0.05f);
    EXPECT_NEAR(b.get_guns()[0]->get_world_direction().z, 1.0f, 1e-3f);
    EXPECT_EQ(b.get_aim_target().Get(), t);
    b.weapon_step(environment, list_of({distant}), 1.3f, 0.05f); // the beam goes before the shooter
    EXPECT_TRUE(projectiles().empty());
}

TEST_F(GunTest, AMirrorFiresOnlyWhileTheCameraLooksAgainstItsDirection)
{
    rts_object_c* m = shooter("m", CVector3(), OBJECT_MIRROR);
    rts_object_c* t = unit("t", CVector3(0, 0, 80), &blue);
    arm(m, "BULLET_GUN", 360.0f, 200.0f, shot(OBJECT_MISSILE));
    rts_behaviour_c& b = *m->get_behaviour();
    b.set_mode(rts_behaviour_c::kAttacking);
    const CVector3 camera = environment->get_camera_direction();
    // Facing along the camera: blocked, but the guns still choose.
    m->direction = camera;
    b.weapon_step(environment, list_of({t}), 1.0f, 0.05f);
    EXPECT_FALSE(b.has_fired());
    EXPECT_EQ(b.get_aim_target().Get(), t);
    // Facing against it: the camera direction mirrored in the plane normal to the direction.
    m->direction = -camera;
    b.weapon_step(environment, list_of({t}), 2.0f, 0.05f);
    EXPECT_TRUE(b.has_fired());
    const CVector3 expected = rts_math_reflect(-camera, -camera);
    const CVector3 got = b.get_guns()[0]->get_world_direction();
    EXPECT_NEAR(got.Dot(expected), expected.Dot(expected), 1e-2f);
}

} // namespace
