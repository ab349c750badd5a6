#pragma once
// What the makers of the HUD elements share when they read an "AddWindow" block: the pictures (scenes
// and models) that an element loads, its overlay scene and its font.
//
// The HUD's pictures are loaded with their textures requested fixed: they keep their full resolution at
// every texture setting, as the fonts do, so that the captions drawn into them read (the world's
// textures are still reduced).
//
// The HUD's pictures are optional: a missing file is reported as a warning (module "RTS", the file,
// "File does not exist!") and the element goes on without that picture (null).

class geom_object_c;
class renderer_c;
class rts_environment_c;
class scene_c;
class texture_font_c;
struct window_block_c;

namespace hud_assets {

// Characters of the HUD's text fonts.
constexpr int kFirstCharacter = 32;
constexpr int kLastCharacter = 126;

// The shape of the frame the HUD's scenes are laid out in: 8 units across and 6 down at z = 0 (a camera
// at (0, 0, -3) with zoom 1), stretched over the whole screen whatever its shape, so that the pictures
// stay where the HUD's positions in screen units (0..1) place the texts and pointer areas beside them.
constexpr float kFrameAspect = 4.0f / 3.0f;

// True when the file exists; else the warning above.
bool file_exists(const char* file_name);
// A scene read from its file (null: missing, or not a scene file, warned); its cameras span the HUD's frame.
scene_c* load_scene(const char* name, const char* file_name, renderer_c* renderer);
// A model loaded into a scene (null when its file is missing).
geom_object_c* load_model(scene_c* scene, const char* name, const char* file_name);
// The same, hidden at once.
geom_object_c* load_hidden_model(scene_c* scene, const char* name, const char* file_name);
// A model loaded into the environment's scene (null when its file is missing).
geom_object_c* load_world_model(rts_environment_c* environment, const char* name, const char* file_name);
// A HUD overlay scene: no buffer clearing, drawn over the environment, its camera at (0, 0, -3) with zoom
// 1 spanning the HUD's frame, so that the screen spans 8 units across and 6 down at z = 0.
scene_c* make_overlay_scene(const char* name, const char* camera_name, renderer_c* renderer);
// The block's FONT_NAME, FONT_SIZE and FONT_BOLD as a font of the HUD's text characters.
texture_font_c* make_font(const window_block_c& block);

} // namespace hud_assets
