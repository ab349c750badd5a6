#pragma once
// A scene for the tests of meshes, sprites and effects: a z-buffer recording renderer of 800 x 600, a
// scene with one camera at (0, 0, -10) looking along +z, and builders of small meshes in code.

#include <memory>
#include <string>
#include <vector>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshElement.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "tests/engine/fakes/RecordingRenderer.h"

namespace brktest {

using zrenderer_c = RecordingRendererT<zbuffer_renderer_c>;

struct effect_scene_c {
    zrenderer_c r;
    std::unique_ptr<scene_c> scene;
    camera_c* camera = nullptr;

    effect_scene_c()
    {
        r.set_screen_size(800, 600);
        scene = std::make_unique<scene_c>("world", &r);
        camera = new camera_c("eye");
        camera->position = CVector3(0, 0, -10);
        scene->add_camera(camera);
        r.log.object_namer = [](const geom_object_c* o) { return std::string(o->get_name()); };
    }
    // Renders one frame and answers the objects handed to the renderer, by name.
    std::vector<std::string> frame(float t = 0.0f)
    {
        r.log.clear();
        scene->render(t);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < scene->object_table().count(); ++i)
            names.push_back(scene->object_table()[i]->get_name());
        return names;
    }
};

// A mesh of triangles over the given points; each triangle is three point indices. One vertex per
// corner (so shared corners merge on add_element); face and vertex normals computed.
inline mesh_c* make_triangle_mesh(const char* name, renderer_c* r, const std::vector<CVector3>& points,
                                  const std::vector<std::array<int, 3>>& triangles, uint32_t material_flags = 0,
                                  float diffusion = 1.0f)
{
    auto* mesh = new mesh_c(name, r);
    float* p = mesh->alloc_points(static_cast<uint32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        p[3 * i] = points[i].x;
        p[3 * i + 1] = points[i].y;
        p[3 * i + 2] = points[i].z;
    }
    auto* e = new mesh_c::triangle_mesh_c("surface", r);
    e->material.flags = material_flags;
    e->material.color[0] = e->material.color[1] = e->material.color[2] = 1.0f;
    e->material.diffusion = diffusion;
    mesh_vertex_c* v = e->alloc_vertices(static_cast<uint32_t>(triangles.size() * 3));
    mesh_triangle_c* t = e->alloc_triangles(static_cast<uint32_t>(triangles.size()));
    for (size_t i = 0; i < triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            v[3 * i + k].point = p + 3 * triangles[i][k];
            t[i].corners[k] = &v[3 * i + k];
        }
    e->compute_vertex_normals();
    mesh->add_element(e);
    // Normals again: merging changed nothing they depend on, but corner order may have changed.
    e->compute_vertex_normals();
    return mesh;
}

// One triangle in the z = 0 plane facing a camera on the -z side.
inline mesh_c* make_facing_triangle(const char* name, renderer_c* r, uint32_t material_flags = 0)
{
    return make_triangle_mesh(name, r, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{{0, 1, 2}}}, material_flags);
}

} // namespace brktest
