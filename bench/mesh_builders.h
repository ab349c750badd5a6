#pragma once
// Scenes of meshes built in code for the benchmarks of meshes, flares and particles: a camera at
// (0, 0, -40) looking along +z, a recording fake renderer of 1024 x 768, and grids of lit triangles.

#include <memory>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshElement.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Scene.h"
#include "engine/zbuffer/ZBufferRenderer.h"
#include "tests/engine/fakes/RecordingRenderer.h"

namespace brkbench {

using fake_renderer_c = brktest::RecordingRendererT<zbuffer_renderer_c>;

// A w x h grid of quads (2 w h triangles) in the z = 0 plane, facing -z, `size` units on a side,
// smooth shaded so every vertex is lit once.
inline mesh_c* make_grid_mesh(const char* name, renderer_c* r, int w, int h, float size)
{
    auto* mesh = new mesh_c(name, r);
    const int px = w + 1, py = h + 1;
    float* p = mesh->alloc_points(static_cast<uint32_t>(px * py));
    for (int y = 0; y < py; ++y)
        for (int x = 0; x < px; ++x) {
            float* q = p + 3 * (y * px + x);
            q[0] = size * x / w;
            q[1] = size * y / h;
            q[2] = 0.05f * ((x + y) % 3); // a little relief, so the normals differ
        }
    auto* e = new mesh_c::triangle_mesh_c("surface", r);
    e->material.flags = material_c::SMOOTHING;
    e->material.color[0] = 0.8f;
    e->material.color[1] = 0.6f;
    e->material.color[2] = 0.4f;
    e->material.diffusion = 0.9f;
    e->material.specularity = 0.3f;
    e->material.glossiness = 8.0f;
    mesh_vertex_c* v = e->alloc_vertices(static_cast<uint32_t>(px * py));
    for (int i = 0; i < px * py; ++i)
        v[i].point = p + 3 * i;
    mesh_triangle_c* t = e->alloc_triangles(static_cast<uint32_t>(2 * w * h));
    int k = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            mesh_vertex_c* a = &v[y * px + x];
            mesh_vertex_c* b = &v[y * px + x + 1];
            mesh_vertex_c* c = &v[(y + 1) * px + x];
            mesh_vertex_c* d = &v[(y + 1) * px + x + 1];
            t[k].corners[0] = a, t[k].corners[1] = c, t[k].corners[2] = b, ++k;
            t[k].corners[0] = b, t[k].corners[1] = c, t[k].corners[2] = d, ++k;
        }
    e->compute_vertex_normals();
    mesh->add_element(e);
    return mesh;
}

// A scene with a camera and `lights` point lights of range 100.
inline std::unique_ptr<scene_c> make_scene(renderer_c* r, int lights)
{
    r->set_screen_size(1024, 768);
    auto scene = std::make_unique<scene_c>("bench", r);
    auto* camera = new camera_c("eye");
    camera->position = CVector3(0, 0, -40);
    scene->add_camera(camera);
    for (int i = 0; i < lights; ++i) {
        auto* l = new light_c("lamp");
        l->kind |= light_c::POINT | light_c::NO_SPECULAR_MAP;
        l->range = 100.0f;
        l->color[0] = l->color[1] = l->color[2] = 1.0f;
        l->position = CVector3(-10.0f + 20.0f * i, 5.0f, -20.0f);
        scene->add_light(l);
    }
    return scene;
}

// `count` grid meshes of `triangles` triangles each (a multiple of 2), laid out in rows over the view.
inline void add_mesh_field(scene_c& scene, renderer_c* r, int count, int triangles)
{
    const int columns = 25;
    for (int i = 0; i < count; ++i) {
        mesh_c* m = make_grid_mesh("tile", r, triangles / 2 / 5, 5, 1.0f);
        m->position = CVector3(-16.0f + 1.3f * (i % columns), -12.0f + 1.15f * (i / columns), 0.0f);
        scene.insert_object(m);
    }
}

} // namespace brkbench
