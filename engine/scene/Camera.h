#pragma once
// camera_c: a named, animated viewpoint of a scene. In camera space the camera looks along +z. The
// frame calls, in order, update_transform, set_projection and get_view_matrix; after that the clip
// matrix takes world space to clip space, where the visible volume is |x| <= z, |y| <= z.

#include <cstddef>
#include <ostream>

#include "engine/scene/Entity.h"
#include "engine/scene/Node.h"

class renderer_c;

class camera_c : public named_node_c<camera_c>, public entity_c {
public:
    explicit camera_c(const char* name);
    camera_c(const camera_c& other);

    // Zoom factor = 1 / tan(angle / 2), the angle being the full vertical field of view (radians).
    void set_fov(float angle);
    void update_transform(entity_c* parent) override;
    // The projection scales from the renderer's half viewport and pixel aspect, or from the frame's shape
    // when the camera has one.
    void set_projection(renderer_c* renderer);
    // Clip matrix = view matrix followed by a scale of (1 / projection x, 1 / projection y, 1).
    const CMatrix34& get_view_matrix();
    // Stores the world position taken through `m` as the eye point.
    void set_eye_point(const CMatrix34& m) { eye_point = m.TransformPoint(world_position); }

    std::size_t get_memory_size() const
    {
        return entity_memory_size() + sizeof(*this) - sizeof(entity_c) + name_memory_size();
    }
    void describe(std::ostream& os) const;

    float zoom = 3.2f;                             // 1 / tan(half the vertical field of view)
    float frame_aspect = 0.0f;                     // width / height the view spans on any viewport (0: its own)
    CMatrix34 view_matrix;                         // world space to camera space
    CMatrix3 view_rotation = CMatrix3::Identity(); // rotation part of the view
    float projection_scale_x = 0.0f;               // extent of the view at depth 1, horizontally
    float projection_scale_y = 0.0f;               // and vertically
    CMatrix34 clip_matrix;                         // world space to clip space
    CVector3 eye_point{};
};
