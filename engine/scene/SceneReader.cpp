// The scene file reader: the entry points that choose a reader for a scene file, and the commands of
// the native "SCENE" format with the definitions of its screen processes.

#include <cfloat>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <unordered_map>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/effects/SimpleEffects.h"
#include "engine/maps/Map.h"
#include "engine/maps/PixelMap.h"
#include "engine/objects/ObjectReaders.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Describe.h"
#include "engine/scene/Scene.h"
#include "engine/texture/TextureDesc.h"
#include "script/loader/ScriptLoader.h"

namespace {

// The module tag that every fatal report in this file passes to ErrorLog::Fatal.
constexpr const char* kModule = "Q5K";

// A flag parameter: non-zero sets the bits, zero clears them.
void set_bits(uint32_t& word, uint32_t bits, bool on) { word = on ? (word | bits) : (word & ~bits); }

// Script angles are written in degrees, while rotations and the reflection seam angle are held in
// radians. For example, (90, 0, 45) becomes about (1.5708, 0, 0.7854).
CVector3 degrees_to_radians(const CVector3& v)
{
    const float k = static_cast<float>(describe::kRadiansPerDegree);
    return CVector3(v.x * k, v.y * k, v.z * k);
}

// Copies a colour or vector into a three-float array field, such as the ambient, fog, background
// or light colour. The destination must hold three floats.
void store3(float* to, const CVector3& v)
{
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
}

// Which list a command of the camera / light / object families works on.
enum class member_e { camera, light, object };

// Looks the name up only in the list of the command's own family. The result is whatever that
// list's find returns for the name.
entity_c* find_member(scene_c& scene, member_e kind, const char* name)
{
    switch (kind) {
    case member_e::camera: return scene.find_camera(name);
    case member_e::light: return scene.find_light(name);
    case member_e::object: return scene.find_object(name);
    }
    // Reached only if kind holds none of the three enumerators.
    return nullptr;
}

using handler_fn = void (*)(scene_c& scene, CScriptLoader& p);

// One row of the command table: the command's name as written in kCommands, and its handler.
// Lookups ignore the case of the name.
struct command_c {
    const char* name;
    handler_fn handler;
};

// Member commands share one body per family; the member kind is the template argument.
template <member_e K> void cmd_parent(scene_c& s, CScriptLoader& p)
{
    // Parameter 1 names the member in its own family's list. Parameter 2 is found through
    // find_entity, so the parent or target may be an entity of any family.
    entity_c* e = find_member(s, K, p.GetParameter(1));
    s.set_object_parent(e, s.find_entity(p.GetParameter(2)));
}
template <member_e K> void cmd_target(scene_c& s, CScriptLoader& p)
{
    entity_c* e = find_member(s, K, p.GetParameter(1));
    s.set_object_target(e, s.find_entity(p.GetParameter(2)));
}
// The position, move, rotation and rotate commands, and the size and scale commands, all call
// mark_order_dirty after the change. The parent and target commands leave that to the scene's
// setters.
template <member_e K> void cmd_position(scene_c& s, CScriptLoader& p)
{
    find_member(s, K, p.GetParameter(1))->position = p.GetParameterVector(2);
    s.mark_order_dirty();
}
// Adds to the current position. For example, ObjectPosition Box 2 2 2 followed by MoveObject Box 1
// 0 0 leaves (3, 2, 2).
template <member_e K> void cmd_move(scene_c& s, CScriptLoader& p)
{
    find_member(s, K, p.GetParameter(1))->position += p.GetParameterVector(2);
    s.mark_order_dirty();
}
template <member_e K> void cmd_rotation(scene_c& s, CScriptLoader& p)
{
    find_member(s, K, p.GetParameter(1))->rotation = degrees_to_radians(p.GetParameterVector(2));
    s.mark_order_dirty();
}
// Adds to the current rotation after conversion, so two RotateObject Box 0 45 0 commands leave a
// rotation of 90 degrees about y, held in radians.
template <member_e K> void cmd_rotate(scene_c& s, CScriptLoader& p)
{
    find_member(s, K, p.GetParameter(1))->rotation += degrees_to_radians(p.GetParameterVector(2));
    s.mark_order_dirty();
}

// Every flag command writes the scene's own flags word, even for bits named OBJECT_* such as
// DepthTest and Shading. One integer parameter sets or clears all of Bits at once, so ClearBuffers
// 0 clears both the colour and the depth bit.
template <uint32_t Bits> void cmd_flag(scene_c& s, CScriptLoader& p)
{
    set_bits(s.flags, Bits, p.GetParameterInt(1) != 0);
}

void cmd_include(scene_c& s, CScriptLoader& p) { s.include(p.GetParameter(1)); }

// The map's texture request takes the Mipmapping flag as it stands when this command runs, so a
// Mipmapping command later in the file does not change it. SEAM_ANGLE/SEAM is in degrees and
// defaults to 0. set_background_map deletes any previous map.
void cmd_reflection_map(scene_c& s, CScriptLoader& p)
{
    const char* file = p.GetParameter(1);
    const float seam = static_cast<float>(p.GetNamedParameterAltFloatDefault("SEAM_ANGLE", "SEAM", 0.0f));
    const texture_desc_c request(file, (s.flags & SCENE_MIPMAPPING) != 0, true, false, false);
    s.set_background_map(new still_map_c(s.get_renderer(), request));
    s.reflection_seam_angle = seam * static_cast<float>(describe::kRadiansPerDegree);
}

void cmd_dissolve(scene_c& s, CScriptLoader& p)
{
    // The same field that set_transparency writes.
    s.global_object_dissolve = static_cast<float>(p.GetParameterFloat(1));
}
void cmd_flare_intensity(scene_c& s, CScriptLoader& p)
{
    s.global_flare_intensity = static_cast<float>(p.GetParameterFloat(1));
}
void cmd_flare_size(scene_c& s, CScriptLoader& p) { s.flare_size = p.GetParameterInt(1); }
void cmd_specular_size(scene_c& s, CScriptLoader& p) { s.specular_map_size = p.GetParameterInt(1); }
// read_process uses start_time and end_time to resolve negative delays, so StartTime and EndTime
// must come before any process that counts back from the end.
void cmd_start_time(scene_c& s, CScriptLoader& p) { s.start_time = static_cast<float>(p.GetParameterFloat(1)); }
void cmd_end_time(scene_c& s, CScriptLoader& p) { s.end_time = static_cast<float>(p.GetParameterFloat(1)); }
void cmd_looping(scene_c& s, CScriptLoader& p) { s.looping = p.GetParameterInt(1) != 0; }
void cmd_fog_color(scene_c& s, CScriptLoader& p) { store3(s.fog.color, p.GetParameterColor(1)); }
void cmd_fog_min_distance(scene_c& s, CScriptLoader& p)
{
    s.fog.min_distance = static_cast<float>(p.GetParameterFloat(1));
}
void cmd_fog_max_distance(scene_c& s, CScriptLoader& p)
{
    s.fog.max_distance = static_cast<float>(p.GetParameterFloat(1));
}
void cmd_fog_min_height(scene_c& s, CScriptLoader& p) { s.fog.min_height = static_cast<float>(p.GetParameterFloat(1)); }
void cmd_fog_max_height(scene_c& s, CScriptLoader& p) { s.fog.max_height = static_cast<float>(p.GetParameterFloat(1)); }
void cmd_near(scene_c& s, CScriptLoader& p) { s.near_clip_plane = static_cast<float>(p.GetParameterFloat(1)); }
void cmd_far(scene_c& s, CScriptLoader& p) { s.far_clip_plane = static_cast<float>(p.GetParameterFloat(1)); }

// The new camera is not selected: a SelectCamera command does that.
void cmd_add_camera(scene_c& s, CScriptLoader& p) { s.add_camera(new camera_c(p.GetParameter(1))); }
void cmd_remove_camera(scene_c& s, CScriptLoader& p) { s.remove_camera(s.find_camera(p.GetParameter(1))); }
void cmd_zoom(scene_c& s, CScriptLoader& p)
{
    camera_c* c = s.find_camera(p.GetParameter(1));
    // Parameter 1 names the camera and parameter 2 gives its zoom.
    c->zoom = static_cast<float>(p.GetParameterFloat(2));
}
void cmd_select_camera(scene_c& s, CScriptLoader& p) { s.select_camera(s.find_camera(p.GetParameter(1))); }

void cmd_ambient_color(scene_c& s, CScriptLoader& p) { store3(s.ambient_color, p.GetParameterColor(1)); }
void cmd_ambient_intensity(scene_c& s, CScriptLoader& p)
{
    s.ambient_intensity = static_cast<float>(p.GetParameterFloat(1));
}
void cmd_global_light(scene_c& s, CScriptLoader& p)
{
    s.global_light_intensity = static_cast<float>(p.GetParameterFloat(1));
}

void cmd_add_light(scene_c& s, CScriptLoader& p)
{
    const char* name = p.GetParameter(1);
    const char* kind = p.GetParameter(2);
    // The unique_ptr owns the light until add_light receives it.
    auto light = std::make_unique<light_c>(name);
    // The kind word is compared without regard to case, and its bit is ORed into the light's kind.
    // A word other than DISTANT, POINT or SPOT adds no bit and leaves the kind as the constructor
    // set it.
    if (strcasecmp(kind, "DISTANT") == 0)
        light->kind |= light_c::DISTANT;
    else if (strcasecmp(kind, "POINT") == 0)
        light->kind |= light_c::POINT;
    else if (strcasecmp(kind, "SPOT") == 0)
        light->kind |= light_c::SPOT;
    s.add_light(light.release());
}
void cmd_remove_light(scene_c& s, CScriptLoader& p) { s.remove_light(s.find_light(p.GetParameter(1))); }
void cmd_light_color(scene_c& s, CScriptLoader& p)
{
    light_c* l = s.find_light(p.GetParameter(1));
    store3(l->color, p.GetParameterColor(2));
}
void cmd_light_intensity(scene_c& s, CScriptLoader& p)
{
    light_c* l = s.find_light(p.GetParameter(1));
    l->intensity = static_cast<float>(p.GetParameterFloat(2));
}

void cmd_load_object(scene_c& s, CScriptLoader& p)
{
    // The name and the file name are copied into strings so that they stay valid for the whole
    // load_object call, whatever becomes of the loader's parameter storage meanwhile. The mesh
    // options in parameter 3 default to 0.
    const std::string name = p.GetParameter(1);
    const std::string file = p.GetParameter(2);
    const int options = p.GetParameterIntDefault(3, 0);
    s.load_object(name.c_str(), file.c_str(), options);
}
void cmd_remove_object(scene_c& s, CScriptLoader& p) { s.remove_object(s.find_object(p.GetParameter(1))); }
void cmd_object_size(scene_c& s, CScriptLoader& p)
{
    geom_object_c* o = s.find_object(p.GetParameter(1));
    // ObjectSize replaces the scale, where ScaleObject multiplies it.
    o->scale = p.GetParameterVector(2);
    s.mark_order_dirty();
}
// The vector scales the current size component by component.
void cmd_scale_object(scene_c& s, CScriptLoader& p)
{
    geom_object_c* o = s.find_object(p.GetParameter(1));
    const CVector3 v = p.GetParameterVector(2);
    // For example, a scale of (2, 1, 1) with ScaleObject Box 0.5 3 1 gives (1, 3, 1).
    o->scale = CVector3(o->scale.x * v.x, o->scale.y * v.y, o->scale.z * v.z);
    s.mark_order_dirty();
}
void cmd_time_offset(scene_c& s, CScriptLoader& p)
{
    geom_object_c* o = s.find_object(p.GetParameter(1));
    o->time_offset = static_cast<float>(p.GetParameterFloat(2));
}
void cmd_unseen_by_camera(scene_c& s, CScriptLoader& p)
{
    geom_object_c* o = s.find_object(p.GetParameter(1));
    // The sense is inverted: a non-zero parameter 2 ("unseen") clears OBJECT_SHOWN, and 0 sets it.
    // UnseenByRays treats OBJECT_SEEN_BY_RAYS the same way.
    set_bits(o->flags, OBJECT_SHOWN, p.GetParameterInt(2) == 0);
}
void cmd_unseen_by_rays(scene_c& s, CScriptLoader& p)
{
    geom_object_c* o = s.find_object(p.GetParameter(1));
    set_bits(o->flags, OBJECT_SEEN_BY_RAYS, p.GetParameterInt(2) == 0);
}

void cmd_background_color(scene_c& s, CScriptLoader& p) { store3(s.background_color, p.GetParameterColor(1)); }

// WIDTH/W and HEIGHT/H default to 1; X and Y default to centring the rectangle.
void read_rectangle(CScriptLoader& p, float* location, float* size)
{
    // Each of the four values is read afresh on every command, so an omitted W returns to 1 rather
    // than keeping an earlier width. For example, W 0.5 H 0.25 with no X or Y gives a location of
    // (0.25, 0.375), which centres the rectangle in the unit square.
    const float w = static_cast<float>(p.GetNamedParameterAltFloatDefault("WIDTH", "W", 1.0f));
    const float h = static_cast<float>(p.GetNamedParameterAltFloatDefault("HEIGHT", "H", 1.0f));
    location[0] = static_cast<float>(p.GetNamedParameterFloatDefault("X", (1.0f - w) * 0.5f));
    location[1] = static_cast<float>(p.GetNamedParameterFloatDefault("Y", (1.0f - h) * 0.5f));
    size[0] = w;
    size[1] = h;
}
void cmd_background(scene_c& s, CScriptLoader& p) { read_rectangle(p, s.background_location, s.background_size); }
void cmd_viewport(scene_c& s, CScriptLoader& p) { read_rectangle(p, s.viewport_location, s.viewport_size); }

// Each process is appended to the end of its list in file order. The Remove commands search only
// their own list by name.
void cmd_add_preprocess(scene_c& s, CScriptLoader& p) { s.add_preprocess(s.read_process(p)); }
void cmd_add_postprocess(scene_c& s, CScriptLoader& p) { s.add_postprocess(s.read_process(p)); }
void cmd_remove_preprocess(scene_c& s, CScriptLoader& p) { s.remove_preprocess(s.find_preprocess(p.GetParameter(1))); }
void cmd_remove_postprocess(scene_c& s, CScriptLoader& p)
{
    s.remove_postprocess(s.find_postprocess(p.GetParameter(1)));
}

// Command names are matched here without regard to case.
const command_c kCommands[] = {
    {"IncludeScene", cmd_include},
    {"GlobalReflectionMap", cmd_reflection_map},
    {"ReflectionMapWorldCoordinates", cmd_flag<SCENE_REFLECTION_WORLD>},
    {"DepthTest", cmd_flag<OBJECT_DEPTH_TEST>},
    {"Shading", cmd_flag<OBJECT_SHADING>},
    {"Antialiasing", cmd_flag<SCENE_ANTIALIASING>},
    {"Mipmapping", cmd_flag<SCENE_MIPMAPPING>},
    {"GlobalObjectDissolve", cmd_dissolve},
    {"EnableLensFlares", cmd_flag<SCENE_LENS_FLARES>},
    {"GlobalFlareIntensity", cmd_flare_intensity},
    {"FlareSize", cmd_flare_size},
    {"EnableSpecularMaps", cmd_flag<SCENE_SPECULAR_MAPS>},
    {"SpecularMapSize", cmd_specular_size},
    {"StartTime", cmd_start_time},
    {"EndTime", cmd_end_time},
    {"Looping", cmd_looping},
    {"Fog", cmd_flag<SCENE_FOG>},
    {"FogColor", cmd_fog_color},
    {"FogMinDistance", cmd_fog_min_distance},
    {"FogMaxDistance", cmd_fog_max_distance},
    {"FogMinHeight", cmd_fog_min_height},
    {"FogMaxHeight", cmd_fog_max_height},
    {"NearClipPlane", cmd_near},
    {"FarClipPlane", cmd_far},
    {"AddCamera", cmd_add_camera},
    {"RemoveCamera", cmd_remove_camera},
    {"CameraParent", cmd_parent<member_e::camera>},
    {"LightParent", cmd_parent<member_e::light>},
    {"ObjectParent", cmd_parent<member_e::object>},
    {"CameraTarget", cmd_target<member_e::camera>},
    {"LightTarget", cmd_target<member_e::light>},
    {"ObjectTarget", cmd_target<member_e::object>},
    {"CameraPosition", cmd_position<member_e::camera>},
    {"LightPosition", cmd_position<member_e::light>},
    {"ObjectPosition", cmd_position<member_e::object>},
    {"MoveCamera", cmd_move<member_e::camera>},
    {"MoveLight", cmd_move<member_e::light>},
    {"MoveObject", cmd_move<member_e::object>},
    {"CameraRotation", cmd_rotation<member_e::camera>},
    {"LightRotation", cmd_rotation<member_e::light>},
    {"ObjectRotation", cmd_rotation<member_e::object>},
    {"RotateCamera", cmd_rotate<member_e::camera>},
    {"RotateLight", cmd_rotate<member_e::light>},
    {"RotateObject", cmd_rotate<member_e::object>},
    {"ZoomFactor", cmd_zoom},
    {"SelectCamera", cmd_select_camera},
    {"AmbientColor", cmd_ambient_color},
    {"AmbientIntensity", cmd_ambient_intensity},
    {"GlobalLightIntensity", cmd_global_light},
    {"AddLight", cmd_add_light},
    {"RemoveLight", cmd_remove_light},
    {"LightColor", cmd_light_color},
    {"LightIntensity", cmd_light_intensity},
    {"LoadObject", cmd_load_object},
    {"RemoveObject", cmd_remove_object},
    {"ObjectSize", cmd_object_size},
    {"ScaleObject", cmd_scale_object},
    {"TimeOffset", cmd_time_offset},
    {"UnseenByCamera", cmd_unseen_by_camera},
    {"UnseenByRays", cmd_unseen_by_rays},
    {"ClearColorBuffer", cmd_flag<SCENE_CLEAR_COLOR>},
    {"ClearDepthBuffer", cmd_flag<SCENE_CLEAR_DEPTH>},
    {"ClearStencilBuffer", cmd_flag<SCENE_CLEAR_STENCIL>},
    {"ClearBuffers", cmd_flag<SCENE_CLEAR_COLOR | SCENE_CLEAR_DEPTH>},
    {"BackgroundColor", cmd_background_color},
    {"Background", cmd_background},
    {"Viewport", cmd_viewport},
    {"AddPreProcess", cmd_add_preprocess},
    {"AddPostProcess", cmd_add_postprocess},
    {"RemovePreProcess", cmd_remove_preprocess},
    {"RemovePostProcess", cmd_remove_postprocess},
};

// Commands by their lower-case names.
const std::unordered_map<std::string, handler_fn>& command_table()
{
    // The map is built once, on the first lookup; C++ guarantees that a function-local static is
    // initialised once.
    static const std::unordered_map<std::string, handler_fn> table = [] {
        std::unordered_map<std::string, handler_fn> t;
        for (const command_c& c : kCommands) {
            std::string key = c.name;
            // The char goes through unsigned char because std::tolower needs a value representable
            // as unsigned char, and a negative char would not be one.
            for (char& ch : key)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // emplace does not overwrite an existing key, so if two entries shared a lower-case
            // name the first would win.
            t.emplace(std::move(key), c.handler);
        }
        return t;
    }();
    return table;
}

handler_fn find_command(const char* name)
{
    // The command name is lowered the same way as the table keys, so AMBIENTCOLOR and ambientcolor
    // both find cmd_ambient_color. An unknown name returns null, which read_commands reports as
    // fatal.
    std::string key = name;
    for (char& ch : key)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const auto& t = command_table();
    const auto it = t.find(key);
    return it == t.end() ? nullptr : it->second;
}

// Tries the model scene readers on the file; the first that accepts fills the scene `make` gives.
template <class Make> bool read_with_model_readers(const CMemoryFile& file, renderer_c* renderer, Make&& make)
{
    // The slots are tried in enum order, and a slot lacking either its accept or its read function
    // is skipped. make is called only after a reader accepts the file. create_from_buffer
    // therefore builds no scene for a file no reader takes, and include passes a make that returns
    // the existing scene, so a model file is merged into it.
    for (int slot = 0; slot < SCENE_READER_COUNT; ++slot) {
        const scene_reader_c& reader = engine_readers::scene_reader(static_cast<scene_reader_slot_e>(slot));
        if (reader.accepts && reader.read && reader.accepts(file)) {
            reader.read(file, make(), renderer);
            return true;
        }
    }
    return false;
}

} // namespace

scene_c* scene_c::load(const char* name, const char* file_name, renderer_c* renderer)
{
    // The whole file is read into memory, and the same buffer is then offered to every reader.
    const CMemoryFile file(file_name);
    scene_c* scene = create_from_buffer(name, file, renderer);
    if (scene == nullptr)
        ErrorLog::Fatal(kModule, file_name, "Unknown file format!");
    return scene;
}

// Model readers are tried before the native format, so a file that one of them accepts is never
// read as a SCENE script.
scene_c* scene_c::create_from_buffer(const char* name, const CMemoryFile& file, renderer_c* renderer)
{
    std::unique_ptr<scene_c> scene;
    auto make = [&]() -> scene_c& {
        scene = std::make_unique<scene_c>(name, renderer);
        return *scene;
    };
    // The readers called make, so scene holds the filled scene; release hands ownership to the
    // caller.
    if (read_with_model_readers(file, renderer, make))
        return scene.release();

    CScriptLoader loader(file);
    const char* first = loader.NextCommand();
    // The header is compared with strcmp, so it must be exactly upper-case SCENE, whereas the
    // commands after it match in any case. test_header uses the same test.
    if (first == nullptr || std::strcmp(first, "SCENE") != 0)
        return nullptr;
    // The scene is constructed only once the header is known to be right. read_commands then
    // continues from the command after the header.
    make();
    scene->read_commands(loader);
    return scene.release();
}

bool scene_c::test_header(const CMemoryFile& file)
{
    CScriptLoader loader(file);
    const char* first = loader.NextCommand();
    return first != nullptr && std::strcmp(first, "SCENE") == 0;
}

void scene_c::include(const char* file_name)
{
    // The name may live in the caller's parameter set, which the included file's reader overwrites.
    const std::string name = file_name ? file_name : "";
    const CMemoryFile file(name.c_str());
    // Model readers fill this scene directly rather than a new one.
    if (read_with_model_readers(file, renderer_, [this]() -> scene_c& { return *this; }))
        return;
    CScriptLoader loader(file);
    const char* first = loader.NextCommand();
    // Unlike create_from_buffer, which returns null, an unreadable included file is a fatal report
    // here.
    if (first == nullptr || std::strcmp(first, "SCENE") != 0) {
        ErrorLog::Fatal(kModule, name.c_str(), "Unknown file format!");
        return;
    }
    read_commands(loader);
}

geom_object_c* scene_c::load_object(const char* name, const char* file_name, int mesh_options)
{
    // The texture options come from the scene's flags as they stand when LoadObject runs. For
    // example, with EnableSpecularMaps 1 and SpecularMapSize 128 the object gets 128; with
    // specular maps off it gets 0 whatever the size. The Antialiasing flag is passed as texture
    // filtering.
    const bool filtering = (flags & SCENE_ANTIALIASING) != 0;
    const bool mipmapping = (flags & SCENE_MIPMAPPING) != 0;
    const int specular = (flags & SCENE_SPECULAR_MAPS) ? specular_map_size : 0;
    geom_object_c* object =
        geom_object_c::load_file(name, file_name, mesh_options, filtering, mipmapping, specular, renderer_);
    insert_object(object);
    return object;
}

namespace {

// Scene files that include or load each other (or themselves) would nest without end: the reading
// stops at this depth with a fatal report.
constexpr int kMaxSceneNesting = 32;
// The count of read_commands calls currently on the stack, shared by every scene, so nesting
// through include and through load_object is counted alike.
int g_scene_nesting = 0;

// The count rises on construction and falls on destruction, so it comes back down on every return
// path, early ones included.
struct nesting_guard_c {
    nesting_guard_c() { ++g_scene_nesting; }
    ~nesting_guard_c() { --g_scene_nesting; }
};

} // namespace

void scene_c::read_commands(CScriptLoader& loader)
{
    // The guard counts this call before the test. The outermost read makes the count 1 and 32
    // levels are accepted; the 33rd nested call sees 33 and stops.
    const nesting_guard_c guard;
    if (g_scene_nesting > kMaxSceneNesting) {
        ErrorLog::Fatal(kModule, loader.GetFileName(), "Scene files nested too deep!");
        return;
    }
    // A fatal error while the scene's commands run names the scene (a command alone would not, and the
    // file that loads the scene would be named instead).
    const ErrorLog::ReadingFileScope reading(loader.GetFileName());
    // Commands run in file order until NextCommand returns null. The first unknown command ends
    // the reading, and the commands before it stay applied.
    while (const char* command = loader.NextCommand()) {
        if (!execute_command(loader)) {
            ErrorLog::Fatal(kModule, command, "Unknown command!");
            return;
        }
    }
}

bool scene_c::execute_command(CScriptLoader& loader)
{
    // The lookup uses the loader's current command name; read_commands reports the string
    // NextCommand returned.
    const handler_fn handler = find_command(loader.GetCommandName());
    if (handler == nullptr)
        return false;
    handler(*this, loader);
    return true;
}

// Parameter 1 is the process name and parameter 2 its kind, compared without regard to case. The
// built-in kinds are tried first, then engine_readers::process_reader. An unknown kind is a fatal
// report and the result is null.
process_c* scene_c::read_process(const CScriptParameters& p)
{
    const char* name = p.GetParameter(1);
    const char* kind = p.GetParameter(2);

    auto timed = [&](float& start, float& end, float length_factor) {
        // TIME/T has no default, while DELAY/D defaults to 0.
        const float length = static_cast<float>(p.GetNamedParameterAltFloat("TIME", "T"));
        float delay = static_cast<float>(p.GetNamedParameterAltFloatDefault("DELAY", "D", 0.0f));
        // A negative delay counts back from the scene's end.
        if (delay < 0.0f) {
            // For example, with StartTime 0 and EndTime 10, a DELAY of -2 starts the process at 8.
            // A DELAY of -15 gives -5, which is clamped to 0.
            delay = (end_time - start_time) + delay;
            if (delay < 0.0f)
                delay = 0.0f;
        }
        start = delay;
        // end is delay + TIME × length_factor. For example, DELAY 1 and TIME 3 give start 1 and
        // end 4 for a factor of 1.
        end = delay + length * length_factor;
    };
    auto color = [&](const char* key, const char* alt, float r, float g, float b, float* out) {
        store3(out, p.GetNamedParameterAltColorDefault(key, alt, CVector3(r, g, b)));
    };

    float start = 0.0f, end = 0.0f;
    if (strcasecmp(kind, "MULTIPLY") == 0) {
        // A single factor in parameter 3 is applied equally to all three channels: 0.5 gives {0.5,
        // 0.5, 0.5}.
        const float f = static_cast<float>(p.GetParameterFloat(3));
        const float c[3] = {f, f, f};
        return new multiply_c(name, c, renderer_);
    }
    if (strcasecmp(kind, "AFTERGLOW") == 0)
        return new afterglow_c(name, static_cast<float>(p.GetParameterFloat(3)), renderer_);
    if (strcasecmp(kind, "FADE") == 0) {
        timed(start, end, 1.0f);
        float from[3], to[3];
        // Both colours default to black.
        color("START_COLOR", "STARTCOL", 0.0f, 0.0f, 0.0f, from);
        color("END_COLOR", "ENDCOL", 0.0f, 0.0f, 0.0f, to);
        return new fade_c(name, start, end, from, to, renderer_);
    }
    if (strcasecmp(kind, "FADE_IN") == 0 || strcasecmp(kind, "FADE_OUT") == 0) {
        timed(start, end, 1.0f);
        float c[3];
        const float black[3] = {0.0f, 0.0f, 0.0f};
        color("COLOR", "COL", 1.0f, 1.0f, 1.0f, c);
        // FADE_IN runs from black to COLOR, and FADE_OUT from COLOR to black. COLOR defaults to
        // white.
        if (strcasecmp(kind, "FADE_IN") == 0)
            return new fade_c(name, start, end, black, c, renderer_);
        return new fade_c(name, start, end, c, black, renderer_);
    }
    if (strcasecmp(kind, "BLEND") == 0) {
        timed(start, end, 1.0f);
        float c[3];
        color("COLOR", "COL", 1.0f, 1.0f, 1.0f, c);
        // Both alphas default to 0.
        const float a0 = static_cast<float>(p.GetNamedParameterAltFloatDefault("START_ALPHA", "STARTA", 0.0f));
        const float a1 = static_cast<float>(p.GetNamedParameterAltFloatDefault("END_ALPHA", "ENDA", 0.0f));
        return new blend_c(name, start, end, c, a0, a1, renderer_);
    }
    if (strcasecmp(kind, "FLASH") == 0) {
        // The flash peaks at its start time: it rises from DELAY - TIME / 2 and is over at
        // DELAY + TIME / 2.
        timed(start, end, 0.5f);
        // For example, TIME 2 and DELAY 5 give start 5 and end 6. ALPHA_MIN and ALPHA_MAX default
        // to 0 and 1.
        float c[3];
        color("COLOR", "COL", 1.0f, 1.0f, 1.0f, c);
        const float amin = static_cast<float>(p.GetNamedParameterAltFloatDefault("ALPHA_MIN", "AMIN", 0.0f));
        const float amax = static_cast<float>(p.GetNamedParameterAltFloatDefault("ALPHA_MAX", "AMAX", 1.0f));
        return new flash_c(name, start, end, c, amin, amax, renderer_);
    }
    if (strcasecmp(kind, "PIXELMAP") == 0) {
        const char* file = p.GetParameter(3);
        const bool additive = p.GetNamedParameterAltIntDefault("ADDITIVE", "ADD", 0) != 0;
        // Here T is the short form of TRANSPARENCY, unlike the timed processes where it means
        // TIME. This kind never calls timed, so the two do not meet.
        const float transparency = static_cast<float>(p.GetNamedParameterAltFloatDefault("TRANSPARENCY", "T", 0.0f));
        return new pixel_map_c(name, file, transparency, additive, renderer_);
    }
    // Any other kind is handed, with its parameters and this scene, to a reader registered under
    // that kind.
    if (process_reader_fn reader = engine_readers::process_reader(kind))
        return reader(name, p, *this);
    ErrorLog::Fatal(kModule, kind, "Unknown process!");
    return nullptr;
}
