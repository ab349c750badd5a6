#pragma once
// A drawable object for the OpenGL renderer's primitives, shared by the renderer tests and the renderer
// benchmark (so it needs no test framework).

#include "engine/objects/GeomObject.h"
#include "engine/opengl/GlRenderer.h"

namespace brktest {

// An object of the primitives: placed by its own model-view matrix, drawn by the caller.
// `clipping` is what needs_clipping answers (whether the primitives clip its triangles).
class gl_test_object_c : public geom_object_c, public view_transform_source_c {
public:
    explicit gl_test_object_c(const char* name = "test", bool clipping = true)
        : geom_object_c(name), clipping_(clipping)
    {
        flags = 0x1F;
    }
    bool is_opaque() const override { return true; }
    bool is_transparent() const override { return false; }
    bool add_world_bounds(bounds_c*, const CMatrix34&, bool) override { return false; }
    bool add_bounds(bounds_c*, bool) override { return false; }
    bool prepare_frame(object_table_c&, scene_c*, camera_c*, float, uint32_t) override { return false; }
    float intersect_ray(const float*, bool) override { return 3.4028235e38f; }
    void get_depth_range(float& n, float& f) override { n = f = 10.0f; }
    bool needs_clipping() override { return clipping_; }
    void draw_opaque() override {}
    void draw_transparent() override {}
    void draw_bounds(const float*) override {}
    const CMatrix34& get_model_view_matrix() const override { return model_view; }
    const CMatrix3& get_normal_matrix() const override { return normal; }
    void get_reflection_matrix(CMatrix34& out, float seam_angle, bool world_coordinates) const override
    {
        out = reflection_map_matrix(world_coordinates ? rotation_matrix : normal, seam_angle);
    }

    CMatrix34 model_view;
    CMatrix3 normal = CMatrix3::Identity();

private:
    bool clipping_;
};

} // namespace brktest
