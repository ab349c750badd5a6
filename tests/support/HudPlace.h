#pragma once
// Where the pictures of a HUD scene are drawn on the screen, as the scene's own camera projects them:
// for the tests that look at the HUD's layout. Header only; for suites that link the engine.

#include <algorithm>
#include <ostream>

#include "base/math/Vector3.h"
#include "engine/objects/GeomObject.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "tests/support/ScreenSize.h"

namespace brktest {

// A place on the screen, 0..1 across and down.
struct ScreenRect {
    float x0, y0, x1, y1;
    bool contains(const ScreenRect& r) const { return x0 <= r.x0 && r.x1 <= x1 && y0 <= r.y0 && r.y1 <= y1; }
    bool overlaps(const ScreenRect& r) const { return r.x0 < x1 && x0 < r.x1 && r.y0 < y1 && y0 < r.y1; }
};

inline std::ostream& operator<<(std::ostream& os, const ScreenRect& r)
{
    return os << "[" << r.x0 << ", " << r.y0 << " .. " << r.x1 << ", " << r.y1 << "]";
}

// Where an object of a HUD scene (rendered at least once, so that its camera and matrices are current)
// is drawn: its bounds' corners at z = 0 through the scene's selected camera. False for an object
// without bounds.
inline bool DrawnPlace(const scene_c& scene, geom_object_c& object, ScreenRect& r)
{
    bounds_c b;
    const camera_c* camera = scene.get_selected_camera();
    if (camera == nullptr || !object.add_bounds(&b, false))
        return false;
    r = {1e9f, 1e9f, -1e9f, -1e9f};
    for (float x : {b.minimum.x, b.maximum.x})
        for (float y : {b.minimum.y, b.maximum.y}) {
            const CVector3 clip =
                camera->clip_matrix.TransformPoint(object.world_matrix.TransformPoint(CVector3(x, y, 0.0f)));
            const float sx = 0.5f + 0.5f * clip.x / clip.z, sy = 0.5f - 0.5f * clip.y / clip.z;
            r = {std::min(r.x0, sx), std::min(r.y0, sy), std::max(r.x1, sx), std::max(r.y1, sy)};
        }
    return true;
}

} // namespace brktest
