#include "levelmanager/ObjectPlacement.h"

#include "world/body/PhysicalBody.h"
#include "world/objects/Object.h"

void LaunchObject(rts_object_c& object, rts_environment_c*, const CVector3& position, const CVector3& rotation,
                  const CVector3& linear_velocity, const CVector3& angular_velocity)
{
    if (rts_physical_object_c* body = object.get_body()) {
        body->set_position(position);
        body->set_goal_point(position);
        body->set_angles(rotation);
        body->set_speed(linear_velocity.Length());
    }
    // The snapshot the object keeps of its body, so that the placement shows before the first tick.
    object.position = position;
    object.rotation = rotation;
    object.linear_velocity = linear_velocity;
    object.angular_velocity = angular_velocity;
    object.state_flags |= OBJECT_STATE_LAUNCH_WAITING | OBJECT_STATE_HARVEST_SEARCH;
}

void PlaceDrifting(rts_object_c& object, rts_environment_c*, float radius)
{
    if (rts_physical_object_c* body = object.get_body())
        body->start_drifting(radius * 0.1f, radius);
    object.drift_radius = radius;
}

void RebuildProducts(rts_object_c& factory, const std::vector<rts_object_c*>& prototypes)
{
    if (!factory.has_class(OBJECT_BUILDER | OBJECT_FACTORY))
        return;
    std::vector<rts_object_c*>& products = factory.product_templates();
    products.clear();
    for (rts_object_c* prototype : prototypes)
        if (prototype != nullptr && prototype->get_cost() > 0.0f && prototype->side == factory.side)
            products.push_back(prototype);
}
