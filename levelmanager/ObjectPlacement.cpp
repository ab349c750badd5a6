/*
 * Forwards the script callbacks' placement and product requests to the object's own methods; the
 * environment pointers these functions take go unused.
 */
#include "levelmanager/ObjectPlacement.h"

#include "world/objects/Object.h"

void LaunchObject(rts_object_c& object, rts_environment_c*, const CVector3& position, const CVector3& rotation,
                  const CVector3& linear_velocity, const CVector3& angular_velocity)
{
    object.place_body(position, rotation, linear_velocity, angular_velocity);
    // The flags are OR-ed in, so any state bits the clone already carried are kept.
    object.state_flags |= OBJECT_STATE_LAUNCH_WAITING | OBJECT_STATE_HARVEST_SEARCH;
}

void PlaceDrifting(rts_object_c& object, rts_environment_c*, float radius) { object.start_drifting(radius); }

void RebuildProducts(rts_object_c& factory, const std::vector<rts_object_c*>& prototypes)
{
    factory.rebuild_product_templates(prototypes);
}
