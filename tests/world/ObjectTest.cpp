// Game objects: ids and the prototype's free pool, the state masks of selling, destroying and saving,
// energy, the OBJECT file with every keyword, shape measurement, clones of guns and carried templates,
// and the tick's own steps.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/objects/GeomObject.h"
#include "engine/render/Bounds.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/body/BodyMath.h"
#include "world/body/BodySettings.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"
#include "world/sound/SoundEmitter.h"
#include "world/volume/BoundingVolume.h"

using namespace brktest;

namespace {

constexpr float kDegree = 0.017453292519943295f;

const char kSceneHeader[] = "*3DSMAX_ASCIIEXPORT\t200\n";

// A mesh with points spanning (-1 .. 3, 0 .. 2, 0 .. 4) in the file's axes.
std::string mesh_file()
{
    return std::string(kSceneHeader) +
           "*GEOMOBJECT {\n *NODE_NAME \"Hull\"\n *MESH {\n  *MESH_NUMVERTEX 3\n  *MESH_VERTEX_LIST {\n"
           "   *MESH_VERTEX 0 -1 0 0\n   *MESH_VERTEX 1 3 2 0\n   *MESH_VERTEX 2 0 0 4\n  }\n"
           "  *MESH_FACE_LIST {\n   *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\n  }\n }\n}\n";
}

// A scene of the given length in seconds (30 frames per second).
std::string timed_object_scene(int frames)
{
    return "LWSC\n3\nFirstFrame 0\nLastFrame " + std::to_string(frames) + "\nFramesPerSecond 30\n";
}

const char* kEveryKeyword = "OBJECT\n"
                            "Nickname \"Heavy tank\"\n"
                            "Shape tank.ase MID_DETAIL=tank.ase LOW_DETAIL=tank.ase LOOP_START=2 LOOP_END=1 "
                            "OPERATION_START=1.2 OPERATION_END=1.8 OPERATION_LOOP_START=1.3 OPERATION_LOOP_END=1.7 "
                            "MOTION_START=1.1 MOTION_END=1.9 MOTION_LOOP_START=1.2 MOTION_LOOP_END=1.8 "
                            "MID_DETAIL_DISTANCE=200 LOW_DETAIL_DISTANCE=100 SCALE=2 SCALE_MAX=3 "
                            "EXPLOSION=boom.lws SHOCK_WAVE=wave.lws COMPOSITION=build.lws\n"
                            "Icon icon.ase\n"
                            "Formation Wedge\n"
                            "AddEngineFire Left fire.ase POSITION={1 2 3} ROTATION={0 90 0}\n"
                            "AddEngineFire Right\n"
                            "Sound engine.wav OPERATION=work.wav EXPLOSION=bang.wav\n"
                            "LinearVelocity 20\n"
                            "LinearAcceleration 5\n"
                            "AngularVelocity 90\n"
                            "AngularAcceleration 45\n"
                            "Spin 30\n"
                            "InertiaFactor 0.5\n"
                            "Maneuverable 1\n"
                            "Upright 1\n"
                            "Avoidance 1\n"
                            "SensorEfficiency 1.5\n"
                            "Armor 4\n"
                            "ShieldQuality 2\n"
                            "SensibilityFactor 3\n"
                            "ImpactForceFactor 0.25\n"
                            "PerturbationDuration 1.5\n"
                            "Drain 0.01\n"
                            "RegenerationEfficiency 7\n"
                            "ChargeEfficiency 0.2\n"
                            "Capacity 300\n"
                            "PowerSupply 9\n"
                            "PowerConsumption 5\n"
                            "Cost 250\n"
                            "ParasiteForceFactor 0.75\n"
                            "HarvestPlace {0 1 2}\n"
                            "PortalRadius 11\n"
                            "TeleportingDuration 2\n"
                            "TeleportingInterval 3\n"
                            "DockRadius 12\n"
                            "LaunchInterval 4\n"
                            "BuildInterval 6\n"
                            "ShockWaveEfficiency 0.5\n"
                            "ShockWaveForceFactor 0.6\n"
                            "resource uranium\n"
                            "DockingPlace POSITION={0 0 5} ROTATION={90 0 0}\n"
                            "LaunchPlace POSITION={0 0 -5}\n"
                            "BuildPlace\n"
                            "AddGun Cannon shell.obj POSITION={0 1 2} ROTATION={0 0 0} RANGE=120 FIELD_OF_FIRE=60 "
                            "FIRE_DURATION=0.5 FIRE_INTERVAL=1 SERIES_DURATION=3 SERIES_INTERVAL=2 THRUST=0\n"
                            "AddGun Ray beam.obj RANGE=80 FIELD_OF_FIRE=360 POSITION={0 0 0} THRUST=4\n"
                            "AddGun Spare shell.obj RANGE=10 FIELD_OF_FIRE=30 POSITION={0 0 1}\n"
                            "RemoveGun spare\n"
                            "Annihilator shell.obj QUOTA=3\n"
                            "Obliterator shell.obj QUOTA=2\n"
                            "Military 1\nHealer 1\nKamikaze 1\nStationary 1\nGuard 1\nEscort 1\nMirror 1\nStealth 1\n"
                            "StealthDetector 1\nMissile 0\nHoming 1\nLaser 0\nSellable 1\nRepairable 1\nBuilder 1\n"
                            "Factory 1\nDepot 1\nHarvester 1\nParasitic 1\nReclaimer 1\nPortal 1\nTransporter 1\n"
                            "Demolisher 1\nSingle 1\nVolatile 1\nExplosive 1\nHealer 0\n";

class ObjectTest : public ::testing::Test {
protected:
    ObjectTest()
    {
        startup::register_all();
        level.execute_command("SfxVolume 0");
        level.execute_command("SfxRange MIN=10 MAX=100");
        files.Add("units\\tank.obj", kEveryKeyword);
        files.Add("units\\tank.ase", mesh_file());
        files.Add("units\\icon.ase", kSceneHeader);
        files.Add("units\\fire.ase", kSceneHeader);
        files.Add("units\\empty.ase", kSceneHeader);
        files.Add("units\\boom.lws", timed_object_scene(60));  // 2 s
        files.Add("units\\wave.lws", timed_object_scene(30));  // 1 s
        files.Add("units\\build.lws", timed_object_scene(90)); // 3 s
        files.Add("units\\shell.obj", "OBJECT\nMissile 1\nLinearVelocity 50\n");
        files.Add("units\\beam.obj", "OBJECT\nLaser 1\n");
        files.Add("units\\dart.obj", "OBJECT\nMissile 1\nLinearVelocity 60\nLinearAcceleration 200\n");
        files.Add("units\\slug.obj", "OBJECT\nMissile 1\nShape tank.ase\n");
        files.Add("units\\gunner.obj", "OBJECT\nAddGun Sling slug.obj RANGE=10 FIELD_OF_FIRE=30 POSITION={0 0 1}\n");
        files.Add("units\\rock.obj", "OBJECT\nShape empty.ase\n");
        files.Add("units\\bad.obj", "OBJECT\nArmour 3\n");
        files.Add("units\\badgun.obj", "OBJECT\nAddGun G rock.obj RANGE=1 FIELD_OF_FIRE=1 POSITION={0 0 0}\n");
        files.Add("units\\badres.obj", "OBJECT\nResource GOLD\n");
        // Files that lead back to themselves: directly, and through a chain of two.
        files.Add("units\\self.obj", "OBJECT\nAnnihilator self.obj\n");
        files.Add("units\\ping.obj", "OBJECT\nMissile 1\nObliterator pong.obj\n");
        files.Add("units\\pong.obj", "OBJECT\nAddGun G ..\\units\\PING.obj RANGE=1 FIELD_OF_FIRE=1 POSITION={0 0 0}\n");
        files.Add("units\\twice.obj",
                  "OBJECT\nAnnihilator shell.obj\nObliterator shell.obj\nAddGun A shell.obj RANGE=1 "
                  "FIELD_OF_FIRE=1 POSITION={0 0 0}\n");
    }
    ~ObjectTest() override { FileShell::SetCurrentDirectory("\\"); }

    // A prototype of the level read from a file of the fixture.
    std::unique_ptr<rts_object_c> load(const char* name, const char* file, rts_species_c* side = nullptr)
    {
        auto o = std::make_unique<rts_object_c>(name, &level, side, nullptr, &renderer, &audio, nullptr);
        o->load_block(file);
        return o;
    }

    CMemoryFileProvider files;
    ErrorCapture warnings;
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    rts_layout_c level{"L", &renderer, &audio, nullptr, nullptr, nullptr, ""};
};

} // namespace

// ---- ids and the pool

TEST_F(ObjectTest, AReleasedInstanceComesBackWithAPoolIdAndThePrototypesValues)
{
    rts_object_c prototype("Tank", &level);
    prototype.energy = 0.9f;
    prototype.charged = 0.25f;
    prototype.fill_fraction = 0.5f;
    prototype.state_flags = OBJECT_STATE_INDESTRUCTIBLE;
    const uint32_t first_id = prototype.id;

    rts_object_c* a = prototype.clone();
    EXPECT_EQ(a->id, first_id + 1); // freshly copied: a plain id
    EXPECT_EQ(a->get_prototype(), &prototype);
    EXPECT_TRUE(prototype.is_prototype());
    EXPECT_FALSE(a->is_prototype());
    EXPECT_EQ(prototype.get_instances_out(), 1u);

    a->set_energy(1.0f);
    a->charged = 1.0f;
    a->fill_fraction = 0.0f;
    a->state_flags |= OBJECT_STATE_SELECTED | OBJECT_STATE_HIT;
    a->get_body()->set_position(CVector3(50, 0, 0));
    a->release();
    EXPECT_EQ(prototype.get_pool_count(), 1u);
    EXPECT_EQ(prototype.get_instances_out(), 0u);

    rts_object_c* b = prototype.clone();
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->id, (first_id + 2) | OBJECT_ID_FROM_POOL);
    EXPECT_FLOAT_EQ(b->energy, 0.9f);
    EXPECT_FLOAT_EQ(b->charged, 0.25f);
    EXPECT_FLOAT_EQ(b->fill_fraction, 0.5f);
    EXPECT_EQ(b->state_flags, OBJECT_STATE_INDESTRUCTIBLE);
    EXPECT_EQ(b->get_body()->get_position(), CVector3()); // a fresh copy of the prototype's body
    b->release();
}

TEST_F(ObjectTest, ThePoolGrowsByDoublingAndAnEmptyPoolGivesFreshCopies)
{
    rts_object_c prototype("Tank", &level);
    std::vector<rts_object_c*> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(prototype.clone());
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 5; ++j)
            EXPECT_NE(out[i], out[j]);
    std::vector<uint32_t> capacities;
    for (rts_object_c* o : out) {
        o->release();
        capacities.push_back(prototype.get_pool_capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8}));
    // Taken from the back of the pool.
    EXPECT_EQ(prototype.clone(), out.back());
    out.back()->release();
}

TEST_F(ObjectTest, ReleasingOrRestoringAnActiveObjectIsFatal)
{
    rts_object_c prototype("Tank", &level);
    rts_object_c* o = prototype.clone();
    o->state_flags |= OBJECT_STATE_ACTIVE;
    EXPECT_FATAL(o->release(), "RTS", "Could not release active object!");
    rts_object_state_t record;
    o->save_state(record);
    EXPECT_FATAL(o->restore_state(record), "RTS", "Could not restore active object!");
    o->state_flags &= ~OBJECT_STATE_ACTIVE;
    o->release();
}

// ---- state masks

TEST_F(ObjectTest, SellingAndDestroyingDropTheTransientBitsAndKeepRallyAndObliterators)
{
    rts_species_c side("Red", &level);
    side.retail_ratio = 0.5f;
    side.refund_ratio = 0.4f;
    rts_object_c prototype("Tank", &level, &side);
    prototype.class_flags = OBJECT_SELLABLE;
    prototype.cost = 100.0f;
    const uint32_t before = 0x7fff | OBJECT_STATE_HIDDEN;

    struct case_t {
        const char* name;
        bool sell;
        uint32_t bit;
        double fund;
    };
    for (const case_t& c :
         {case_t{"sell", true, OBJECT_STATE_SELLING, 50.0}, case_t{"destroy", false, OBJECT_STATE_DESTROYED, 40.0}}) {
        SCOPED_TRACE(c.name);
        side.set_fund(0.0);
        rts_object_c* o = prototype.clone();
        o->state_flags = before & ~OBJECT_STATE_ACTIVE;
        if (c.sell)
            o->sell(true);
        else
            o->destroy(true);
        const uint32_t expected = (((before & ~OBJECT_STATE_ACTIVE) & ~0x13fb0u) | c.bit) & ~0xcu;
        EXPECT_EQ(o->state_flags, expected);
        EXPECT_NE(o->state_flags & OBJECT_STATE_RALLY_POINT, 0u);
        EXPECT_NE(o->state_flags & OBJECT_STATE_OBLITERATORS, 0u);
        EXPECT_EQ(o->state_flags & (OBJECT_STATE_SELECTED | OBJECT_STATE_REPAIRING | OBJECT_STATE_UNLOADING), 0u);
        EXPECT_NEAR(side.get_fund(), c.fund, 1e-5); // the destruction refund; a sale without a decomposition pays whole
        EXPECT_TRUE(o->is_finished());
        o->state_flags = 0;
        o->release();
    }
}

TEST_F(ObjectTest, SavingLeavesOutTheTransientStateBits)
{
    rts_object_c prototype("Tank", &level);
    rts_object_c* o = prototype.clone();
    o->state_flags = 0xffffe; // everything but active
    o->tactics = 2;
    o->team = 3;
    rts_object_state_t record;
    o->save_state(record);
    EXPECT_EQ(record.states, 0xffffeu & ~0xd039bu);
    EXPECT_EQ(record.tactics, 2u);
    EXPECT_EQ(record.team, 3u);
    rts_object_c* other = prototype.clone();
    other->restore_state(record);
    EXPECT_EQ(other->state_flags, 0xffffeu & ~0xd039bu);
    o->state_flags = other->state_flags = 0;
    o->release();
    other->release();
}

// ---- energy

TEST_F(ObjectTest, EnergyHealsAlwaysDamagesOnlyTheDamageableAndZeroDestroys)
{
    rts_object_c prototype("Rock", &level);
    rts_object_c* o = prototype.clone();
    o->state_flags = OBJECT_STATE_INDESTRUCTIBLE;
    o->energy = 0.5f;
    o->set_energy(0.2f);
    EXPECT_FLOAT_EQ(o->energy, 0.5f);
    o->set_energy(3.0f);
    EXPECT_FLOAT_EQ(o->energy, 1.0f); // clamped

    o->state_flags = 0;
    o->resource_kind = RESOURCE_FERRUM;
    o->set_energy(0.25f);
    EXPECT_FLOAT_EQ(o->fill_fraction, 0.25f); // a resource's load follows its energy
    o->capacity = 200.0f;
    o->set_filled(100.0f);
    EXPECT_FLOAT_EQ(o->energy, 0.5f);
    o->set_energy(0.0f);
    EXPECT_TRUE(o->is_destroyed());
    o->set_energy(1.0f);
    EXPECT_FLOAT_EQ(o->energy, 0.0f); // ignored once destroyed
    EXPECT_FLOAT_EQ(o->get_capacity(), 0.0f);
    o->state_flags = 0;
    o->release();
}

// ---- the OBJECT file

TEST_F(ObjectTest, AnObjectFileLoadsWithEveryKeyword)
{
    rts_species_c side("Red", &level);
    auto tank = load("Tank", "units\\tank.obj", &side);
    EXPECT_EQ(warnings.Text().find("Could not measure!"), std::string::npos);

    EXPECT_STREQ(tank->nickname.c_str(), "Heavy tank");
    EXPECT_STREQ(tank->formation.c_str(), "Wedge");
    ASSERT_NE(tank->shape, nullptr);
    EXPECT_NE(tank->get_mid_detail_shape(), nullptr);
    EXPECT_NE(tank->get_low_detail_shape(), nullptr);
    EXPECT_NE(tank->get_icon(), nullptr);
    EXPECT_FLOAT_EQ(tank->mid_detail_distance, 200.0f);
    EXPECT_FLOAT_EQ(tank->low_detail_distance, 100.0f);
    EXPECT_FLOAT_EQ(tank->scale_min, 2.0f);
    EXPECT_FLOAT_EQ(tank->scale_max, 3.0f);
    // Animation ranges: the loop swapped into order, the phases relative to its start.
    EXPECT_FLOAT_EQ(tank->get_animation_ranges().get_loop_start(), 1.0f);
    EXPECT_FLOAT_EQ(tank->get_animation_ranges().get_loop_end(), 2.0f);
    EXPECT_NEAR(tank->get_animation_ranges().get_operation().loop_length, 0.4f, 1e-6f);
    EXPECT_NEAR(tank->get_animation_ranges().get_motion().length, 0.8f, 1e-6f);
    // Effects: the explosion's length also stands for the shock wave until the shock wave's own.
    EXPECT_FLOAT_EQ(tank->explosion_duration, 2.0f);
    EXPECT_FLOAT_EQ(tank->shock_wave_duration, 1.0f);
    EXPECT_FLOAT_EQ(tank->composition_duration, 3.0f);
    // Engine fires: loaded, or empty when no file is given.
    ASSERT_EQ(tank->get_engine_fires().size(), 2u);
    EXPECT_EQ(tank->get_engine_fires()[0]->position, CVector3(1, 2, 3));
    EXPECT_FLOAT_EQ(tank->get_engine_fires()[0]->rotation.y, 90.0f * kDegree);
    EXPECT_STREQ(tank->get_engine_fires()[1]->get_name(), "Right");
    // Sounds at the class priority (0 without a class).
    EXPECT_EQ(audio.log.count("CreateSoundSource(\"engine.wav\""), 1);
    EXPECT_EQ(audio.log.count("CreateSoundSource(\"work.wav\""), 1);
    EXPECT_EQ(audio.log.count("CreateSoundSource(\"bang.wav\""), 1);
    ASSERT_NE(tank->get_sounds().get_main(), nullptr);
    EXPECT_STREQ(tank->get_sounds().get_main()->get_name().c_str(), "Sound");
    EXPECT_STREQ(tank->get_sounds().get_operation()->get_name().c_str(), "Operation Sound");
    EXPECT_STREQ(tank->get_sounds().get_explosion()->get_name().c_str(), "Explosion Sound");

    // Motion: through the one mapping of keywords to body fields.
    rts_body_settings_t settings;
    settings.linear_velocity = 20;
    settings.linear_acceleration = 5;
    settings.angular_velocity = 90;
    settings.angular_acceleration = 45;
    settings.spin = 30;
    settings.inertia_factor = 0.5f;
    settings.maneuverable = settings.upright = settings.avoidance = true;
    const rts_body_limits_t limits = rts_body_limits_from_settings(settings);
    const rts_motion_controller_c& c = tank->get_body()->get_controller();
    EXPECT_FLOAT_EQ(c.speed_limit, limits.speed_limit);
    EXPECT_FLOAT_EQ(c.acceleration, limits.acceleration);
    EXPECT_FLOAT_EQ(c.deceleration, limits.deceleration);
    EXPECT_FLOAT_EQ(c.turning_acceleration, limits.turning_acceleration);
    EXPECT_FLOAT_EQ(c.spin_rate, limits.spin_rate);
    EXPECT_FLOAT_EQ(c.lean_limit, limits.lean_limit);
    EXPECT_EQ(c.upright_flag, 1);
    EXPECT_EQ(c.level_switch_1, 1);
    EXPECT_EQ(tank->get_body()->get_steering_enabled(), 1);
    EXPECT_FLOAT_EQ(tank->get_motion_limit(0), 20.0f);

    // Numbers.
    EXPECT_FLOAT_EQ(tank->sensor_efficiency, 1.5f);
    EXPECT_FLOAT_EQ(tank->armor, 4.0f);
    EXPECT_FLOAT_EQ(tank->shield_quality, 2.0f);
    EXPECT_FLOAT_EQ(tank->sensibility_factor, 3.0f);
    EXPECT_FLOAT_EQ(tank->impact_force_factor, 0.25f);
    EXPECT_FLOAT_EQ(tank->perturbation_duration, 1.5f);
    EXPECT_FLOAT_EQ(tank->drain, 0.01f);
    EXPECT_FLOAT_EQ(tank->regeneration_efficiency, 7.0f);
    EXPECT_FLOAT_EQ(tank->charge_efficiency, 0.2f);
    EXPECT_FLOAT_EQ(tank->capacity, 300.0f);
    EXPECT_FLOAT_EQ(tank->power, -5.0f); // the later of supply and consumption
    EXPECT_FLOAT_EQ(tank->cost, 250.0f);
    EXPECT_FLOAT_EQ(tank->parasite_force_factor, 0.75f);
    EXPECT_EQ(tank->harvest_place, CVector3(0, 1, 2));
    EXPECT_FLOAT_EQ(tank->portal_radius, 11.0f);
    EXPECT_FLOAT_EQ(tank->teleporting_duration, 2.0f);
    EXPECT_FLOAT_EQ(tank->teleporting_interval, 3.0f);
    EXPECT_FLOAT_EQ(tank->dock_radius, 12.0f);
    EXPECT_FLOAT_EQ(tank->launch_interval, 4.0f);
    EXPECT_FLOAT_EQ(tank->build_interval, 6.0f);
    EXPECT_FLOAT_EQ(tank->shock_wave_efficiency, 0.5f);
    EXPECT_FLOAT_EQ(tank->shock_wave_force_factor, 0.6f);
    EXPECT_EQ(tank->resource_kind, RESOURCE_URANIUM); // keyword and word in any case
    // Places: a heading of 90 degrees points along +x; without ROTATION the old direction stays.
    EXPECT_EQ(tank->docking_place.position, CVector3(0, 0, 5));
    EXPECT_NEAR(tank->docking_place.direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(tank->docking_place.direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(tank->launch_place.position, CVector3(0, 0, -5));
    EXPECT_NEAR(tank->launch_place.direction.z, 1.0f, 1e-5f);
    EXPECT_EQ(tank->build_place.position, CVector3());

    // Guns: "Spare" removed; types from the shots' classes.
    const auto& guns = tank->get_behaviour()->get_guns();
    ASSERT_EQ(guns.size(), 2u);
    EXPECT_STREQ(guns[0]->get_name().c_str(), "Cannon");
    EXPECT_STREQ(guns[0]->get_type().c_str(), "BULLET_GUN");
    EXPECT_TRUE(guns[0]->is_bullet_gun());
    EXPECT_EQ(guns[0]->get_position(), CVector3(0, 1, 2));
    EXPECT_FLOAT_EQ(guns[0]->get_range(), 120.0f);
    EXPECT_FLOAT_EQ(guns[0]->get_field_of_fire(), 60.0f * kDegree);
    EXPECT_FLOAT_EQ(guns[0]->get_series_period(), 5.0f);
    EXPECT_FLOAT_EQ(guns[0]->get_series_duration(), 3.0f);
    EXPECT_FLOAT_EQ(guns[0]->get_fire_period(), 1.5f);
    EXPECT_FLOAT_EQ(guns[0]->get_fire_duration(), 0.5f);
    EXPECT_GE(guns[0]->get_phase(), 0.0f);
    EXPECT_LT(guns[0]->get_phase(), 3.0f);
    EXPECT_EQ(guns[0]->get_owner(), tank.get());
    EXPECT_STREQ(guns[1]->get_type().c_str(), "LASER_GUN");
    EXPECT_FLOAT_EQ(guns[1]->get_field_of_fire(), rts_gun_c::kFullCircle);
    EXPECT_FLOAT_EQ(guns[1]->get_thrust(), 4.0f);
    EXPECT_FLOAT_EQ(tank->get_behaviour()->get_gun_range(), 120.0f);
    EXPECT_TRUE(tank->can_attack());
    ASSERT_NE(guns[0]->get_shot_prototype(), nullptr);
    EXPECT_STREQ(guns[0]->get_shot_prototype()->name.c_str(), "Cannon");
    EXPECT_EQ(guns[0]->get_shot_prototype()->get_species(), &side);
    // Carried templates.
    ASSERT_NE(tank->get_annihilator(), nullptr);
    EXPECT_STREQ(tank->get_annihilator()->name.c_str(), "Annihilator");
    EXPECT_EQ(tank->annihilator_quota, 3u);
    ASSERT_NE(tank->get_obliterator(), nullptr);
    EXPECT_STREQ(tank->get_obliterator()->name.c_str(), "Obliterator");
    EXPECT_EQ(tank->obliterator_quota, 2u);

    // Role flags: every one set but Healer (cleared again), Missile and Laser.
    const uint32_t all_roles = 0xffffffcu & 0xfffffffu;
    EXPECT_EQ(tank->class_flags,
              (all_roles | OBJECT_MANEUVERABLE | OBJECT_UPRIGHT) & ~(OBJECT_HEALER | OBJECT_MISSILE | OBJECT_LASER));
}

TEST_F(ObjectTest, ShapesWithoutABoxAreNotMeasuredAndDistancesAloneKeepTheShape)
{
    auto tank = load("Tank", "units\\tank.obj");
    const bounds_c* box = tank->get_bounding_box();
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->minimum.x, -1.0f);
    EXPECT_FLOAT_EQ(box->maximum.x, 3.0f);
    EXPECT_FLOAT_EQ(tank->radius, 0.0f); // reset by the measurement; the tick computes it
    // The collision volume is built from the measured box; a shape that answers no box gives none.
    ASSERT_TRUE(tank->has_collision_volume());
    EXPECT_EQ(tank->get_volume()->get_root().current.corners[3], box->minimum);
    EXPECT_FALSE(load("Rock", "units\\rock.obj")->has_collision_volume());
    geom_object_c* shape = tank->shape;

    ASSERT_TRUE(tank->execute_command("Shape MID_DETAIL_DISTANCE=50 SCALE=4"));
    EXPECT_EQ(tank->shape, shape);
    EXPECT_EQ(tank->get_bounding_box(), box);
    EXPECT_FLOAT_EQ(tank->mid_detail_distance, 50.0f);
    EXPECT_FLOAT_EQ(tank->scale_min, 4.0f);
    EXPECT_FLOAT_EQ(tank->scale_max, 4.0f);

    // A scene of no meshes answers no box: the old box and radius stay.
    tank->radius = 7.0f;
    FileShell::SetCurrentDirectory("\\units\\");
    ASSERT_TRUE(tank->execute_command("Shape empty.ase"));
    FileShell::SetCurrentDirectory("\\");
    EXPECT_NE(warnings.Text().find("Could not measure!"), std::string::npos);
    EXPECT_NE(warnings.Text().find("empty.ase"), std::string::npos);
    EXPECT_EQ(tank->get_bounding_box(), box);
    EXPECT_FLOAT_EQ(tank->radius, 7.0f);

    struct scale_case_t {
        const char* line;
        float minimum, maximum;
    };
    for (const scale_case_t& c : {scale_case_t{"Shape SCALE=2", 2, 2}, scale_case_t{"Shape SCALE=2 SCALE_MAX=3", 2, 3},
                                  scale_case_t{"Shape SCALE_MIN=0.5", 0.5f, 3}}) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(tank->execute_command(c.line));
        EXPECT_FLOAT_EQ(tank->scale_min, c.minimum);
        EXPECT_FLOAT_EQ(tank->scale_max, c.maximum);
    }
    EXPECT_FALSE(tank->execute_command("Armour 3"));
}

// A shot without a shape has no collision volume and can never hit: the file that arms a gun with one
// is reported (the shot and the beam of the every-keyword tank), one whose shot has a shape is not.
TEST_F(ObjectTest, AGunWhoseShotHasNoShapeIsReported)
{
    warnings.Clear();
    auto tank = load("Tank", "units\\tank.obj");
    // Three guns: the Cannon's and the spare's shell, the Ray's beam.
    const std::string text = warnings.Text();
    const std::string message = "Shot without a shape hits nothing!";
    std::size_t count = 0;
    for (std::size_t at = text.find(message); at != std::string::npos; at = text.find(message, at + 1))
        ++count;
    EXPECT_EQ(count, 3u) << text;
    EXPECT_NE(text.find("shell.obj"), std::string::npos) << text;
    EXPECT_NE(text.find("beam.obj"), std::string::npos) << text;
    warnings.Clear();
    auto gunner = load("Gunner", "units\\gunner.obj");
    ASSERT_EQ(gunner->get_behaviour()->get_guns().size(), 1u);
    EXPECT_TRUE(gunner->get_behaviour()->get_guns()[0]->get_shot_prototype()->has_collision_volume());
    EXPECT_EQ(warnings.Text().find("hits nothing"), std::string::npos) << warnings.Text();
}

// A portal whose TeleportingDuration outlasts its transfer window (the larger of TeleportingInterval and
// LaunchInterval) lets its travellers out at the window's end, not after the delay written: its file is
// reported once, with the values. A delay within the window, or the same values on anything but a
// portal, is not reported.
TEST_F(ObjectTest, APortalWhoseDelayOutlastsItsWindowIsReported)
{
    struct case_t {
        const char* text;
        bool reported;
    };
    const case_t cases[] = {
        {"OBJECT\nPortal 1\nTeleportingDuration 0.55\nTeleportingInterval 0.5\n", true},
        {"OBJECT\nTeleportingDuration 0.55\nTeleportingInterval 0.5\nPortal 1\nLaunchInterval 0.25\n", true},
        {"OBJECT\nPortal 1\nTeleportingDuration 0.5\nTeleportingInterval 0.5\n", false},
        {"OBJECT\nPortal 1\nTeleportingDuration 0.55\nTeleportingInterval 0.5\nLaunchInterval 0.6\n", false},
        {"OBJECT\nTeleportingDuration 0.55\nTeleportingInterval 0.5\n", false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.text);
        files.Add("units\\gate.obj", c.text);
        warnings.Clear();
        auto gate = load("Gate", "units\\gate.obj");
        const std::string text = warnings.Text();
        const std::string message = "outlasts the transfer window";
        std::size_t count = 0;
        for (std::size_t at = text.find(message); at != std::string::npos; at = text.find(message, at + 1))
            ++count;
        EXPECT_EQ(count, c.reported ? 1u : 0u) << text;
        if (c.reported) {
            EXPECT_NE(text.find("gate.obj"), std::string::npos) << text;
            EXPECT_NE(text.find("TeleportingDuration 0.55"), std::string::npos) << text;
            EXPECT_NE(text.find("TeleportingInterval 0.5"), std::string::npos) << text;
        }
    }
}

TEST_F(ObjectTest, BadObjectFilesAreFatal)
{
    EXPECT_FATAL(load("Bad", "units\\bad.obj"), "RTS", "Unknown command!");
    EXPECT_FATAL(load("Bad", "units\\badgun.obj"), "RTS", "Invalid weapon type!");
    EXPECT_FATAL(load("Bad", "units\\badres.obj"), "RTS", "Unknown resource!");
}

// An OBJECT file whose shot or carried object leads back to the file itself would read itself without
// end (the stack runs out): the file reached again is fatal, with its name as written. The same file read
// by several commands one after another is no cycle.
TEST_F(ObjectTest, AnObjectFileThatLeadsBackToItselfIsFatal)
{
    for (const char* file : {"units\\self.obj", "units\\ping.obj", "units\\pong.obj"}) {
        SCOPED_TRACE(file);
        auto fatal = CatchFatal([&] { load("Loop", file); });
        ASSERT_TRUE(fatal.has_value());
        EXPECT_STREQ(fatal->module(), "RTS");
        EXPECT_STREQ(fatal->message(), "Recursive file!");
        EXPECT_NE(std::string(fatal->location()).find(".obj"), std::string::npos) << fatal->location();
        FileShell::SetCurrentDirectory("\\");
    }
    auto twice = load("Twice", "units\\twice.obj");
    ASSERT_NE(twice->get_annihilator(), nullptr);
    ASSERT_NE(twice->get_obliterator(), nullptr);
    EXPECT_EQ(twice->get_behaviour()->get_gun_count(), 1u);
    // After a fatal cycle the next load of the same file is read again (and meets its cycle again).
    EXPECT_FATAL(load("Loop", "units\\self.obj"), "RTS", "Recursive file!");
}

// A gun needs its range, field of fire and position: each absent is the reader's report naming the key,
// and no gun is added. Without ROTATION the gun points along heading, pitch and roll 0.
TEST_F(ObjectTest, AGunWithoutRangeFieldOfFireOrPositionIsTheReadersReport)
{
    struct gun_case_t {
        const char* line;
        const char* missing; // nullptr: the gun is added
    };
    const gun_case_t cases[] = {
        {"AddGun G shell.obj FIELD_OF_FIRE=90 POSITION={0 0 1}", "RANGE"},
        {"AddGun G shell.obj RANGE=50 POSITION={0 0 1}", "FIELD_OF_FIRE"},
        {"AddGun G shell.obj RANGE=50 FIELD_OF_FIRE=90", "POSITION"},
        {"AddGun G shell.obj RANGE=50 FIELD_OF_FIRE=90 POSITION={0 0 1}", nullptr},
    };
    FileShell::SetCurrentDirectory("\\units\\");
    for (const gun_case_t& c : cases) {
        SCOPED_TRACE(c.line);
        rts_object_c tank("Tank", &level, nullptr, nullptr, &renderer, &audio, nullptr);
        auto fatal = CatchFatal([&] { tank.execute_command(c.line); });
        if (c.missing != nullptr) {
            ASSERT_TRUE(fatal.has_value());
            EXPECT_STREQ(fatal->module(), "SCRIPT");
            EXPECT_STREQ(fatal->message(), "Parameter not found!");
            EXPECT_STREQ(fatal->location(), c.missing);
            EXPECT_EQ(tank.get_behaviour()->get_gun_count(), 0u);
            continue;
        }
        ASSERT_FALSE(fatal.has_value());
        ASSERT_EQ(tank.get_behaviour()->get_gun_count(), 1u);
        const auto& gun = tank.get_behaviour()->get_guns()[0];
        EXPECT_FLOAT_EQ(gun->get_range(), 50.0f);
        EXPECT_FLOAT_EQ(gun->get_field_of_fire(), 90.0f * kDegree);
        EXPECT_EQ(gun->get_position(), CVector3(0, 0, 1));
        EXPECT_EQ(gun->get_direction(), rts_direction_of_angles(CVector3()));
        EXPECT_FLOAT_EQ(gun->get_fire_period(), 0.0f);
        EXPECT_FLOAT_EQ(gun->get_series_period(), 0.0f);
        EXPECT_FLOAT_EQ(gun->get_thrust(), 0.0f);
    }
    FileShell::SetCurrentDirectory("\\");
}

TEST_F(ObjectTest, AnInstanceGetsItsOwnGunsShotsTemplatesAndSounds)
{
    auto tank = load("Tank", "units\\tank.obj");
    rts_object_c* template_shot = tank->get_behaviour()->get_guns()[0]->get_shot_prototype();
    rts_object_c* a = tank->clone();
    const auto& guns = a->get_behaviour()->get_guns();
    ASSERT_EQ(guns.size(), 2u);
    EXPECT_NE(guns[0].Get(), tank->get_behaviour()->get_guns()[0].Get());
    EXPECT_EQ(guns[0]->get_owner(), a);
    EXPECT_EQ(guns[0]->get_shot_prototype()->get_prototype(), template_shot); // a clone of the template's shot
    EXPECT_EQ(template_shot->get_instances_out(), 1u);
    EXPECT_EQ(a->get_annihilator()->get_prototype(), tank->get_annihilator());
    EXPECT_NE(a->shape, tank->shape);
    EXPECT_NE(a->get_sounds().get_main(), tank->get_sounds().get_main());
    EXPECT_EQ(audio.log.count("engine.wav.Clone"), 1);

    // Released: its guns give their shots back to the template's pool.
    a->get_behaviour()->remove_gun("cannon");
    EXPECT_EQ(template_shot->get_instances_out(), 0u);
    EXPECT_EQ(template_shot->get_pool_count(), 1u);
    EXPECT_EQ(tank->get_behaviour()->get_gun_count(), 2u);
    a->release();
}

// ---- the tick

TEST_F(ObjectTest, ADestroyedObjectStaysUntilItsExplosionEnds)
{
    auto tank = load("Tank", "units\\tank.obj");
    tank->class_flags = 0;
    rts_object_c* o = tank->clone();
    geom_object_c* explosion = o->get_explosion_node();
    ASSERT_NE(explosion, nullptr);
    auto shown = [](const geom_object_c* node) { return (node->flags & OBJECT_SHOWN) != 0; };
    ASSERT_TRUE(o->update(nullptr, 1.0f, 0.05f));
    // Before the explosion its node is held at its first frame and not shown.
    EXPECT_FALSE(explosion->is_animation_playing());
    EXPECT_FALSE(shown(explosion));
    EXPECT_FALSE(shown(o->get_shock_wave_node()));
    o->state_flags |= OBJECT_STATE_MARKED | OBJECT_STATE_TOOK_ABOARD | OBJECT_STATE_LAUNCHED | OBJECT_STATE_PLACED;
    ASSERT_TRUE(o->update(nullptr, 1.05f, 0.05f));
    EXPECT_EQ(o->state_flags, 0u); // the per-tick bits are cleared at its end
    o->destroy(true);
    EXPECT_FLOAT_EQ(o->explosion_start, 1.05f);
    EXPECT_TRUE(o->update(nullptr, 2.0f, 0.05f));
    EXPECT_GT(o->get_shake(), 0.0f);
    // The explosion plays its whole two seconds from its start, though it was stopped at every tick before.
    EXPECT_TRUE(shown(explosion));
    EXPECT_FLOAT_EQ(explosion->set_time(2.05f), 1.0f);
    EXPECT_TRUE(o->update(nullptr, 3.05f, 0.05f)); // the shock wave (Demolisher off) is not running
    EXPECT_FALSE(o->update(nullptr, 3.1f, 0.05f));
    EXPECT_FALSE(shown(explosion)); // over, and stopped again
    o->state_flags = 0;
    o->release();
}

// The level's mark engages an object for the tick it is set in; the tick's end clears it.
TEST_F(ObjectTest, AMarkEngagesTheObjectForOneTick)
{
    auto tank = load("Tank", "units\\tank.obj");
    tank->class_flags = 0;
    rts_object_c* o = tank->clone();
    ASSERT_TRUE(o->update(nullptr, 1.0f, 0.05f));
    EXPECT_FALSE(o->is_engaged());
    o->set_marked();
    EXPECT_EQ(o->state_flags, uint32_t(OBJECT_STATE_MARKED));
    EXPECT_TRUE(o->is_engaged());
    ASSERT_TRUE(o->update(nullptr, 1.05f, 0.05f));
    EXPECT_FALSE(o->is_engaged());
    EXPECT_EQ(o->state_flags, 0u);
    o->release();
}

// The operation sound starts with the operation phase of the animation and stops when the phase has
// played out (its outro after the engagement ends).
TEST_F(ObjectTest, TheOperationSoundPlaysWithTheOperationPhase)
{
    auto tank = load("Tank", "units\\tank.obj");
    tank->class_flags = 0;
    rts_object_c* o = tank->clone();
    const rts_sound_emitter_c* sound = o->get_sounds().get_operation();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(o->update(nullptr, 1.0f, 0.05f));
    EXPECT_FALSE(sound->is_playing());
    o->state_flags |= OBJECT_STATE_MARKED; // engaged this tick
    ASSERT_TRUE(o->update(nullptr, 1.05f, 0.05f));
    EXPECT_TRUE(sound->is_playing());
    o->state_flags |= OBJECT_STATE_MARKED;
    ASSERT_TRUE(o->update(nullptr, 1.1f, 0.05f));
    EXPECT_TRUE(sound->is_playing());
    // No longer engaged: the loop cycle and the outro play out (the phase ends within the loop period).
    ASSERT_TRUE(o->update(nullptr, 1.15f, 0.05f));
    ASSERT_TRUE(o->update(nullptr, 2.5f, 0.05f));
    EXPECT_FALSE(sound->is_playing());
    o->release();
}

TEST_F(ObjectTest, AnUprightPowerSupplierLevelsTowardsTheLight)
{
    rts_object_c prototype("Panel", &level);
    prototype.class_flags = OBJECT_UPRIGHT;
    prototype.power = 5.0f;
    rts_object_c* o = prototype.clone();
    o->update(nullptr, 0.0f, 0.05f); // no scene, no light: the angle counts as 0
    EXPECT_EQ(o->get_body()->get_controller().level_switch_2, 1);
    EXPECT_FLOAT_EQ(o->get_body()->get_controller().level_value, 1.5707964f);
    rts_object_c* consumer = prototype.clone();
    consumer->power = -5.0f;
    consumer->update(nullptr, 0.0f, 0.05f);
    EXPECT_EQ(consumer->get_body()->get_controller().level_switch_2, 0);
    o->release();
    consumer->release();
}

TEST_F(ObjectTest, DrainLowersEnergyOnlyAsDamageDoesAndDestroysAtZero)
{
    rts_object_c prototype("Drained", &level);
    prototype.drain = 0.5f; // energy lost per second
    rts_object_c* o = prototype.clone();
    o->energy = 0.3f;
    o->update(nullptr, 0.0f, 0.2f);
    EXPECT_FLOAT_EQ(o->energy, 0.2f);
    EXPECT_FALSE(o->is_destroyed());
    o->update(nullptr, 0.2f, 1.0f); // drains 0.5 of the 0.2 left
    EXPECT_TRUE(o->is_destroyed());
    EXPECT_FLOAT_EQ(o->energy, 0.0f); // never below zero

    rts_object_c* steady = prototype.clone();
    steady->state_flags = OBJECT_STATE_INDESTRUCTIBLE;
    steady->energy = 0.3f;
    steady->update(nullptr, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(steady->energy, 0.3f); // what cannot be damaged is not drained
    EXPECT_FALSE(steady->is_destroyed());
    o->state_flags = 0;
    steady->state_flags = 0;
    o->release();
    steady->release();
}

TEST_F(ObjectTest, AMissileDestroysItselfOnArrival)
{
    auto shell = load("Shell", "units\\shell.obj");
    rts_object_c* o = shell->clone();
    o->update(nullptr, 0.0f, 0.05f);
    EXPECT_TRUE(o->is_destroyed()); // at rest at its goal from the start
    o->state_flags = 0;
    o->release();
}

// A missile launched at rest towards a point: spent on arrival, and also where it comes to rest short of a
// point it passed (it cannot turn back) or turned away from; never while it flies, nor one that never
// set off.
TEST_F(ObjectTest, AMissileIsSpentAtItsGoalOrWhereItComesToRestShortOfIt)
{
    struct Case {
        const char* name;
        CVector3 goal;
        bool reachesGoal;
    };
    const Case cases[] = {
        {"ahead", CVector3(0.0f, 0.0f, 120.0f), true},
        {"passed beside", CVector3(30.0f, 0.0f, 60.0f), false},
        {"passed close by", CVector3(8.0f, 2.0f, 50.0f), false},
    };
    auto dart = load("Dart", "units\\dart.obj");
    for (const Case& c : cases) {
        rts_object_c* o = dart->clone();
        rts_launch_object(o, CVector3(), CVector3(0.0f, 0.0f, 1.0f));
        o->get_body()->free_turning();
        o->get_body()->set_goal_point(c.goal);
        o->update(nullptr, 0.0f, 0.0f);
        EXPECT_FALSE(o->is_destroyed()) << c.name << ": not yet set off";
        float t = 0.0f;
        int ticks = 0;
        for (; ticks < 400 && !o->is_destroyed(); ++ticks) {
            t += 0.05f;
            const bool moving = o->get_body()->is_moving();
            o->update(nullptr, t, 0.05f);
            if (!o->is_destroyed()) {
                EXPECT_TRUE(o->get_body()->is_moving() || !moving) << c.name << " tick " << ticks;
            }
        }
        EXPECT_TRUE(o->is_destroyed()) << c.name << ": still in flight after " << ticks << " ticks";
        const float left = (o->get_body()->get_position() - c.goal).Length();
        if (c.reachesGoal) {
            EXPECT_LE(left, 5.5f) << c.name;
        } else {
            EXPECT_GT(left, 5.0f) << c.name;
        }
        o->state_flags = 0;
        o->release();
    }
    // One that cannot move (no thrust) stays where it is put, as a shot held on its target.
    auto stone = load("Stone", "units\\shell.obj");
    rts_object_c* o = stone->clone();
    rts_launch_object(o, CVector3(), CVector3(0.0f, 0.0f, 1.0f));
    o->get_body()->set_goal_point(CVector3(0.0f, 0.0f, 50.0f));
    for (int tick = 1; tick <= 20; ++tick)
        o->update(nullptr, 0.05f * static_cast<float>(tick), 0.05f);
    EXPECT_FALSE(o->is_destroyed());
    o->release();
}

TEST_F(ObjectTest, TheEnvironmentAnswersTheSteeringWithTheOtherObjects)
{
    rts_object_c prototype("Unit", &level);
    auto* environment = new rts_environment_c("E", &level, &renderer, nullptr, nullptr);
    level.add_environment(environment);
    rts_object_c* a = prototype.clone();
    rts_object_c* b = prototype.clone();
    a->position = CVector3(1, 0, 0);
    a->radius = 2.0f;
    b->position = CVector3(0, 0, 9);
    b->radius = 3.0f;
    environment->add_object(a);
    environment->add_object(b);
    rts_body_surroundings_i* around = environment->surroundings_for(a);
    EXPECT_EQ(around->get_object_position(), CVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(around->get_object_radius(), 2.0f);
    EXPECT_FLOAT_EQ(around->get_group_spacing(), 0.0f); // in no formation group: no share
    ASSERT_EQ(around->get_neighbour_count(), 1u);
    EXPECT_EQ(around->get_neighbour(0).position, CVector3(0, 0, 9));
    EXPECT_FLOAT_EQ(around->get_neighbour(0).radius, 3.0f);
    EXPECT_FALSE(around->get_neighbour(0).same_group);
    // Nobody else holds a goal: the point asked for is free.
    EXPECT_EQ(around->command_goal(CVector3(4, 5, 6), false), CVector3(4, 5, 6));

    // Sent off together in a "Claw" (a leads, b follows), each steers with the group's share: the
    // layout's radius 3 + 10 + 2 * 3 / 1.5388 = 16.899 (the follower's radius) less the leader's 2; each is
    // the other's fellow.
    a->formation = b->formation = "Claw";
    environment->move_group(rts_object_array_t{a, b}, CVector3(0, 0, 300), false, true);
    for (rts_object_c* o : {a, b}) {
        around = environment->surroundings_for(o);
        EXPECT_NEAR(around->get_group_spacing(), 14.899f, 1e-3f);
        ASSERT_EQ(around->get_neighbour_count(), 1u);
        EXPECT_TRUE(around->get_neighbour(0).same_group);
    }
    level.execute_command("RemoveEnvironment E");
}
