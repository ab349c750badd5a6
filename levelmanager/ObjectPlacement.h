#pragma once
// How the mission script's callbacks put an object into an environment: launched at a place with a
// rotation and velocities, or set drifting; and how a factory's products are set from a list.
//
// Neither placement links the object into the environment's list: the caller adds it once it has set
// its energy.

#include <vector>

#include "base/math/Vector3.h"

class rts_environment_c;
class rts_object_c;

// Places the object through its body: the position (also its goal point), the rotation angles (radians)
// as its orientation, the length of the linear velocity as its speed, the angular velocity; marks it
// as placed by a launch (state 0x1800).
void LaunchObject(rts_object_c& object, rts_environment_c* environment, const CVector3& position,
                  const CVector3& rotation, const CVector3& linear_velocity, const CVector3& angular_velocity);

// Starts the object drifting on an ellipse of semi-axes radius x 0.1 and radius; keeps the radius.
void PlaceDrifting(rts_object_c& object, rts_environment_c* environment, float radius);

// A builder or factory offers, in list order, each listed prototype of its own side whose cost is
// positive; other objects keep their products.
void RebuildProducts(rts_object_c& factory, const std::vector<rts_object_c*>& prototypes);
