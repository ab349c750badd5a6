#pragma once
// The records of a mesh element that the renderer's primitives draw: vertices (one per distinct corner
// of an element), triangles and lines. The meshes fill them and light them; the renderer only reads
// them. A new record is all zero. Kept free of any drawing library so that every part of the engine
// can include it.

#include <cstdint>

#include "base/math/Matrix3.h"
#include "base/math/Matrix34.h"

struct mesh_vertex_c {
    float* point;         // into the mesh's point array: x, y, z in the mesh's own space
    float normal[3];      // mesh space
    float colour[3];      // used when the material's vertex colour flag is set
    float u, v;           // texture coordinates
    float lit_colour[6];  // diffuse red, green, blue, then specular red, green, blue (lighting step)
    uint32_t frame_stamp; // last frame in which a facing triangle used this vertex
};

struct mesh_triangle_c {
    float normal[3];
    float lit_colour[6]; // as a vertex's, for flat shading
    mesh_vertex_c* corners[3];
};

struct mesh_line_c {
    float normal[3];
    float lit_colour[6];
    mesh_vertex_c* ends[2];
};

// What an object that draws through the primitives offers the renderer when begin_object opens it:
// its transform from its own space to view space for this frame, the rotation part of it (for
// normals), and the matrix that turns its normals into reflection-map coordinates. Objects without
// it are drawn with the identity.
class view_transform_source_c {
public:
    virtual const CMatrix34& get_model_view_matrix() const = 0;
    virtual const CMatrix3& get_normal_matrix() const = 0;
    // Maps an own-space normal to spherical reflection-map coordinates, the map turned about Y by the
    // seam angle; through the world rotation when `world_coordinates`, else into the camera's view.
    virtual void get_reflection_matrix(CMatrix34& out, float seam_angle, bool world_coordinates) const = 0;

protected:
    ~view_transform_source_c() = default;
};

// The reflection-map matrix of a normal turned by `rotation`: then about Y by the seam angle, then
// scaled and offset into 0..1 (x to u, y to v downwards).
CMatrix34 reflection_map_matrix(const CMatrix3& rotation, float seam_angle);
