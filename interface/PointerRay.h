#pragma once
// The ray the HUD's model windows (the build menu, the toolbar) pick their models along: from the
// selected camera of the window's own scene through the pointer.
//
// Main thread only.

#include "base/math/Vector3.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

// `x`, `y`: the pointer's place in the window, 0..1 from the left and from the top. Writes the camera's
// place and the ray's unit direction; false (writing nothing) without a scene or a selected camera.
inline bool pointer_ray(const scene_c* scene, float x, float y, CVector3& origin, CVector3& direction)
{
    const camera_c* camera = scene != nullptr ? scene->get_selected_camera() : nullptr;
    if (camera == nullptr)
        return false;
    direction = camera->rotation_matrix.RotateVector(
        CVector3((2.0f * x - 1.0f) * camera->projection_scale_x, (1.0f - 2.0f * y) * camera->projection_scale_y, 1.0f));
    direction.Normalize();
    origin = camera->world_position;
    return true;
}
