#pragma once
// The object flag word of every drawable object. Bits 0 and 1 belong to every object; aggregates use
// bits 12 to 14; a scene keeps its render settings in the high bits of its own word.

#include <cstdint>

enum object_flag_e : uint32_t {
    OBJECT_SHOWN = 0x1,        // seen by the camera: prepare_frame rejects the object when clear
    OBJECT_SEEN_BY_RAYS = 0x2, // an aggregate's intersect_ray answers no hit when clear
    OBJECT_DEPTH_TEST = 0x4,   // drawn with the depth test (scene-wide in a scene's word)
    OBJECT_SHADING = 0x8,      // lit (scene-wide in a scene's word)
    OBJECT_FOGGED = 0x10,      // fog applies when the scene has fog
    OBJECT_CASTS_SHADOWS = 0x40,
    OBJECT_RECEIVES_SHADOWS = 0x80,

    AGGREGATE_BOX_DIRTY = 0x1000,    // bounds and child order to be redone
    AGGREGATE_LINKS_DIRTY = 0x2000,  // parent and target links to be resolved again
    AGGREGATE_TABLES_DIRTY = 0x4000, // entity table to be rebuilt

    SCENE_CLEAR_COLOR = 0x10000,
    SCENE_CLEAR_DEPTH = 0x20000,
    SCENE_CLEAR_STENCIL = 0x40000,
    SCENE_LENS_FLARES = 0x80000,
    SCENE_ANTIALIASING = 0x100000, // texture filtering
    SCENE_MIPMAPPING = 0x200000,
    SCENE_SPECULAR_MAPS = 0x400000,
    SCENE_REFLECTION_WORLD = 0x800000, // reflection map in world coordinates
    SCENE_FOG = 0x1000000,
    SCENE_DRAW_BOUNDS = 0x2000000,
};

// A new aggregate: shown, seen by rays, depth test, shading, fogged.
inline constexpr uint32_t AGGREGATE_DEFAULT_FLAGS = 0x1F;
// What a new scene adds: clear colour and depth, lens flares, antialiasing, mipmapping, specular maps.
inline constexpr uint32_t SCENE_DEFAULT_FLAGS = 0x7B0000;
