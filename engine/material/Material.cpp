/*
 * Manages what a material owns: three maps and the envelope list. Copying clones each map and
 * copies the envelopes, while assignment frees what the material owns before copying. set_time
 * evaluates envelopes before stepping the colour map. is_opaque and describe read the colour map's
 * current texture, so their answers follow the last set_time.
 */
#include "engine/material/Material.h"

#include "engine/maps/Map.h"
#include "engine/scene/Describe.h"
#include "engine/texture/Texture.h"

// Members start at their defaults, null maps included, so copy_from fills them without freeing
// anything.
material_c::material_c(const material_c& other) { copy_from(other); }

material_c& material_c::operator=(const material_c& other)
{
    // Self-assignment is skipped because free_owned would delete the maps that copy_from is about
    // to clone.
    if (this != &other) {
        free_owned();
        copy_from(other);
    }
    return *this;
}

material_c::~material_c() { free_owned(); }

void material_c::free_owned()
{
    delete color_map_;
    delete specular_map_;
    delete reflection_map_;
    color_map_ = specular_map_ = reflection_map_ = nullptr;
    envelopes_.clear();
}

void material_c::copy_from(const material_c& other)
{
    // Both materials and the material's size are passed so that the copied envelopes are bound to
    // this material's fields instead of the source's.
    envelopes_.copy_from(other.envelopes_, &other, this, sizeof(material_c));
    for (int i = 0; i < 3; ++i)
        color[i] = other.color[i];
    luminosity = other.luminosity;
    diffusion = other.diffusion;
    specularity = other.specularity;
    glossiness = other.glossiness;
    transparency = other.transparency;
    reflectivity = other.reflectivity;
    reflection_seam_angle = other.reflection_seam_angle;
    point_size = other.point_size;
    flags = other.flags;
    // Each map is cloned, never shared. Clones of the maps in Map.cpp take their own texture
    // references.
    color_map_ = other.color_map_ ? other.color_map_->clone() : nullptr;
    specular_map_ = other.specular_map_ ? other.specular_map_->clone() : nullptr;
    reflection_map_ = other.reflection_map_ ? other.reflection_map_->clone() : nullptr;
}

void material_c::set_color_map(map_c* map)
{
    // The check stops a call that passes the map already held from deleting it. Passing null
    // deletes the old map and leaves none.
    if (map != color_map_)
        delete color_map_;
    color_map_ = map;
}

void material_c::set_specular_map(map_c* map)
{
    if (map != specular_map_)
        delete specular_map_;
    specular_map_ = map;
}

void material_c::set_reflection_map(map_c* map)
{
    if (map != reflection_map_)
        delete reflection_map_;
    reflection_map_ = map;
}

void material_c::add_envelope(envelope_c* envelope, float* field)
{
    if (envelope == nullptr)
        return;
    envelope->bind(field);
    envelopes_.append(envelope);
}

namespace {

bool map_has_alpha(const map_c* map)
{
    if (map == nullptr)
        return false;
    // The current texture decides, so for a sequent map the answer can change with the frame
    // chosen by set_time.
    const texture_c* t = map->get_current_texture();
    return t && t->has_alpha();
}

} // namespace

bool material_c::is_opaque() const
{
    if (flags & (ANTIALIASING | ADDITIVE))
        return false;
    if (transparency > 0.0f)
        return false;
    return !map_has_alpha(color_map_);
}

void material_c::set_time(float t)
{
    envelopes_.evaluate(t);
    // Only the colour map is stepped; the specular and reflection maps keep whatever texture they
    // hold.
    if (color_map_)
        color_map_->set_time(t);
}

void material_c::describe(std::ostream& os) const
{
    if (flags & DOUBLE_SIDED)
        os << "Double Sided\n";
    if (flags & SMOOTHING)
        os << "Smoothing\n";
    if (flags & ANTIALIASING)
        os << "Antialiasing\n";
    if (flags & ADDITIVE)
        os << "Additive\n";
    if (flags & VERTEX_COLOR)
        os << "Vertex Color\n";
    const bool color_highlights = specularity > 0.0f && (flags & COLOR_HIGHLIGHTS);
    if (color_highlights)
        os << "Color Highlights\n";
    // The plain colour is written when no colour map replaces it, or when colour highlights use
    // it. A mapped material with specularity 0.5 and the flag still lists its colour.
    if (color_map_ == nullptr || color_highlights) {
        os << "Color: ";
        describe::write_hex_color(os, color);
        os << "\n";
    }
    if (color_map_) {
        os << "Color Map\n";
        if (map_has_alpha(color_map_))
            os << "Transparency/Opacity Map\n";
    }
    if (luminosity > 0.0f)
        os << "Luminosity: " << luminosity << "\n";
    os << "Diffusion: " << diffusion << "\nSpecularity: " << specularity << "\n";
    if (specularity > 0.0f) {
        os << "Glossiness: " << glossiness << "\n";
        if (specular_map_)
            os << "Specular Map\n";
    }
    if (reflectivity > 0.0f) {
        os << "Reflectivity: " << reflectivity << "\n";
        if (reflection_map_) {
            os << "Reflection Map\nReflection Map Seam Angle: ";
            describe::write_degrees(os, reflection_seam_angle);
            os << "\n";
        }
    }
    if (transparency > 0.0f)
        os << "Transparency: " << transparency << "\n";
    os << "Point/Line Size: " << point_size << "\n";
    if (envelopes_.count() > 0)
        os << "Envelopes: " << envelopes_.count() << "\n";
}

// The maps are not counted, only the material and its envelopes.
std::size_t material_c::get_memory_size() const { return sizeof(*this) + envelopes_.get_memory_size(); }
