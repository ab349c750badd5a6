/*
 * Loads the HUD's pictures and fonts for the window makers. A missing file is reported through
 * file_exists and gives null, so the caller goes on without that picture. Scene and model loads
 * hold a texture_cache_c::fixed_scope_c for the renderer while they read.
 */
#include "interface/HudAssets.h"

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "script/loader/ScriptParameters.h"
#include "world/blocks/WindowBlocks.h"
#include "world/environment/Environment.h"

namespace hud_assets {

bool file_exists(const char* file_name)
{
    if (file_name != nullptr && FileShell::FileExists(file_name))
        return true;
    // A null name is reported with an empty file name.
    ErrorLog::Warning("RTS", file_name != nullptr ? file_name : "", "File does not exist!");
    return false;
}

scene_c* load_scene(const char* name, const char* file_name, renderer_c* renderer)
{
    if (!file_exists(file_name))
        return nullptr;
    // The scope lives until the function returns, so it covers the whole read below.
    const texture_cache_c::fixed_scope_c fixed(renderer);
    scene_c* scene = scene_c::create_from_buffer(name, CMemoryFile(file_name), renderer);
    if (scene == nullptr) {
        ErrorLog::Warning("RTS", file_name, "Unknown file format!");
        return nullptr;
    }
    // Every camera read from the file gets the HUD's frame aspect, whatever the file gave it.
    for (camera_c* camera = scene->cameras().head(); camera != nullptr; camera = camera->next)
        camera->frame_aspect = kFrameAspect;
    return scene;
}

geom_object_c* load_model(scene_c* scene, const char* name, const char* file_name)
{
    // A null scene returns null before the file is checked, so no warning is logged for it.
    if (scene == nullptr || !file_exists(file_name))
        return nullptr;
    const texture_cache_c::fixed_scope_c fixed(scene->get_renderer());
    return scene->load_object(name, file_name);
}

geom_object_c* load_hidden_model(scene_c* scene, const char* name, const char* file_name)
{
    // The model is hidden only once loaded; a null result passes through untouched.
    geom_object_c* m = load_model(scene, name, file_name);
    if (m != nullptr)
        m->set_flags(false, false);
    return m;
}

geom_object_c* load_world_model(rts_environment_c* environment, const char* name, const char* file_name)
{
    // The environment is used as given; only the file is checked first.
    return file_exists(file_name) ? environment->load_scene_object(name, file_name) : nullptr;
}

scene_c* make_overlay_scene(const char* name, const char* camera_name, renderer_c* renderer)
{
    auto* scene = new scene_c(name, renderer);
    // The view scenes in HudWindows.cpp clear the same four flag bits.
    scene->flags &= ~(0x10000u | 0x20000u | 0x40000u | 0x4u);
    auto* camera = new camera_c(camera_name);
    camera->position = CVector3(0.0f, 0.0f, -3.0f);
    camera->zoom = 1.0f;
    camera->frame_aspect = kFrameAspect;
    scene->add_camera(camera);
    scene->select_camera(camera);
    return scene;
}

texture_font_c* make_font(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    // Any nonzero FONT_BOLD chooses the bold style; the font covers characters 32 to 126.
    const uint32_t style = p.GetNamedParameterInt("FONT_BOLD") != 0 ? texture_font_c::BOLD : 0u;
    return texture_font_c::create(p.GetNamedParameter("FONT_NAME"),
                                  static_cast<float>(p.GetNamedParameterFloat("FONT_SIZE")), style, kFirstCharacter,
                                  kLastCharacter, true, block.renderer);
}

} // namespace hud_assets
