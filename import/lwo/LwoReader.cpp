// The LightWave object reader: its frame, the first format and the steps both formats share.
#include "import/lwo/LwoReader.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/filesystem/MemoryFile.h"
#include "engine/maps/Map.h"
#include "engine/mesh/MeshElement.h"
#include "engine/render/Renderer.h"
#include "engine/texture/TextureDesc.h"
#include "import/common/PointFaceIndex.h"
#include "import/lwo/LwoRecords.h"

namespace {

// The first format's smoothing limit when a surface gives none: 89.5 degrees.
const float kDefaultSmoothingCosine = std::cos(1.562069680534925f);

} // namespace

// location_ holds a copy of the file name, and its c_str is handed to errors_ and form_, so those
// rely on it staying unchanged. form_ is set up over the file's bytes with the same 4 that is
// passed when top-level chunks are read.
lwo_reader_c::lwo_reader_c(const CMemoryFile& file)
    : location_(file.GetName().c_str()), errors_("Q5K", location_.c_str()), data_(file.GetData()), size_(file.GetSize())
{
    form_.init(location_.c_str(), data_, size_, nullptr, 4);
}

lwo_reader_c::~lwo_reader_c() = default;

// Reads the four bytes after the FORM header and compares them, raw, with the expected type.
bool lwo_reader_c::check_form(uint32_t type)
{
    // A form too short to hold its type is no object file (rather than a fault of one).
    if (form_.id() != iff_id("FORM") || form_.left() < 4)
        return false;
    uint32_t found;
    std::memcpy(&found, form_.read(4), 4);
    return found == type;
}

bool lwo_reader_c::check_lwob() { return check_form(iff_id("LWOB")); }
bool lwo_reader_c::check_lwo2() { return check_form(iff_id("LWO2")); }

// Case-insensitive; with repeated names the first surface wins.
lwo_reader_c::surface_c* lwo_reader_c::find_surface(const std::string& name) const
{
    for (const auto& s : surfaces_)
        if (strcasecmp(s->name.c_str(), name.c_str()) == 0)
            return s.get();
    return nullptr;
}

// Each point is three 4-byte floats, so a 120-byte chunk gives 10 points, and bytes past the last
// multiple of 12 are not read. has_points_ is set even when the mesh allocates nothing;
// point_count_ is then 0, so compute_normals stops at the first corner of the first kept polygon.
void lwo_reader_c::read_points(iff_chunk_reader_c& chunk, mesh_c& mesh)
{
    const uint32_t count = chunk.size() / 12;
    float* points = mesh.alloc_points(count);
    has_points_ = true;
    points_ = points;
    point_count_ = points ? count : 0;
    for (uint32_t i = 0; i < point_count_ * 3; ++i)
        points[i] = chunk.read_float();
}

// ---- first format -------------------------------------------------------------------------------

void lwo_reader_c::read_format1(mesh_c& mesh, bool antialiasing, bool mipmapping, int specular_map_size,
                                renderer_c* renderer)
{
    // Chunks are read in file order. read_polygons1 needs SRFS before it to resolve surface
    // numbers, and read_surface1 skips a surface that no polygon counts yet, so SURF chunks take
    // effect only after POLS.
    for (iff_chunk_reader_c chunk = form_.next_chunk(4); chunk.size() != 0; chunk = form_.next_chunk(4)) {
        const uint32_t id = chunk.id();
        if (id == iff_id("SRFS"))
            read_surface_names(chunk);
        else if (id == iff_id("PNTS"))
            read_points(chunk, mesh);
        else if (id == iff_id("POLS"))
            read_polygons1(chunk);
        else if (id == iff_id("SURF"))
            read_surface1(chunk, mipmapping, specular_map_size, renderer);
    }
    if (!has_points_)
        errors_.Fatal("List of points not found!");
    if (polygons_.empty())
        errors_.Fatal("List of polygons not found!");
    compute_normals("Point does not exist!");
    // The first format has no UV maps, so false keeps build_elements from looking for one.
    build_elements(mesh, antialiasing, false);
}

// Each surface gets the default smoothing limit, replaced only by an SMAN subchunk. One named
// exactly "Default" (case counts) starts grey at 200/255, about 0.78, with full diffusion.
void lwo_reader_c::read_surface_names(iff_chunk_reader_c& chunk)
{
    while (chunk.left() > 0) {
        auto surface = std::make_unique<surface_c>();
        surface->name = chunk.read_string();
        surface->smoothing_cosine = kDefaultSmoothingCosine;
        if (surface->name == "Default") {
            surface->material.color[0] = surface->material.color[1] = surface->material.color[2] = 200.0f / 255.0f;
            surface->material.diffusion = 1.0f;
        }
        surfaces_.push_back(std::move(surface));
    }
}

// Two passes: the first checks and counts every polygon before anything is stored, so a bad
// polygon stops the reading while polygons_ is still untouched.
void lwo_reader_c::read_polygons1(iff_chunk_reader_c& chunk)
{
    // Counting pass: only points, lines and triangles.
    std::size_t count = 0;
    while (chunk.left() > 0) {
        const uint16_t n = chunk.read_u16();
        if (n < 1 || n > 3)
            errors_.Fatal("Polygons not supported!");
        // Skips n 16-bit corners and the 16-bit surface number: 2n + 2 bytes, 8 for a triangle.
        chunk.skip(2u * n + 2u);
        ++count;
    }
    // Back to the start of the chunk for the second pass.
    chunk.rewind();
    forget_polygons();
    polygons_.assign(count, polygon_c{});
    for (polygon_c& p : polygons_) {
        p.count = chunk.read_u16();
        for (uint32_t k = 0; k < p.count; ++k)
            p.corners[k] = chunk.read_u16();
        // Surface numbers are 1-based: 2 selects surfaces_[1]. 0 or a negative number stops the
        // reading.
        const int surface = chunk.read_i16() - 1;
        if (surface < 0)
            errors_.Fatal("Detail polygons not supported!");
        if (static_cast<std::size_t>(surface) >= surfaces_.size())
            errors_.Fatal("Material does not exist!");
        p.surface = surfaces_[static_cast<std::size_t>(surface)].get();
        // Each polygon adds one to its surface's point, line or triangle count; read_surface1 and
        // build_elements rely on these counts.
        ++p.surface->count_of(p.count);
    }
}

// Clears the polygons and zeroes every surface's point, line and triangle counts, so the counts
// stay in step with the list that replaces the old one.
void lwo_reader_c::forget_polygons()
{
    polygons_.clear();
    for (const auto& surface : surfaces_)
        surface->point_count = surface->line_count = surface->triangle_count = 0;
}

// Unlike the second format, an unknown surface name stops the reading. Texture subchunks apply to
// the texture opened by the most recent CTEX or TTEX, and any other texture header makes them
// ignored until the next one. Maps are made from image file names rather than clips.
void lwo_reader_c::read_surface1(iff_chunk_reader_c& chunk, bool mipmapping, int specular_map_size,
                                 renderer_c* renderer)
{
    surface_c* surface = find_surface(chunk.read_string());
    if (surface == nullptr)
        errors_.Fatal("Material does not exist!");
    if (surface->polygon_count() == 0)
        return;

    enum { TEXTURE_NONE, TEXTURE_COLOUR, TEXTURE_TRANSPARENCY } current = TEXTURE_NONE;
    material_c& m = surface->material;
    texture_projection_c& projection = surface->projection;
    bool has_angle = false;
    float angle = 0.0f;
    for (iff_chunk_reader_c sub = chunk.next_chunk(2); sub.size() != 0; sub = chunk.next_chunk(2)) {
        const uint32_t id = sub.id();
        if (id == iff_id("COLR")) {
            // Three colour bytes scaled to 0..1: 255 gives 1.0.
            const unsigned char* c = sub.read(3);
            for (int i = 0; i < 3; ++i)
                m.color[i] = c[i] / 255.0f;
        } else if (id == iff_id("FLAG")) {
            // Flags only add: bit 0x1 sets full luminosity and the others set material flags;
            // nothing here clears a flag.
            const uint16_t flags = sub.read_u16();
            if (flags & 0x1)
                m.luminosity = 1.0f;
            if (flags & 0x4)
                m.flags |= material_c::SMOOTHING;
            if (flags & 0x8)
                m.flags |= material_c::COLOR_HIGHLIGHTS;
            if (flags & 0x100)
                m.flags |= material_c::DOUBLE_SIDED;
            if (flags & 0x200)
                m.flags |= material_c::ADDITIVE;
        } else if (id == iff_id("LUMI")) {
            // Fixed point over 256: 128 gives 0.5. This and the matching V-prefixed float subchunk
            // set the same field, so whichever comes last wins.
            m.luminosity = sub.read_i16() / 256.0f;
        } else if (id == iff_id("DIFF")) {
            m.diffusion = sub.read_i16() / 256.0f;
        } else if (id == iff_id("SPEC")) {
            m.specularity = sub.read_i16() / 256.0f;
        } else if (id == iff_id("REFL")) {
            m.reflectivity = sub.read_i16() / 256.0f;
        } else if (id == iff_id("TRAN")) {
            m.transparency = sub.read_i16() / 256.0f;
        } else if (id == iff_id("VLUM")) {
            m.luminosity = sub.read_float();
        } else if (id == iff_id("VDIF")) {
            m.diffusion = sub.read_float();
        } else if (id == iff_id("VSPC")) {
            m.specularity = sub.read_float();
        } else if (id == iff_id("VRFL")) {
            m.reflectivity = sub.read_float();
        } else if (id == iff_id("VTRN")) {
            m.transparency = sub.read_float();
        } else if (id == iff_id("GLOS")) {
            // Glossiness is half the stored integer.
            m.glossiness = sub.read_i16() * 0.5f;
        } else if (id == iff_id("RFLT")) {
            surface->reflection_mode = sub.read_u16();
        } else if (id == iff_id("RIMG")) {
            // "(none)" stands for no image and leaves the name unchanged.
            const std::string name = sub.read_file_name(true);
            if (name != "(none)")
                surface->reflection_image = name;
        } else if (id == iff_id("RSAN")) {
            m.reflection_seam_angle = sub.read_float();
        } else if (id == iff_id("SMAN")) {
            // Kept until the loop ends, so the last SMAN wins; without one the default from
            // read_surface_names stays.
            angle = sub.read_float();
            has_angle = true;
        } else if (id == iff_id("CTEX")) {
            current = TEXTURE_COLOUR;
            const std::string kind = sub.read_string();
            // Only the four image-map kinds are accepted; any other stops the reading.
            if (kind == "Planar Image Map")
                projection.kind = PROJECTION_PLANAR;
            else if (kind == "Cylindrical Image Map")
                projection.kind = PROJECTION_CYLINDRICAL;
            else if (kind == "Spherical Image Map")
                projection.kind = PROJECTION_SPHERICAL;
            else if (kind == "Cubic Image Map")
                projection.kind = PROJECTION_CUBIC;
            else
                errors_.Fatal("Unsupported map type!");
        } else if (id == iff_id("TTEX")) {
            current = TEXTURE_TRANSPARENCY;
        } else if (id == iff_id("DTEX") || id == iff_id("LTEX") || id == iff_id("RTEX") || id == iff_id("STEX")) {
            current = TEXTURE_NONE;
        } else if (id == iff_id("TIMG")) {
            const std::string name = sub.read_file_name(true);
            if (name != "(none)") {
                if (current == TEXTURE_COLOUR)
                    surface->colour_image = name;
                else if (current == TEXTURE_TRANSPARENCY)
                    surface->alpha_image = name;
            }
        } else if (current == TEXTURE_COLOUR) {
            // Axis, size, centre and wrap subchunks count only for the colour texture.
            if (id == iff_id("TFLG")) {
                const uint16_t flags = sub.read_u16();
                // The first axis bit set, checked X, then Y, then Z, decides; a TFLG with none of
                // them stops the reading. Bit 0x20 turns filtering on.
                if (flags & 0x1)
                    projection.axis = PROJECTION_AXIS_X;
                else if (flags & 0x2)
                    projection.axis = PROJECTION_AXIS_Y;
                else if (flags & 0x4)
                    projection.axis = PROJECTION_AXIS_Z;
                else
                    errors_.Fatal("Invalid axis!");
                if (flags & 0x20)
                    surface->filtering = true;
            } else if (id == iff_id("TSIZ")) {
                sub.read_vector(projection.size);
            } else if (id == iff_id("TCTR")) {
                sub.read_vector(projection.centre);
            } else if (id == iff_id("TFP0")) {
                projection.wrap_width = sub.read_float();
            } else if (id == iff_id("TFP1")) {
                projection.wrap_height = sub.read_float();
            }
        }
    }
    if (has_angle)
        surface->smoothing_cosine = std::cos(angle);
    // Maps are made only for surfaces with triangles; point and line elements drop them in
    // build_elements anyway.
    if (surface->triangle_count == 0 || renderer == nullptr)
        return;

    if (!surface->colour_image.empty()) {
        if (!surface->alpha_image.empty())
            m.set_color_map(
                new still_map_c(renderer, texture_desc_c(surface->colour_image.c_str(), surface->alpha_image.c_str(),
                                                         true, mipmapping, surface->filtering, false, false)));
        else
            m.set_color_map(new still_map_c(
                renderer, texture_desc_c(surface->colour_image.c_str(), mipmapping, surface->filtering, false, false)));
    }
    if (specular_map_size != 0 && (m.flags & material_c::SMOOTHING) && m.specularity > 0.1f)
        m.set_specular_map(new still_map_c(renderer, texture_desc_c(m.glossiness, specular_map_size)));
    if (!surface->reflection_image.empty() && (surface->reflection_mode == 2 || surface->reflection_mode == 3) &&
        m.reflectivity > 0.0f)
        m.set_reflection_map(new still_map_c(
            renderer, texture_desc_c(surface->reflection_image.c_str(), mipmapping, true, false, false)));
}

// ---- both formats ----------------------------------------------------------------------------------

void lwo_reader_c::compute_normals(const char* missing_point)
{
    // Reads point i's three coordinates; it is used only after the range check below.
    auto point_at = [this](uint32_t i) { return CVector3{points_[3 * i], points_[3 * i + 1], points_[3 * i + 2]}; };
    // First pass, per kept polygon: corners are range-checked; a line gets the normalised
    // direction of its midpoint from the origin, with its ends' own directions as corner normals
    // when smooth; a triangle gets the normalised cross product of its edges from corner 0.
    // Example: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
    for (polygon_c& p : polygons_) {
        if (p.count == 0 || p.surface == nullptr)
            continue;
        // One-point polygons are checked too: their element would refer past the point array.
        for (uint32_t k = 0; k < p.count; ++k)
            if (p.corners[k] >= point_count_)
                errors_.Fatal(missing_point);
        if (p.count == 1)
            continue;
        const bool smooth = (p.surface->material.flags & material_c::SMOOTHING) != 0;
        if (p.count == 2) {
            const CVector3 a = point_at(p.corners[0]), b = point_at(p.corners[1]);
            p.normal = normalised((a + b) * 0.5f);
            if (smooth) {
                p.corner_normals[0] = normalised(a);
                p.corner_normals[1] = normalised(b);
            }
        } else {
            const CVector3 p0 = point_at(p.corners[0]);
            p.normal = normalised((point_at(p.corners[1]) - p0).Cross(point_at(p.corners[2]) - p0));
        }
    }

    // Smooth triangles: the normals of the triangles around each corner that lie within the surface's
    // smoothing angle of this one.
    point_face_index_c around;
    // Indexes the triangles touching each point; polygons that are not tagged triangles report
    // UINT32_MAX for their corners. Every corner given here passed the range check above, which
    // would have stopped the reading otherwise.
    around.build(point_count_, static_cast<uint32_t>(polygons_.size()), [this](uint32_t f, int k) {
        const polygon_c& p = polygons_[f];
        return p.count == 3 && p.surface ? p.corners[k] : UINT32_MAX;
    });
    for (polygon_c& p : polygons_) {
        if (p.count != 3 || p.surface == nullptr)
            continue;
        const material_c& m = p.surface->material;
        // Flat triangles take the face normal at each corner only when the material reflects;
        // otherwise their corner normals are left as they are.
        if (!(m.flags & material_c::SMOOTHING)) {
            if (m.reflectivity > 0.0f)
                p.corner_normals[0] = p.corner_normals[1] = p.corner_normals[2] = p.normal;
            continue;
        }
        const float limit = p.surface->smoothing_cosine;
        // A neighbour counts when the cosine between its normal and this one is at least the
        // limit. With the default limit of 89.5 degrees, a neighbour 60 degrees away (cosine 0.5)
        // is summed and one 100 degrees away (about -0.17) is not.
        auto within_angle = [&p, limit](const polygon_c& g) { return g.normal.Dot(p.normal) >= limit; };
        for (int k = 0; k < 3; ++k)
            p.corner_normals[k] = normalised(around.normal_sum(p.corners[k], polygons_, within_angle));
    }
}

namespace {

// Point and line elements of a surface draw without its texture maps and from both sides.
void strip_maps_two_sided(material_c& m)
{
    m.set_color_map(nullptr);
    m.set_specular_map(nullptr);
    m.set_reflection_map(nullptr);
    m.flags |= material_c::DOUBLE_SIDED;
}

void copy3(float* out, const CVector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

// Makes up to three elements per surface, in tag order: points, lines and triangles, each with its
// own copy of the material. Each element is sized from the surface's counts, which must match the
// polygons whose count and surface select it; if either allocation gives null, the element is
// added empty.
void lwo_reader_c::build_elements(mesh_c& mesh, bool antialiasing, bool with_uv_maps)
{
    renderer_c* renderer = mesh.get_renderer();
    for (const auto& s : surfaces_) {
        surface_c& surface = *s;
        if (surface.point_count) {
            auto element = std::make_unique<mesh_c::point_mesh_c>(surface.name.c_str(), renderer);
            element->material = surface.material;
            material_c& m = element->material;
            strip_maps_two_sided(m);
            // Points are not smoothed. Antialiasing is only added here, whereas lines also clear
            // it when it is not asked for.
            m.flags &= ~material_c::SMOOTHING;
            if (antialiasing)
                m.flags |= material_c::ANTIALIASING;
            mesh_vertex_c* v = element->alloc_vertices(surface.point_count);
            mesh_vertex_c** list = element->alloc_points(surface.point_count);
            if (v && list) {
                for (const polygon_c& p : polygons_) {
                    if (p.count != 1 || p.surface != &surface)
                        continue;
                    // Each vertex keeps a pointer to its point's three floats in the mesh's array
                    // rather than a copy.
                    v->point = points_ + 3 * p.corners[0];
                    *list++ = v++;
                }
            }
            mesh.add_element(element.release());
        }
        if (surface.line_count) {
            auto element = std::make_unique<mesh_c::line_mesh_c>(surface.name.c_str(), renderer);
            element->material = surface.material;
            material_c& m = element->material;
            strip_maps_two_sided(m);
            if (antialiasing)
                m.flags |= material_c::ANTIALIASING;
            else
                m.flags &= ~material_c::ANTIALIASING;
            // Two new vertices per line, so lines share no vertices.
            mesh_vertex_c* v = element->alloc_vertices(surface.line_count * 2);
            mesh_line_c* line = element->alloc_lines(surface.line_count);
            if (v && line) {
                for (const polygon_c& p : polygons_) {
                    if (p.count != 2 || p.surface != &surface)
                        continue;
                    for (int k = 0; k < 2; ++k) {
                        v->point = points_ + 3 * p.corners[k];
                        copy3(v->normal, p.corner_normals[k]);
                        line->ends[k] = v++;
                    }
                    copy3(line->normal, p.normal);
                    ++line;
                }
            }
            mesh.add_element(element.release());
        }
        if (surface.triangle_count) {
            // Coordinates of a UV map, one pair per point.
            std::vector<float> table;
            // Only the second format looks up a UV map, and only for a surface whose texture block
            // chose projection mode 5.
            if (with_uv_maps && !surface.uv_map.empty()) {
                const uv_map_c* map = nullptr;
                for (const auto& candidate : uv_maps_)
                    if (strcasecmp(candidate->name.c_str(), surface.uv_map.c_str()) == 0) {
                        map = candidate.get();
                        break;
                    }
                if (map == nullptr) {
                    warn("UV mapping coordinates not found!");
                } else {
                    // Two floats per point, zero for points the map does not list; a point listed
                    // twice keeps its last pair.
                    table.assign(std::size_t{point_count_} * 2, 0.0f);
                    bool missing = false;
                    for (const auto& e : map->entries) {
                        // Entries past the point array are dropped, with one warning for the map.
                        if (e.point >= point_count_) {
                            missing = true;
                            continue;
                        }
                        table[2 * e.point] = e.u;
                        table[2 * e.point + 1] = e.v;
                    }
                    if (missing)
                        warn("Point not found!");
                }
            }
            auto element = std::make_unique<mesh_c::triangle_mesh_c>(surface.name.c_str(), renderer);
            element->material = surface.material;
            // Three new vertices per triangle, so triangles share no vertices.
            mesh_vertex_c* v = element->alloc_vertices(surface.triangle_count * 3);
            mesh_triangle_c* t = element->alloc_triangles(surface.triangle_count);
            if (v && t) {
                for (const polygon_c& p : polygons_) {
                    if (p.count != 3 || p.surface != &surface)
                        continue;
                    const float* corners[3];
                    float* uv[3];
                    for (int k = 0; k < 3; ++k) {
                        v->point = points_ + 3 * p.corners[k];
                        copy3(v->normal, p.corner_normals[k]);
                        if (!table.empty()) {
                            v->u = table[2 * p.corners[k]];
                            v->v = table[2 * p.corners[k] + 1];
                        }
                        corners[k] = v->point;
                        uv[k] = &v->u;
                        t->corners[k] = v++;
                    }
                    copy3(t->normal, p.normal);
                    // project_texture_coords receives the surface's projection, each corner's
                    // position and the address of each vertex's u.
                    project_texture_coords(surface.projection, uv, corners, 3);
                    ++t;
                }
            }
            mesh.add_element(element.release());
        }
    }
}

// Null means no warning, which lets the read_ methods return null when all went well.
void lwo_reader_c::warn(const char* message) const
{
    if (message)
        errors_.Warn(message);
}
