#pragma once
// The collision benchmarks' field: units on a grid 12 apart (32 to a row), every fourth object a
// missile beside the unit before it that targets it, all moving 1 unit along z per pass. pass() moves
// every volume to where its object stands, binds them and runs the collision pass. Main thread only.

#include <memory>
#include <vector>

#include "base/containers/R.h"
#include "engine/render/Bounds.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"
#include "world/volume/BoundingVolume.h"
#include "world/volume/VolumeList.h"

namespace brkbench {

inline bounds_c cube(float half)
{
    bounds_c b;
    b.minimum = CVector3(-half, -half, -half);
    b.maximum = CVector3(half, half, half);
    return b;
}

struct Field {
    rts_species_c red{"red"};
    rts_species_c blue{"blue"};
    std::unique_ptr<rts_object_c> unit_kind;
    std::unique_ptr<rts_object_c> missile_kind;
    std::vector<rts_object_c*> objects;
    rts_volume_array_t volumes;
    rts_volume_list_c list;

    explicit Field(int count)
    {
        unit_kind = std::make_unique<rts_object_c>("unit", nullptr, &red);
        unit_kind->armor = 1.0f;
        unit_kind->set_bounding_box(cube(2.0f));
        missile_kind = std::make_unique<rts_object_c>("missile", nullptr, &blue);
        missile_kind->class_flags = OBJECT_MISSILE;
        missile_kind->set_bounding_box(cube(0.5f));
        // Units on a grid 12 apart over the field; every fourth object a missile beside the unit before it.
        const int side = 32;
        rts_object_c* last_unit = nullptr;
        for (int i = 0; i < count; ++i) {
            const bool missile = i % 4 == 3 && last_unit != nullptr;
            rts_object_c* o = (missile ? missile_kind : unit_kind)->clone();
            const CVector3 at =
                missile ? last_unit->position + CVector3(2.2f, 0.0f, 0.0f)
                        : CVector3(12.0f * static_cast<float>(i % side), 0.0f, 12.0f * static_cast<float>(i / side));
            if (missile)
                o->get_behaviour()->set_target(R<rts_object_c>(last_unit));
            else
                last_unit = o;
            o->position = at;
            o->radius = missile ? 0.87f : 3.47f;
            o->get_body()->set_position(at);
            o->get_body()->set_goal_point(at + CVector3(0.0f, 0.0f, 500.0f));
            o->get_body()->set_speed(20.0f);
            objects.push_back(o);
        }
        volumes.reserve(objects.size());
    }
    ~Field()
    {
        for (rts_object_c* o : objects)
            o->release();
    }
    // One contact step: every object a step further (1 unit along z), its volume moved there, the pass.
    std::size_t pass(float t)
    {
        volumes.clear();
        for (rts_object_c* o : objects) {
            o->position.z += 1.0f;
            o->get_body()->set_position(o->position);
            o->refresh_volume();
            volumes.push_back(o->get_volume());
        }
        list.bind(&volumes, t, t + 0.05f, false);
        return list.collide().size();
    }
};

} // namespace brkbench
