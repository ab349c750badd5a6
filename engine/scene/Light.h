#pragma once
// light_c: a named, animated light of a scene: distant (a direction), point (a position) or spot
// (position, direction and cone). Each frame the scene gathers at most eight lights, brings them into
// camera space and hands them to the renderer.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "engine/scene/Entity.h"
#include "engine/scene/Node.h"

class material_c;

class light_c : public named_node_c<light_c>, public entity_c {
public:
    // Bits of the kind word.
    enum kind_e : uint32_t {
        DISTANT = 0x1,
        POINT = 0x2,
        SPOT = 0x4,
        AFFECTS_DIFFUSE = 0x8,   // with bit 4: takes part in a frame only when one of them is set
        AFFECTS_SPECULAR = 0x10, // also lets a distant or spot light cast a specular map
        NO_SPECULAR_MAP = 0x20,  // with range falloff in the modelling-tool readers
        SHADOWS = 0x40,
    };

    explicit light_c(const char* name);
    light_c(const light_c& other);

    void update_transform(entity_c* parent) override;

    // Effective colour = colour x intensity x g.
    void set_global_intensity(float g);
    // Brings the world position (and, for distant and spot lights, the direction) into the space of
    // the matrix and rotation.
    void to_view(const CMatrix34& matrix, const CMatrix3& rotation);
    bool casts_specular_map() const;
    // Highlight colour for a material drawn at the given dissolve.
    void get_highlight(const material_c& material, float dissolve);
    void set_specular_projection(const CMatrix3& m);

    bool is_distant() const { return (kind & DISTANT) != 0; }
    bool is_point() const { return (kind & POINT) != 0; }
    bool is_spot() const { return (kind & SPOT) != 0; }
    // Takes part in a frame at all (bit 3 or bit 4).
    bool is_enabled() const { return (kind & (AFFECTS_DIFFUSE | AFFECTS_SPECULAR)) != 0; }

    std::size_t get_memory_size() const
    {
        return entity_memory_size() + sizeof(*this) - sizeof(entity_c) + name_memory_size();
    }
    void describe(std::ostream& os) const;

    float color[3] = {0.0f, 0.0f, 0.0f};
    float intensity = 1.0f;
    float effective_color[3] = {0.0f, 0.0f, 0.0f};
    float range = 0.0f;      // read and set by the lighting of meshes and by the game
    float cone_angle = 0.0f; // radians
    float spot_edge = 0.0f;  // radians
    CVector3 direction{0.0f, 0.0f, 1.0f};
    CVector3 view_position{};
    CVector3 view_direction{0.0f, 0.0f, 1.0f};
    float highlight[3] = {0.0f, 0.0f, 0.0f};
    CMatrix34 specular_projection;
    uint32_t kind = AFFECTS_DIFFUSE | AFFECTS_SPECULAR;
};

// A scene's fog settings. Heights both 0: a distance fog; otherwise a volumetric (height) fog.
class fog_c {
public:
    bool is_volumetric() const { return min_height != 0.0f || max_height != 0.0f; }
    void describe(std::ostream& os) const;

    float color[3] = {0.0f, 0.0f, 0.0f};
    float min_distance = 0.0f;
    float max_distance = 0.0f;
    float min_height = 0.0f;
    float max_height = 0.0f;
    float min_amount = 0.0f;
    float max_amount = 0.0f;
};
