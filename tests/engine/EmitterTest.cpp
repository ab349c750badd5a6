// Particle emitters: spawning in the exact order of random draws, flight under gravity, melting on the
// ground, volcano rebirths (bounded), explosions with and without repeat, and the "EMITTER" reader.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "base/math/Random.h"
#include "engine/emitter/Emitter.h"
#include "engine/sprite/EffectReaders.h"
#include "engine/sprite/Sprite.h"
#include "tests/engine/MeshTestScene.h"
#include "tests/support/TestSupport.h"

using brktest::effect_scene_c;

namespace {

// Keeps the generator's place for the test and puts it back afterwards.
struct random_word_c {
    int32_t saved = EffectsRandom().Word();
    explicit random_word_c(int32_t word) { EffectsRandom().SetWord(word); }
    ~random_word_c() { EffectsRandom().SetWord(saved); }
};

struct emitter_scene_c : effect_scene_c {
    emitter_c* emitter;
    explicit emitter_scene_c(uint32_t particles, uint32_t flags = 0)
    {
        emitter = new emitter_c("fountain", &r);
        emitter->flags |= flags;
        emitter->set_lifetime_range(1.0f, 1.0f);
        emitter->set_gravity(0.0f); // the sparks stay in view
        emitter->set_particle_count(particles);
        emitter->set_particle_object(new sprite_c("spark", &r));
        scene->insert_object(emitter);
    }
};

} // namespace

TEST(Emitter, SpawnDrawsRandomNumbersInAFixedOrder)
{
    emitter_c e("e", nullptr);
    e.position = CVector3(1, 2, 3);
    e.rotation = CVector3(0.3f, 0.2f, 0.1f);
    e.update_transform(nullptr);
    e.set_radius(2.0f);
    e.set_velocity_range(5.0f, 7.0f);
    e.set_angle_range(0.2f, 0.6f);
    e.set_lifetime_range(1.0f, 3.0f);
    e.set_time(0.5f);
    e.set_time(0.75f);
    emitter_c::particle_t p{};

    random_word_c word(424242);
    e.spawn(p);
    const int32_t after = EffectsRandom().Word();

    EffectsRandom().SetWord(424242);
    CVector3 q(EffectsRandomRange(0.0f, 2.0f), 0, 0);
    q.RotateZ(EffectsRandomRange(0.0f, 6.2831855f));
    const CVector3 start = e.rotation_matrix.RotateVector(q) + e.world_position;
    CVector3 v(0, 0, EffectsRandomRange(5.0f, 7.0f));
    v.RotateX(EffectsRandomRange(0.1f, 0.3f));
    v.RotateZ(EffectsRandomRange(0.0f, 6.2831855f));
    const CVector3 velocity = e.rotation_matrix.RotateVector(v);
    const float birth = EffectsRandomRange(0.5f, 0.75f);
    const float life = EffectsRandomRange(1.0f, 3.0f);
    EXPECT_EQ(EffectsRandom().Word(), after); // eight draws, no more
    EXPECT_EQ(p.start_position, start);
    EXPECT_EQ(p.start_velocity, velocity);
    EXPECT_EQ(p.birth_time, birth);
    EXPECT_EQ(p.lifetime, life);
    EXPECT_FLOAT_EQ(p.inverse_lifetime, 1.0f / life);
    // The start lies on the emitter's disc, within the radius.
    EXPECT_LE((p.start_position - e.world_position).Length(), 2.0f + 1e-5f);
    // Spawning in the past redraws the birth within one lifetime before now.
    e.spawn_in_past(p);
    EXPECT_GE(p.birth_time, 0.75f - p.lifetime);
    EXPECT_LE(p.birth_time, 0.75f);
}

TEST(Emitter, PointSourceAndNoConeThrowAlongTheAxis)
{
    emitter_c e("e", nullptr);
    e.position = CVector3(4, 5, 6);
    e.rotation = CVector3(1.5707964f, 0, 0); // heading 90 degrees: own Z is world X
    e.update_transform(nullptr);
    e.set_velocity_range(2.0f, 2.0f);
    e.set_lifetime_range(1.0f, 1.0f);
    random_word_c word(7);
    for (int i = 0; i < 5; ++i) {
        emitter_c::particle_t p{};
        e.spawn(p);
        EXPECT_EQ(p.start_position, CVector3(4, 5, 6));
        EXPECT_NEAR(p.start_velocity.x, 2.0f, 1e-5);
        EXPECT_NEAR(p.start_velocity.y, 0.0f, 1e-5);
        EXPECT_NEAR(p.start_velocity.z, 0.0f, 1e-5);
    }
}

TEST(Emitter, FlightUnderGravityAndOnTheGround)
{
    emitter_c e("e", nullptr);
    e.set_gravity(9.80665f);
    EXPECT_FLOAT_EQ(e.gravity, 4.903325f);
    sprite_c obj("o", nullptr);
    emitter_c::particle_t p{};
    p.object = &obj;
    p.start_velocity = CVector3(1, 9.80665f, 0);
    p.birth_time = 0.0f;
    p.lifetime = 5.0f;
    p.inverse_lifetime = 0.2f;
    struct {
        float t, x, y;
    } flight[] = {{0.0f, 0, 0}, {1.0f, 1, 4.903325f}, {2.0f, 2, 0}, {3.0f, 3, -14.70998f}};
    for (const auto& k : flight) {
        e.set_time(k.t);
        EXPECT_EQ(e.update(p), emitter_c::PARTICLE_ALIVE);
        EXPECT_NEAR(obj.position.x, k.x, 1e-4) << k.t;
        EXPECT_NEAR(obj.position.y, k.y, 1e-4) << k.t;
        EXPECT_FLOAT_EQ(obj.get_local_time(), k.t); // a particle gets its age in seconds
    }
    // Melting: after 3 s it lies where it met the ground at 2 s, and its life shortens each update.
    e.flags |= emitter_c::MELTING;
    e.update(p);
    EXPECT_NEAR(obj.position.x, 2.0f, 1e-4);
    EXPECT_FLOAT_EQ(obj.position.y, 0.0f);
    EXPECT_FLOAT_EQ(p.lifetime, 5.0f * 0.99f);
    int updates = 1;
    while (e.update(p) == emitter_c::PARTICLE_ALIVE)
        ++updates;
    EXPECT_LT(p.lifetime, 3.0f);
    EXPECT_GT(updates, 10);
    // Born below the ground: already lying on it.
    p.start_position = CVector3(0, -5, 0);
    p.lifetime = 10.0f;
    e.update(p);
    EXPECT_FLOAT_EQ(obj.position.y, 0.0f);
    EXPECT_TRUE(std::isfinite(obj.position.x));
    // No gravity: the contact comes from the downward speed alone.
    e.set_gravity(0.0f);
    p.start_position = CVector3(0, 4, 0);
    p.start_velocity = CVector3(1, -2, 0);
    e.update(p); // age 3: would be at y = -2
    EXPECT_FLOAT_EQ(obj.position.x, 2.0f);
    EXPECT_FLOAT_EQ(obj.position.y, 0.0f);
    p.object = nullptr;
}

TEST(Emitter, AgeEqualToTheLifetimeIsAlive)
{
    emitter_c e("e", nullptr);
    emitter_c::particle_t p{};
    p.birth_time = 1.0f;
    p.lifetime = 2.0f;
    e.set_time(3.0f);
    EXPECT_EQ(e.update(p), emitter_c::PARTICLE_ALIVE);
    e.set_time(3.5f);
    EXPECT_EQ(e.update(p), emitter_c::PARTICLE_DEAD);
    p.birth_time = FLT_MAX;
    EXPECT_EQ(e.update(p), emitter_c::PARTICLE_UNBORN);
}

TEST(Emitter, VolcanoKeepsEveryParticleAliveAndBoundsRebirths)
{
    random_word_c word(99);
    emitter_scene_c f(20);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.frame(0.1f * i).size(), 20u) << i;
    // Lifetimes far shorter than the frame: every particle is reborn dead kMaxRebirthsPerFrame times
    // (five random draws per rebirth: the emitter has no radius) and then left for the frame, which
    // ends showing none.
    f.emitter->set_lifetime_range(1e-6f, 2e-6f);
    const int32_t before = EffectsRandom().Word();
    EXPECT_TRUE(f.frame(5.0f).empty());
    const int32_t after = EffectsRandom().Word();
    EffectsRandom().SetWord(before);
    for (int i = 0; i < 20 * emitter_c::kMaxRebirthsPerFrame * 5; ++i)
        EffectsRandomRange(0.0f, 1.0f);
    EXPECT_EQ(EffectsRandom().Word(), after);
    EffectsRandom().SetWord(after);
    // Given lifetimes longer than a frame again, every particle is reborn alive in the next frame.
    f.emitter->set_lifetime_range(1.0f, 1.0f);
    EXPECT_EQ(f.frame(5.5f).size(), 20u);
}

TEST(Emitter, ExplosionLivesOnceOrRepeatsOneFrameLater)
{
    random_word_c word(5);
    emitter_scene_c once(10, emitter_c::EXPLOSION);
    once.emitter->set_lifetime_range(0.5f, 0.5f);
    EXPECT_EQ(once.frame(0.0f).size(), 10u);
    EXPECT_EQ(once.frame(0.2f).size(), 10u);
    EXPECT_TRUE(once.frame(1.0f).empty());
    EXPECT_TRUE(once.frame(2.0f).empty());

    emitter_scene_c again(10, emitter_c::EXPLOSION | emitter_c::REPEAT);
    again.emitter->set_lifetime_range(0.5f, 0.5f);
    EXPECT_EQ(again.frame(0.0f).size(), 10u);
    EXPECT_EQ(again.frame(0.5f).size(), 10u); // age equal to the lifetime
    EXPECT_TRUE(again.frame(0.6f).empty());   // all dead: reborn within the last interval
    EXPECT_EQ(again.frame(0.7f).size(), 10u); // and shown from the next frame
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_GE(again.emitter->get_particles()[i].birth_time, 0.5f);
        EXPECT_LT(again.emitter->get_particles()[i].birth_time, 0.6f);
    }
}

TEST(Emitter, ParticlesDissolveWithAge)
{
    random_word_c word(11);
    emitter_scene_c f(1, emitter_c::EXPLOSION | emitter_c::PARTICLE_DISSOLVING);
    f.emitter->set_lifetime_range(2.0f, 2.0f);
    f.frame(0.0f);
    f.frame(1.0f);
    const emitter_c::particle_t& p = f.emitter->get_particles()[0];
    EXPECT_FLOAT_EQ(p.object->dissolve, (f.emitter->get_emitter_time() - p.birth_time) / 2.0f);
}

TEST(Emitter, ReaderAndDescription)
{
    register_effect_readers();
    CMemoryFileProvider files;
    brktest::RecordingRenderer r;
    files.Add("spark.spr", "SPRITE\n");
    files.Add("e.emit", "EMITTER\nExplosion\nRepeat 1\nParticleObject spark.spr\nParticles 4\nDissolving 1\n"
                        "Melting 1\nVelocity MIN=1 MAXIMUM=2\nAngle MIN=10 MAX=20\nRadius 0.5\n"
                        "Lifetime MINIMUM=1 MAX=3\nGravity 9.80665\nGroundLevel -1\n");
    std::unique_ptr<emitter_c> e(emitter_c::read("boom", CMemoryFile("e.emit"), true, true, 64, &r));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->get_particle_count(), 4u);
    EXPECT_EQ(e->flags & 0xF000u, 0xF000u);
    EXPECT_FLOAT_EQ(e->angle_max, 20.0f * 0.017453292519943295f);
    EXPECT_EQ(e->get_primitive_count(0), 4);
    std::ostringstream os;
    e->describe(os);
    EXPECT_NE(os.str().find(" KB)\nParticles: 4\nExplosion\nRepeat\nParticle Dissolving\nParticle Melting\n"
                            "Ground Level: -1\nVelocity: 1 - 2\nAngle: 10 - 20\nRadius: 0.5\nLifetime: 1 - 3\n"
                            "Gravity: 9.80665\n"),
              std::string::npos)
        << os.str();

    // No particles: nothing enters the table.
    files.Add("n.emit", "EMITTER\nParticleObject spark.spr\n");
    std::unique_ptr<emitter_c> none(emitter_c::read("n", CMemoryFile("n.emit"), true, true, 64, &r));
    object_table_c table;
    EXPECT_FALSE(none->prepare_frame(table, nullptr, nullptr, 0.0f, 0));
    EXPECT_EQ(table.count(), 0u);

    struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"EMITTER\nParticles 3\n", "Particle lifetime must be positive!"},
        {"EMITTER\nParticles 3\nLifetime MIN=0 MAX=1\n", "Particle lifetime must be positive!"},
        {"EMITTER\nParticles -2\nLifetime MIN=1 MAX=1\n", "Too many particles!"},
        {"EMITTER\nParticles 100000000\nLifetime MIN=1 MAX=1\n", "Too many particles!"},
        {"EMITTER\nFountain\n", "Unknown command!"},
    };
    for (const auto& b : bad) {
        files.Add("b.emit", b.text);
        EXPECT_FATAL(emitter_c::read("b", CMemoryFile("b.emit"), true, true, 64, &r), "Q5K", b.message);
    }
}
