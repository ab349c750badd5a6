// The ASE reader's geometry objects, cameras and lights.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/math/Matrix3.h"
#include "engine/mesh/MeshElement.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/scene/Scene.h"
#include "import/ase/AseBlocks.h"
#include "import/ase/AseReader.h"
#include "import/common/PointFaceIndex.h"

namespace {

// Exact, case-sensitive comparison of a read word with a keyword.
bool is_ase_word(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }
// Degrees to radians, for the light cone angles.
constexpr double kAseDegToRad = 0.017453292519943295;

// The transposed inverse of the transform's rotation part, which carries normals; a rotation that
// cannot be inverted carries them unchanged.
CMatrix3 normal_matrix(const CMatrix34& m)
{
    // The first nine elements are taken as the 3x3 rotation part; c0, c1 and c2 are the cofactors
    // of its first row, so det expands along that row. For a uniform scale by 2, c0 = 4 and det =
    // 8, which gives 0.5 on the diagonal; the lengths this leaves are fixed by normalising
    // afterwards.
    const float* e = m.e;
    const double a = e[0], b = e[1], c = e[2], d = e[3], f = e[4], g = e[5], h = e[6], i = e[7], j = e[8];
    const double c0 = f * j - g * i, c1 = g * h - d * j, c2 = d * i - f * h;
    const double det = a * c0 + b * c1 + c * c2;
    CMatrix3 out = CMatrix3::Identity();
    // A determinant that is not finite or whose size is below 1e-30 counts as singular, and the
    // identity is returned.
    if (!std::isfinite(det) || std::fabs(det) < 1e-30)
        return out;
    // Cofactor matrix over the determinant is the inverse transposed.
    const double cof[9] = {
        c0, c1, c2, c * i - b * j, a * j - c * h, b * h - a * i, b * g - c * f, c * d - a * g, a * f - b * d};
    for (int k = 0; k < 9; ++k)
        out.e[k] = static_cast<float>(cof[k] / det);
    return out;
}

// Row vector times matrix: output component j sums v.x, v.y and v.z against column j of m.
CVector3 times(const CVector3& v, const CMatrix3& m)
{
    return {v.x * m.e[0] + v.y * m.e[3] + v.z * m.e[6], v.x * m.e[1] + v.y * m.e[4] + v.z * m.e[7],
            v.x * m.e[2] + v.y * m.e[5] + v.z * m.e[8]};
}

// A corner normal counts as given when any component reaches FLT_EPSILON in size; one left near
// zero is computed in build_mesh instead.
bool given(const CVector3& n)
{
    return std::fabs(n.x) >= FLT_EPSILON || std::fabs(n.y) >= FLT_EPSILON || std::fabs(n.z) >= FLT_EPSILON;
}

} // namespace

// One triangle as read: corner indices into the points, texture vertices and colour vertices, each
// stored in reverse of the file's corner order, plus the normals build_mesh fills and the face's
// material id and smoothing value.
struct ase_reader_c::face_c {
    uint32_t points[3] = {0, 0, 0};
    uint32_t tverts[3] = {0, 0, 0};
    uint32_t cverts[3] = {0, 0, 0};
    CVector3 normal;
    CVector3 corner_normals[3];
    uint32_t material_id = 0;
    uint32_t smoothing = 0;
};

// The arrays a *MESH block fills, in file numbering; each vertex list grows only by entries
// numbered exactly its current length.
struct ase_reader_c::mesh_data_c {
    std::vector<float> points; // x, y, z
    std::vector<float> tverts; // u, v
    std::vector<float> cverts; // r, g, b
    std::vector<face_c> faces;
    // Faces whose face normal the normals block accepted, and the corner slots of the last one.
    uint32_t face_normals = 0;
    // 3 means no face is open for vertex normals; 0 to 2 count the corners of normal_face already
    // used.
    int open_corner = 3;
    uint32_t normal_face = 0;
};

// Fills a transform from a *NODE_TM block; keywords it does not know are skipped.
void ase_reader_c::read_transform(transform_c& tm)
{
    walk_block([&](const char* word) {
        char text[kTokenSize];
        float v[3];
        if (is_ase_word(word, "*NODE_NAME")) {
            tm.name = read_quoted(text);
        } else if (word[0] == '*' && std::strncmp(word, "*TM_ROW", 7) == 0 && word[7] >= '0' && word[7] <= '3' &&
                   word[8] == 0) {
            // Rows 1 and 2 exchange, and within each row the second and third values.
            static const int kTarget[4] = {0, 2, 1, 3};
            // Only *TM_ROW0 to *TM_ROW3 with a single digit reach here; *TM_ROW2, for example,
            // maps through kTarget to 1 and is stored at elements 3 to 5.
            read_vector_yz(v);
            float* row = tm.matrix.e + 3 * kTarget[word[7] - '0'];
            row[0] = v[0], row[1] = v[1], row[2] = v[2];
        } else if (is_ase_word(word, "*TM_POS")) {
            read_vector_yz(tm.position);
        } else if (is_ase_word(word, "*TM_ROTAXIS")) {
            read_vector_yz(tm.rotation_axis);
        } else if (is_ase_word(word, "*TM_ROTANGLE")) {
            tm.rotation_angle = read_float();
        } else if (is_ase_word(word, "*TM_SCALE")) {
            read_vector_yz(tm.scale);
        } else if (is_ase_word(word, "*TM_SCALEAXIS")) {
            read_vector_yz(tm.scale_axis);
        } else if (is_ase_word(word, "*TM_SCALEAXISANG")) {
            tm.scale_axis_angle = read_float();
        }
    });
}

// The file must give lists in the order they are used: face entries are checked against the points
// already read, and texture and colour face entries against the vertices already read.
void ase_reader_c::read_mesh(mesh_data_c& mesh)
{
    // Counts only reserve room; no file can hold more entries than it has bytes.
    auto reserve = [this](auto& array, int32_t count, std::size_t width) {
        // A count is clamped to text_size_ before it is multiplied by the width. A claimed
        // 1,000,000,000 vertices in a 2000-byte text reserves 6000 floats, and zero or negative
        // counts reserve nothing.
        if (count > 0)
            array.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), text_size_) * width);
    };
    walk_block([&](const char* word) {
        char text[kTokenSize];
        if (is_ase_word(word, "*MESH_NUMVERTEX")) {
            reserve(mesh.points, read_int(), 3);
        } else if (is_ase_word(word, "*MESH_NUMFACES")) {
            reserve(mesh.faces, read_int(), 1);
        } else if (is_ase_word(word, "*MESH_NUMTVERTEX")) {
            reserve(mesh.tverts, read_int(), 2);
        } else if (is_ase_word(word, "*MESH_NUMCVERTEX")) {
            reserve(mesh.cverts, read_int(), 3);
        } else if (is_ase_word(word, "*MESH_VERTEX_LIST")) {
            walk_block([&](const char* w) {
                if (!is_ase_word(w, "*MESH_VERTEX"))
                    return;
                // The values are read before the number is checked, so a rejected entry still
                // leaves the reader after it.
                const int32_t i = read_int();
                float v[3];
                read_vector_yz(v);
                // Entries must be numbered 0, 1, 2 in order; a number other than the current count
                // drops that vertex.
                if (i < 0 || static_cast<std::size_t>(i) != mesh.points.size() / 3) {
                    warn("Invalid vertex number - vertex ignored!");
                    return;
                }
                mesh.points.insert(mesh.points.end(), v, v + 3);
            });
        } else if (is_ase_word(word, "*MESH_FACE_LIST")) {
            bool last_accepted = false;
            walk_block([&](const char* w) {
                if (is_ase_word(w, "*MESH_FACE")) {
                    // The word after *MESH_FACE is read and dropped; faces are kept in the order
                    // they arrive, whatever that word says.
                    read_word(text);
                    face_c f;
                    bool inside = true;
                    const std::size_t point_count = mesh.points.size() / 3;
                    // Each corner is a label word followed by an index, and corner k goes to slot
                    // 2 - k, which reverses the winding. One index outside the points read so far
                    // rejects the whole face.
                    for (int k = 0; k < 3; ++k) {
                        read_word(text);
                        const int32_t index = read_int();
                        if (index < 0 || static_cast<std::size_t>(index) >= point_count)
                            inside = false;
                        f.points[2 - k] = static_cast<uint32_t>(index);
                    }
                    // Smoothing and material id entries that follow apply to the face just read;
                    // when that face was rejected they are read and dropped.
                    last_accepted = inside;
                    if (inside)
                        mesh.faces.push_back(f);
                    else
                        warn("Vertex number out of range - face ignored!");
                } else if (is_ase_word(w, "*MESH_SMOOTHING")) {
                    const int32_t group = read_int();
                    if (last_accepted)
                        mesh.faces.back().smoothing = static_cast<uint32_t>(group);
                } else if (is_ase_word(w, "*MESH_MTLID")) {
                    const int32_t id = read_int();
                    if (last_accepted)
                        mesh.faces.back().material_id = static_cast<uint32_t>(id);
                }
            });
        } else if (is_ase_word(word, "*MESH_TVERTLIST")) {
            walk_block([&](const char* w) {
                if (!is_ase_word(w, "*MESH_TVERT"))
                    return;
                const int32_t i = read_int();
                float uv[2];
                read_uv(uv);
                if (i < 0 || static_cast<std::size_t>(i) != mesh.tverts.size() / 2) {
                    warn("Invalid texture vertex number - texture vertex ignored!");
                    return;
                }
                mesh.tverts.insert(mesh.tverts.end(), uv, uv + 2);
            });
        } else if (is_ase_word(word, "*MESH_NUMTVFACES") || is_ase_word(word, "*MESH_NUMCVFACES")) {
            const bool texture = is_ase_word(word, "*MESH_NUMTVFACES");
            // A count that differs from the number of faces kept only warns; nothing is resized.
            if (static_cast<std::size_t>(read_int()) != mesh.faces.size())
                warn(texture ? "Invalid number of texture faces!" : "Invalid number of color faces!");
        } else if (is_ase_word(word, "*MESH_TFACELIST") || is_ase_word(word, "*MESH_CFACELIST")) {
            const bool texture = is_ase_word(word, "*MESH_TFACELIST");
            const char* entry = texture ? "*MESH_TFACE" : "*MESH_CFACE";
            // The vertex count is taken when the list starts, so a face list that comes before its
            // vertices rejects every entry.
            const std::size_t vertex_count = texture ? mesh.tverts.size() / 2 : mesh.cverts.size() / 3;
            std::size_t seen = 0;
            walk_block([&](const char* w) {
                if (!is_ase_word(w, entry))
                    return;
                const int32_t i = read_int();
                int32_t index[3];
                for (int32_t& v : index)
                    v = read_int();
                // seen counts every entry, valid or not. An entry is accepted only when its number
                // equals its position in the list and names a kept face, so one misnumbered entry
                // does not shift the ones after it.
                const bool numbered =
                    i >= 0 && static_cast<std::size_t>(i) == seen && static_cast<std::size_t>(i) < mesh.faces.size();
                ++seen;
                if (!numbered) {
                    warn(texture ? "Invalid texture face number - texture face ignored!"
                                 : "Invalid color face number - color face ignored!");
                    return;
                }
                for (int32_t v : index)
                    if (v < 0 || static_cast<std::size_t>(v) >= vertex_count) {
                        warn(texture ? "Texture vertex number out of range - texture face ignored!"
                                     : "Color vertex number out of range - color face ignored!");
                        return;
                    }
                // Stored reversed, index[2] first, to match the reversed corners of the face.
                uint32_t* out = texture ? mesh.faces[i].tverts : mesh.faces[i].cverts;
                out[0] = static_cast<uint32_t>(index[2]);
                out[1] = static_cast<uint32_t>(index[1]);
                out[2] = static_cast<uint32_t>(index[0]);
            });
        } else if (is_ase_word(word, "*MESH_CVERTLIST")) {
            walk_block([&](const char* w) {
                if (!is_ase_word(w, "*MESH_VERTCOL"))
                    return;
                const int32_t i = read_int();
                float c[3];
                // Colours are read without the Y/Z exchange used for positions.
                read_vector(c);
                if (i < 0 || static_cast<std::size_t>(i) != mesh.cverts.size() / 3) {
                    warn("Invalid color vertex number - color vertex ignored!");
                    return;
                }
                mesh.cverts.insert(mesh.cverts.end(), c, c + 3);
            });
        } else if (is_ase_word(word, "*MESH_NORMALS")) {
            // Each *MESH_FACENORMAL opens its face for up to three following *MESH_VERTEXNORMAL
            // entries. The face normal's own vector is read but not kept, since build_mesh
            // computes face normals itself.
            std::size_t seen = 0;
            walk_block([&](const char* w) {
                float v[3];
                if (is_ase_word(w, "*MESH_FACENORMAL")) {
                    const int32_t i = read_int();
                    read_vector_yz(v);
                    const bool numbered = i >= 0 && static_cast<std::size_t>(i) == seen &&
                                          static_cast<std::size_t>(i) < mesh.faces.size();
                    ++seen;
                    if (!numbered) {
                        warn("Invalid face number - face normal ignored!");
                        // A rejected face normal closes the open face, so its vertex normals are
                        // dropped rather than given to the previous face.
                        mesh.open_corner = 3;
                        return;
                    }
                    mesh.normal_face = static_cast<uint32_t>(i);
                    mesh.open_corner = 0;
                } else if (is_ase_word(w, "*MESH_VERTEXNORMAL")) {
                    const int32_t p = read_int();
                    read_vector_yz(v);
                    // With no face open, or after three corners, the vector is read and dropped.
                    if (mesh.open_corner >= 3)
                        return;
                    // The file's corners a, b, c are the stored corners 2, 1, 0.
                    face_c& f = mesh.faces[mesh.normal_face];
                    // The first vertex normal goes to slot 2, the second to 1 and the third to 0;
                    // the slot is used up even when the point check below fails.
                    const int slot = 2 - mesh.open_corner++;
                    // The normal is kept only when its point number matches the point stored in
                    // that slot.
                    if (p < 0 || static_cast<uint32_t>(p) != f.points[slot]) {
                        warn("Invalid vertex number - vertex normal ignored!");
                        return;
                    }
                    f.corner_normals[slot] = CVector3{v[0], v[1], v[2]};
                }
            });
        }
    });
}

// Collects one geometry object's name, transform, mesh data, material reference, wireframe colour
// and shadow properties, then builds it. The sub-blocks may come in any order because nothing is
// built until the walk ends.
void ase_reader_c::read_geometry_object()
{
    std::string name;
    transform_c tm;
    mesh_data_c data;
    int32_t material_ref = -1;
    float wire_colour[3] = {0, 0, 0};
    uint32_t flags = 0;
    walk_block([&](const char* word) {
        char text[kTokenSize];
        if (is_ase_word(word, "*NODE_NAME"))
            name = read_quoted(text);
        else if (is_ase_word(word, "*NODE_TM"))
            read_transform(tm);
        else if (is_ase_word(word, "*MESH"))
            read_mesh(data);
        else if (is_ase_word(word, "*PROP_CASTSHADOW"))
            flags = read_int() ? flags | OBJECT_CASTS_SHADOWS : flags & ~OBJECT_CASTS_SHADOWS;
        else if (is_ase_word(word, "*PROP_RECVSHADOW"))
            flags = read_int() ? flags | OBJECT_RECEIVES_SHADOWS : flags & ~OBJECT_RECEIVES_SHADOWS;
        else if (is_ase_word(word, "*WIREFRAME_COLOR"))
            read_vector(wire_colour);
        else if (is_ase_word(word, "*MATERIAL_REF"))
            material_ref = read_int();
    });
    // An object with no points or no accepted faces adds nothing to the scene.
    if (data.points.empty() || data.faces.empty())
        return;
    build_mesh(name, tm, data, material_ref, wire_colour, flags);
}

// Picks the material, computes face and corner normals, and copies the points once. It then builds
// one triangle element per material that has faces, sets the shadow flags and inserts the mesh
// into the scene.
void ase_reader_c::build_mesh(const std::string& name, const transform_c& tm, mesh_data_c& data, int material_ref,
                              const float* wire_colour, uint32_t object_flags)
{
    // 1. The material.
    material_record_c* record = nullptr;
    material_record_c fallback;
    // A negative reference, such as the default -1, falls back silently; one past the end of the
    // material list warns first.
    if (material_ref >= 0) {
        if (static_cast<std::size_t>(material_ref) < materials_.size())
            record = materials_[static_cast<std::size_t>(material_ref)].get();
        else
            warn("Material not found - assuming default!");
    }
    // The fallback lives on this stack frame and takes the wireframe colour; record points to it
    // only until the function returns.
    if (record == nullptr) {
        fallback.name = "Default";
        material_c& m = fallback.material;
        std::memcpy(m.color, wire_colour, 3 * sizeof(float));
        m.diffusion = 1.0f;
        m.specularity = 0.045f;
        m.glossiness = 25.0f;
        m.flags |= material_c::SMOOTHING;
        record = &fallback;
    }
    const std::size_t sub_count = record->sub_materials.size();
    // A face's material id below the sub-material count picks that sub-material; any other id,
    // such as 5 with two sub-materials, uses the base record.
    auto record_of = [&](const face_c& f) {
        return f.material_id < sub_count ? record->sub_materials[f.material_id].get() : record;
    };

    // 2. Face normals.
    const uint32_t point_count = static_cast<uint32_t>(data.points.size() / 3);
    const float* p = data.points.data();
    auto point_at = [p](uint32_t i) { return CVector3{p[3 * i], p[3 * i + 1], p[3 * i + 2]}; };
    // Face indices were checked against the point count when read, and points are only ever
    // appended, so every lookup is in range. The normal is (p1 - p0) x (p2 - p0), normalised.
    for (face_c& f : data.faces) {
        const CVector3 p0 = point_at(f.points[0]);
        f.normal = normalised((point_at(f.points[1]) - p0).Cross(point_at(f.points[2]) - p0));
    }

    // 3. Corner normals.
    const CMatrix3 carry = normal_matrix(tm.matrix);
    point_face_index_c around;
    bool indexed = false;
    for (face_c& f : data.faces) {
        const material_c& m = record_of(f)->material;
        const bool smooth = (m.flags & material_c::SMOOTHING) != 0;
        // Faces whose material neither smooths nor reflects are skipped here and keep their corner
        // normals as read.
        if (!smooth && !(m.reflectivity > 0.0f))
            continue;
        for (int k = 0; k < 3; ++k) {
            // A normal from the file is carried by the transform and renormalised. A flat corner,
            // where the material is not smoothed or the smoothing value is 0, copies the face
            // normal. Otherwise the normals of the faces around the point are summed.
            if (given(f.corner_normals[k])) {
                f.corner_normals[k] = normalised(times(f.corner_normals[k], carry));
            } else if (!smooth || f.smoothing == 0) {
                f.corner_normals[k] = f.normal;
            } else {
                // The point-to-face index is built once, on the first corner that needs it.
                if (!indexed) {
                    around.build(point_count, static_cast<uint32_t>(data.faces.size()),
                                 [&data](uint32_t g, int c) { return data.faces[g].points[c]; });
                    indexed = true;
                }
                // Only faces with exactly the same smoothing value are summed, so faces with
                // values 1 and 3 that meet at a point do not blend.
                f.corner_normals[k] = normalised(around.normal_sum(
                    f.points[k], data.faces, [&f](const face_c& g) { return g.smoothing == f.smoothing; }));
            }
        }
    }

    // 4 and 5. Elements: the base material's faces first, then each sub-material's.
    auto mesh = std::make_unique<mesh_c>(name.c_str(), renderer_);
    // If the point array cannot be allocated, nothing is inserted and the unique_ptr frees the
    // mesh.
    float* points = mesh->alloc_points(point_count);
    if (points == nullptr)
        return;
    std::memcpy(points, data.points.data(), data.points.size() * sizeof(float));
    const std::size_t tvert_count = data.tverts.size() / 2, cvert_count = data.cverts.size() / 3;
    // Pass 0 takes the base material's faces, those with ids at or above the sub-material count,
    // and pass e takes sub-material e - 1. With two sub-materials, pass 0 takes ids 2 and up, pass
    // 1 id 0 and pass 2 id 1, matching record_of.
    for (std::size_t e = 0; e <= sub_count; ++e) {
        material_record_c* target = e == 0 ? record : record->sub_materials[e - 1].get();
        auto belongs = [&](const face_c& f) { return e == 0 ? f.material_id >= sub_count : f.material_id == e - 1; };
        uint32_t count = 0;
        for (const face_c& f : data.faces)
            count += belongs(f) ? 1 : 0;
        if (count == 0)
            continue;
        // The UV transform runs only when the material has an offset, a tiling other than 1 or a
        // nonzero angle.
        const bool turn = !(std::fabs(target->u_offset) < FLT_EPSILON && std::fabs(target->v_offset) < FLT_EPSILON &&
                            std::fabs(target->u_tiling - 1.0f) < FLT_EPSILON &&
                            std::fabs(target->v_tiling - 1.0f) < FLT_EPSILON && target->angle == 0.0f);
        const float cos_a = std::cos(target->angle), sin_a = std::sin(target->angle);
        auto element = std::make_unique<mesh_c::triangle_mesh_c>(target->name.c_str(), renderer_);
        element->material = target->material;
        // Three vertices per face, none shared; each vertex points into the mesh's point array for
        // its position.
        mesh_vertex_c* v = element->alloc_vertices(count * 3);
        mesh_triangle_c* t = element->alloc_triangles(count);
        // A failed allocation drops this element and moves on to the next.
        if (v == nullptr || t == nullptr)
            continue;
        for (const face_c& f : data.faces) {
            if (!belongs(f))
                continue;
            for (int k = 0; k < 3; ++k) {
                v->point = points + 3 * f.points[k];
                v->normal[0] = f.corner_normals[k].x;
                v->normal[1] = f.corner_normals[k].y;
                v->normal[2] = f.corner_normals[k].z;
                // Colour and UV are set only for indices inside the arrays read; a face with no
                // colour face entry keeps index 0 and so takes colour vertex 0.
                if (cvert_count && f.cverts[k] < cvert_count)
                    std::memcpy(v->colour, &data.cverts[3 * f.cverts[k]], 3 * sizeof(float));
                if (tvert_count && f.tverts[k] < tvert_count) {
                    float u = data.tverts[2 * f.tverts[k]], w = data.tverts[2 * f.tverts[k] + 1];
                    if (turn) {
                        // V is flipped, the pair is centred on 0.5 and offset, rotated by the
                        // angle, scaled by the tiling, then recentred and flipped back. With angle
                        // 0, u_tiling 2 and no offset, u = 0.75 gives x = 0.25 and then u = 1.0.
                        const float x = u - 0.5f - target->u_offset, y = (1.0f - w) - 0.5f - target->v_offset;
                        u = (x * cos_a - y * sin_a) * target->u_tiling + 0.5f;
                        w = 1.0f - ((x * sin_a + y * cos_a) * target->v_tiling + 0.5f);
                    }
                    v->u = u;
                    v->v = w;
                }
                t->corners[k] = v++;
            }
            t->normal[0] = f.normal.x;
            t->normal[1] = f.normal.y;
            t->normal[2] = f.normal.z;
            ++t;
        }
        mesh->add_element(element.release());
    }
    // 6.
    mesh->flags = (mesh->flags & ~(OBJECT_CASTS_SHADOWS | OBJECT_RECEIVES_SHADOWS)) | object_flags;
    // Ownership passes to the scene; the shadow bits set just above replace only those two bits of
    // the mesh's flags.
    scene_->insert_object(mesh.release());
}

// A *NODE_TM whose name contains ".Target" goes to target and any other to own; only own's
// position is used.
void ase_reader_c::read_camera_object()
{
    std::string name;
    char type[kTokenSize] = "";
    transform_c own, target;
    float fov = 0.7854f;
    walk_block([&](const char* word) {
        char text[kTokenSize];
        if (is_ase_word(word, "*NODE_NAME")) {
            name = read_quoted(text);
        } else if (is_ase_word(word, "*CAMERA_TYPE")) {
            read_word(type);
        } else if (is_ase_word(word, "*NODE_TM")) {
            transform_c tm;
            read_transform(tm);
            (tm.name.find(".Target") != std::string::npos ? target : own) = tm;
        } else if (is_ase_word(word, "*CAMERA_SETTINGS")) {
            walk_block([&](const char* w) {
                if (is_ase_word(w, "*CAMERA_FOV"))
                    fov = read_float();
            });
        }
    });
    auto camera = std::make_unique<camera_c>(name.c_str());
    camera->position.set(own.position[0], own.position[1], own.position[2]);
    camera->set_fov(fov * 0.75f);
    // An unknown camera type only warns; the camera is still added.
    if (strcasecmp(type, "Target") != 0 && strcasecmp(type, "Free") != 0)
        warn("Unsupported camera type!");
    scene_->add_camera(camera.release());
}

// Transforms are split on ".Target" as for cameras, and only own's position is used.
void ase_reader_c::read_light_object()
{
    std::string name;
    char type[kTokenSize] = "";
    transform_c own, target;
    bool shadows = false, on = true;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float intensity = 1.0f, hotspot = 43.0f, falloff = 45.0f;
    walk_block([&](const char* word) {
        char text[kTokenSize];
        if (is_ase_word(word, "*NODE_NAME")) {
            name = read_quoted(text);
        } else if (is_ase_word(word, "*LIGHT_TYPE")) {
            read_word(type);
        } else if (is_ase_word(word, "*NODE_TM")) {
            transform_c tm;
            read_transform(tm);
            (tm.name.find(".Target") != std::string::npos ? target : own) = tm;
        } else if (is_ase_word(word, "*LIGHT_SHADOWS")) {
            // Any shadow word other than "Off", compared without regard to case, turns shadows on.
            shadows = strcasecmp(read_word(text), "Off") != 0;
        } else if (is_ase_word(word, "*LIGHT_USELIGHT")) {
            on = read_int() != 0;
        } else if (is_ase_word(word, "*LIGHT_SETTINGS")) {
            walk_block([&](const char* w) {
                if (is_ase_word(w, "*LIGHT_COLOR"))
                    read_vector(colour);
                else if (is_ase_word(w, "*LIGHT_INTENS"))
                    intensity = read_float();
                else if (is_ase_word(w, "*LIGHT_HOTSPOT"))
                    hotspot = read_float();
                else if (is_ase_word(w, "*LIGHT_FALLOFF"))
                    falloff = read_float();
            });
        }
    });
    auto light = std::make_unique<light_c>(name.c_str());
    light->position.set(own.position[0], own.position[1], own.position[2]);
    std::memcpy(light->color, colour, sizeof colour);
    // A light switched off by *LIGHT_USELIGHT is still added, with intensity 0.
    light->intensity = on ? intensity : 0.0f;
    // The cone angle is the falloff, and the soft edge is the falloff minus the hotspot, both in
    // radians; the defaults 45 and 43 give about 0.785 and 0.035.
    light->cone_angle = static_cast<float>(falloff * kAseDegToRad);
    light->spot_edge = static_cast<float>((falloff - hotspot) * kAseDegToRad);
    // Omni becomes a point light, Target a spot and Directional a distant light; any other type
    // warns and stays distant.
    uint32_t kind = light_c::DISTANT;
    if (strcasecmp(type, "Omni") == 0)
        kind = light_c::POINT;
    else if (strcasecmp(type, "Target") == 0)
        kind = light_c::SPOT;
    else if (strcasecmp(type, "Directional") != 0)
        warn("Unsupported light type!");
    // Only the three type bits of kind are replaced and the other bits are kept; the shadow bit is
    // added afterwards.
    light->kind = (light->kind & ~(light_c::DISTANT | light_c::POINT | light_c::SPOT)) | kind;
    if (shadows)
        light->kind |= light_c::SHADOWS;
    scene_->add_light(light.release());
}
