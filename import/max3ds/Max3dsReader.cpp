/*
 * Reads a binary 3D Studio file held in memory into a scene: materials, triangle meshes, lights,
 * cameras, the ambient colour and the background colour. Every read goes through a cursor_c (a
 * pointer plus the bytes left), which take and need check against its bound. next_chunk splits a
 * cursor into one chunk's body and the rest, so each level of the nested chunk tree is walked by a
 * loop over next_chunk. load finds the main chunk, read_main checks the version and hands the
 * editor chunk to read_editor, which dispatches materials and named objects. Materials stay in
 * materials_ and are looked up by name when faces name them, so a material chunk must come before
 * the objects that use it.
 */
#include "import/max3ds/Max3dsReader.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/filesystem/MemoryFile.h"
#include "engine/maps/Map.h"
#include "engine/mesh/MeshElement.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/texture/TextureDesc.h"
#include "import/common/PointFaceIndex.h"

namespace {

// Scales a byte colour channel from 0..255 to 0..1: 255 gives about 1.0 and 128 gives about 0.502.
constexpr float k3dsByteToUnit = 0.003921569f;
constexpr double k3dsDegToRad = 0.017453292519943295;
constexpr char kEnd[] = "Unexpected end of file!";

enum : uint16_t {
    CHUNK_MAIN = 0x4D4D,
    CHUNK_VERSION = 0x0002,
    CHUNK_COLOR_F = 0x0010,
    CHUNK_COLOR_24 = 0x0011,
    CHUNK_LIN_COLOR_24 = 0x0012,
    CHUNK_LIN_COLOR_F = 0x0013,
    CHUNK_PERCENT_I = 0x0030,
    CHUNK_EDITOR = 0x3D3D,
    CHUNK_MESH_VERSION = 0x3D3E,
    CHUNK_BACKGROUND = 0x1200,
    CHUNK_USE_BACKGROUND = 0x1201,
    CHUNK_AMBIENT = 0x2100,
    CHUNK_MATERIAL = 0xAFFF,
    CHUNK_OBJECT = 0x4000,
    CHUNK_TRIANGLES = 0x4100,
    CHUNK_POINTS = 0x4110,
    CHUNK_FACES = 0x4120,
    CHUNK_FACE_MATERIAL = 0x4130,
    CHUNK_TEXCOORDS = 0x4140,
    CHUNK_SMOOTHING = 0x4150,
    CHUNK_LIGHT = 0x4600,
    CHUNK_SPOTLIGHT = 0x4610,
    CHUNK_LIGHT_OFF = 0x4620,
    CHUNK_SPOT_ROLL = 0x4656,
    CHUNK_LIGHT_INTENSITY = 0x465B,
    CHUNK_CAMERA = 0x4700,
    CHUNK_MAT_NAME = 0xA000,
    CHUNK_MAT_DIFFUSE = 0xA020,
    CHUNK_MAT_SPECULAR = 0xA030,
    CHUNK_MAT_SHININESS = 0xA040,
    CHUNK_MAT_SHIN_STRENGTH = 0xA041,
    CHUNK_MAT_TRANSPARENCY = 0xA050,
    CHUNK_MAT_TWO_SIDED = 0xA081,
    CHUNK_MAT_ADDITIVE = 0xA083,
    CHUNK_MAT_SELF_ILLUM = 0xA084,
    CHUNK_MAT_WIRE_SIZE = 0xA087,
    CHUNK_MAT_WIRE_ABSOLUTE = 0xA08E,
    CHUNK_MAT_SHADING = 0xA100,
    CHUNK_MAT_TEXTURE = 0xA200,
    CHUNK_MAT_OPACITY = 0xA210,
    CHUNK_MAT_REFLECTION = 0xA220,
    CHUNK_MAT_AUTO_REFLECTION = 0xA310,
    CHUNK_MAT_TEXTURE2 = 0xA33A,
    CHUNK_MAP_PERCENT = 0xA252,
    CHUNK_MAP_NAME = 0xA300,
    CHUNK_MAP_U_SCALE = 0xA354,
    CHUNK_MAP_V_SCALE = 0xA356,
    CHUNK_MAP_U_OFFSET = 0xA358,
    CHUNK_MAP_V_OFFSET = 0xA35A,
};

// A direction's heading and pitch; a direction that is not a number gives 0.
void aim(entity_c& entity, const CVector3& d)
{
    // The heading comes from the horizontal components only; d = (1, 0, 1) gives pi/4. The pitch
    // is negated, so d = (0, 1, 0) gives a heading of 0 and a pitch of -pi/2.
    const float heading = std::atan2(d.x, d.z);
    const float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    // atan2 of a NaN component gives NaN, so this test catches a direction that is not a number.
    entity.rotation.x = std::isfinite(heading) ? heading : 0.0f;
    entity.rotation.y = std::isfinite(pitch) ? pitch : 0.0f;
}

float radians(float degrees) { return static_cast<float>(degrees * k3dsDegToRad); }

// Exact float equality: (0.5, 0.5, 0.5) counts as grey, but (0.5, 0.5, 0.51) does not.
bool is_grey(const float* c) { return c[0] == c[1] && c[0] == c[2]; }

} // namespace

// One file triangle during loading. The corners index the mesh's point array. The corner normals
// are filled by smoothing group before the triangles are copied into the per-material elements.
struct max3ds_reader_c::face_c {
    uint32_t corners[3];
    CVector3 normal;
    CVector3 corner_normals[3];
    material_record_c* material = nullptr;
    uint32_t smoothing = 0;
    bool u_wrap = false;
};

max3ds_reader_c::max3ds_reader_c(const CMemoryFile& file)
    : data_(file.GetData()), size_(file.GetSize()), location_(file.GetName().c_str()),
      errors_("Q5K", location_.c_str()), directory_(file.GetName())
{}

max3ds_reader_c::~max3ds_reader_c() = default;

bool max3ds_reader_c::check_magic(const unsigned char* data, std::size_t size)
{
    // Needs at least a full 6-byte chunk header, and the first two bytes, read little-endian, must
    // be the main chunk id.
    return data != nullptr && size >= 6 && (data[0] | data[1] << 8) == CHUNK_MAIN;
}

// ---- bounded readers --------------------------------------------------------------------------

const unsigned char* max3ds_reader_c::take(cursor_c& c, std::size_t n) const
{
    // Every bounded read passes through here, so a length field that runs past the cursor's end
    // goes to errors_.Fatal instead of reading out of range.
    if (n > c.left)
        errors_.Fatal(kEnd);
    const unsigned char* p = c.p;
    c.p += n;
    c.left -= n;
    return p;
}

// Checks a whole array's size once before element-by-element reads, without moving the cursor.
void max3ds_reader_c::need(const cursor_c& c, std::size_t n) const
{
    if (n > c.left)
        errors_.Fatal(kEnd);
}

uint16_t max3ds_reader_c::read_u16(cursor_c& c) const
{
    const unsigned char* p = take(c, 2);
    // Assembled byte by byte, so the file is read as little-endian whatever the host's byte order.
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t max3ds_reader_c::read_u32(cursor_c& c) const
{
    const unsigned char* p = take(c, 4);
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

float max3ds_reader_c::read_float(cursor_c& c) const
{
    // The float's bits are read as a little-endian integer and copied into the float with memcpy.
    const uint32_t bits = read_u32(c);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void max3ds_reader_c::read_vector(cursor_c& c, float* v) const
{
    v[0] = read_float(c);
    v[1] = read_float(c);
    v[2] = read_float(c);
}

std::string max3ds_reader_c::read_name(cursor_c& c) const
{
    // The name must end with a NUL inside the cursor's bounds. The terminator is consumed as well,
    // so the cursor lands on the byte after it.
    const void* end = std::memchr(c.p, 0, c.left);
    if (end == nullptr)
        errors_.Fatal(kEnd);
    const std::size_t n = static_cast<const unsigned char*>(end) - c.p;
    std::string name(reinterpret_cast<const char*>(c.p), n);
    take(c, n + 1);
    return name;
}

uint16_t max3ds_reader_c::next_chunk(cursor_c& level, cursor_c& data) const
{
    // Fewer than 6 bytes cannot hold a header: the loop sees 0 and stops, and any trailing bytes
    // are ignored. A chunk whose id is 0 also ends every while loop built on this call.
    if (level.left < 6)
        return 0;
    const uint16_t id = read_u16(level);
    const uint32_t length = read_u32(level);
    // The length counts the 6-byte header. A length under 6, or a body larger than what is left in
    // the parent, is fatal.
    if (length < 6 || length - 6 > level.left)
        errors_.Fatal(kEnd);
    // data covers just the chunk body, and level moves past it. Example: with 20 bytes left and a
    // length of 14, data gets 8 bytes and level keeps 6.
    data.p = level.p;
    data.left = length - 6;
    take(level, length - 6);
    return id;
}

void max3ds_reader_c::read_color_chunk(cursor_c c, float* colour) const
{
    // The colour stays black if the block holds no colour sub-chunk.
    colour[0] = colour[1] = colour[2] = 0.0f;
    cursor_c sub;
    while (uint16_t id = next_chunk(c, sub)) {
        if (id == CHUNK_COLOR_F || id == CHUNK_LIN_COLOR_F) {
            read_vector(sub, colour);
        } else if (id == CHUNK_COLOR_24 || id == CHUNK_LIN_COLOR_24) {
            const unsigned char* p = take(sub, 3);
            for (int i = 0; i < 3; ++i)
                colour[i] = p[i] * k3dsByteToUnit;
        } else {
            // Unknown sub-chunks are skipped without touching the colour or ending the scan.
            continue;
        }
        // The gamma-corrected forms only stand in until a plain colour is found.
        if (id == CHUNK_COLOR_F || id == CHUNK_COLOR_24)
            return;
    }
}

// Returns the first integer percentage sub-chunk, or 0 if there is none.
int max3ds_reader_c::read_percentage(cursor_c c) const
{
    cursor_c sub;
    while (uint16_t id = next_chunk(c, sub))
        if (id == CHUNK_PERCENT_I)
            return read_i16(sub);
    return 0;
}

// ---- main and editor chunks ---------------------------------------------------------------------

void max3ds_reader_c::load(scene_c& scene, renderer_c* renderer)
{
    scene_ = &scene;
    renderer_ = renderer;
    // The cursor is taken by value in the helpers, so each level works on its own copy of the
    // bounds.
    cursor_c top{data_, size_};
    cursor_c data;
    while (uint16_t id = next_chunk(top, data)) {
        if (id == CHUNK_MAIN) {
            read_main(data);
            // Only the first main chunk is read; anything after it is ignored.
            break;
        }
    }
}

void max3ds_reader_c::read_main(cursor_c main)
{
    cursor_c data;
    while (uint16_t id = next_chunk(main, data)) {
        if (id == CHUNK_VERSION) {
            if (read_i16(data) != 3)
                errors_.Fatal("Invalid file version!");
        } else if (id == CHUNK_EDITOR) {
            read_editor(data);
        }
    }
}

void max3ds_reader_c::read_editor(cursor_c editor)
{
    // The background is collected here and stored only at the end. A use-background chunk anywhere
    // in the editor block therefore applies it, whether it comes before or after the colour.
    float background[3] = {0.0f, 0.0f, 0.0f};
    bool use_background = false;
    cursor_c data;
    while (uint16_t id = next_chunk(editor, data)) {
        switch (id) {
        case CHUNK_MESH_VERSION:
            if (read_i16(data) != 3)
                errors_.Fatal("Invalid file version!");
            break;
        case CHUNK_BACKGROUND: read_color_chunk(data, background); break;
        case CHUNK_USE_BACKGROUND: use_background = true; break;
        case CHUNK_AMBIENT: read_color_chunk(data, scene_->ambient_color); break;
        case CHUNK_MATERIAL: read_material(data); break;
        case CHUNK_OBJECT: read_named_object(data); break;
        default: break;
        }
    }
    if (use_background)
        std::memcpy(scene_->background_color, background, sizeof background);
}

void max3ds_reader_c::read_named_object(cursor_c object)
{
    // The object's name comes first in the block, before its sub-chunks.
    const std::string name = read_name(object);
    cursor_c data;
    while (uint16_t id = next_chunk(object, data)) {
        // The first triangles, light or camera sub-chunk decides what the object is. A triangle
        // block with no points or no faces frees its mesh, and the scan goes on to later
        // sub-chunks.
        if (id == CHUNK_TRIANGLES) {
            auto mesh = std::make_unique<mesh_c>(name.c_str(), renderer_);
            if (read_triangle_object(data, *mesh)) {
                // release hands ownership to the scene only after a successful read.
                scene_->insert_object(mesh.release());
                return;
            }
        } else if (id == CHUNK_LIGHT) {
            read_light(data, name);
            return;
        } else if (id == CHUNK_CAMERA) {
            read_camera(data, name);
            return;
        }
    }
}

// ---- materials ------------------------------------------------------------------------------------

max3ds_reader_c::material_record_c* max3ds_reader_c::find_material(const char* name) const
{
    // Case-insensitive, and the first match wins.
    for (const auto& record : materials_)
        if (strcasecmp(record->name.c_str(), name) == 0)
            return record.get();
    return nullptr;
}

std::string max3ds_reader_c::read_map(cursor_c c, material_record_c& record, int& percentage) const
{
    // A map without a percentage sub-chunk counts as 100 percent.
    percentage = 100;
    std::string name;
    cursor_c sub;
    while (uint16_t id = next_chunk(c, sub)) {
        switch (id) {
        case CHUNK_PERCENT_I:
        case CHUNK_MAP_PERCENT: percentage = read_i16(sub); break;
        case CHUNK_MAP_NAME: {
            std::string text = read_name(sub);
            // An empty name does not replace an earlier non-empty one.
            if (!text.empty())
                name = std::move(text);
            break;
        }
        // The tiling and offset go into the material record, not the map. Whichever map is read
        // last sets them for the whole material.
        case CHUNK_MAP_U_SCALE: record.u_scale = read_float(sub); break;
        case CHUNK_MAP_V_SCALE: record.v_scale = read_float(sub); break;
        case CHUNK_MAP_U_OFFSET: record.u_offset = read_float(sub); break;
        case CHUNK_MAP_V_OFFSET: record.v_offset = read_float(sub); break;
        default: break;
        }
    }
    // A percentage under 1 drops the map's name but still reports the percentage to the caller.
    return percentage >= 1 ? name : std::string();
}

void max3ds_reader_c::read_material(cursor_c block)
{
    material_record_c* record = nullptr;
    float diffuse[3] = {0.0f, 0.0f, 0.0f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float glossiness = 0.0f, shine_strength = 0.0f, transparency = 0.0f, luminosity = 0.0f;
    float wire_size = 0.0f, reflection_strength = 0.0f;
    bool double_sided = false, additive = false, wire_absolute = false;
    int shading = 0;
    std::string texture, opacity, reflection;

    cursor_c data;
    while (uint16_t id = next_chunk(block, data)) {
        // A name that is already known reuses that record, so its material is written again from
        // this block.
        if (id == CHUNK_MAT_NAME) {
            const std::string name = read_name(data);
            record = find_material(name.c_str());
            if (record == nullptr) {
                materials_.push_back(std::make_unique<material_record_c>());
                record = materials_.back().get();
                record->name = name;
            }
            continue;
        }
        // Property chunks that come before any name chunk are skipped.
        if (record == nullptr)
            continue;
        int percentage = 0;
        switch (id) {
        case CHUNK_MAT_DIFFUSE: read_color_chunk(data, diffuse); break;
        case CHUNK_MAT_SPECULAR: read_color_chunk(data, specular); break;
        case CHUNK_MAT_SHININESS: glossiness = static_cast<float>(read_percentage(data)); break;
        case CHUNK_MAT_SHIN_STRENGTH: shine_strength = read_percentage(data) / 100.0f; break;
        case CHUNK_MAT_TRANSPARENCY: transparency = read_percentage(data) / 100.0f; break;
        case CHUNK_MAT_TWO_SIDED: double_sided = true; break;
        case CHUNK_MAT_ADDITIVE: additive = true; break;
        case CHUNK_MAT_SELF_ILLUM: luminosity = read_percentage(data) / 100.0f; break;
        case CHUNK_MAT_WIRE_SIZE: wire_size = read_float(data); break;
        case CHUNK_MAT_WIRE_ABSOLUTE: wire_absolute = true; break;
        case CHUNK_MAT_SHADING: shading = read_i16(data); break;
        case CHUNK_MAT_TEXTURE: texture = read_map(data, *record, percentage); break;
        case CHUNK_MAT_OPACITY: opacity = read_map(data, *record, percentage); break;
        case CHUNK_MAT_REFLECTION:
            reflection = read_map(data, *record, percentage);
            reflection_strength = percentage / 100.0f;
            break;
        // An automatic-reflection chunk clears the reflection map name but keeps
        // reflection_strength.
        case CHUNK_MAT_AUTO_REFLECTION: reflection.clear(); break;
        // The second texture map is used only when no first texture has been read by this point.
        case CHUNK_MAT_TEXTURE2:
            if (texture.empty())
                texture = read_map(data, *record, percentage);
            break;
        default: break;
        }
    }
    if (record == nullptr)
        return;

    material_c& m = record->material;
    std::memcpy(m.color, diffuse, sizeof diffuse);
    m.diffusion = 1.0f;
    // The specular colour's weighted sum times the shine strength. Example: a white specular at 50
    // percent strength gives 1.0 × 0.5 = 0.5.
    m.specularity = (0.3f * specular[0] + 0.59f * specular[1] + 0.11f * specular[2]) * shine_strength;
    m.glossiness = glossiness;
    m.luminosity = luminosity;
    if (double_sided)
        m.flags |= material_c::DOUBLE_SIDED;
    // Shading modes above 1 turn on smoothing, which read_triangle_object uses to pick face or
    // averaged corner normals.
    if (shading > 1)
        m.flags |= material_c::SMOOTHING;

    const bool mipmapping = (scene_->flags & SCENE_MIPMAPPING) != 0;
    if (!texture.empty()) {
        // When a texture is present and the specular colour is not grey, the specular colour
        // replaces the diffuse colour, and the full shine strength becomes the specularity.
        if (!is_grey(specular)) {
            std::memcpy(m.color, specular, sizeof specular);
            m.specularity = shine_strength;
            m.flags |= material_c::COLOR_HIGHLIGHTS;
        }
        // Maps are made only when a renderer was passed. Without one, the material keeps only its
        // numeric properties.
        if (renderer_) {
            if (!opacity.empty())
                m.set_color_map(new still_map_c(renderer_, texture_desc_c(texture.c_str(), opacity.c_str(), false,
                                                                          mipmapping, true, false, false)));
            else
                m.set_color_map(
                    new still_map_c(renderer_, texture_desc_c(texture.c_str(), mipmapping, true, false, false)));
        }
    }
    // A generated specular map needs the scene flag, a smoothed material, a specularity over 0.1
    // and a renderer.
    if ((scene_->flags & SCENE_SPECULAR_MAPS) && (m.flags & material_c::SMOOTHING) && m.specularity > 0.1f && renderer_)
        m.set_specular_map(new still_map_c(renderer_, texture_desc_c(m.glossiness, scene_->specular_map_size)));
    if (reflection_strength > 0.0f) {
        m.reflectivity = reflection_strength;
        if (!reflection.empty() && renderer_)
            m.set_reflection_map(
                new still_map_c(renderer_, texture_desc_c(reflection.c_str(), mipmapping, true, false, false)));
    }
    // Additive materials take the additive flag instead of a transparency value.
    if (transparency > 0.0f) {
        if (additive)
            m.flags |= material_c::ADDITIVE;
        else
            m.transparency = transparency;
    }
    // The wire size is applied only when the wire-absolute chunk was absent.
    if (!wire_absolute)
        m.point_size = wire_size;
}

max3ds_reader_c::material_record_c* max3ds_reader_c::default_material()
{
    // Made once and then found by name. Because the lookup ignores case, a file material named
    // "default" is reused here.
    if (material_record_c* record = find_material("Default"))
        return record;
    materials_.push_back(std::make_unique<material_record_c>());
    material_record_c* record = materials_.back().get();
    record->name = "Default";
    material_c& m = record->material;
    m.color[0] = m.color[1] = m.color[2] = 0.698f;
    m.flags |= material_c::SMOOTHING;
    m.diffusion = 1.0f;
    m.specularity = 0.71f;
    m.glossiness = 50.0f;
    // The generated specular map uses the same gloss value of 50 as the material.
    if ((scene_->flags & SCENE_SPECULAR_MAPS) && renderer_)
        m.set_specular_map(new still_map_c(renderer_, texture_desc_c(50.0f, scene_->specular_map_size)));
    return record;
}

// ---- triangle objects ----------------------------------------------------------------------------

bool max3ds_reader_c::read_triangle_object(cursor_c object, mesh_c& mesh)
{
    std::vector<face_c> faces;
    std::vector<float> uvs; // two a point
    uint32_t point_count = 0;
    float* points = nullptr;

    cursor_c data;
    while (uint16_t id = next_chunk(object, data)) {
        if (id == CHUNK_POINTS) {
            // Counts are 16-bit, so one block holds at most 65535 points, faces or coordinates.
            const uint16_t count = read_u16(data);
            // The whole array is bounds-checked and taken before any values are parsed.
            const unsigned char* raw = take(data, std::size_t{count} * 12);
            cursor_c values{raw, std::size_t{count} * 12};
            points = mesh.alloc_points(count);
            // If the mesh cannot allocate its points, point_count stays 0 and the object is
            // rejected below.
            point_count = points ? count : 0;
            for (uint32_t i = 0; i < point_count; ++i) {
                float v[3];
                read_vector(values, v);
                points[3 * i] = v[0];
                // The second and third components are swapped as the points are stored.
                points[3 * i + 1] = v[2];
                points[3 * i + 2] = v[1];
            }
        } else if (id == CHUNK_FACES) {
            const uint16_t count = read_u16(data);
            need(data, std::size_t{count} * 8);
            faces.assign(count, face_c{});
            for (face_c& f : faces) {
                const uint16_t a = read_u16(data), b = read_u16(data), c = read_u16(data);
                const uint16_t flags = read_u16(data);
                // The corners are stored in reverse order. Swapping two axes mirrors the geometry,
                // and reversing the winding keeps the cross-product normal below on the same side
                // of the face.
                f.corners[0] = c;
                f.corners[1] = b;
                f.corners[2] = a;
                // The face flag bit that sets u_wrap is used by the texture seam fix-up near the
                // end.
                f.u_wrap = (flags & 0x0008) != 0;
            }
            cursor_c sub;
            // Material and smoothing sub-chunks follow the face list inside the same chunk, so the
            // face count is already known when they are read.
            while (uint16_t sub_id = next_chunk(data, sub)) {
                if (sub_id == CHUNK_FACE_MATERIAL) {
                    const std::string name = read_name(sub);
                    material_record_c* record = find_material(name.c_str());
                    // Faces may only name a material defined earlier in the file.
                    if (record == nullptr)
                        errors_.Fatal(name.c_str(), "Material does not exist!");
                    const uint16_t n = read_u16(sub);
                    for (uint16_t i = 0; i < n; ++i) {
                        const uint16_t face = read_u16(sub);
                        if (face >= faces.size())
                            errors_.Fatal("Face does not exist!");
                        faces[face].material = record;
                    }
                } else if (sub_id == CHUNK_SMOOTHING) {
                    // One 32-bit smoothing word per face, checked as a block before reading.
                    need(sub, faces.size() * 4);
                    for (face_c& f : faces)
                        f.smoothing = read_u32(sub);
                }
            }
        } else if (id == CHUNK_TEXCOORDS) {
            const uint16_t count = read_u16(data);
            need(data, std::size_t{count} * 8);
            // Two floats per point, indexed by point number rather than by face corner.
            uvs.resize(std::size_t{count} * 2);
            for (float& value : uvs)
                value = read_float(data);
        }
    }
    // An object with no points or no faces is reported as not read, and no mesh is kept for it.
    if (point_count == 0 || faces.empty())
        return false;

    material_record_c* fallback = nullptr;
    for (face_c& f : faces) {
        if (f.material == nullptr) {
            // The default material is looked up or created only if some face actually lacks a
            // material.
            if (fallback == nullptr)
                fallback = default_material();
            f.material = fallback;
        }
    }

    // Face normals, then corner normals by smoothing word.
    auto point_at = [points](uint32_t i) { return CVector3{points[3 * i], points[3 * i + 1], points[3 * i + 2]}; };
    for (face_c& f : faces) {
        // Corner indices are checked here, before any point is read through them.
        for (uint32_t corner : f.corners)
            if (corner >= point_count)
                errors_.Fatal("Point does not exist!");
        const CVector3 p0 = point_at(f.corners[0]);
        // (p1 − p0) × (p2 − p0), normalised.
        f.normal = normalised((point_at(f.corners[1]) - p0).Cross(point_at(f.corners[2]) - p0));
    }
    point_face_index_c around;
    // Builds, for each point, the list of faces that use it, so that normal_sum can add up the
    // normals of the faces around a corner.
    around.build(point_count, static_cast<uint32_t>(faces.size()),
                 [&faces](uint32_t f, int k) { return faces[f].corners[k]; });
    for (face_c& f : faces) {
        const material_c& m = f.material->material;
        if (!(m.flags & material_c::SMOOTHING)) {
            // Unsmoothed materials get flat corner normals only when they are reflective.
            if (m.reflectivity > 0.0f)
                f.corner_normals[0] = f.corner_normals[1] = f.corner_normals[2] = f.normal;
        } else if (f.smoothing == 0) {
            f.corner_normals[0] = f.corner_normals[1] = f.corner_normals[2] = f.normal;
        } else {
            // Only faces with exactly the same smoothing word are averaged, not faces that merely
            // share a group bit.
            auto same_group = [&f](const face_c& g) { return g.smoothing == f.smoothing; };
            for (int k = 0; k < 3; ++k)
                f.corner_normals[k] = normalised(around.normal_sum(f.corners[k], faces, same_group));
        }
    }

    // One element per material, in list order.
    for (auto& record : materials_)
        record->face_count = 0;
    // The counts are reset first because the records outlive each object, so earlier meshes'
    // counts would otherwise carry over.
    for (const face_c& f : faces)
        ++f.material->face_count;
    // Corners whose point index is at or beyond this count keep whatever u and v the vertex
    // already had.
    const uint32_t uv_count = static_cast<uint32_t>(uvs.size() / 2);
    for (auto& record : materials_) {
        if (record->face_count == 0)
            continue;
        // A tiling of 0 would give coordinates that are not numbers: it counts as 1.
        const float u_scale = record->u_scale != 0.0f ? record->u_scale : 1.0f;
        const float v_scale = record->v_scale != 0.0f ? record->v_scale : 1.0f;
        auto element = std::make_unique<mesh_c::triangle_mesh_c>(record->name.c_str(), renderer_);
        element->material = record->material;
        // Three vertices per face, none shared. If either allocation fails, the element is
        // discarded and its faces are left out of the mesh.
        mesh_vertex_c* vertices = element->alloc_vertices(record->face_count * 3);
        mesh_triangle_c* triangles = element->alloc_triangles(record->face_count);
        if (vertices == nullptr || triangles == nullptr)
            continue;
        for (const face_c& f : faces) {
            if (f.material != record.get())
                continue;
            mesh_triangle_c& t = *triangles++;
            for (int k = 0; k < 3; ++k) {
                mesh_vertex_c& v = *vertices++;
                const uint32_t index = f.corners[k];
                // The vertex points into the mesh's own point array, so it relies on those points
                // living as long as the mesh.
                v.point = points + 3 * index;
                if (index < uv_count) {
                    v.u = uvs[2 * index];
                    v.v = uvs[2 * index + 1];
                }
                v.normal[0] = f.corner_normals[k].x;
                v.normal[1] = f.corner_normals[k].y;
                v.normal[2] = f.corner_normals[k].z;
                t.corners[k] = &v;
            }
            t.normal[0] = f.normal.x;
            t.normal[1] = f.normal.y;
            t.normal[2] = f.normal.z;
            if (f.u_wrap) {
                // Walks the edges 0→1, 1→2 and 2→0, each using the coordinates already adjusted by
                // earlier steps. Example: 0.9 then 0.05 differ by 0.85, so the second becomes
                // 1.05.
                for (int k = 0; k < 3; ++k) {
                    const float first = t.corners[k]->u;
                    float& second = t.corners[(k + 1) % 3]->u;
                    if (std::fabs(second - first) >= 0.8125f)
                        second += second > first ? -1.0f : 1.0f;
                }
            }
            for (mesh_vertex_c* v : t.corners) {
                // The tiling and offset scale about the centre 0.5, and v is flipped. Example: u =
                // 0.75 with offset 0 and tiling 2 gives 0.25 / 2 + 0.5 = 0.625.
                v->u = ((v->u - 0.5f) - record->u_offset) / u_scale + 0.5f;
                v->v = 1.0f - (((v->v - 0.5f) - record->v_offset) / v_scale + 0.5f);
            }
        }
        mesh.add_element(element.release());
    }
    return true;
}

// ---- lights and cameras --------------------------------------------------------------------------

void max3ds_reader_c::read_light(cursor_c data, const std::string& name)
{
    auto light = std::make_unique<light_c>(name.c_str());
    float p[3];
    read_vector(data, p);
    // The light's position comes first in the block, with the second and third components swapped
    // like the mesh points.
    light->position.set(p[0], p[2], p[1]);
    // Starts as a point light. The clear-then-set leaves any other kind bits untouched.
    light->kind = (light->kind & ~(light_c::DISTANT | light_c::POINT | light_c::SPOT)) | light_c::POINT;
    bool off = false;
    cursor_c sub;
    while (uint16_t id = next_chunk(data, sub)) {
        // Each colour chunk overwrites the last, so the final one wins.
        if (id == CHUNK_COLOR_F) {
            read_vector(sub, light->color);
        } else if (id == CHUNK_COLOR_24) {
            const unsigned char* c = take(sub, 3);
            for (int i = 0; i < 3; ++i)
                light->color[i] = c[i] * k3dsByteToUnit;
        } else if (id == CHUNK_SPOTLIGHT) {
            light->kind = (light->kind & ~(light_c::DISTANT | light_c::POINT)) | light_c::SPOT;
            float t[3];
            read_vector(sub, t);
            // The hotspot and falloff are read in degrees. Example: a hotspot of 30 and a falloff
            // of 45 give a cone of 45° and an edge of 15°, both converted to radians.
            const float hotspot = read_float(sub);
            const float falloff = read_float(sub);
            aim(*light, CVector3{t[0], t[2], t[1]} - light->position);
            // The roll is reset to 0 and then set only if a roll sub-chunk follows inside the
            // spotlight chunk.
            light->rotation.z = 0.0f;
            light->cone_angle = radians(falloff);
            light->spot_edge = radians(falloff - hotspot);
            cursor_c spot;
            while (uint16_t spot_id = next_chunk(sub, spot))
                if (spot_id == CHUNK_SPOT_ROLL)
                    light->rotation.z = -radians(read_float(spot));
        } else if (id == CHUNK_LIGHT_OFF) {
            off = true;
        } else if (id == CHUNK_LIGHT_INTENSITY) {
            light->intensity = read_float(sub);
        }
    }
    // Applied after the loop, so an intensity chunk that comes after the off chunk cannot turn the
    // light back on.
    if (off)
        light->intensity = 0.0f;
    scene_->add_light(light.release());
}

void max3ds_reader_c::read_camera(cursor_c data, const std::string& name)
{
    // Eight floats must be present: the position, the target, the bank and the lens.
    need(data, 32);
    auto camera = std::make_unique<camera_c>(name.c_str());
    float p[3], t[3];
    read_vector(data, p);
    read_vector(data, t);
    const float bank = read_float(data);
    const float lens = read_float(data);
    camera->position.set(p[0], p[2], p[1]);
    aim(*camera, CVector3{t[0], t[2], t[1]} - camera->position);
    // The bank is negated like the spotlight roll, and a bank that is not a number gives 0.
    camera->rotation.z = std::isfinite(bank) ? -radians(bank) : 0.0f;
    // A lens of 0 (or one that is not a number) has no field of view: the camera keeps its own.
    const float fov = 2400.0f / lens;
    // Example: a lens of 48 gives 2400 / 48 = 50 degrees, which is then converted to radians.
    if (lens > 0.0f && std::isfinite(fov))
        camera->set_fov(radians(fov));
    scene_->add_camera(camera.release());
}
