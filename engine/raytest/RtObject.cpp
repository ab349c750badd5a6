/*
 * Loads an RTOBJECT script into a ray-traceable surface: one primitive (plane, double plane,
 * sphere or cylinder), a material and a texture projection. The material holds an optional colour
 * map, a transparency and an additive flag. The constructor sets a planar projection about Y; read
 * then checks the header and feeds each command to read_command. Each command replaces the
 * primitive or the projection, or updates the material, as it arrives, so the last command of a
 * kind wins. A missing primitive, an unknown command, an invalid axis or mapping type, or a zero
 * normal is fatal under kRtObjectModule.
 */
#include "engine/raytest/RtObject.h"

#include <strings.h>

#include "base/errors/ErrorLog.h"
#include "engine/maps/Map.h"
#include "engine/render/Renderer.h"
#include "engine/sprite/KeywordCommands.h"
#include "engine/texture/TextureDesc.h"
#include "script/loader/ScriptLoader.h"

namespace {

constexpr const char* kRtObjectModule = "Q5K";
// Converts HEADING, PITCH and BANK from degrees to radians (pi / 180).
constexpr double kDegrees = 0.017453292519943295;

void store_rt(float* out, const CVector3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// "X", "Y" or "Z" as 0, 1, 2; -1 for any other word.
int axis_index(const char* word)
{
    // The comparison ignores case, so "x" and "X" both give 0.
    if (strcasecmp(word, "X") == 0)
        return 0;
    if (strcasecmp(word, "Y") == 0)
        return 1;
    if (strcasecmp(word, "Z") == 0)
        return 2;
    return -1;
}

// The AXIS of a command, `fallback` when it is absent; an unknown word is the fatal "Invalid axis!".
int read_axis(const CScriptLoader& loader, int fallback)
{
    const char* word = loader.FindNamedParameter("AXIS");
    if (word == nullptr)
        return fallback;
    const int axis = axis_index(word);
    if (axis < 0)
        ErrorLog::Fatal(kRtObjectModule, loader.GetFileName(), "Invalid axis!");
    // The zero-based index is what Mapping stores; Cylinder passes it as axis + 1.
    return axis;
}

CVector3 read_centre(const CScriptLoader& loader)
{
    return loader.GetNamedParameterAltVectorDefault("CENTER", "C", CVector3(0.0f, 0.0f, 0.0f));
}

float named_float(const CScriptLoader& loader, const char* key)
{
    return static_cast<float>(loader.GetNamedParameterFloat(key));
}

// The normal of "Plane" and "DoublePlane": "A", "B" and "C" are required, NORMAL overrides them. A
// zero normal has no direction to scale to unit length: the fatal "Invalid plane normal!".
CVector3 read_plane_normal(const CScriptLoader& loader)
{
    const CVector3 abc(named_float(loader, "A"), named_float(loader, "B"), named_float(loader, "C"));
    const CVector3 n = loader.GetNamedParameterAltVectorDefault("NORMAL", "N", abc);
    // The test is written as not greater than zero, so a NaN component also fails. A normal of (0,
    // 0, 0) is fatal, while (0, 2, 0) passes and is returned unscaled.
    if (!(n.x * n.x + n.y * n.y + n.z * n.z > 0.0f))
        ErrorLog::Fatal(kRtObjectModule, loader.GetFileName(), "Invalid plane normal!");
    return n;
}

} // namespace

rt_object_c::rt_object_c(const char* file_name, renderer_c* renderer) : name_(file_name)
{
    // This default projection is the one used when the file has no Mapping command; reading comes
    // afterwards, so a Mapping command can overwrite it.
    surface_.projection.kind = PROJECTION_PLANAR;
    surface_.projection.axis = PROJECTION_AXIS_Y;
    CScriptLoader loader(file_name);
    read(loader, renderer);
}

// The primitive is cloned so that each copy owns its own; a source without a primitive gives a
// copy without one.
rt_object_c::rt_object_c(const rt_object_c& other)
    : name_(other.name_), primitive_(other.primitive_ ? other.primitive_->clone() : nullptr),
      material_(other.material_), surface_(other.surface_)
{}

void rt_object_c::read(CScriptLoader& loader, renderer_c* renderer)
{
    // A file without the RTOBJECT header is the fatal "Unknown file format!" and no commands are
    // read.
    if (!keyword_commands::has_header(loader, "RTOBJECT")) {
        ErrorLog::Fatal(kRtObjectModule, loader.GetFileName(), "Unknown file format!");
        return;
    }
    // NextCommand returns null at the end of the file, which ends the loop.
    while (const char* command = loader.NextCommand())
        read_command(command, loader, renderer);
    // The check comes after all commands, so the primitive may follow ColorMap or Mapping in the
    // file.
    if (primitive_ == nullptr)
        ErrorLog::Fatal(kRtObjectModule, loader.GetFileName(), "Object type is not defined!");
}

void rt_object_c::read_command(const char* command, CScriptLoader& loader, renderer_c* renderer)
{
    float v[3];
    if (strcasecmp(command, "Plane") == 0) {
        const CVector3 n = read_plane_normal(loader);
        const float D = named_float(loader, "D");
        store_rt(v, n);
        // Assigning the new unique_ptr destroys any primitive set by an earlier command.
        primitive_ = std::make_unique<rt_plane_c>(v, D);
    } else if (strcasecmp(command, "DoublePlane") == 0) {
        const CVector3 n = read_plane_normal(loader);
        // D1 defaults to D and D2 to -D; for example, D = 5 gives planes at 5 and -5. D is read
        // only when D1 or D2 is missing.
        const float D1 = loader.HasNamedParameter("D1") ? named_float(loader, "D1") : named_float(loader, "D");
        const float D2 = loader.HasNamedParameter("D2") ? named_float(loader, "D2") : -named_float(loader, "D");
        store_rt(v, n);
        primitive_ = std::make_unique<rt_double_plane_c>(v, D1, D2);
    } else if (strcasecmp(command, "Sphere") == 0) {
        store_rt(v, read_centre(loader));
        const float radius = static_cast<float>(loader.GetNamedParameterAltFloat("RADIUS", "R"));
        primitive_ = std::make_unique<rt_sphere_c>(v, radius);
    } else if (strcasecmp(command, "Cylinder") == 0) {
        // The axis defaults to 2 (Z) and is passed one-based: X gives 1, Y gives 2 and Z gives 3.
        const int axis = read_axis(loader, 2);
        auto radius = [&](const char* key, const char* alternative) {
            if (loader.FindNamedParameterAlt(key, alternative) != nullptr)
                return static_cast<float>(loader.GetNamedParameterAltFloat(key, alternative));
            return static_cast<float>(loader.GetNamedParameterAltFloat("RADIUS", "R"));
        };
        // Each radius falls back to RADIUS (R). V_RADIUS becomes r2 and H_RADIUS becomes r1, and
        // they are passed in the order (r1, r2).
        const float r2 = radius("V_RADIUS", "VR");
        const float r1 = radius("H_RADIUS", "HR");
        store_rt(v, read_centre(loader));
        primitive_ = std::make_unique<rt_cylinder_c>(v, r1, r2, static_cast<uint32_t>(axis + 1));
    } else if (strcasecmp(command, "ColorMap") == 0) {
        const char* path = loader.GetParameter(1);
        // High quality defaults to off, filtering and mipmapping to on; the map is created with
        // the renderer given to the constructor.
        const bool high_quality = loader.GetNamedParameterAltIntDefault("HIGH_QUALITY", "HQ", 0) != 0;
        const bool filtering = loader.GetNamedParameterAltIntDefault("FILTERING", "FILT", 1) != 0;
        const bool mipmapping = loader.GetNamedParameterAltIntDefault("MIPMAPPING", "MIP", 1) != 0;
        const texture_desc_c request(path, mipmapping, filtering, high_quality, false);
        material_.set_color_map(new still_map_c(renderer, request));
    } else if (strcasecmp(command, "Mapping") == 0) {
        const char* kind = loader.GetParameter(1);
        uint32_t k;
        if (strcasecmp(kind, "PLANAR") == 0)
            k = PROJECTION_PLANAR;
        else if (strcasecmp(kind, "CYLINDRICAL") == 0)
            k = PROJECTION_CYLINDRICAL;
        else if (strcasecmp(kind, "SPHERICAL") == 0)
            k = PROJECTION_SPHERICAL;
        else if (strcasecmp(kind, "CUBIC") == 0)
            k = PROJECTION_CUBIC;
        else {
            ErrorLog::Fatal(kRtObjectModule, loader.GetFileName(), "Invalid mapping type!");
            return;
        }
        // An invalid kind has already returned, leaving the earlier projection untouched.
        texture_projection_c& p = surface_.projection;
        p.kind = k;
        // The axis is stored zero-based here and defaults to 1, which is Y.
        p.axis = static_cast<uint32_t>(read_axis(loader, 1));
        store_rt(p.centre, read_centre(loader));
        p.rotation[0] = static_cast<float>(loader.GetNamedParameterAltFloatDefault("HEADING", "H", 0.0f) * kDegrees);
        p.rotation[1] = static_cast<float>(loader.GetNamedParameterAltFloatDefault("PITCH", "P", 0.0f) * kDegrees);
        p.rotation[2] = static_cast<float>(loader.GetNamedParameterAltFloatDefault("BANK", "B", 0.0f) * kDegrees);
        // SIZE defaults to 1 on each axis, and both wraps default to 1.
        store_rt(p.size, loader.GetNamedParameterAltVectorDefault("SIZE", "S", CVector3(1.0f, 1.0f, 1.0f)));
        p.wrap_width = static_cast<float>(loader.GetNamedParameterAltFloatDefault("WIDTH_WRAP", "WWRAP", 1.0f));
        p.wrap_height = static_cast<float>(loader.GetNamedParameterAltFloatDefault("HEIGHT_WRAP", "HWRAP", 1.0f));
    } else if (strcasecmp(command, "Transparency") == 0) {
        // Positional parameter 1 sets the transparency directly, and a later Transparency command
        // overwrites it.
        material_.transparency = static_cast<float>(loader.GetParameterFloat(1));
    } else if (strcasecmp(command, "Additive") == 0) {
        // The flag is either set or cleared, so a later Additive command can turn an earlier one
        // off.
        if (loader.GetParameterFlag(1))
            material_.flags |= material_c::ADDITIVE;
        else
            material_.flags &= ~uint32_t(material_c::ADDITIVE);
    } else {
        // Any command name not matched above, compared without regard to case, is fatal.
        ErrorLog::Fatal(kRtObjectModule, loader.GetFileName(), "Unknown command!");
    }
}
