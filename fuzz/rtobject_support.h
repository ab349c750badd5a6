#pragma once
// Shared by the RTOBJECT and PLOTTER harnesses: a camera looking several ways (the renderer that draws
// nothing and the small picture come from the engine harness support).

#include "engine/scene/Camera.h"
#include "fuzz/EngineFuzzSupport.h"

namespace brkfuzz {

// Places the camera at `position` with a heading and pitch (radians) and sets its projection.
inline void aim(camera_c& camera, renderer_c& renderer, const CVector3& position, float heading, float pitch)
{
    camera.position = position;
    camera.rotation = CVector3(heading, pitch, 0.0f);
    camera.update_transform(nullptr);
    camera.set_projection(&renderer);
    camera.get_view_matrix();
}

} // namespace brkfuzz
