/*
 * Turns the "AddWindow" blocks of each HUD kind into windows. register_all binds each kind name to
 * a maker. A maker reads the block's parameters through reader_t, loads the optional scenes and
 * models through hud_assets (null when a file is missing), and creates the window with new from
 * the block's level, environment and renderer. The radar and the text windows fill a config_t
 * first and hand it over; the others pass their values straight to the constructor. Nothing here
 * keeps state between blocks.
 */
#include "interface/HudWindows.h"

#include "engine/objects/GeomObject.h"
#include "engine/opengl/TextureFont.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/FadingBox.h"
#include "interface/HudAssets.h"
#include "interface/Messages.h"
#include "interface/ObjectTooltip.h"
#include "interface/Overlays.h"
#include "interface/Presentation.h"
#include "interface/Prompt.h"
#include "interface/Radar.h"
#include "interface/Readouts.h"
#include "interface/SaveGameSystem.h"
#include "script/loader/ScriptParameters.h"
#include "world/blocks/WindowBlocks.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/sound/Speech.h"

namespace {

// Degrees to radians, used for RADAR_ANGLE.
constexpr float kDegrees = 0.017453292519943295f;

using hud_assets::file_exists;
using hud_assets::load_model;
using hud_assets::load_scene;
using hud_assets::load_world_model;

// A scene of our own with one camera, no buffer clearing: the map and the radar.
scene_c* make_view_scene(const char* name, const char* camera_name, float zoom, renderer_c* renderer)
{
    // Unlike hud_assets::make_overlay_scene, the camera keeps its default position and gets the
    // caller's zoom. The map's maker sets the frame aspect itself afterwards.
    auto* scene = new scene_c(name, renderer);
    // These are the same four flag bits that hud_assets::make_overlay_scene clears.
    scene->flags &= ~(0x10000u | 0x20000u | 0x40000u | 0x4u);
    auto* camera = new camera_c(camera_name);
    camera->zoom = zoom;
    scene->add_camera(camera);
    scene->select_camera(camera);
    return scene;
}

// The overlay camera: at (0, 0, -3) with zoom 1, the screen spans 8 units across and 6 down at z = 0.
scene_c* make_overlay(scene_c* scene, const char* camera_name)
{
    // Takes over a scene read by load_scene. The null from a missing file just passes through,
    // leaving the window without that scene.
    if (scene == nullptr)
        return nullptr;
    scene->flags &= ~(0x10000u | 0x20000u | 0x40000u | 0x4u);
    // The new camera is added and selected over the cameras read from the file.
    auto* camera = new camera_c(camera_name);
    camera->position = CVector3(0.0f, 0.0f, -3.0f);
    camera->zoom = 1.0f;
    scene->add_camera(camera);
    scene->select_camera(camera);
    return scene;
}

// Borrows the block by reference, so a reader lives only inside its maker's call.
struct reader_t {
    const window_block_c& block;
    float f(const char* key) const { return static_cast<float>(block.parameters.GetNamedParameterFloat(key)); }
    int32_t i(const char* key) const { return block.parameters.GetNamedParameterInt(key); }
    const char* t(const char* key) const { return block.parameters.GetNamedParameter(key); }
    CVector3 c(const char* key) const { return block.parameters.GetNamedParameterColor(key); }
    // Like hud_assets::make_font, but with the caller's character range, so the number read-outs
    // can use a narrow font.
    texture_font_c* font(int32_t first, int32_t last) const
    {
        const uint32_t style = i("FONT_BOLD") != 0 ? texture_font_c::BOLD : 0u;
        return texture_font_c::create(t("FONT_NAME"), f("FONT_SIZE"), style, first, last, true, block.renderer);
    }
    // A speech cue built from the block: the text under text_key and the speech file under
    // speech_key, created with new on each call.
    rts_speech_c* cue(const char* name, const char* text_key, const char* speech_key) const
    {
        return new rts_speech_c(name, block.level, block.audio, block.text(text_key).c_str(), t(speech_key), 0.0f,
                                false);
    }
};

rts_window_c* make_radar(const window_block_c& block)
{
    const reader_t r{block};
    rts_radar_c::config_t c;
    // A missing BACKGROUND file leaves the radar without its background.
    c.background = load_scene("Radar Background", r.t("BACKGROUND"), block.renderer);
    // This is always a fresh scene, never null, so the dereference below and the loads into c.map
    // need no check.
    c.map = make_view_scene("Map", "Map Camera", 1.0f, block.renderer);
    // The map spans as much of the world across as down (R / MAP_SCALE each way of its middle) whatever
    // the viewport's shape in pixels, as the pointer's map point takes it: a press lands where it is
    // pressed on a screen of any shape.
    c.map->get_selected_camera()->frame_aspect = 1.0f;
    c.map_x = r.f("MAP_POSITION_X"), c.map_y = r.f("MAP_POSITION_Y");
    c.map_width = r.f("MAP_WIDTH"), c.map_height = r.f("MAP_HEIGHT"), c.map_scale = r.f("MAP_SCALE");
    // The camera, region and event indicators all live in the map scene. Each gets a scale read
    // beside it, except the distance indicator.
    c.camera_indicator = load_model(c.map, "Camera Indicator", r.t("CAMERA_INDICATOR"));
    c.camera_indicator_scale = r.f("CAMERA_INDICATOR_SCALE");
    c.region_indicator = load_model(c.map, "Region Indicator", r.t("REGION_INDICATOR"));
    c.region_indicator_scale = r.f("REGION_INDICATOR_SCALE");
    c.map_distance_indicator = load_model(c.map, "Distance Indicator", r.t("DISTANCE_INDICATOR"));
    c.event_indicator = load_model(c.map, "Event Indicator", r.t("EVENT_INDICATOR"));
    c.event_indicator_scale = r.f("EVENT_INDICATOR_SCALE");
    c.map_noise = load_scene("Map Noise", r.t("MAP_NOISE"), block.renderer);
    // A second view scene, zoomed by RADAR_ZOOM, for the radar itself.
    c.radar = make_view_scene("Radar", "Radar Camera", r.f("RADAR_ZOOM"), block.renderer);
    c.radar_x = r.f("RADAR_POSITION_X"), c.radar_y = r.f("RADAR_POSITION_Y");
    c.radar_width = r.f("RADAR_WIDTH"), c.radar_height = r.f("RADAR_HEIGHT");
    // RADAR_ANGLE is read in degrees; 90 gives the radar about 1.5708.
    c.radar_scale = r.f("RADAR_SCALE"), c.radar_angle = r.f("RADAR_ANGLE") * kDegrees;
    c.radius_min = r.f("RADAR_RADIUS_MIN"), c.zooming_speed = r.f("RADAR_ZOOMING_SPEED");
    // load_model returns null when the file is missing, and the check below relies on that.
    c.horizon_indicator = load_model(c.radar, "Horizon Indicator", r.t("HORIZON_INDICATOR"));
    // The horizon hangs from the radar's camera: its shape is made in that camera's frame.
    if (c.radar != nullptr && c.horizon_indicator != nullptr)
        c.radar->set_object_parent(c.horizon_indicator, c.radar->get_selected_camera());
    // The same DISTANCE_INDICATOR file is loaded a second time here, as a separate object of the
    // radar scene.
    c.radar_distance_indicator = load_model(c.radar, "Distance Indicator", r.t("DISTANCE_INDICATOR"));
    c.target_indicator = load_model(c.radar, "Target Indicator", r.t("TARGET_INDICATOR"));
    c.target_indicator_scale = r.f("TARGET_INDICATOR_SCALE");
    c.radar_noise = load_scene("Radar Noise", r.t("RADAR_NOISE"), block.renderer);
    c.default_colour = r.c("DEFAULT_COLOR");
    c.point_size = r.f("POINT_SIZE"), c.line_thickness = r.f("LINE_THICKNESS");
    c.triangle_scale = r.f("TRIANGLE_SCALE"), c.flash_frequency = r.f("FLASH_FREQUENCY");
    c.event_period = r.f("EVENT_PERIOD");
    // Three attack cues, each a new rts_speech_c placed in the config.
    c.base_attack = r.cue("Base Attack", "BASE_ATTACK_MESSAGE", "BASE_ATTACK_SPEECH");
    c.depot_attack = r.cue("Depot Attack", "DEPOT_ATTACK_MESSAGE", "DEPOT_ATTACK_SPEECH");
    c.harvester_attack = r.cue("Harvester Attack", "HARVESTER_ATTACK_MESSAGE", "HARVESTER_ATTACK_SPEECH");
    // The read-out needs only '.' to ':'.
    c.font = r.font(46, 58);
    c.distance_x = r.f("DISTANCE_POSITION_X"), c.distance_y = r.f("DISTANCE_POSITION_Y");
    c.distance_colour = r.c("DISTANCE_COLOR"), c.distance_transparency = r.f("DISTANCE_TRANSPARENCY");
    // Read as a whole number, unlike the other distance settings.
    c.distance_step = r.i("DISTANCE_STEP");
    // The button scene is loaded and then given its own overlay camera; a missing BUTTONS file
    // leaves c.buttons null.
    c.buttons = make_overlay(load_scene("Radar Buttons", r.t("BUTTONS"), block.renderer), "Radar Buttons Camera");
    c.dissolve_inactive = r.f("BUTTON_DISSOLVE_INACTIVE");
    c.dissolve_active = r.f("BUTTON_DISSOLVE_ACTIVE");
    c.dissolve_selected = r.f("BUTTON_DISSOLVE_SELECTED");
    return new rts_radar_c(block.name, block.level, block.environment, block.renderer, c);
}

rts_window_c* make_timer(const window_block_c& block)
{
    const reader_t r{block};
    // The timer and the fund use the same '.'-to-':' range as the radar read-out.
    return new rts_timer_c(block.name, block.level, r.font(46, 58), r.f("POSITION_X"), r.f("POSITION_Y"), r.c("COLOR"),
                           r.f("TRANSPARENCY"));
}

rts_window_c* make_fund(const window_block_c& block)
{
    const reader_t r{block};
    return new rts_fund_c(block.name, block.level, r.font(46, 58), r.f("POSITION_X"), r.f("POSITION_Y"), r.c("COLOR"),
                          r.f("TRANSPARENCY"));
}

rts_window_c* make_meter(const window_block_c& block)
{
    const reader_t r{block};
    // Two scenes from the POWER and CHARGE files, either of them null when missing, and the
    // RESPONSE value.
    return new rts_meter_c(block.name, block.level, block.environment,
                           load_scene("Power Meter", r.t("POWER"), block.renderer),
                           load_scene("Charge Meter", r.t("CHARGE"), block.renderer), r.f("RESPONSE"));
}

rts_window_c* make_noise(const window_block_c& block)
{
    const reader_t r{block};
    // The audio file is checked here, so the noise window gets null rather than the name of a
    // missing file. The VIDEO scene goes through load_scene's own check.
    const char* audio = r.t("AUDIO");
    return new rts_noise_c(block.name, block.environment, load_scene("Noise", r.t("VIDEO"), block.renderer),
                           block.audio, file_exists(audio) ? audio : nullptr);
}

rts_window_c* make_route_tracer(const window_block_c& block)
{
    const reader_t r{block};
    // The block's own file is the line model, loaded into the environment's scene; any nonzero
    // ACTIVE counts as true.
    return new rts_route_tracer_c(block.name, block.environment,
                                  load_world_model(block.environment, "Line", block.file), r.i("ACTIVE") != 0);
}

rts_window_c* make_range_display(const window_block_c& block)
{
    const reader_t r{block};
    rts_environment_c* e = block.environment;
    // The array has rts_range_display_c::POOLS entries in the order given. If POOLS is larger than
    // six, the rest start null; if it is smaller, this does not compile.
    geom_object_c* const models[rts_range_display_c::POOLS] = {
        load_world_model(e, "Sphere", block.file),
        load_world_model(e, "Sensor Sphere", r.t("SENSOR_SPHERE")),
        load_world_model(e, "Radioactivity Sphere", r.t("RADIOACTIVITY_SPHERE")),
        load_world_model(e, "Shock Wave Sphere", r.t("SHOCK_WAVE_SPHERE")),
        load_world_model(e, "Gun Sphere", r.t("GUN_SPHERE")),
        load_world_model(e, "Gun Cone", r.t("GUN_CONE"))};
    return new rts_range_display_c(block.name, e, models, r.i("ACTIVE") != 0);
}

rts_window_c* make_volume_display(const window_block_c& block)
{
    const reader_t r{block};
    rts_environment_c* e = block.environment;
    // The block's file gives the box model and CLASH_BOX the second model; both go into the
    // environment's scene.
    return new rts_volume_display_c(block.name, e, load_world_model(e, "Box", block.file),
                                    load_world_model(e, "Clash Box", r.t("CLASH_BOX")), r.i("ACTIVE") != 0);
}

rts_window_c* make_highlight(const window_block_c& block)
{
    const reader_t r{block};
    // Only numbers are read; the highlight loads no picture.
    return new rts_highlight_c(block.name, block.level, block.environment, r.f("SCALE_MIN"), r.f("SCALE_MAX"),
                               r.f("FLASH_TIME"));
}

rts_window_c* make_curtain(const window_block_c& block)
{
    const reader_t r{block};
    // The block's own file is the curtain scene.
    return new rts_curtain_c(block.name, block.level, load_scene("Curtain", block.file, block.renderer),
                             r.f("FADE_TIME"));
}

rts_window_c* make_environment_selector(const window_block_c& block)
{
    const reader_t r{block};
    // ENVIRONMENTS is read as a whole number, and any nonzero TWEAK counts as true.
    return new rts_environment_selector_c(
        block.name, block.level, load_scene("Environment Selector", block.file, block.renderer),
        load_scene("Environment Selector Background", r.t("BACKGROUND"), block.renderer), r.i("ENVIRONMENTS"),
        r.i("TWEAK") != 0);
}

rts_window_c* make_jukebox(const window_block_c& block)
{
    const reader_t r{block};
    return new rts_jukebox_c(block.name, block.level, r.f("ACTION_DISTANCE"), r.f("ACTION_TIME"), r.f("FADE_TIME"));
}

rts_window_c* make_prompt(const window_block_c& block)
{
    const reader_t r{block};
    // The cues fill the rts_prompt_c::CUES slots in this fixed order. Each is a new speech whose
    // text and sound come from its pair of keys.
    rts_speech_c* const cues[rts_prompt_c::CUES] = {r.cue("Battleplan", "BATTLEPLAN_MESSAGE", "BATTLEPLAN_SPEECH"),
                                                    r.cue("New Options", "NEW_OPTIONS_MESSAGE", "NEW_OPTIONS_SPEECH"),
                                                    r.cue("Research", "RESEARCH_MESSAGE", "RESEARCH_SPEECH"),
                                                    r.cue("Build", "BUILD_MESSAGE", "BUILD_SPEECH"),
                                                    r.cue("Destroy", "DESTROY_MESSAGE", "DESTROY_SPEECH"),
                                                    r.cue("Charge", "CHARGE_MESSAGE", "CHARGE_SPEECH"),
                                                    r.cue("Low Power", "LOW_POWER_MESSAGE", "LOW_POWER_SPEECH"),
                                                    r.cue("No Funds", "NO_FUNDS_MESSAGE", "NO_FUNDS_SPEECH")};
    return new rts_prompt_c(block.name, block.level, block.environment, cues);
}

rts_window_c* make_tooltip(const window_block_c& block)
{
    // An empty prefix, so the tooltip reads POSITION_X, DELAY and the rest without "TOOLTIP_".
    return new rts_tooltip_c(block.name, block.environment, rts_tooltip_box_c::from_block(block, ""));
}

rts_window_c* make_save_game_system(const window_block_c& block)
{
    const reader_t r{block};
    rts_save_game_system_c::config_t c;
    // The font keys FONT_NAME, FONT_SIZE and FONT_BOLD are read unprefixed, as for every text
    // window here.
    c.font = hud_assets::make_font(block);
    c.x = r.f("POSITION_X"), c.y = r.f("POSITION_Y"), c.transparency = r.f("TRANSPARENCY");
    c.background = load_scene("Save Game Background", r.t("BACKGROUND"), block.renderer);
    c.fade_time = r.f("FADE_TIME");
    // The texts come through block.text rather than the raw parameters, as the cues' messages do.
    c.quick_save_text = block.text("QUICK_SAVE_TEXT").c_str();
    c.quick_load_text = block.text("QUICK_LOAD_TEXT").c_str();
    c.auto_save_prefix = block.text("AUTO_SAVE_PREFIX").c_str();
    c.quick_save_prefix = block.text("QUICK_SAVE_PREFIX").c_str();
    // This is the only maker that passes the block's hook and setup.
    return new rts_save_game_system_c(block.name, block.level, block.hook, block.setup, c);
}

rts_window_c* make_announcement_system(const window_block_c& block)
{
    const reader_t r{block};
    rts_announcement_system_c::config_t c;
    c.scene = load_scene("Announcement System", block.file, block.renderer);
    c.font = hud_assets::make_font(block);
    c.name_x = r.f("NAME_POSITION_X"), c.name_y = r.f("NAME_POSITION_Y");
    c.name_colour = r.c("NAME_COLOR"), c.name_transparency = r.f("NAME_TRANSPARENCY");
    // Builds one text layout from keys that share a prefix: "" reads TEXT_POSITION_X,
    // "IMPERSONAL_" reads IMPERSONAL_TEXT_POSITION_X, and likewise for the width, lines, colour
    // and transparency.
    auto layout = [&r](const std::string& prefix) {
        rts_announcement_system_c::layout_t l;
        l.x = r.f((prefix + "TEXT_POSITION_X").c_str()), l.y = r.f((prefix + "TEXT_POSITION_Y").c_str());
        l.width = r.f((prefix + "TEXT_WIDTH").c_str()), l.lines = r.i((prefix + "TEXT_LINES").c_str());
        l.colour = r.c((prefix + "TEXT_COLOR").c_str());
        l.transparency = r.f((prefix + "TEXT_TRANSPARENCY").c_str());
        return l;
    };
    c.personal = layout("");
    c.impersonal = layout("IMPERSONAL_");
    // TEXT_TAIL is read as a whole number. TEXT_SPEED and FADE_TIME are decimals and apply to the
    // whole system, not to one layout.
    c.tail = r.i("TEXT_TAIL"), c.speed = r.f("TEXT_SPEED"), c.fade_time = r.f("FADE_TIME");
    return new rts_announcement_system_c(block.name, block.level, c);
}

rts_window_c* make_objective_display(const window_block_c& block)
{
    const reader_t r{block};
    rts_objective_display_c::config_t c;
    c.font = hud_assets::make_font(block);
    c.x = r.f("POSITION_X"), c.y = r.f("POSITION_Y"), c.width = r.f("WIDTH"), c.transparency = r.f("TRANSPARENCY");
    c.background = load_scene("Objective Background", r.t("BACKGROUND"), block.renderer);
    c.delay = r.f("DELAY"), c.time = r.f("TIME"), c.remain_time = r.f("REMAIN_TIME"), c.fade_time = r.f("FADE_TIME");
    return new rts_objective_display_c(block.name, block.level, c);
}

rts_window_c* make_short_message_system(const window_block_c& block)
{
    const reader_t r{block};
    rts_short_message_system_c::config_t c;
    c.font = hud_assets::make_font(block);
    c.x = r.f("POSITION_X"), c.y = r.f("POSITION_Y"), c.colour = r.c("COLOR"), c.transparency = r.f("TRANSPARENCY");
    // LINES is read as a whole number; LINE_SPACE and the environment spaces are decimals.
    c.lines = r.i("LINES"), c.line_space = r.f("LINE_SPACE");
    c.environment_space_x = r.f("ENVIRONMENT_SPACE_X"), c.environment_space_y = r.f("ENVIRONMENT_SPACE_Y");
    c.flash_frequency = r.f("FLASH_FREQUENCY"), c.flash_time = r.f("FLASH_TIME");
    return new rts_short_message_system_c(block.name, block.level, c);
}

} // namespace

namespace hud_windows {

void register_all()
{
    // Binds eighteen kind names to their makers; each maker takes the block and returns the new
    // window.
    window_blocks::register_window_kind("RADAR", make_radar);
    window_blocks::register_window_kind("TIMER", make_timer);
    window_blocks::register_window_kind("FUND", make_fund);
    window_blocks::register_window_kind("METER", make_meter);
    window_blocks::register_window_kind("NOISE", make_noise);
    window_blocks::register_window_kind("ROUTE_TRACER", make_route_tracer);
    window_blocks::register_window_kind("RANGE_DISPLAY", make_range_display);
    window_blocks::register_window_kind("VOLUME_DISPLAY", make_volume_display);
    window_blocks::register_window_kind("HIGHLIGHT", make_highlight);
    window_blocks::register_window_kind("CURTAIN", make_curtain);
    window_blocks::register_window_kind("ENVIRONMENT_SELECTOR", make_environment_selector);
    window_blocks::register_window_kind("JUKEBOX", make_jukebox);
    window_blocks::register_window_kind("PROMPT", make_prompt);
    window_blocks::register_window_kind("TOOLTIP", make_tooltip);
    window_blocks::register_window_kind("SAVE_GAME_SYSTEM", make_save_game_system);
    window_blocks::register_window_kind("ANNOUNCEMENT_SYSTEM", make_announcement_system);
    window_blocks::register_window_kind("OBJECTIVE_DISPLAY", make_objective_display);
    window_blocks::register_window_kind("SHORT_MESSAGE_SYSTEM", make_short_message_system);
}

} // namespace hud_windows
