// The ASE reader's frame: header, top level, scene block, maps and materials.
#include "import/ase/AseReader.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "base/filesystem/MemoryFile.h"
#include "engine/maps/Map.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/texture/TextureDesc.h"
#include "import/ase/AseBlocks.h"

namespace {

// Exact, case-sensitive match of a keyword token; same_kind below compares map class names
// ignoring case, so "bitmap" also matches "Bitmap".
bool is_ase_keyword(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }
bool same_kind(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// What a map slot may resolve to.
enum map_target_e { TARGET_BITMAP = 1, TARGET_REFLECTION = 2, TARGET_VERTEX_COLOR = 4, TARGET_MULTIPLY = 8 };

// One pointer per kind of map a slot can use. A later resolve of the same kind replaces the
// earlier pointer, so of two bitmap sub-maps under one multiply map the second wins.
struct resolved_maps_c {
    const ase_reader_c::map_record_c* bitmap = nullptr;
    const ase_reader_c::map_record_c* reflection = nullptr;
    const ase_reader_c::map_record_c* vertex_color = nullptr;
    const ase_reader_c::map_record_c* multiply = nullptr;
};

// Files `map` under its class in `out` when that class is in the `offered` mask. A missing map
// warns "Map not defined!". A map with amount 0 or below is dropped silently, as is an empty class
// name. An unknown class warns "Unsupported map type!", and so does a known class that is not
// offered, for example "Reflect/Refract" in the opacity slot, which offers only TARGET_BITMAP.
void resolve(const ase_reader_c::map_record_c* map, unsigned offered, resolved_maps_c& out, const CErrorSource& errors)
{
    if (map == nullptr) {
        errors.Warn("Map not defined!");
        return;
    }
    if (map->amount <= 0.0f)
        return;
    const std::string& c = map->class_name;
    unsigned target = 0;
    const ase_reader_c::map_record_c** slot = nullptr;
    if (same_kind(c, "Bitmap"))
        target = TARGET_BITMAP, slot = &out.bitmap;
    else if (same_kind(c, "Reflect/Refract"))
        target = TARGET_REFLECTION, slot = &out.reflection;
    else if (same_kind(c, "Vertex Color"))
        target = TARGET_VERTEX_COLOR, slot = &out.vertex_color;
    else if (same_kind(c, "RGB Multiply"))
        target = TARGET_MULTIPLY, slot = &out.multiply;
    if (target == 0) {
        if (!c.empty())
            errors.Warn("Unsupported map type!");
        return;
    }
    if ((offered & target) == 0) {
        errors.Warn("Unsupported map type!");
        return;
    }
    *slot = map;
}

} // namespace

ase_reader_c::ase_reader_c(const CMemoryFile& file) : text_file_reader_c(file), text_size_(file.GetSize()) {}

ase_reader_c::~ase_reader_c() = default;

// Accepts only "*3DSMAX_ASCIIEXPORT" followed by "200". Both words are consumed, so a later
// read_scene starts after them. A file that ends early returns false instead of failing fatally,
// because try_read_word is used.
bool ase_reader_c::check_header()
{
    char word[kTokenSize];
    if (try_read_word(word) == nullptr || !is_ase_keyword(word, "*3DSMAX_ASCIIEXPORT"))
        return false;
    return try_read_word(word) != nullptr && is_ase_keyword(word, "200");
}

// Walks the next block with a handler that reads nothing, so its words and nested blocks are
// consumed and discarded.
void ase_reader_c::skip_block()
{
    walk_block([](const char*) {});
}

// Keeps the scene and renderer for the readers below; with a null renderer no textures are made.
// Braces are counted so that only depth-0 keywords are dispatched. Keywords inside a block under
// an unknown keyword are ignored, because depth is then above 0.
void ase_reader_c::read_scene(scene_c& scene, renderer_c* renderer)
{
    scene_ = &scene;
    renderer_ = renderer;
    char word[kTokenSize];
    int depth = 0;
    while (try_read_word(word)) {
        if (is_ase_keyword(word, "{")) {
            ++depth;
        } else if (is_ase_keyword(word, "}")) {
            --depth;
        } else if (depth == 0) {
            if (is_ase_keyword(word, "*SCENE"))
                read_scene_block();
            else if (is_ase_keyword(word, "*MATERIAL_LIST"))
                read_material_list();
            else if (is_ase_keyword(word, "*GEOMOBJECT"))
                read_geometry_object();
            else if (is_ase_keyword(word, "*CAMERAOBJECT"))
                read_camera_object();
            else if (is_ase_keyword(word, "*LIGHTOBJECT"))
                read_light_object();
        }
    }
}

// The environment map is only gathered during the walk and handled after it, so *SCENE_ENVMAP may
// come anywhere in the block. A second *SCENE_ENVMAP replaces the first.
void ase_reader_c::read_scene_block()
{
    std::unique_ptr<map_record_c> environment;
    walk_block([&](const char* word) {
        if (is_ase_keyword(word, "*SCENE_AMBIENT_STATIC"))
            read_vector(scene_->ambient_color);
        else if (is_ase_keyword(word, "*SCENE_BACKGROUND_STATIC"))
            read_vector(scene_->background_color);
        else if (is_ase_keyword(word, "*SCENE_ENVMAP")) {
            environment = std::make_unique<map_record_c>();
            read_map(*environment);
        }
    });
    if (!environment || environment->amount <= 0.0f)
        return;
    // Only a bitmap becomes the background. Other classes warn and are dropped; a zero amount was
    // already dropped silently above.
    if (!same_kind(environment->class_name, "Bitmap")) {
        warn("Unsupported map type - environment map ignored!");
        return;
    }
    // Without a renderer the map is read but unused. Mipmapping follows the scene's
    // SCENE_MIPMAPPING flag.
    if (renderer_)
        scene_->set_background_map(new still_map_c(renderer_, texture_desc_c(environment->bitmap.c_str(),
                                                                             (scene_->flags & SCENE_MIPMAPPING) != 0,
                                                                             environment->filter, false, false)));
}

// Keywords not listed are passed over by walk_block and leave the defaults in place: amount 1,
// tiling 1, filtering on.
void ase_reader_c::read_map(map_record_c& map)
{
    walk_block([&](const char* word) {
        char text[kTokenSize];
        if (is_ase_keyword(word, "*MAP_CLASS")) {
            map.class_name = read_quoted(text);
        } else if (is_ase_keyword(word, "*MAP_AMOUNT")) {
            map.amount = read_float();
        } else if (is_ase_keyword(word, "*BITMAP")) {
            // Only the file's own name: the image is looked up beside the scene file.
            read_quoted(text);
            // Keeps what follows the last backslash, e.g. "..\maps\wood.bmp" gives "wood.bmp". A
            // name without a backslash is kept whole.
            const char* slash = std::strrchr(text, '\\');
            map.bitmap = slash ? slash + 1 : text;
        } else if (is_ase_keyword(word, "*UVW_U_OFFSET")) {
            map.u_offset = read_float();
        } else if (is_ase_keyword(word, "*UVW_V_OFFSET")) {
            map.v_offset = read_float();
        } else if (is_ase_keyword(word, "*UVW_U_TILING")) {
            map.u_tiling = read_float();
        } else if (is_ase_keyword(word, "*UVW_V_TILING")) {
            map.v_tiling = read_float();
        } else if (is_ase_keyword(word, "*UVW_ANGLE")) {
            map.angle = read_float();
        } else if (is_ase_keyword(word, "*BITMAP_FILTER")) {
            // Any filter name other than "None", compared ignoring case, turns filtering on.
            map.filter = strcasecmp(read_word(text), "None") != 0;
        } else if (is_ase_keyword(word, "*MAP_GENERIC")) {
            // nesting_ is shared with sub-materials, so their combined depth is limited to
            // kMaxNesting (32). Past that, the block is skipped with a warning instead of
            // recursing further.
            if (nesting_ >= kMaxNesting) {
                warn("Maps nested too deep - map ignored!");
                skip_block();
                // Returns only from this keyword's handler; the walk of the enclosing block goes
                // on.
                return;
            }
            ++nesting_;
            map.sub_maps.push_back(std::make_unique<map_record_c>());
            read_map(*map.sub_maps.back());
            --nesting_;
        }
    });
}

// Materials must come numbered 0, 1, 2 in order and below *MATERIAL_COUNT, which must be read
// first. With count 2, "*MATERIAL 0" then "*MATERIAL 1" are kept. A repeated 0, a gap, or any
// material before the count (count still 0) is skipped with a warning. So a material's index in
// materials_ equals its number in the file.
void ase_reader_c::read_material_list()
{
    int32_t count = 0;
    walk_block([&](const char* word) {
        if (is_ase_keyword(word, "*MATERIAL_COUNT")) {
            count = read_int();
        } else if (is_ase_keyword(word, "*MATERIAL")) {
            const int32_t i = read_int();
            if (i < 0 || static_cast<std::size_t>(i) != materials_.size() || i >= count) {
                warn("Invalid material number - material definition ignored!");
                skip_block();
                return;
            }
            auto record = std::make_unique<material_record_c>();
            read_material(*record);
            materials_.push_back(std::move(record));
        }
    });
}

// Values are gathered into locals and combined by finish_material only after the block ends. This
// is needed because the keywords may come in any order and depend on one another, such as specular
// colour with strength, or diffuse with opacity map.
void ase_reader_c::read_material(material_record_c& record)
{
    float diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    float shine_strength = 0.0f, transparency = 0.0f, wire_size = 1.0f;
    bool wire_units = false, filter_transparency = false, additive = false;
    int32_t sub_count = 0;
    std::unique_ptr<map_record_c> diffuse_map, opacity_map, reflect_map;
    material_c& m = record.material;
    walk_block([&](const char* word) {
        char text[kTokenSize];
        if (is_ase_keyword(word, "*MATERIAL_NAME")) {
            record.name = read_quoted(text);
        } else if (is_ase_keyword(word, "*MATERIAL_DIFFUSE")) {
            read_vector(diffuse);
        } else if (is_ase_keyword(word, "*MATERIAL_SPECULAR")) {
            read_vector(specular);
        } else if (is_ase_keyword(word, "*MATERIAL_SHINE")) {
            // Shine is scaled by 100 into glossiness, e.g. 0.25 gives 25.
            m.glossiness = read_float() * 100.0f;
        } else if (is_ase_keyword(word, "*MATERIAL_SHINESTRENGTH")) {
            shine_strength = read_float();
        } else if (is_ase_keyword(word, "*MATERIAL_TRANSPARENCY")) {
            transparency = read_float();
        } else if (is_ase_keyword(word, "*MATERIAL_WIRESIZE")) {
            wire_size = read_float();
        } else if (is_ase_keyword(word, "*MATERIAL_SHADING")) {
            // Every shading type except "Constant" sets smoothing.
            if (strcasecmp(read_word(text), "Constant") != 0)
                m.flags |= material_c::SMOOTHING;
        } else if (is_ase_keyword(word, "*MATERIAL_SELFILLUM")) {
            m.luminosity = read_float();
        } else if (is_ase_keyword(word, "*MATERIAL_TWOSIDED")) {
            m.flags |= material_c::DOUBLE_SIDED;
        } else if (is_ase_keyword(word, "*MATERIAL_WIREUNITS")) {
            wire_units = true;
        } else if (is_ase_keyword(word, "*MATERIAL_XP_TYPE")) {
            // "Filter" selects filter transparency and "Additive" the additive flag; any other
            // type selects neither.
            read_word(text);
            filter_transparency = strcasecmp(text, "Filter") == 0;
            additive = strcasecmp(text, "Additive") == 0;
        } else if (is_ase_keyword(word, "*MAP_DIFFUSE") || is_ase_keyword(word, "*MAP_OPACITY") || is_ase_keyword(word, "*MAP_REFLECT")) {
            // Picks the local for the keyword just read; a repeated map keyword replaces the
            // earlier map.
            auto& slot = is_ase_keyword(word, "*MAP_DIFFUSE") ? diffuse_map : is_ase_keyword(word, "*MAP_OPACITY") ? opacity_map : reflect_map;
            slot = std::make_unique<map_record_c>();
            read_map(*slot);
        } else if (is_ase_keyword(word, "*NUMSUBMTLS")) {
            sub_count = read_int();
        } else if (is_ase_keyword(word, "*SUBMATERIAL")) {
            const int32_t i = read_int();
            // Same numbering rule as the material list: 0, 1, ... in order, and below a
            // *NUMSUBMTLS read before them.
            if (i < 0 || static_cast<std::size_t>(i) != record.sub_materials.size() || i >= sub_count) {
                warn("Invalid sub-material number - sub-material definition ignored!");
                skip_block();
                return;
            }
            if (nesting_ >= kMaxNesting) {
                warn("Sub-materials nested too deep - sub-material definition ignored!");
                skip_block();
                return;
            }
            ++nesting_;
            auto sub = std::make_unique<material_record_c>();
            read_material(*sub);
            record.sub_materials.push_back(std::move(sub));
            --nesting_;
        }
    });
    finish_material(record, diffuse, specular, shine_strength, transparency, wire_size, wire_units, filter_transparency,
                    additive, diffuse_map.get(), opacity_map.get(), reflect_map.get());
}

// The diffuse slot accepts bitmap, vertex colour or RGB multiply maps. The opacity slot accepts
// only bitmap. The reflect slot accepts bitmap or Reflect/Refract.
void ase_reader_c::finish_material(material_record_c& record, const float* diffuse, const float* specular,
                                   float shine_strength, float transparency, float wire_size, bool wire_units,
                                   bool filter_transparency, bool additive, const map_record_c* diffuse_map,
                                   const map_record_c* opacity_map, const map_record_c* reflect_map)
{
    resolved_maps_c d, o, r;
    if (diffuse_map) {
        resolve(diffuse_map, TARGET_BITMAP | TARGET_VERTEX_COLOR | TARGET_MULTIPLY, d, errors());
        // A missing first or second sub-map is passed as null and warns. A multiply nested inside
        // is not offered again and also warns.
        if (d.multiply) {
            // A colour-multiply map lends its first two sub-maps to the slot.
            for (std::size_t i = 0; i < 2; ++i)
                resolve(i < d.multiply->sub_maps.size() ? d.multiply->sub_maps[i].get() : nullptr,
                        TARGET_BITMAP | TARGET_VERTEX_COLOR, d, errors());
        }
    }
    if (opacity_map)
        resolve(opacity_map, TARGET_BITMAP, o, errors());
    if (reflect_map)
        resolve(reflect_map, TARGET_BITMAP | TARGET_REFLECTION, r, errors());

    material_c& m = record.material;
    std::memcpy(m.color, diffuse, 3 * sizeof(float));
    m.diffusion = 1.0f;
    // Luminance of the specular colour times shine strength. Specular (1, 1, 1) with strength 0.5
    // gives 0.5; (0.5, 0, 0) with strength 1 gives 0.15.
    m.specularity = (0.3f * specular[0] + 0.59f * specular[1] + 0.11f * specular[2]) * shine_strength;
    // Applies when the diffuse is textured or vertex-coloured and the specular colour is not grey
    // (its parts unequal). Then color takes the specular colour, specularity becomes the bare
    // strength, and COLOR_HIGHLIGHTS is set.
    if ((d.bitmap || d.vertex_color) && !(specular[0] == specular[1] && specular[0] == specular[2])) {
        std::memcpy(m.color, specular, 3 * sizeof(float));
        m.specularity = shine_strength;
        m.flags |= material_c::COLOR_HIGHLIGHTS;
    }
    if (d.vertex_color)
        m.flags |= material_c::VERTEX_COLOR;
    const bool mipmaps = (scene_->flags & SCENE_MIPMAPPING) != 0;
    // An opacity bitmap is used only with a diffuse bitmap. Both go into one texture description,
    // filtered when either map asks for it.
    if (d.bitmap && renderer_) {
        if (o.bitmap)
            m.set_color_map(new still_map_c(
                renderer_, texture_desc_c(d.bitmap->bitmap.c_str(), o.bitmap->bitmap.c_str(), false, mipmaps,
                                          d.bitmap->filter || o.bitmap->filter, false, false)));
        else
            m.set_color_map(new still_map_c(
                renderer_, texture_desc_c(d.bitmap->bitmap.c_str(), mipmaps, d.bitmap->filter, false, false)));
    }
    // A generated specular map needs SCENE_SPECULAR_MAPS, a smoothed material and specularity
    // above 0.1. It is built from glossiness at the scene's specular_map_size.
    if ((scene_->flags & SCENE_SPECULAR_MAPS) && (m.flags & material_c::SMOOTHING) && m.specularity > 0.1f && renderer_)
        m.set_specular_map(new still_map_c(renderer_, texture_desc_c(m.glossiness, scene_->specular_map_size)));
    if (r.bitmap || r.reflection) {
        // Takes the bitmap map's amount when there is one, else the Reflect/Refract amount. Only a
        // bitmap also gets a reflection texture.
        m.reflectivity = (r.bitmap ? r.bitmap : r.reflection)->amount;
        if (r.bitmap && renderer_)
            m.set_reflection_map(new still_map_c(
                renderer_, texture_desc_c(r.bitmap->bitmap.c_str(), mipmaps, r.bitmap->filter, false, false)));
    }
    // Transparency is taken only for "Filter". "Additive" with transparency above 0 sets ADDITIVE
    // instead; otherwise m.transparency is not written here.
    if (filter_transparency)
        m.transparency = transparency;
    else if (additive && transparency > 0.0f)
        m.flags |= material_c::ADDITIVE;
    // point_size takes the wire size (default 1) unless *MATERIAL_WIREUNITS was present.
    if (!wire_units)
        m.point_size = wire_size;
}
