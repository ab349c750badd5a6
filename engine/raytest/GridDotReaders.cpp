/*
 * Turns the scene file's GRID, STARBALL and PLOTTER commands into new rt_grid_c, star_ball_c and
 * plotter_c processes, and registers the three readers under those keywords. Each reader takes
 * required values with the plain getters and optional ones with the Default getters. It converts
 * doubles to float and counts to unsigned, then hands the scene's renderer to the new process. The
 * star ball and the plotter also receive the scene's antialiasing flag when they are constructed.
 */
#include "engine/raytest/GridDotReaders.h"

#include "base/math/Vector3.h"
#include "engine/dots/Plotter.h"
#include "engine/dots/StarBall.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/objects/ObjectReaders.h"
#include "engine/raytest/RtGrid.h"
#include "engine/scene/Scene.h"
#include "script/loader/ScriptParameters.h"

namespace {

// A count written below 1 is passed as 0, which the process rejects with its own message.
uint32_t count_of(int value) { return value > 0 ? static_cast<uint32_t>(value) : 0u; }

float float_of(double value) { return static_cast<float>(value); }

// True when the scene's flags carry SCENE_ANTIALIASING; the result is passed once, as a
// constructor argument, to star balls and plotters.
bool antialiased(const scene_c& scene) { return (scene.flags & SCENE_ANTIALIASING) != 0; }

process_c* read_grid(const char* name, const CScriptParameters& p, scene_c& scene)
{
    // Positional parameter 3 is the RTOBJECT file; V_GRID (V) gives the rows and H_GRID (H) the
    // columns, both required, and FADE defaults to 0, in which case rt_grid_c never computes
    // vertex shades.
    const char* file = p.GetParameter(3);
    const uint32_t rows = count_of(p.GetNamedParameterAltInt("V_GRID", "V"));
    const uint32_t columns = count_of(p.GetNamedParameterAltInt("H_GRID", "H"));
    const float fade = float_of(p.GetNamedParameterAltFloatDefault("FADE_WITH_DISTANCE", "FADE", 0.0f));
    return new rt_grid_c(name, columns, rows, file, fade, scene.get_renderer());
}

// A dot size: the named value, else DOT_SIZE (alias `dot_alias`), else the default.
float dot_size(const CScriptParameters& p, const char* key, const char* alias, const char* dot_alias, float fallback)
{
    // Example: with DOT_SIZE_MIN absent and DOT_SIZE 0.002 given, the star ball's minimum is
    // 0.002; with neither given it is the fallback 0.001.
    if (p.FindNamedParameterAlt(key, alias) != nullptr)
        return float_of(p.GetNamedParameterAltFloat(key, alias));
    return float_of(p.GetNamedParameterAltFloatDefault("DOT_SIZE", dot_alias, fallback));
}

CVector3 colour_or(const CScriptParameters& p, const char* key, const char* alias)
{
    // The colour falls back to COLOR (COL) and then to white, so a single COLOR sets both ends of
    // a star ball's colour range.
    if (p.FindNamedParameterAlt(key, alias) != nullptr)
        return p.GetNamedParameterAltColor(key, alias);
    return p.GetNamedParameterAltColorDefault("COLOR", "COL", CVector3(1.0f, 1.0f, 1.0f));
}

process_c* read_star_ball(const char* name, const CScriptParameters& p, scene_c& scene)
{
    const uint32_t count = count_of(p.GetNamedParameterAltInt("STARS", "S"));
    const CVector3 c = p.GetNamedParameterAltVectorDefault("CENTER", "C", CVector3(0.0f, 0.0f, 0.0f));
    const float rmin = float_of(p.GetNamedParameterAltFloatDefault("RADIUS_MIN", "RMIN", 0.0f));
    // RADIUS_MAX (RMAX) is used when present; otherwise RADIUS (R) is read, and it is then
    // required. RADIUS_MIN defaults to 0.
    const float rmax = p.FindNamedParameterAlt("RADIUS_MAX", "RMAX") != nullptr
                           ? float_of(p.GetNamedParameterAltFloat("RADIUS_MAX", "RMAX"))
                           : float_of(p.GetNamedParameterAltFloat("RADIUS", "R"));
    const CVector3 cmin = colour_or(p, "COLOR_MIN", "COLMIN");
    const CVector3 cmax = colour_or(p, "COLOR_MAX", "COLMAX");
    const float smin = dot_size(p, "DOT_SIZE_MIN", "DOTMIN", "DOT", 0.001f);
    const float smax = dot_size(p, "DOT_SIZE_MAX", "DOTMAX", "DOT", 0.005f);
    const bool additive = p.GetNamedParameterAltIntDefault("ADDITIVE", "ADD", 0) != 0;
    // The vectors are copied into plain three-float arrays, the form the star_ball_c constructor
    // takes.
    const float centre[3] = {c.x, c.y, c.z};
    const float colour_min[3] = {cmin.x, cmin.y, cmin.z};
    const float colour_max[3] = {cmax.x, cmax.y, cmax.z};
    return new star_ball_c(name, count, centre, rmin, rmax, colour_min, colour_max, smin, smax, additive,
                           antialiased(scene), scene.get_renderer());
}

process_c* read_plotter(const char* name, const CScriptParameters& p, scene_c& scene)
{
    // Positional parameter 3 is the dot file, and DOTS is required under that name alone; the clip
    // planes default to 1 and 1000, FIRST to frame 0 and FPS to 30.
    const char* file = p.GetParameter(3);
    const uint32_t count = count_of(p.GetNamedParameterInt("DOTS"));
    const float near_plane = float_of(p.GetNamedParameterAltFloatDefault("NEAR_CLIP_PLANE", "NEAR", 1.0f));
    const float far_plane = float_of(p.GetNamedParameterAltFloatDefault("FAR_CLIP_PLANE", "FAR", 1000.0f));
    // Both dot sizes fall back to DOT_SIZE and then to 0.003; both depths default to 1.
    const float smin = dot_size(p, "DOT_SIZE_MIN", nullptr, nullptr, 0.003f);
    const float smax = dot_size(p, "DOT_SIZE_MAX", nullptr, nullptr, 0.003f);
    const float dmin = float_of(p.GetNamedParameterFloatDefault("DOT_DEPTH_MIN", 1.0f));
    const float dmax = float_of(p.GetNamedParameterFloatDefault("DOT_DEPTH_MAX", 1.0f));
    const bool additive = p.GetNamedParameterAltIntDefault("ADDITIVE", "ADD", 0) != 0;
    const float first = float_of(p.GetNamedParameterAltFloatDefault("FIRST_FRAME", "FIRST", 0.0f));
    const float fps = float_of(p.GetNamedParameterAltFloatDefault("FRAMES_PER_SECOND", "FPS", 30.0f));
    return new plotter_c(name, file, count, near_plane, far_plane, smin, smax, dmin, dmax, additive, antialiased(scene),
                         first, fps, scene.get_renderer());
}

} // namespace

void register_grid_dot_readers()
{
    // Each reader receives the process name, the command's parameters and the scene, and returns
    // the new process.
    engine_readers::register_process_reader("GRID", read_grid);
    engine_readers::register_process_reader("STARBALL", read_star_ball);
    engine_readers::register_process_reader("PLOTTER", read_plotter);
}
