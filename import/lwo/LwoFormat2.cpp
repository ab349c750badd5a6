// The second LightWave object format ("LWO2"): layers, surface tags, clips, envelopes, UV maps and
// texture blocks. Faults of the content are warnings; only a read past a chunk and a missing point or
// polygon list stop the program.
#include <cmath>
#include <cstring>

#include "engine/maps/Map.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/texture/TextureDesc.h"
#include "import/lwo/LwoReader.h"
#include "import/lwo/LwoRecords.h"

// Walks the form's chunks in file order. LAYR, TAGS, CLIP, ENVL and SURF are read whatever the
// layer, while PNTS, POLS, VMAP and PTAG count only while the most recent LAYR named the requested
// layer. read_surface2 drops a surface with no polygons, so a SURF chunk only takes effect when it
// comes after the POLS and PTAG chunks that give that surface polygons. After the loop come the
// checks, the removal of untagged polygons, the normals and the elements, in that order.
void lwo_reader_c::read_format2(mesh_c& mesh, int layer, bool antialiasing, bool mipmapping, int specular_map_size,
                                renderer_c* renderer)
{
    // Chunks before the first LAYR belong to layer 0, so a file without layers is read whole when
    // layer 0 is asked for.
    int current_layer = 0;
    for (iff_chunk_reader_c chunk = form_.next_chunk(4); chunk.size() != 0; chunk = form_.next_chunk(4)) {
        const uint32_t id = chunk.id();
        // Taken before a LAYR chunk can change current_layer; a LAYR chunk itself is handled
        // whether chosen or not.
        const bool chosen = current_layer == layer;
        if (id == iff_id("LAYR")) {
            // The layer number, then a 16-bit field passed over, then the pivot. Every LAYR chunk
            // sets the mesh pivot, chosen or not, so the last one read stands.
            current_layer = chunk.read_u16();
            chunk.read_u16();
            float pivot[3];
            chunk.read_vector(pivot);
            mesh.set_pivot_position(CVector3{pivot[0], pivot[1], pivot[2]});
        } else if (id == iff_id("TAGS")) {
            // Each string becomes one surface, in order, so a surface's position in surfaces_ is
            // the tag number PTAG entries use. A second TAGS chunk appends, and its numbering
            // continues after the first.
            while (chunk.left() > 0) {
                auto surface = std::make_unique<surface_c>();
                surface->name = chunk.read_string();
                surfaces_.push_back(std::move(surface));
            }
        } else if (id == iff_id("CLIP")) {
            // read_clip and read_envelope return a warning text or null; warn ignores null.
            warn(read_clip(chunk));
        } else if (id == iff_id("ENVL")) {
            warn(read_envelope(chunk));
        } else if (id == iff_id("SURF")) {
            read_surface2(chunk, mipmapping, specular_map_size, renderer);
        } else if (!chosen) {
            // Skips the layer-specific chunks of layers other than the requested one.
            continue;
        } else if (id == iff_id("PNTS")) {
            // A later PNTS of the chosen layer replaces points_ and point_count_.
            read_points(chunk, mesh);
        } else if (id == iff_id("POLS")) {
            // read_polygons2 clears polygons_ and the surface counts first, so only the last POLS
            // of the chosen layer survives, and the PTAG assignments made before it are lost with
            // it.
            warn(read_polygons2(chunk));
        } else if (id == iff_id("VMAP")) {
            warn(read_uv_map(chunk));
        } else if (id == iff_id("PTAG")) {
            warn(read_polygon_tags(chunk));
        }
    }
    // A fatal error: nothing below runs without points or without polygons.
    if (!has_points_)
        errors_.Fatal("List of points not found!");
    if (polygons_.empty())
        errors_.Fatal("List of polygons not found!");

    // Polygons that no tag gave a surface belong to no element: they are left out.
    bool untagged = false;
    // read_polygon_tags counts a polygon towards a surface only when it tags it, so an untagged
    // polygon was never counted. Zeroing its count keeps the surface counts matching the polygons
    // build_elements will find, and compute_normals and build_elements pass over count-0 polygons.
    for (polygon_c& p : polygons_)
        if (p.count != 0 && p.surface == nullptr) {
            p.count = 0;
            untagged = true;
        }
    if (untagged)
        warn("Polygon without surface ignored!");

    // The text given is the fatal message for a corner index at or past point_count_.
    compute_normals("Point not found!");
    // true lets triangle elements take their coordinates from a named UV map.
    build_elements(mesh, antialiasing, true);
}

// Only the FACE polygon type is read. For any other type the list is still cleared and stays empty
// unless a later POLS fills it. Each polygon is pushed, kept or not, so positions in polygons_
// match the polygon indices PTAG uses.
const char* lwo_reader_c::read_polygons2(iff_chunk_reader_c& chunk)
{
    forget_polygons();
    uint32_t type;
    // memcpy takes the four type bytes without an unaligned integer read.
    std::memcpy(&type, chunk.read(4), 4);
    if (type != iff_id("FACE"))
        return nullptr;
    const char* answer = nullptr;
    while (chunk.left() > 0) {
        // The top 6 bits of the 16-bit count are flags; 0x3FF keeps the corner count, 0 to 1023.
        // Example: 0x8003 gives 3.
        const uint32_t n = chunk.read_u16() & 0x3FFu;
        polygon_c p;
        // Points, lines and triangles are kept. Any other count, 0 included, has its indices read
        // only to move past them, and the polygon is pushed without corners to keep later indices
        // in step.
        if (n >= 1 && n <= 3) {
            p.count = n;
            for (uint32_t k = 0; k < n; ++k)
                p.corners[k] = chunk.read_index();
        } else {
            for (uint32_t k = 0; k < n; ++k)
                chunk.read_index();
            answer = "All polygons passed over!";
        }
        polygons_.push_back(p);
    }
    return answer;
}

// Only PTAG chunks of type SURF are read; others return with nothing changed. Each entry pairs a
// polygon index with a tag number. A bad entry is passed over with a warning and reading goes on,
// and the last message set is the one returned.
const char* lwo_reader_c::read_polygon_tags(iff_chunk_reader_c& chunk)
{
    uint32_t type;
    std::memcpy(&type, chunk.read(4), 4);
    if (type != iff_id("SURF"))
        return nullptr;
    const char* answer = nullptr;
    while (chunk.left() > 0) {
        const uint32_t polygon = chunk.read_index();
        const uint16_t tag = chunk.read_u16();
        if (polygon >= polygons_.size()) {
            answer = "Polygon not found!";
        } else if (tag >= surfaces_.size()) {
            answer = "Surface not found!";
        } else {
            // A polygon tagged again leaves the surface it had: each polygon counts once, for its last tag.
            polygon_c& p = polygons_[polygon];
            // Polygons passed over by read_polygons2 get a surface but are counted nowhere.
            // Example: a triangle tagged 0 and then 2 leaves surface 0's triangle count where it
            // was and raises surface 2's by one.
            if (p.count != 0) {
                if (p.surface != nullptr)
                    --p.surface->count_of(p.count);
                ++surfaces_[tag]->count_of(p.count);
            }
            p.surface = surfaces_[tag].get();
        }
    }
    return answer;
}

// Only TXUV maps of dimension 2 are kept, one map per VMAP chunk. build_elements finds them by
// name, case-insensitively, taking the first match if names repeat.
const char* lwo_reader_c::read_uv_map(iff_chunk_reader_c& chunk)
{
    uint32_t type;
    std::memcpy(&type, chunk.read(4), 4);
    if (type != iff_id("TXUV"))
        return nullptr;
    if (chunk.read_u16() != 2)
        return "Invalid UV mapping dimension!";
    auto map = std::make_unique<uv_map_c>();
    map->name = chunk.read_string();
    while (chunk.left() > 0) {
        uv_map_c::entry_c e;
        e.point = chunk.read_index();
        e.u = chunk.read_float();
        // V is flipped: a stored 0.25 becomes 0.75.
        e.v = 1.0f - chunk.read_float();
        map->entries.push_back(e);
    }
    uv_maps_.push_back(std::move(map));
    return nullptr;
}

// Reads the clip index and then its subchunks. The first STIL or ISEQ subchunk completes the clip,
// which is kept, and the rest of the chunk is left unread; other subchunks are passed over. A clip
// with neither is dropped with a warning.
const char* lwo_reader_c::read_clip(iff_chunk_reader_c& chunk)
{
    auto clip = std::make_unique<clip_c>();
    clip->index = chunk.read_u32();
    for (iff_chunk_reader_c sub = chunk.next_chunk(2); sub.size() != 0; sub = chunk.next_chunk(2)) {
        if (sub.id() == iff_id("STIL")) {
            clip->still = sub.read_file_name(false);
        } else if (sub.id() == iff_id("ISEQ")) {
            // Sequence fields: digit count, a byte passed over, offset, a 16-bit field passed
            // over, start, end, prefix and suffix. still stays empty, so read_surface2 makes no
            // map from a sequence clip.
            clip->digits = sub.read_u8();
            sub.read_u8();
            clip->offset = sub.read_i16();
            sub.read_u16();
            clip->start = sub.read_i16();
            clip->end = sub.read_i16();
            clip->prefix = sub.read_file_name(false);
            clip->suffix = sub.read_string();
        } else {
            continue;
        }
        clips_.push_back(std::move(clip));
        return nullptr;
    }
    return "Unsupported image definition!";
}

// Reads the envelope index and its subchunks into a new record. The record is kept even when a
// warning is returned, and the last warning set is the one returned.
const char* lwo_reader_c::read_envelope(iff_chunk_reader_c& chunk)
{
    auto record = std::make_unique<envelope_record_c>();
    record->index = chunk.read_u16();
    envelope_c& envelope = record->envelope;
    const char* answer = nullptr;
    for (iff_chunk_reader_c sub = chunk.next_chunk(2); sub.size() != 0; sub = chunk.next_chunk(2)) {
        const uint32_t id = sub.id();
        if (id == iff_id("PRE ") || id == iff_id("POST")) {
            const uint16_t value = sub.read_u16();
            int32_t behaviour = value;
            // Behaviour codes 0 to 5 are stored as they are; a larger code becomes constant with a
            // warning.
            if (value > 5) {
                behaviour = envelope_c::BEHAVIOUR_CONSTANT;
                answer = "Unsupported behavior!";
            }
            (id == iff_id("PRE ") ? envelope.pre_behaviour : envelope.post_behaviour) = behaviour;
        } else if (id == iff_id("KEY ")) {
            const float time = sub.read_float();
            const float value = sub.read_float();
            // Each KEY adds one key holding a single value, in file order.
            envelope_c::key_c* key = envelope.add_key();
            key->time = time;
            key->values[0] = value;
        } else if (id == iff_id("SPAN")) {
            // A SPAN has to follow a KEY, since it sets the shape of the last key added so far. A
            // SPAN with no key before it is passed over with a warning.
            if (envelope.key_count() == 0) {
                answer = "Key not found!";
                continue;
            }
            envelope_c::key_c& key = envelope.key(envelope.key_count() - 1);
            uint32_t kind;
            std::memcpy(&kind, sub.read(4), 4);
            if (kind == iff_id("TCB ")) {
                key.shape = envelope_c::SHAPE_TCB;
                key.tension = sub.read_float();
                key.continuity = sub.read_float();
                key.bias = sub.read_float();
            } else if (kind == iff_id("LINE")) {
                key.shape = envelope_c::SHAPE_LINEAR;
            } else if (kind == iff_id("STEP")) {
                key.shape = envelope_c::SHAPE_STEPPED;
            } else {
                // An unknown span kind falls back to TCB with tension, continuity and bias of
                // zero.
                key.shape = envelope_c::SHAPE_TCB;
                key.tension = key.continuity = key.bias = 0.0f;
                answer = "Unsupported interpolation algorithm!";
            }
        }
    }
    envelopes_.push_back(std::move(record));
    return answer;
}

// Index 0 means no envelope. component is added to the index so that a colour's three channels
// find consecutive envelopes: COLR with envelope 7 binds red to 7, green to 8 and blue to 9. The
// first record with that index is copied into a new envelope_c for the field; with no match
// nothing is bound and no warning is given.
void lwo_reader_c::bind_envelope(material_c& material, uint32_t index, float* field, int component) const
{
    if (index == 0)
        return;
    for (const auto& record : envelopes_)
        if (record->index == index + static_cast<uint32_t>(component)) {
            material.add_envelope(new envelope_c(record->envelope), field);
            return;
        }
}

// Surfaces named in SURF but not in TAGS are warned about, and surfaces with no polygons are
// passed over. The material is reset before the subchunks, so a property the chunk leaves out ends
// black, zero, with the listed flags off, or with glossiness 32, whatever an earlier format or
// chunk had set.
void lwo_reader_c::read_surface2(iff_chunk_reader_c& chunk, bool mipmapping, int specular_map_size,
                                 renderer_c* renderer)
{
    surface_c* surface = find_surface(chunk.read_string());
    if (surface == nullptr) {
        warn("Surface not found!");
        return;
    }
    if (surface->polygon_count() == 0)
        return;
    if (!chunk.read_string().empty())
        warn("Source surface ignored!");

    material_c& m = surface->material;
    m.color[0] = m.color[1] = m.color[2] = 0.0f;
    m.flags &= ~(material_c::DOUBLE_SIDED | material_c::SMOOTHING | material_c::ANTIALIASING | material_c::ADDITIVE |
                 material_c::COLOR_HIGHLIGHTS);
    m.luminosity = m.diffusion = m.specularity = m.transparency = m.reflectivity = m.reflection_seam_angle = 0.0f;
    m.glossiness = 32.0f;

    for (iff_chunk_reader_c sub = chunk.next_chunk(2); sub.size() != 0; sub = chunk.next_chunk(2)) {
        const uint32_t id = sub.id();
        // These six subchunks share one layout: a float, then an envelope index bound to that
        // field.
        float* scalar = id == iff_id("LUMI")   ? &m.luminosity
                        : id == iff_id("DIFF") ? &m.diffusion
                        : id == iff_id("SPEC") ? &m.specularity
                        : id == iff_id("REFL") ? &m.reflectivity
                        : id == iff_id("TRAN") ? &m.transparency
                        : id == iff_id("RSAN") ? &m.reflection_seam_angle
                                               : nullptr;
        if (scalar) {
            *scalar = sub.read_float();
            bind_envelope(m, sub.read_index(), scalar, 0);
        } else if (id == iff_id("COLR")) {
            sub.read_vector(m.color);
            const uint32_t envelope = sub.read_index();
            for (int i = 0; i < 3; ++i)
                bind_envelope(m, envelope, &m.color[i], i);
        } else if (id == iff_id("GLOS")) {
            // A glossiness g from 0 to 1 becomes 2^(10g + 2) / 2: g = 0 gives 2, g = 0.4 gives 32,
            // g = 1 gives 2048.
            m.glossiness = std::pow(2.0f, 10.0f * sub.read_float() + 2.0f) * 0.5f;
            if (sub.read_index() != 0)
                warn("Glossiness envelope ignored!");
        } else if (id == iff_id("ADTR")) {
            // ADTR and CLRH are floats that turn their flag on at 0.5 or above; below that the
            // flag stays cleared from the reset.
            if (sub.read_float() >= 0.5f)
                m.flags |= material_c::ADDITIVE;
            if (sub.read_index() != 0)
                warn("Additive transparency envelope ignored!");
        } else if (id == iff_id("CLRH")) {
            if (sub.read_float() >= 0.5f)
                m.flags |= material_c::COLOR_HIGHLIGHTS;
            if (sub.read_index() != 0)
                warn("Color highlights envelope ignored!");
        } else if (id == iff_id("SIDE")) {
            // Only side value 3 makes the material double-sided.
            if (sub.read_u16() == 3)
                m.flags |= material_c::DOUBLE_SIDED;
        } else if (id == iff_id("SMAN")) {
            const float angle = sub.read_float();
            // The angle goes to std::cos as read, in radians. Zero or below leaves smoothing off
            // and smoothing_cosine as it was.
            if (angle > 0.0f) {
                m.flags |= material_c::SMOOTHING;
                surface->smoothing_cosine = std::cos(angle);
            }
        } else if (id == iff_id("RFOP")) {
            // Only modes 2 and 3 give a reflection map below.
            surface->reflection_mode = sub.read_u16();
        } else if (id == iff_id("RIMG")) {
            surface->reflection_clip = sub.read_index();
        } else if (id == iff_id("BLOK")) {
            read_texture_block(sub, *surface);
        }
    }

    // Maps a clip index to that clip's still-image name; 0 or an unknown index gives null. The
    // pointer refers into clips_, which does not change while the surface's maps are made.
    auto clip_name = [this](uint32_t index) -> const std::string* {
        if (index == 0)
            return nullptr;
        for (const auto& clip : clips_)
            if (clip->index == index)
                return &clip->still;
        return nullptr;
    };
    // With no renderer the material values are kept but no maps are made.
    if (renderer == nullptr)
        return;
    // A clip of an image sequence has no still picture to ask for: it gives no map.
    const std::string* colour = clip_name(surface->colour_clip);
    const std::string* alpha = clip_name(surface->alpha_clip);
    // The alpha clip is used only together with a colour clip.
    if (colour && !colour->empty()) {
        if (alpha && !alpha->empty())
            m.set_color_map(new still_map_c(renderer, texture_desc_c(colour->c_str(), alpha->c_str(), true, mipmapping,
                                                                     surface->filtering, false, false)));
        else
            m.set_color_map(new still_map_c(
                renderer, texture_desc_c(colour->c_str(), mipmapping, surface->filtering, false, false)));
    }
    // A specular map, built from the glossiness at the requested size, needs a non-zero size,
    // smoothing and a specularity above 0.1.
    if (specular_map_size != 0 && (m.flags & material_c::SMOOTHING) && m.specularity > 0.1f)
        m.set_specular_map(new still_map_c(renderer, texture_desc_c(m.glossiness, specular_map_size)));
    const std::string* reflection = clip_name(surface->reflection_clip);
    if (reflection && !reflection->empty() && (surface->reflection_mode == 2 || surface->reflection_mode == 3) &&
        m.reflectivity > 0.0f)
        m.set_reflection_map(
            new still_map_c(renderer, texture_desc_c(reflection->c_str(), mipmapping, true, false, false)));
}

// A block's first subchunk has to be an IMAP header, whose CHAN and ENAB subchunks decide whether
// the block is used: only enabled colour or transparency channels are. The remaining subchunks of
// the block follow the header. A transparency block only records its image clip; a colour block
// also sets the surface's projection, UV map name and filtering.
void lwo_reader_c::read_texture_block(iff_chunk_reader_c& block, surface_c& surface)
{
    iff_chunk_reader_c header = block.next_chunk(2);
    if (header.size() == 0 || header.id() != iff_id("IMAP"))
        return;
    header.read_string(); // ordinal
    // Without a CHAN subchunk the channel stays 0 and the block is dropped.
    uint32_t channel = 0;
    bool enabled = true;
    for (iff_chunk_reader_c sub = header.next_chunk(2); sub.size() != 0; sub = header.next_chunk(2)) {
        if (sub.id() == iff_id("CHAN"))
            std::memcpy(&channel, sub.read(4), 4);
        else if (sub.id() == iff_id("ENAB"))
            enabled = sub.read_u16() != 0;
    }
    const bool colour = channel == iff_id("COLR");
    if (!enabled || (!colour && channel != iff_id("TRAN")))
        return;

    // Starts from the surface's projection, so fields this block leaves out keep their earlier
    // values; it is written back only at the end.
    texture_projection_c projection = surface.projection;
    uint32_t clip = 0, mode = 0, axis = 0;
    std::string uv_map;
    bool filtering = false;
    for (iff_chunk_reader_c sub = block.next_chunk(2); sub.size() != 0; sub = block.next_chunk(2)) {
        const uint32_t id = sub.id();
        if (id == iff_id("IMAG")) {
            clip = sub.read_index();
        } else if (!colour) {
            continue;
        } else if (id == iff_id("TMAP")) {
            // TMAP resets centre and rotation to zero, while size keeps its earlier value unless a
            // SIZE subchunk is given.
            for (float& v : projection.centre)
                v = 0.0f;
            for (float& v : projection.rotation)
                v = 0.0f;
            for (iff_chunk_reader_c t = sub.next_chunk(2); t.size() != 0; t = sub.next_chunk(2)) {
                if (t.id() == iff_id("CNTR"))
                    t.read_vector(projection.centre);
                else if (t.id() == iff_id("SIZE"))
                    t.read_vector(projection.size);
                else if (t.id() == iff_id("ROTA"))
                    t.read_vector(projection.rotation);
            }
        } else if (id == iff_id("PROJ")) {
            mode = sub.read_u16();
        } else if (id == iff_id("AXIS")) {
            axis = sub.read_u16();
        } else if (id == iff_id("WRPW")) {
            projection.wrap_width = sub.read_float();
        } else if (id == iff_id("WRPH")) {
            projection.wrap_height = sub.read_float();
        } else if (id == iff_id("VMAP")) {
            uv_map = sub.read_string();
        } else if (id == iff_id("AAST") || id == iff_id("PIXB")) {
            if (sub.read_u16() != 0)
                filtering = true;
        }
    }
    // A block without an image clip changes nothing on the surface.
    if (clip == 0)
        return;
    if (!colour) {
        surface.alpha_clip = clip;
        return;
    }
    surface.colour_clip = clip;
    // The UV map name is cleared and set again only by projection mode 5.
    surface.uv_map.clear();
    // Planar along Z is what an unknown mode or axis leaves.
    projection.kind = PROJECTION_PLANAR;
    projection.axis = PROJECTION_AXIS_Z;
    switch (mode) {
    case 0: projection.kind = PROJECTION_PLANAR; break;
    case 1: projection.kind = PROJECTION_CYLINDRICAL; break;
    case 2: projection.kind = PROJECTION_SPHERICAL; break;
    case 3: projection.kind = PROJECTION_CUBIC; break;
    // Mode 5 takes coordinates from the named UV map instead of a projection.
    case 5:
        projection.kind = PROJECTION_NONE;
        surface.uv_map = uv_map;
        break;
    default: warn("Unsupported projection mode!"); break;
    }
    // Axis codes 0 to 2 are stored directly; any other keeps the Z fallback with a warning.
    if (axis <= 2)
        projection.axis = axis;
    else
        warn("Invalid axis!");
    surface.projection = projection;
    surface.filtering = filtering;
}
