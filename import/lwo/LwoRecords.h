#pragma once
// The records the LightWave object reader builds while it reads one file; all die with the reader.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/Vector3.h"
#include "engine/anim/Envelope.h"
#include "engine/material/Material.h"
#include "import/lwo/LwoReader.h"
#include "image/projection/TextureProjection.h"

struct lwo_reader_c::surface_c {
    std::string name;
    material_c material;
    texture_projection_c projection;
    std::string uv_map;
    uint32_t point_count = 0, line_count = 0, triangle_count = 0;
    float smoothing_cosine = 0.0f;
    // Texture sources: file names (first format) or clip indices (second format).
    std::string colour_image, alpha_image, reflection_image;
    uint32_t colour_clip = 0, alpha_clip = 0, reflection_clip = 0;
    uint16_t reflection_mode = 3;
    bool filtering = false;

    uint32_t polygon_count() const { return point_count + line_count + triangle_count; }
    // The count of polygons of `corners` points (1, 2 or 3) that use the surface.
    uint32_t& count_of(uint32_t corners)
    {
        return corners == 1 ? point_count : corners == 2 ? line_count : triangle_count;
    }
};

struct lwo_reader_c::polygon_c {
    uint32_t corners[3] = {0, 0, 0};
    uint32_t count = 0; // 1, 2, 3, or 0 for a polygon passed over
    CVector3 normal;    // face normal, or a line's direction
    CVector3 corner_normals[3];
    surface_c* surface = nullptr;
};

struct lwo_reader_c::clip_c {
    uint32_t index = 0;
    std::string still;
    uint8_t digits = 0;
    int16_t offset = 0, start = 0, end = 0;
    std::string prefix, suffix;
};

struct lwo_reader_c::envelope_record_c {
    uint16_t index = 0;
    envelope_c envelope{1, 4};
};

struct lwo_reader_c::uv_map_c {
    struct entry_c {
        uint32_t point;
        float u, v;
    };
    std::string name;
    std::vector<entry_c> entries;
};
