#pragma once
// lws_flare_object_c: the lens flare a LightWave scene puts on a light, as this library builds it: its
// name, its flare definition and picture, the values the scene animates (intensity, dissolve, bank
// rotation), its nominal distance, distortion factor and fade flags. It stands in for the engine's
// drawable lens flare until that is available to the model readers: it takes part in the scene graph
// (parent, envelopes, description) but draws nothing.

#include <cstdint>
#include <memory>
#include <ostream>

#include "engine/flare/FlareDesc.h"
#include "engine/maps/Map.h"
#include "engine/objects/GeomObject.h"
#include "engine/scene/Describe.h"

class lws_flare_object_c : public null_object_c {
public:
    // Flag bits of the object word that a flare uses.
    enum : uint32_t {
        FADE_OFF_SCREEN = 0x10000,
        FADE_WITH_DISTANCE = 0x20000,
        FADE_IN_FOG = 0x80000,
        FADE_BEHIND_OBJECTS = 0x100000,
        GLOW_BEHIND_OBJECTS = 0x200000,
    };

    explicit lws_flare_object_c(const char* name) : null_object_c(name) {}
    lws_flare_object_c(const lws_flare_object_c& other)
        : null_object_c(other), desc(other.desc), intensity(other.intensity),
          nominal_distance(other.nominal_distance), distortion_factor(other.distortion_factor),
          map_(other.map_ ? other.map_->clone() : nullptr)
    {
    }

    geom_object_c* clone() const override { return new lws_flare_object_c(*this); }
    bool draw_last() const override { return (flags & FADE_BEHIND_OBJECTS) != 0; }
    void describe(std::ostream& os) const override
    {
        describe::write_heading(os, "FLARE", get_name(), get_memory_size());
        describe_entity(os);
        os << "Intensity " << intensity << "\nNominalDistance " << nominal_distance << "\nDistortionFactor "
           << distortion_factor << "\n";
    }

    void set_map(map_c* map) { map_.reset(map); }
    map_c* get_map() const { return map_.get(); }

    flare_desc_c desc;
    float intensity = 1.0f;
    float nominal_distance = 1.0f;
    float distortion_factor = 1.0f;

private:
    std::unique_ptr<map_c> map_;
};
