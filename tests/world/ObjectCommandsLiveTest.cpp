// Every OBJECT command run on a living object of an active environment and on a prototype whose instances
// live (one in the scene, one in the pool): after the command and three frames the scene holds each of
// the living object's nodes once and nothing it has let go, the nodes hung on the shape hang on the
// current one, the instance still fires, and releasing everything and deleting the level end clean (the
// sanitizer build reports any freed node or template still in use).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/behaviour/Gun.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

const char kHeader[] = "*3DSMAX_ASCIIEXPORT\t200\n";

// A mesh of three points whose box spans `size` along x.
std::string mesh(int size)
{
    return std::string(kHeader) + "*GEOMOBJECT {\n *NODE_NAME \"Hull\"\n *MESH {\n  *MESH_NUMVERTEX 3\n" +
           "  *MESH_VERTEX_LIST {\n   *MESH_VERTEX 0 0 0 0\n   *MESH_VERTEX 1 " + std::to_string(size) +
           " 1 0\n   *MESH_VERTEX 2 0 0 1\n  }\n  *MESH_FACE_LIST {\n   *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 "
           "CA: 1\n  }\n }\n}\n";
}

std::string timed_scene(int frames)
{
    return "LWSC\n3\nFirstFrame 0\nLastFrame " + std::to_string(frames) + "\nFramesPerSecond 30\n";
}

// The tank carries every kind of node and template a command can replace.
const char kTank[] = "OBJECT\n"
                     "Shape hull.ase MID_DETAIL=hull.ase LOW_DETAIL=hull.ase EXPLOSION=boom.lws "
                     "SHOCK_WAVE=wave.lws COMPOSITION=build.lws\n"
                     "Icon icon.ase\n"
                     "AddEngineFire Jet fire.ase\n"
                     "Sound engine.wav OPERATION=work.wav EXPLOSION=bang.wav\n"
                     "AddGun Cannon shell.obj RANGE=50 FIELD_OF_FIRE=360 POSITION={0 0 0}\n"
                     "Annihilator shell.obj QUOTA=1\n"
                     "Obliterator shell.obj QUOTA=1\n"
                     "Military 1\n";

// One line per keyword of the OBJECT file.
const char* const kLines[] = {
    "Nickname \"Other\"",
    "Shape big.ase MID_DETAIL=big.ase LOW_DETAIL=big.ase EXPLOSION=boom.lws SHOCK_WAVE=wave.lws "
    "COMPOSITION=build.lws SCALE=2",
    "Shape MID_DETAIL_DISTANCE=10",
    "Icon icon.ase",
    "Formation Wedge",
    "AddEngineFire Left fire.ase POSITION={1 0 0}",
    "AddEngineFire Right",
    "Sound engine.wav OPERATION=work.wav EXPLOSION=bang.wav",
    "LinearVelocity 5",
    "LinearAcceleration 2",
    "AngularVelocity 30",
    "AngularAcceleration 20",
    "Spin 10",
    "InertiaFactor 0.5",
    "Maneuverable 1",
    "Upright 1",
    "Avoidance 1",
    "SensorEfficiency 2",
    "Armor 3",
    "ShieldQuality 2",
    "SensibilityFactor 2",
    "ImpactForceFactor 1",
    "PerturbationDuration 1",
    "Drain 0",
    "RegenerationEfficiency 1",
    "ChargeEfficiency 1",
    "Capacity 10",
    "PowerSupply 3",
    "PowerConsumption 2",
    "Cost 40",
    "ParasiteForceFactor 1",
    "HarvestPlace {0 0 1}",
    "PortalRadius 5",
    "TeleportingDuration 1",
    "TeleportingInterval 1",
    "DockRadius 3",
    "LaunchInterval 1",
    "BuildInterval 1",
    "ShockWaveEfficiency 1",
    "ShockWaveForceFactor 1",
    "Resource FERRUM",
    "DockingPlace POSITION={0 0 2}",
    "LaunchPlace POSITION={0 0 -2} ROTATION={90 0 0}",
    "BuildPlace",
    "AddGun Ray beam.obj RANGE=20 FIELD_OF_FIRE=90 POSITION={0 1 0}",
    "RemoveGun Cannon",
    "Annihilator beam.obj QUOTA=2",
    "Obliterator beam.obj QUOTA=2",
    "Stealth 1",
    "Military 0",
};

class LiveLevel {
public:
    LiveLevel()
    {
        files.Add("red.spc", "SPECIES\nSelection marker.ase\nHighlight marker.ase\nAddObjectClass Tanks tanks.cls\n");
        files.Add("tanks.cls", "OBJECT_CLASS\nAddObject Tank tank.obj\n");
        files.Add("tank.obj", kTank);
        files.Add("hull.ase", mesh(2));
        files.Add("big.ase", mesh(6));
        files.Add("icon.ase", kHeader);
        files.Add("fire.ase", kHeader);
        files.Add("marker.ase", kHeader);
        files.Add("boom.lws", timed_scene(60));
        files.Add("wave.lws", timed_scene(30));
        files.Add("build.lws", timed_scene(90));
        files.Add("shell.obj", "OBJECT\nMissile 1\nLinearVelocity 50\n");
        files.Add("beam.obj", "OBJECT\nLaser 1\n");
        files.Add("field.env", "ENVIRONMENT\n");
        files.Add("level.lay", "LAYOUT\nSfxVolume 0\nAddSpecies Red red.spc\nAddEnvironment Field field.env\n");
        level = std::make_unique<rts_layout_c>("L", &renderer, &audio, nullptr, nullptr, nullptr, "");
        level->load("level.lay");
        field = level->find_environment("Field");
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 1000.0f;
        scene->add_camera(new camera_c("C"));
        field->set_scene(scene);
        level->set_active_environment(field);
        prototype = level->find_species("Red")->find_object_class("Tanks")->find_object("Tank");
        living = prototype->clone();
        field->add_object(living);
        rts_object_c* pooled = prototype->clone();
        pooled->release();
    }
    ~LiveLevel()
    {
        if (living != nullptr)
            release_living();
        level.reset();
        FileShell::SetCurrentDirectory("\\");
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            time_ += 0.05f;
            level->update(time_, 0.05f);
            level->render(time_, 0.05f, 0.0f);
        }
    }
    void release_living()
    {
        field->remove_object(living);
        living->deactivate(field);
        living->release();
        living = nullptr;
    }
    // The scene nodes the living object owns.
    std::vector<geom_object_c*> nodes() const
    {
        std::vector<geom_object_c*> out;
        for (geom_object_c* n :
             {living->shape, living->get_mid_detail_shape(), living->get_low_detail_shape(),
              living->get_explosion_node(), living->get_shock_wave_node(), living->get_composition_node()})
            if (n != nullptr)
                out.push_back(n);
        for (const auto& fire : living->get_engine_fires())
            out.push_back(fire.get());
        return out;
    }

    CMemoryFileProvider files;
    ErrorCapture warnings;
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    std::unique_ptr<rts_layout_c> level;
    rts_environment_c* field = nullptr;
    rts_object_c* prototype = nullptr;
    rts_object_c* living = nullptr;

private:
    float time_ = 0.0f;
};

} // namespace

TEST(ObjectCommandsLive, EveryCommandOnALivingObjectAndOnAPrototypeWithInstances)
{
    startup::register_all();
    for (const char* line : kLines)
        for (const bool on_prototype : {false, true}) {
            SCOPED_TRACE(std::string(line) + (on_prototype ? " on the prototype" : " on the living object"));
            LiveLevel l;
            l.frames(2);
            const int scene_before = l.field->get_scene()->objects().count();
            const std::size_t nodes_before = l.nodes().size();
            rts_object_c& target = on_prototype ? *l.prototype : *l.living;
            ASSERT_TRUE(target.execute_command(line));
            l.frames(3);

            // Each node of the living object is in the scene once, and nothing it let go is: the scene grew
            // by exactly the nodes the object gained.
            const aggregate_c& scene = *l.field->get_scene();
            std::multiset<const geom_object_c*> in_scene;
            for (const geom_object_c* n = scene.objects().head(); n != nullptr; n = n->next)
                in_scene.insert(n);
            for (geom_object_c* n : l.nodes())
                EXPECT_EQ(in_scene.count(n), 1u) << n->get_name();
            EXPECT_EQ(scene.objects().count() - scene_before,
                      static_cast<int>(l.nodes().size()) - static_cast<int>(nodes_before));
            // Everything hung on a node hangs on the current shape (fires, markers, effects).
            for (const geom_object_c* n : in_scene) {
                if (n->get_parent() != nullptr) {
                    EXPECT_EQ(n->get_parent(), l.living->shape) << n->get_name();
                }
            }
            if (l.living->shape != nullptr && l.living->get_bounding_box() != nullptr) {
                EXPECT_NE(l.living->get_volume(), nullptr);
            }

            // The instance still fires: a shot of each of its guns is made and given back.
            for (const auto& gun : l.living->get_behaviour()->get_guns()) {
                rts_object_c* shot = gun->get_shot_prototype()->clone();
                shot->release();
            }
            for (rts_object_c* carried : {l.living->get_annihilator(), l.living->get_obliterator()})
                if (carried != nullptr) {
                    rts_object_c* copy = carried->clone();
                    copy->release();
                }
        }
}

// A prototype's shot template removed by RemoveGun stays while an instance's gun and a shot in flight
// use it, and goes with the last of them.
TEST(ObjectCommandsLive, AShotTemplateRemovedFromThePrototypeWaitsForItsLastInstance)
{
    startup::register_all();
    LiveLevel l;
    rts_object_c* template_shot = l.prototype->get_behaviour()->get_guns()[0]->get_shot_prototype();
    rts_object_c* in_flight = l.living->get_behaviour()->get_guns()[0]->get_shot_prototype()->clone();
    EXPECT_EQ(in_flight->get_prototype(), template_shot);
    ASSERT_TRUE(l.prototype->execute_command("RemoveGun Cannon"));
    EXPECT_EQ(l.prototype->get_behaviour()->get_gun_count(), 0u);
    // The living tank's gun, the pooled tank's gun and the shot in flight.
    EXPECT_EQ(template_shot->get_instances_out(), 3u);
    l.frames(3);
    l.release_living(); // its gun gives its shot back, and it comes back to the pool without a gun
    EXPECT_EQ(template_shot->get_instances_out(), 2u);
    in_flight->release();
    EXPECT_EQ(template_shot->get_instances_out(), 1u);
    // Deleting the level deletes the pooled tank, whose gun gives back the last shot: the template goes.
}
