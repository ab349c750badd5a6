/*
 * Builds an additive lens-flare sprite whose strength and size are worked out again each frame
 * from its position in camera space. prepare_frame culls it, then takes visibility as intensity
 * times fades for screen edge, fog and occlusion, turns that into a size, and moves the flare in
 * depth to the far plane, the near plane or its own depth. An optional secondary object is laid
 * along the line from screen centre towards the flare and fades with it. read fills a flare_desc_c
 * from a FLARE file and paints the picture from it unless a Map image is given.
 */
#include "engine/flare_object/Flare.h"

#include <algorithm>
#include <cfloat>
#include <memory>
#include <cmath>
#include <string>
#include <strings.h>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/flare/FlareDesc.h"
#include "engine/maps/Map.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Describe.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/KeywordCommands.h"
#include "engine/texture/TextureDesc.h"

namespace {

// The single-precision epsilon, used as the per-channel tolerance when deciding whether a colour
// was left at its default.
constexpr float kColourEpsilon = 1.1920928955078125e-7f;
constexpr int kDefaultMapSize = 64;
// Bounds of what a file may ask the picture painter for: every ray and streak is a pass over the
// whole picture, so a count or side far beyond any real flare would stall the loading.
constexpr int kMaxMapSize = 1024;
constexpr int kMaxRays = 256;

// The negated test makes a NaN channel count as different.
bool same_colour(const float* a, const float* b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= kColourEpsilon))
            return false;
    return true;
}

void store(float* out, const CVector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

CVector3 colour_of(const float* c) { return CVector3(c[0], c[1], c[2]); }

void set_bit(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

} // namespace

// kAdditive is added on top of the sprite's own flags.
flare_c::flare_c(const char* name, renderer_c* renderer) : sprite_c(name, renderer) { flags |= kAdditive; }

// The secondary object is cloned so each flare deletes only its own.
flare_c::flare_c(const flare_c& other)
    : sprite_c(other), intensity(other.intensity), nominal_distance(other.nominal_distance),
      distortion_factor(other.distortion_factor), secondary_(other.secondary_ ? other.secondary_->clone() : nullptr)
{}

flare_c::~flare_c() { delete secondary_; }

void flare_c::set_secondary_object(geom_object_c* object)
{
    // Setting the current object again must not delete it, which would leave secondary_ pointing
    // at freed memory.
    if (object == secondary_)
        return;
    delete secondary_;
    secondary_ = object;
}

float flare_c::set_time(float t)
{
    // The secondary object runs on the flare's local time.
    const float local = sprite_c::set_time(t);
    if (secondary_)
        secondary_->set_time(local);
    return local;
}

// Casts nine rays from the eye through sample points around the flare. Each screen offset is
// scaled by the projection scale and by p.z, so the samples sit at fixed screen fractions whatever
// the depth. A hit at distance 1 or less lies before the sample point, and that sample's weight is
// dropped. With no scene the flare counts as fully visible.
float flare_c::occlusion_factor(scene_c* scene, const camera_c& camera, const CVector3& p)
{
    if (scene == nullptr)
        return 1.0f;
    const float ex = camera.projection_scale_x;
    const float ey = camera.projection_scale_y;
    float factor = 0.0f;
    for (int i = 0; i < 9; ++i) {
        const CVector3 q(p.x + ex * kSampleX[i] * p.z, p.y + ey * kSampleY[i] * p.z, p.z);
        // Unnormalised: the sample point itself lies at distance 1 along the ray.
        const CVector3 d = camera.rotation_matrix.RotateVector(q);
        const float ray[6] = {camera.world_position.x, camera.world_position.y, camera.world_position.z, d.x, d.y, d.z};
        float distance = FLT_MAX;
        scene->pick(distance, ray, false);
        if (!(distance <= 1.0f))
            factor += kSampleWeight[i];
    }
    return factor;
}

float flare_c::visibility(scene_c* scene, const camera_c& camera, const CVector3& p) const
{
    // Starts from the scene-wide flare intensity times the flare's own intensity. Each stage
    // returns early at zero, so the costly occlusion rays are cast only for a flare that could
    // still show.
    float v = (scene ? scene->global_flare_intensity : 1.0f) * intensity;
    if (!(v > 0.0f))
        return 0.0f;
    if (flags & FADE_OFF_SCREEN) {
        // Screen coordinates where 1 is the screen edge. Full strength inside the edge, then a
        // linear fade reaching 0 at 1.2, so 1.1 gives a factor of 0.5.
        const float ax = std::fabs(p.x / (camera.projection_scale_x * p.z));
        const float ay = std::fabs(p.y / (camera.projection_scale_y * p.z));
        if (!(ax < 1.2f) || !(ay < 1.2f))
            return 0.0f;
        const float fx = ax < 1.0f ? 1.0f : 1.0f - (ax - 1.0f) * 5.0f;
        const float fy = ay < 1.0f ? 1.0f : 1.0f - (ay - 1.0f) * 5.0f;
        v *= fx * fy;
        if (!(v > 0.0f))
            return 0.0f;
    }
    if ((flags & FADE_IN_FOG) && scene && (scene->flags & SCENE_FOG)) {
        const fog_c& fog = scene->fog;
        const float d = p.Length();
        float factor;
        // Fog factor runs linearly from max_amount at min_distance to min_amount at max_distance.
        // With distances 10 to 30, amounts 1 to 0 and an eye distance of 20, the factor is 0.5.
        if (d <= fog.min_distance)
            factor = fog.max_amount;
        else if (d >= fog.max_distance)
            factor = fog.min_amount;
        else
            factor = fog.max_amount -
                     (fog.max_amount - fog.min_amount) * (d - fog.min_distance) / (fog.max_distance - fog.min_distance);
        v *= factor;
        if (!(v > 0.0f))
            return 0.0f;
    }
    if (flags & FADE_BEHIND_OBJECTS)
        v *= occlusion_factor(scene, camera, p);
    return v > 0.0f ? v : 0.0f;
}

float flare_c::size_for(float vis, const camera_c& camera, const CVector3& p) const
{
    // Without FADE_WITH_DISTANCE the size grows with depth p.z and shrinks with zoom. With it,
    // FADE_WITH_ZOOM also drops the division by zoom.
    const float s = vis * nominal_distance;
    if (!(flags & FADE_WITH_DISTANCE))
        return s * p.z / camera.zoom;
    if (flags & FADE_WITH_ZOOM)
        return s;
    return s / camera.zoom;
}

bool flare_c::prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                            uint32_t known_inside)
{
    update_dissolve(global_dissolve);
    // Cleared first so every early return leaves zero in the last-frame values.
    last_visibility = last_size = 0.0f;
    if (!(flags & OBJECT_SHOWN) || effective_dissolve >= 1.0f || transparency >= 1.0f || camera == nullptr)
        return false;
    // A scene that has its lens flares switched off draws none of them.
    if (scene != nullptr && (scene->flags & SCENE_LENS_FLARES) == 0)
        return false;
    const float near_plane = scene ? scene->near_clip_plane : 0.0f;
    const float far_plane = scene ? scene->far_clip_plane : 0.0f;
    // A distant flare is pushed to the far plane, so without one there is nowhere to put it.
    if ((flags & DISTANT) && far_plane == 0.0f)
        return false;

    const CVector3 p = camera->view_matrix.TransformPoint(world_position);
    if (p.z < near_plane || (far_plane != 0.0f && p.z > far_plane))
        return false;
    // A flare at the eye itself has no direction on the screen.
    if (!(p.z > 0.0f))
        return false;

    const float vis = visibility(scene, *camera, p);
    if (!(vis > 0.0f))
        return false;
    const float size = size_for(vis, *camera, p);
    last_visibility = vis;
    last_size = size;

    CMatrix34 clip;
    // Width is scaled by distortion_factor, so the flare can be stretched horizontally.
    build_view_matrix(*camera, CVector3(size * distortion_factor, size, 1.0f), clip);

    // Depth placement, scaling about the eye so the apparent size stays.
    const float depth = view_matrix.e[11];
    float k = 1.0f;
    // Scaling about the eye changes depth but keeps direction and apparent size. DISTANT moves the
    // flare just inside the far plane with depth testing, e.g. far 1000 and depth 50 give k 19.98.
    // GLOW_BEHIND_OBJECTS keeps its depth with testing. Otherwise it moves just past the near
    // plane, in front of the scene.
    if (flags & DISTANT) {
        k = far_plane * 0.999f / depth;
        flags |= OBJECT_DEPTH_TEST;
    } else if (flags & GLOW_BEHIND_OBJECTS) {
        flags |= OBJECT_DEPTH_TEST;
    } else {
        k = near_plane * 1.001f / depth;
    }
    if (k != 1.0f) {
        const CMatrix34 s = CMatrix34::Scaling(CVector3(k, k, k));
        view_matrix *= s;
        clip *= s;
    }
    if (!test_bounds(clip, scene, known_inside))
        return false;

    if (secondary_) {
        // The secondary object sits on the view axis at the flare's depth. It is turned about Z
        // towards the flare and scaled by the flare's distance from the axis, so it spans centre
        // to flare.
        secondary_->position.set(0.0f, 0.0f, p.z);
        secondary_->rotation.z = std::atan2(p.y, p.x);
        vector3_set(secondary_->scale, std::sqrt(p.x * p.x + p.y * p.y));
        secondary_->update_transform(camera);
        // Dissolve follows both the flare's own and its visibility: effective dissolve 0 and
        // visibility 0.25 give 0.75.
        secondary_->prepare_frame(table, scene, camera, 1.0f - (1.0f - effective_dissolve) * vis, 0);
    }
    table.add(this);
    return true;
}

std::size_t flare_c::get_memory_size() const
{
    // The flare's added fields plus the secondary object, when there is one.
    std::size_t size = sprite_c::get_memory_size() + (sizeof(flare_c) - sizeof(sprite_c));
    if (secondary_)
        size += secondary_->get_memory_size();
    return size;
}

int flare_c::get_primitive_count(int kind) const
{
    return sprite_c::get_primitive_count(kind) + (secondary_ ? secondary_->get_primitive_count(kind) : 0);
}

int flare_c::get_visible_primitive_count(int kind) const
{
    return sprite_c::get_primitive_count(kind) + (secondary_ ? secondary_->get_visible_primitive_count(kind) : 0);
}

void flare_c::describe(std::ostream& os) const
{
    describe::write_heading(os, "FLARE", get_name(), get_memory_size());
    static const struct {
        uint32_t bit;
        const char* text;
    } lines[] = {{FADE_OFF_SCREEN, "Fade Off Screen\n"},
                 {FADE_WITH_DISTANCE, "Fade With Distance\n"},
                 {FADE_WITH_ZOOM, "Fade With Zoom\n"},
                 {FADE_IN_FOG, "Fade In Fog\n"},
                 {FADE_BEHIND_OBJECTS, "Fade Behind Objects\n"},
                 {GLOW_BEHIND_OBJECTS, "Glow Behind Objects\n"},
                 {DISTANT, "Distant\n"}};
    for (const auto& line : lines)
        if (flags & line.bit)
            os << line.text;
    describe_entity(os);
    // Printed only when the effective dissolve is above zero, but the value shown is the object's
    // own dissolve.
    if (effective_dissolve > 0.0f)
        os << "Dissolve: " << dissolve << "\n";
    os << "Intensity: " << intensity << "\n";
    os << "Nominal Distance: " << nominal_distance << "\n";
    if (distortion_factor != 1.0f)
        os << "Distortion Factor: " << distortion_factor << "\n";
    if (secondary_) {
        os << "Secondary\n\n";
        secondary_->describe(os);
    }
}

flare_c* flare_c::read(const char* name, const CMemoryFile& file, bool filtering, bool mipmapping,
                       int specular_map_size, renderer_c* renderer)
{
    CScriptLoader loader(file);
    if (!keyword_commands::has_header(loader, "FLARE"))
        return nullptr;
    const keyword_commands::nesting_guard_c nesting(loader.GetFileName());

    // Owned here until the whole file is read: a fatal report that throws (tests, fuzzing) frees it.
    std::unique_ptr<flare_c> flare(new flare_c(name, renderer));
    // Untouched defaults: the fallbacks for named parameters and the reference for spotting parts
    // left black.
    const flare_desc_c defaults;
    flare_desc_c desc;
    int map_size = kDefaultMapSize;
    bool glow = false, dot = false, disc = false, ring = false;
    bool has_map = false;

    // Looks up COLOR or COL on the current command, falling back to the given default colour.
    auto colour = [&](const float* fallback) {
        return loader.GetNamedParameterAltColorDefault("COLOR", "COL", colour_of(fallback));
    };
    // Without an alternative key only the main key is looked up, as for RIM.
    auto value = [&](const char* key, const char* alt, float fallback) {
        return static_cast<float>(alt ? loader.GetNamedParameterAltFloatDefault(key, alt, fallback)
                                      : loader.GetNamedParameterFloatDefault(key, fallback));
    };
    struct flag_command_t {
        const char* name;
        uint32_t bit;
    };
    static const flag_command_t flag_commands[] = {{"FadeOffScreen", FADE_OFF_SCREEN},
                                                   {"FadeBehindObjects", FADE_BEHIND_OBJECTS},
                                                   {"GlowBehindObjects", GLOW_BEHIND_OBJECTS},
                                                   {"Distant", DISTANT},
                                                   {"FadeInFog", FADE_IN_FOG},
                                                   {"FadeWithDistance", FADE_WITH_DISTANCE}};

    keyword_commands::read(loader, [&](const char* command) {
        auto is = [&](const char* n) { return strcasecmp(command, n) == 0; };
        // Flag commands are tried first; each sets or clears its bit by a nonzero first parameter.
        for (const auto& f : flag_commands) {
            if (is(f.name)) {
                set_bit(flare->flags, f.bit, loader.GetParameterInt(1) != 0);
                return true;
            }
        }
        if (is("Map")) {
            const std::string image = loader.GetParameter(1);
            const bool hq = loader.GetNamedParameterAltIntDefault("HIGH_QUALITY", "HQ", 1) != 0;
            const bool filt = loader.GetNamedParameterAltIntDefault("FILTERING", "FILT", 1) != 0;
            const bool mip = loader.GetNamedParameterAltIntDefault("MIPMAPPING", "MIP", 1) != 0;
            flare->set_map(new still_map_c(renderer, texture_desc_c(image.c_str(), mip, filt, hq, false)));
            has_map = true;
        } else if (is("MapSize")) {
            // A painted picture larger than any texture is of no use, and a side of 0 or below none.
            map_size = std::clamp(loader.GetParameterInt(1), 1, kMaxMapSize);
        } else if (is("Color")) {
            store(desc.colour, loader.GetParameterColor(1));
        } else if (is("Brightness")) {
            desc.brightness = static_cast<float>(loader.GetParameterFloat(1));
        } else if (is("Size")) {
            desc.size = static_cast<float>(loader.GetParameterFloat(1));
        } else if (is("Glow")) {
            glow = true;
            store(desc.glow_colour, colour(defaults.glow_colour));
            desc.glow_size = value("SIZE", "S", defaults.glow_size);
            desc.glow_power = value("POWER", "P", defaults.glow_power);
        } else if (is("Dot")) {
            dot = true;
            store(desc.dot_colour, colour(defaults.dot_colour));
            desc.dot_size = value("SIZE", "S", defaults.dot_size);
            desc.dot_power = value("POWER", "P", defaults.dot_power);
        } else if (is("Disc")) {
            disc = true;
            store(desc.disc_colour, colour(defaults.disc_colour));
            desc.disc_size = value("SIZE", "S", defaults.disc_size);
            desc.disc_rim = value("RIM", nullptr, defaults.disc_rim);
        } else if (is("Ring")) {
            ring = true;
            store(desc.ring_colour, colour(defaults.ring_colour));
            desc.ring_size = value("SIZE", "S", defaults.ring_size);
            desc.ring_thickness = value("THICKNESS", "THICK", defaults.ring_thickness);
        } else if (is("RotationAngle")) {
            desc.rotation_angle = static_cast<float>(loader.GetParameterFloat(1) * describe::kRadiansPerDegree);
        } else if (is("PrimaryRays")) {
            // Ray and streak counts are clamped to 0..256, since each one costs a pass over the
            // picture.
            desc.primary_ray_count = std::clamp(loader.GetParameterInt(1), 0, kMaxRays);
            desc.primary_ray_size = value("SIZE", "S", defaults.primary_ray_size);
            desc.primary_ray_thickness = value("THICKNESS", "THICK", defaults.primary_ray_thickness);
            desc.primary_ray_brightness = value("BRIGHTNESS", "BRIGHT", defaults.primary_ray_brightness);
        } else if (is("SecondaryRays")) {
            desc.secondary_ray_count = std::clamp(loader.GetParameterInt(1), 0, kMaxRays);
            desc.secondary_ray_size = value("SIZE", "S", defaults.secondary_ray_size);
            desc.secondary_ray_thickness = value("THICKNESS", "THICK", defaults.secondary_ray_thickness);
            desc.secondary_ray_brightness = value("BRIGHTNESS", "BRIGHT", defaults.secondary_ray_brightness);
        } else if (is("RandomStreaks")) {
            desc.random_streak_count = std::clamp(loader.GetParameterInt(1), 0, kMaxRays);
            desc.random_streak_size = value("SIZE", "S", defaults.random_streak_size);
            desc.random_streak_thickness = value("THICKNESS", "THICK", defaults.random_streak_thickness);
            desc.random_streak_brightness = value("BRIGHTNESS", "BRIGHT", defaults.random_streak_brightness);
        } else if (is("NominalDistance")) {
            flare->nominal_distance = static_cast<float>(loader.GetParameterFloat(1));
        } else if (is("DistortionFactor")) {
            flare->distortion_factor = static_cast<float>(loader.GetParameterFloat(1));
        } else if (is("SecondaryObject")) {
            const std::string object_file = loader.GetParameter(1);
            const int options = loader.GetParameterIntDefault(2, 0);
            // Frees the old object before the next is loaded.
            flare->set_secondary_object(nullptr);
            flare->set_secondary_object(geom_object_c::load_file("Secondary", object_file.c_str(), options, filtering,
                                                                 mipmapping, specular_map_size, renderer));
        } else {
            return false;
        }
        return true;
    });

    // A Map image replaces the painted picture, and then desc and map_size go unused.
    if (!has_map) {
        // A part switched on with the default (black) colour takes the main colour.
        if (glow && same_colour(desc.glow_colour, defaults.glow_colour))
            std::copy(desc.colour, desc.colour + 3, desc.glow_colour);
        if (dot && same_colour(desc.dot_colour, defaults.dot_colour))
            std::copy(desc.colour, desc.colour + 3, desc.dot_colour);
        if (disc && same_colour(desc.disc_colour, defaults.disc_colour))
            std::copy(desc.colour, desc.colour + 3, desc.disc_colour);
        if (ring && same_colour(desc.ring_colour, defaults.ring_colour))
            std::copy(desc.colour, desc.colour + 3, desc.ring_colour);
        flare->set_map(new still_map_c(renderer, texture_desc_c(&desc, map_size)));
    }
    // Occlusion casts nine scene picks per flare per frame, hence the warning.
    if (flare->flags & FADE_BEHIND_OBJECTS) {
        const std::string location = std::string(loader.GetFileName()) + ", " + name;
        ErrorLog::Warn("Q5K", location.c_str(), "Ray tracing enabled!");
    }
    // release hands the flare to the caller.
    return flare.release();
}
