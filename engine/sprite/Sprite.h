#pragma once
// sprite_c: a textured square that always faces the camera (a billboard): explosions, glows, markers.
// It has one map and a transparency and is read from a "SPRITE" keyword file. It keeps no world matrix
// of its own: each frame it builds a view matrix from its world position, its bank and scale and the
// camera's rotation turned back, so the square's plane faces the camera. Lens flares and animated
// sprites build on it.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "base/math/Matrix34.h"
#include "engine/objects/GeomObject.h"
#include "engine/render/Rectangle.h"
#include "engine/texture/TextureDesc.h"

class CMemoryFile;
class CScriptLoader;
class map_c;
class renderer_c;

class sprite_c : public geom_object_c {
public:
    // Flag bit 12: drawn additively.
    static constexpr uint32_t kAdditive = 0x1000;

    sprite_c(const char* name, renderer_c* renderer);
    // Base object, bounds, view matrix, transparency, a clone of the map, renderer.
    sprite_c(const sprite_c& other);
    ~sprite_c() override;

    // A new sprite when the first command of the file is exactly "SPRITE"; else null.
    static sprite_c* read(const char* name, const CMemoryFile& file, renderer_c* renderer);

    // Deletes the current map and keeps the new one.
    void set_map(map_c* map);
    map_c* get_map() const { return map_; }
    renderer_c* get_renderer() const { return renderer_; }

    void update_transform(entity_c* parent) override;
    geom_object_c* clone() const override { return new sprite_c(*this); }
    bool is_opaque() const override { return !is_transparent(); }
    bool is_transparent() const override;
    bool add_world_bounds(bounds_c*, const CMatrix34&, bool) override { return false; }
    bool add_bounds(bounds_c*, bool) override { return false; }
    bool prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                       uint32_t known_inside) override;
    float intersect_ray(const float*, bool) override;
    void get_depth_range(float& nearest, float& farthest) override { nearest = farthest = view_matrix.e[11]; }
    bool needs_clipping() override { return bounds.needs_clipping(); }
    void draw_opaque() override;
    void draw_transparent() override;
    void draw_bounds(const float*) override {}
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override { return (kind == 0 || kind == 4) ? 1 : 0; }
    int get_visible_primitive_count(int kind) const override { return get_primitive_count(kind); }
    void describe(std::ostream& os) const override;

    rectangle_c bounds; // the square in the sprite's own plane, (-1, -1, 0) to (1, 1, 0)
    // Sprite plane to the renderer's view space (the camera's clip space, where the visible volume is
    // |x| <= z, |y| <= z) for this frame; its translation z is the view depth.
    CMatrix34 view_matrix;
    float transparency = 0.0f;

protected:
    // Builds the view matrix: bank about Z, `scale`, the camera's rotation turned back, the world
    // position, then the camera's clip matrix. `clip` receives the matrix of the view-volume test.
    void build_view_matrix(const camera_c& camera, const CVector3& scale, CMatrix34& clip);
    // The view-volume test of the square (skipped when `known_inside` is 127); false when outside.
    bool test_bounds(const CMatrix34& clip, const scene_c* scene, uint32_t known_inside);
    // The commands shared by sprites and animated sprites ("DepthTest", "Transparency", "Additive").
    bool read_common_command(const char* command, CScriptLoader& loader);
    // The sprite lines of describe after the heading: the flag lines given, the object lines, the
    // transparency and dissolve lines.
    void describe_flags(std::ostream& os, bool with_filtering) const;

    map_c* map_ = nullptr; // owned
    renderer_c* renderer_;
};

// A "Map" command of a sprite or animated sprite: the image, the optional alpha image (OPACITY, or
// TRANSPARENCY / XP inverted; OPACITY wins) and the texture switches. Owns its file names for as long
// as the request made from it is used.
class sprite_map_request_c {
public:
    explicit sprite_map_request_c(const CScriptLoader& loader);
    texture_desc_c request() const;

    std::string image;
    std::string alpha;
    bool has_alpha = false;
    bool invert_alpha = false;
    bool mipmapping = true;
    bool filtering = true;
    bool high_quality = false;
};
