/*
 * Implements the camera-facing sprite: creating and copying it with its owned map, placing it each
 * frame, culling it against the view volume, drawing it through the renderer, describing it, and
 * reading it from a SPRITE keyword file. update_transform sets the world position first.
 * prepare_frame then updates the dissolve, builds view_matrix from that position and the camera,
 * tests the square and adds the sprite to the object table that drawing works from. set_map, the
 * copy constructor and the destructor keep one owner for each map. read_common_command and
 * sprite_map_request_c hold the command handling that a derived reader can reuse.
 */
#include "engine/sprite/Sprite.h"

#include <cfloat>
#include <memory>
#include <strings.h>

#include "base/filesystem/MemoryFile.h"
#include "engine/maps/Map.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Describe.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/KeywordCommands.h"
#include "engine/texture/Texture.h"

sprite_c::sprite_c(const char* name, renderer_c* renderer) : geom_object_c(name), renderer_(renderer)
{
    // Assigning rather than or-ing leaves depth test, fog and additive off until commands set
    // them.
    flags = OBJECT_SHOWN;
    bounds.set(-1.0f, -1.0f, 0.0f, 1.0f, 1.0f);
}

// The map is cloned so that each copy deletes only its own map, while the renderer pointer is
// shared.
sprite_c::sprite_c(const sprite_c& other)
    : geom_object_c(other), bounds(other.bounds), view_matrix(other.view_matrix), transparency(other.transparency),
      map_(other.map_ ? other.map_->clone() : nullptr), renderer_(other.renderer_)
{}

sprite_c::~sprite_c() { delete map_; }

void sprite_c::set_map(map_c* map)
{
    // Passing in the map already held must not delete it, or the sprite would keep a freed map.
    if (map == map_)
        return;
    delete map_;
    map_ = map;
}

void sprite_c::update_transform(entity_c* parent)
{
    // A parent set on the sprite takes precedence over the one passed in.
    if (parent_)
        parent = parent_;
    // A zero position skips the matrix and takes the parent's world position as it is: position
    // (0,0,0) under a parent at (5,0,0) gives (5,0,0).
    if (position.x == 0.0f && position.y == 0.0f && position.z == 0.0f)
        world_position = parent ? parent->world_position : CVector3(0.0f, 0.0f, 0.0f);
    else
        world_position = parent ? parent->world_matrix.TransformPoint(position) : position;
    // A target adds its world position as an offset, so the sprite moves with it.
    if (target_)
        world_position += target_->world_position;
}

bool sprite_c::is_transparent() const
{
    // With no map there is nothing to blend, so the sprite counts as opaque.
    if (map_ == nullptr)
        return false;
    // Dissolve, additive drawing or the sprite's own transparency make it transparent even over an
    // opaque texture; otherwise the current texture's alpha decides.
    if (effective_dissolve > 0.0f || (flags & kAdditive) || transparency > 0.0f)
        return true;
    const texture_c* t = map_->get_current_texture();
    return t != nullptr && t->has_alpha();
}

void sprite_c::build_view_matrix(const camera_c& camera, const CVector3& scale, CMatrix34& clip)
{
    CMatrix34 m = CMatrix34::Scaling(scale);
    if (rotation.z != 0.0f)
        m = CMatrix34::RotationZ(rotation.z) * m;
    m *= to_matrix34(camera.rotation_matrix);
    // The translation is added after the rotation so the world position itself is not rotated.
    m.SetTranslation(m.GetTranslation() + world_position);
    // The renderer's view space is the camera's clip space (depth kept): the sprite is drawn with it.
    view_matrix = m * camera.clip_matrix;
    // The bounds test uses the same matrix the sprite is drawn with.
    clip = view_matrix;
}

bool sprite_c::test_bounds(const CMatrix34& clip, const scene_c* scene, uint32_t known_inside)
{
    // When the caller already knows the sprite is inside, the transform and the classification are
    // skipped.
    if (known_inside == CLIP_INSIDE) {
        bounds.reset_clip_code(CLIP_INSIDE);
        return true;
    }
    bounds.transform(clip);
    // Without a scene, both clip planes are 0.
    const float near_plane = scene ? scene->near_clip_plane : 0.0f;
    const float far_plane = scene ? scene->far_clip_plane : 0.0f;
    return bounds.classify(known_inside, near_plane, far_plane) != CLIP_OUTSIDE;
}

bool sprite_c::prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                             uint32_t known_inside)
{
    update_dissolve(global_dissolve);
    // Hidden, fully dissolved or fully transparent sprites, or a missing camera, are rejected
    // before any matrix is built: transparency 1.0 returns false.
    if (!(flags & OBJECT_SHOWN) || effective_dissolve >= 1.0f || transparency >= 1.0f || camera == nullptr)
        return false;
    CMatrix34 clip;
    build_view_matrix(*camera, scale, clip);
    if (!test_bounds(clip, scene, known_inside))
        return false;
    table.add(this);
    return true;
}

float sprite_c::intersect_ray(const float*, bool) { return FLT_MAX; }

void sprite_c::draw_opaque()
{
    if (renderer_)
        renderer_->draw_sprite(this, 0.0f, false);
}

void sprite_c::draw_transparent()
{
    if (renderer_)
        renderer_->draw_sprite(this, 0.0f, false);
}

std::size_t sprite_c::get_memory_size() const
{
    // The base object's size plus the bytes of the fields sprite_c adds; the effect readers' copy
    // budget is checked against this value.
    return geom_object_c::get_memory_size() + (sizeof(sprite_c) - sizeof(geom_object_c));
}

void sprite_c::describe_flags(std::ostream& os, bool with_filtering) const
{
    if (flags & OBJECT_DEPTH_TEST)
        os << "Depth Test\n";
    if (flags & OBJECT_FOGGED)
        os << "Affected By Fog\n";
    if (flags & kAdditive)
        os << "Additive\n";
    // describe passes false, so this line appears only for callers that ask for it.
    if (with_filtering && (flags & 0x10000))
        os << "Filtering\n";
    describe_entity(os);
}

void sprite_c::describe(std::ostream& os) const
{
    describe::write_heading(os, "SPRITE", get_name(), get_memory_size());
    describe_flags(os, false);
    if (transparency > 0.0f)
        os << "Transparency: " << transparency << "\n";
    if (effective_dissolve > 0.0f)
        os << "Dissolve: " << dissolve << "\n";
}

bool sprite_c::read_common_command(const char* command, CScriptLoader& loader)
{
    if (strcasecmp(command, "DepthTest") == 0) {
        // Any nonzero parameter sets the bit and zero clears it, so a later line overrides an
        // earlier one.
        flags = loader.GetParameterInt(1) ? (flags | OBJECT_DEPTH_TEST) : (flags & ~uint32_t(OBJECT_DEPTH_TEST));
    } else if (strcasecmp(command, "Transparency") == 0) {
        transparency = static_cast<float>(loader.GetParameterFloat(1));
    } else if (strcasecmp(command, "Additive") == 0) {
        flags = loader.GetParameterInt(1) ? (flags | kAdditive) : (flags & ~kAdditive);
    } else {
        // false lets the caller try its own commands, and otherwise the loop reports the fatal
        // "Unknown command!".
        return false;
    }
    return true;
}

sprite_c* sprite_c::read(const char* name, const CMemoryFile& file, renderer_c* renderer)
{
    CScriptLoader loader(file);
    if (!keyword_commands::has_header(loader, "SPRITE"))
        return nullptr;
    // The guard counts this file in the nesting depth until read returns.
    const keyword_commands::nesting_guard_c nesting(loader.GetFileName());
    // Owned here until the whole file is read: a fatal report that throws (tests, fuzzing) frees it.
    std::unique_ptr<sprite_c> sprite(new sprite_c(name, renderer));
    keyword_commands::read(loader, [&](const char* command) {
        if (strcasecmp(command, "Map") == 0) {
            // The request holds the image names that the texture description points into, so it
            // must live until the map has been built.
            const sprite_map_request_c map(loader);
            // A second Map command deletes the first map and replaces it.
            sprite->set_map(new still_map_c(renderer, map.request()));
            return true;
        }
        return sprite->read_common_command(command, loader);
    });
    // The caller takes ownership only after every command has been read.
    return sprite.release();
}

sprite_map_request_c::sprite_map_request_c(const CScriptLoader& loader)
{
    image = loader.GetParameter(1);
    // Mipmapping and filtering default to on and high quality to off; each switch also accepts its
    // short name.
    mipmapping = loader.GetNamedParameterAltIntDefault("MIPMAPPING", "MIP", 1) != 0;
    filtering = loader.GetNamedParameterAltIntDefault("FILTERING", "FILT", 1) != 0;
    high_quality = loader.GetNamedParameterAltIntDefault("HIGH_QUALITY", "HQ", 0) != 0;
    // OPACITY is checked first, so a line that gives both OPACITY and XP uses the OPACITY image
    // without inverting it.
    if (const char* opacity = loader.FindNamedParameter("OPACITY")) {
        alpha = opacity;
        has_alpha = true;
    } else if (const char* transparent = loader.FindNamedParameterAlt("TRANSPARENCY", "XP")) {
        alpha = transparent;
        has_alpha = true;
        invert_alpha = true;
    }
}

texture_desc_c sprite_map_request_c::request() const
{
    if (has_alpha)
        return texture_desc_c(image.c_str(), alpha.c_str(), invert_alpha, mipmapping, filtering, high_quality, false);
    return texture_desc_c(image.c_str(), mipmapping, filtering, high_quality, false);
}
