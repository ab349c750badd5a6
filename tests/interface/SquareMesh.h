#pragma once
// A flat square mesh for the HUD tests: two triangles in the z = 0 plane, x and y from -half to half,
// shown and seen by rays (a button, a tab, a stretch of ground once turned).

#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshElement.h"

namespace brktest {

inline mesh_c* make_square(const char* name, renderer_c* r, float half)
{
    auto* mesh = new mesh_c(name, r);
    float* p = mesh->alloc_points(4);
    const float corners[4][3] = {{-half, -half, 0}, {half, -half, 0}, {-half, half, 0}, {half, half, 0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            p[3 * i + k] = corners[i][k];
    auto* e = new mesh_c::triangle_mesh_c("face", r);
    mesh_vertex_c* v = e->alloc_vertices(4);
    for (int i = 0; i < 4; ++i)
        v[i].point = p + 3 * i;
    mesh_triangle_c* t = e->alloc_triangles(2);
    t[0].corners[0] = &v[0], t[0].corners[1] = &v[2], t[0].corners[2] = &v[1];
    t[1].corners[0] = &v[1], t[1].corners[1] = &v[2], t[1].corners[2] = &v[3];
    e->compute_vertex_normals();
    mesh->add_element(e);
    mesh->set_flags(true, true);
    return mesh;
}

} // namespace brktest
