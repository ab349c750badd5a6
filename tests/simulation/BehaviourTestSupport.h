#pragma once
// A playing area for the object behaviours: the simulation world with a scene of radius 10000, sides
// with funds, kinds that move, and the environment's ticks.

#include <cmath>
#include <string>

#include "engine/scene/Scene.h"
#include "tests/simulation/SimulationTestSupport.h"

namespace brktest {

class BehaviourArea {
public:
    BehaviourArea()
    {
        auto* scene = new scene_c("S", &sim.renderer);
        scene->far_clip_plane = 20000.0f;
        environment->set_scene(scene);
        for (rts_species_c* s : {&red, &blue, &green}) {
            s->production_efficiency = 1000.0f;
            s->harvest_efficiency = 10.0f;
            s->repair_efficiency = 10.0f;
            s->sensor_range = 100.0f;
        }
        red.collect_allies({&blue}); // blue is red's ally, green everybody's enemy
        blue.collect_allies({&red});
    }

    // A kind that moves at 20 with quick turns.
    rts_object_c* mover(const char* name, uint32_t flags, float radius, rts_species_c* side)
    {
        rts_object_c* k = sim.kind(name, "", flags, radius, side);
        rts_physical_object_c* b = k->get_body();
        b->set_speed_limit(20.0f);
        b->set_acceleration(20.0f);
        b->set_deceleration(6.0f);
        b->set_turning_acceleration(12.0f);
        return k;
    }
    // A depot kind of red's (radius 10) that takes a harvester in at its docking place, 8 ahead on +z, and
    // launches it from `launch` toward `direction`.
    rts_object_c* depot_kind(const CVector3& launch, const CVector3& direction = CVector3(0, 0, 1))
    {
        rts_object_c* k = sim.kind("depot", "", OBJECT_DEPOT, 10.0f, &red);
        k->dock_radius = 5.0f;
        k->docking_place.position = CVector3(0, 0, 8);
        k->launch_place.position = launch;
        k->launch_place.direction = direction;
        return k;
    }
    rts_object_c* put(rts_object_c* kind, const char* name, const CVector3& at)
    {
        return sim.make(kind, name, at, true);
    }
    // One tick of 0.05 s.
    void tick()
    {
        time += 0.05f;
        environment->update(time, 0.05f);
    }
    // Ticks until the test holds (true) or the limit of ticks has passed (false).
    template <class Test> bool tick_until(Test test, int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            tick();
            if (test())
                return true;
        }
        return false;
    }
    bool in_environment(const rts_object_c* o) const
    {
        for (const rts_object_c* e = environment->get_head(); e != nullptr; e = e->get_next())
            if (e == o)
                return true;
        return false;
    }

    // The sides outlive the objects that point to them.
    rts_species_c red{"red"};
    rts_species_c blue{"blue"};
    rts_species_c green{"green"};
    SimulationWorld sim;
    rts_environment_c* environment = sim.environment.get();
    float time = 0.0f;
};

} // namespace brktest
