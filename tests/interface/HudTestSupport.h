/*
 * HudFixture is a base that HUD tests inherit alongside a gtest fixture. Its constructor wires the
 * environment into the level and makes it active, `make()` places objects that the fixture owns,
 * `attack()` puts one unit's aim on another, and `spoken()` reads back the environment's speech
 * log. Objects from `make()` belong to the `objects` vector, while the environments only list
 * them. The destructor therefore unlinks every object from every environment before the members
 * are destroyed.
 */
#pragma once
// A level with one active environment (view range 100, camera at the origin looking along +z), the
// player's side and plain objects, for the HUD element tests.

#include <memory>
#include <string>
#include <vector>

#include "app/HotkeyTable.h"
#include "base/containers/CList.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/hooks/GameSetup.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace brktest {

class HudFixture {
public:
    HudFixture()
    {
        own->active = true;
        own->color = CVector3(0.0f, 1.0f, 0.0f);
        foe->color = CVector3(1.0f, 0.0f, 0.0f);
        environment = new rts_environment_c("E", &level, &renderer, &audio, nullptr);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 200.0f;
        auto* camera = new camera_c("C");
        camera->zoom = 2.0f;
        scene->add_camera(camera);
        environment->set_scene(scene);
        // The environment is registered and made active, and `own` is made the active species,
        // before the object class for own units is built.
        level.add_environment(environment);
        level.set_active_environment(environment);
        level.set_active_species(own);
        own_class = std::make_unique<rts_object_class_c>("Own units", &level, own, &renderer, &audio, nullptr);
    }
    virtual ~HudFixture()
    {
        // Each environment's list is emptied head by head, so no environment still lists an object
        // when the `objects` vector frees it.
        for (auto& e : level.environments())
            while (rts_object_c* o = e->get_head())
                e->remove_object(o);
    }

    rts_object_c* make(const char* name, uint32_t flags, rts_species_c* side, CVector3 at, float radius = 2.0f)
    {
        // The vector keeps ownership; the radius defaults to 2.
        objects.push_back(std::make_unique<rts_object_c>(name));
        rts_object_c* o = objects.back().get();
        o->class_flags = flags;
        o->side = side;
        o->position = at;
        o->radius = radius;
        environment->add_object(o);
        return o;
    }
    // `attacker` attacks `target` (its aim is on it).
    static void attack(rts_object_c* attacker, rts_object_c* target)
    {
        rts_behaviour_c* b = attacker->get_behaviour();
        // The mode is set before the single weapon step of 0.05 s that carries the aim on
        // `target`.
        b->set_mode(rts_behaviour_c::kAttacking);
        const rts_ram_aim_t aim{true, target};
        b->weapon_step(nullptr, CList<R<rts_object_c>>(), 0.0f, 0.05f, &aim);
    }
    std::vector<std::string> spoken() const
    {
        std::vector<std::string> out;
        // The lines are kept in log order, so tests compare whole sequences of cues.
        for (const auto& line : environment->speech_log())
            out.emplace_back(line.text.c_str());
        return out;
    }

    LevelManagerScope managers;
    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    CSavegameCatalogue setup;
    // `renderer`, `audio` and `setup` are declared before `level`, which takes their addresses, so
    // they outlive it.
    rts_layout_c level{"L", &renderer, &audio, nullptr, &setup, DefaultHotkeys().data(), ""};
    // The sides come after `level` because `new_side` adds them to it.
    rts_species_c* own = new_side("Own");
    rts_species_c* foe = new_side("Foe");
    rts_environment_c* environment = nullptr;
    std::unique_ptr<rts_object_class_c> own_class;
    std::vector<std::unique_ptr<rts_object_c>> objects;

private:
    rts_species_c* new_side(const char* name)
    {
        auto* side = new rts_species_c(name, &level);
        level.add_species(side);
        return side;
    }
};

} // namespace brktest
