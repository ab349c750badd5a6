/*
 * Turns window blocks into HUD windows. Each maker reads its block's named script parameters,
 * creates the fonts, overlay scenes, models, sounds and speech the window needs, and passes them
 * to the window's constructor, returning the new window. register_all first maps every listed
 * window kind to a plain window and then registers the specific makers by kind name, including
 * those of the command panels and the HUD windows.
 */
#include "interface/InterfaceWindows.h"

#include <string>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/opengl/TextureFont.h"
#include "interface/CommandPanels.h"
#include "interface/Console.h"
#include "interface/Fade.h"
#include "interface/HudAssets.h"
#include "interface/HudWindows.h"
#include "interface/Info.h"
#include "interface/SelectionList.h"
#include "interface/Indicator.h"
#include "interface/Cursor.h"
#include "interface/CameraControl.h"
#include "interface/Lasso.h"
#include "engine/scene/Camera.h"
#include "world/environment/Environment.h"
#include "interface/Action.h"
#include "interface/ObjectSelector.h"
#include "world/sound/SoundEmitter.h"
#include "world/sound/Speech.h"
#include "interface/PromptWindows.h"
#include "engine/scene/Scene.h"
#include "world/level/Layout.h"
#include "interface/UiPlayer.h"
#include "interface/UiRecorder.h"
#include "script/loader/ScriptParameters.h"
#include "world/blocks/WindowBlocks.h"

namespace {

// A kind without its own maker gets a bare window carrying only the block's name.
rts_window_c* make_plain(const window_block_c& block) { return new rts_window_c(block.name); }

rts_window_c* make_fade(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    // The fade's in and out times come from IN_TIME and OUT_TIME, narrowed from double to float.
    return new rts_fade_c(block.name, block.level, static_cast<float>(p.GetNamedParameterFloat("IN_TIME")),
                          static_cast<float>(p.GetNamedParameterFloat("OUT_TIME")));
}

rts_window_c* make_info(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    // Any nonzero FONT_BOLD selects the bold style; zero gives the regular one.
    const uint32_t style = p.GetNamedParameterInt("FONT_BOLD") != 0 ? texture_font_c::BOLD : 0u;
    // The font covers the HUD's character range and passes to the info window, which owns it.
    texture_font_c* font = texture_font_c::create(
        p.GetNamedParameter("FONT_NAME"), static_cast<float>(p.GetNamedParameterFloat("FONT_SIZE")), style,
        hud_assets::kFirstCharacter, hud_assets::kLastCharacter, true, block.renderer);
    return new rts_info_c(block.name, block.level, font, static_cast<float>(p.GetNamedParameterFloat("POSITION_X")),
                          static_cast<float>(p.GetNamedParameterFloat("POSITION_Y")), p.GetNamedParameterColor("COLOR"),
                          static_cast<float>(p.GetNamedParameterFloat("TRANSPARENCY")),
                          static_cast<float>(p.GetNamedParameterFloat("UPDATE_FREQUENCY")));
}

rts_window_c* make_console(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    const uint32_t style = p.GetNamedParameterInt("FONT_BOLD") != 0 ? texture_font_c::BOLD : 0u;
    texture_font_c* font = texture_font_c::create(
        p.GetNamedParameter("FONT_NAME"), static_cast<float>(p.GetNamedParameterFloat("FONT_SIZE")), style,
        hud_assets::kFirstCharacter, hud_assets::kLastCharacter, true, block.renderer);
    // This lambda reads a named float parameter and narrows it to float; the same helper recurs in
    // the makers below.
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    // LINES is written as a number and taken as an integer by truncation.
    return new rts_console_c(block.name, block.level, font, f("POSITION_X"), f("POSITION_Y"),
                             p.GetNamedParameterColor("COLOR"), f("TRANSPARENCY_INACTIVE"), f("TRANSPARENCY_ACTIVE"),
                             f("CURSOR_FLASH_FREQUENCY"), static_cast<int32_t>(p.GetNamedParameterFloat("LINES")));
}

rts_window_c* make_end_dialog(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    // The background scene is loaded from the BACKGROUND file, and the shared HUD font comes from
    // make_font.
    scene_c* background =
        hud_assets::load_scene("End Dialog Background", p.GetNamedParameter("BACKGROUND"), block.renderer);
    return new rts_end_dialog_c(block.name, block.level, hud_assets::make_font(block), f("POSITION_X"), f("POSITION_Y"),
                                f("TRANSPARENCY"), background, f("TIME"), f("REMAIN_TIME"), f("FADE_TIME"),
                                block.text("TEXT").c_str());
}

rts_window_c* make_pause(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    scene_c* background = hud_assets::load_scene("Pause Background", p.GetNamedParameter("BACKGROUND"), block.renderer);
    // Unlike the end dialog, the pause window also receives the level's hook and takes no display
    // times.
    return new rts_pause_c(block.name, block.level, block.level->get_hook(), hud_assets::make_font(block),
                           f("POSITION_X"), f("POSITION_Y"), f("TRANSPARENCY"), background, f("FADE_TIME"),
                           block.text("TEXT").c_str());
}

rts_window_c* make_action(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    // The rally point's speech is made from RALLY_POINT_SPEECH and handed to the action window
    // with the four line files.
    auto* speech = new rts_speech_c("Rally Point", block.level, block.audio, "",
                                    p.GetNamedParameter("RALLY_POINT_SPEECH"), 0.0f, false);
    // A line file that is missing is reported; that record then shows no lines.
    auto line = [&p](const char* key) {
        const char* file = p.GetNamedParameter(key);
        // The check decides between passing the file name on and passing null.
        return hud_assets::file_exists(file) ? file : nullptr;
    };
    // Any nonzero TWEAK turns the action window's last flag on.
    return new rts_action_c(block.name, block.level, block.environment, block.hook, line("MOVE_LINE"),
                            line("ATTACK_LINE"), line("HARVEST_LINE"), line("DOCK_LINE"),
                            static_cast<float>(p.GetNamedParameterFloat("TRACING_TIME")), speech,
                            p.GetNamedParameterInt("TWEAK") != 0);
}

rts_window_c* make_object_selector(const window_block_c& block)
{
    // The unselect sound is made from UNSELECT_AUDIO and handed to the selector.
    auto* sound = new rts_sound_emitter_c("Unselect", block.level, block.audio,
                                          block.parameters.GetNamedParameter("UNSELECT_AUDIO"), 1.0f, false, false);
    return new rts_object_selector_c(block.name, block.level, block.environment, sound);
}

rts_window_c* make_lasso(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    // The band model is loaded into the lasso's own overlay scene from the block's file, not from
    // a named parameter.
    scene_c* scene = hud_assets::make_overlay_scene("Lasso", "Lasso Camera", block.renderer);
    geom_object_c* band = hud_assets::load_model(scene, "Lasso Object", block.file);
    const uint32_t style = p.GetNamedParameterInt("FONT_BOLD") != 0 ? texture_font_c::BOLD : 0u;
    // The counter needs only '.', '/', the digits and ':'.
    texture_font_c* font = texture_font_c::create(p.GetNamedParameter("FONT_NAME"),
                                                  static_cast<float>(p.GetNamedParameterFloat("FONT_SIZE")), style, 46,
                                                  58, true, block.renderer);
    const CVector3 c = p.GetNamedParameterColor("TEXT_COLOR");
    const float colour[3] = {c.x, c.y, c.z};
    // The attack marker is loaded into the environment as a world model, not into the overlay
    // scene.
    geom_object_c* marker =
        hud_assets::load_world_model(block.environment, "Attack Marker", p.GetNamedParameter("ATTACK_MARKER"));
    return new rts_lasso_c(block.name, block.environment, scene, band, font,
                           static_cast<float>(p.GetNamedParameterFloat("TEXT_POSITION_X")),
                           static_cast<float>(p.GetNamedParameterFloat("TEXT_POSITION_Y")), colour,
                           static_cast<float>(p.GetNamedParameterFloat("TEXT_TRANSPARENCY")), marker);
}

rts_window_c* make_camera_control(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    // Each camera setting is read from the parameter of the same name.
    rts_camera_control_c::settings_t settings;
    settings.movement_speed = f("MOVEMENT_SPEED");
    settings.rotation_speed = f("ROTATION_SPEED");
    settings.wheel_speed_factor = f("WHEEL_SPEED_FACTOR");
    settings.zooming_time = f("ZOOMING_TIME");
    settings.focus_distance = f("FOCUS_DISTANCE");
    settings.focus_zoom = f("FOCUS_ZOOM");
    settings.focus_time = f("FOCUS_TIME");
    // The follow indicator is a separate scene loaded from FOLLOW_INDICATOR.
    scene_c* indicator =
        hud_assets::load_scene("Follow Indicator", p.GetNamedParameter("FOLLOW_INDICATOR"), block.renderer);
    return new rts_camera_control_c(block.name, block.level, block.environment, indicator, settings);
}

rts_window_c* make_cursor(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    rts_cursor_c::models_t models;
    // The default pointer and the four pointer overlays share one overlay scene, and each is
    // switched off with set_flags(false, false) right after loading.
    models.pointer_scene = hud_assets::make_overlay_scene("Pointer Scene", "Pointer Camera", block.renderer);
    models.pointer_scale = f("POINTER_SCALE");
    models.default_pointer =
        hud_assets::load_model(models.pointer_scene, "Default Pointer", p.GetNamedParameter("DEFAULT_POINTER"));
    if (models.default_pointer != nullptr)
        models.default_pointer->set_flags(false, false);
    // Each row pairs a model's name with the parameter that holds its file; overlays[i] follows
    // the row order attack, harvest, dock, unload.
    const char* const overlays[4][2] = {{"Attack Pointer", "ATTACK_POINTER"},
                                        {"Harvest Pointer", "HARVEST_POINTER"},
                                        {"Dock Pointer", "DOCK_POINTER"},
                                        {"Unload Pointer", "UNLOAD_POINTER"}};
    for (int i = 0; i < 4; ++i) {
        models.overlays[i] =
            hud_assets::load_model(models.pointer_scene, overlays[i][0], p.GetNamedParameter(overlays[i][1]));
        if (models.overlays[i] != nullptr)
            models.overlays[i]->set_flags(false, false);
    }
    // The third column names a scale parameter. Only target, move and rally have one:
    // MOVE_CURSOR_SCALE of 2 sets that marker's scale to (2, 2, 2).
    const char* const markers[rts_cursor_c::MARKER_COUNT][3] = {
        {"Attack Cursor", "ATTACK_CURSOR", nullptr},
        {"Harvest Cursor", "HARVEST_CURSOR", nullptr},
        {"Dock Cursor", "DOCK_CURSOR", nullptr},
        {"Unload Cursor", "UNLOAD_CURSOR", nullptr},
        {"Target Cursor", "TARGET_CURSOR", "TARGET_CURSOR_SCALE"},
        {"Move Cursor", "MOVE_CURSOR", "MOVE_CURSOR_SCALE"},
        {"Rally Cursor", "RALLY_CURSOR", "RALLY_CURSOR_SCALE"}};
    for (int i = 0; i < rts_cursor_c::MARKER_COUNT; ++i) {
        geom_object_c* m =
            hud_assets::load_world_model(block.environment, markers[i][0], p.GetNamedParameter(markers[i][1]));
        // A row with no scale key keeps the scale the model was loaded with; the marker is stored
        // either way, null included.
        if (m != nullptr && markers[i][2] != nullptr) {
            const float scale = f(markers[i][2]);
            m->scale = CVector3(scale, scale, scale);
        }
        models.markers[i] = m;
    }
    // The distance line is a world model in the environment as well.
    models.distance_line =
        hud_assets::load_world_model(block.environment, "Distance Line", p.GetNamedParameter("DISTANCE_LINE"));
    return new rts_cursor_c(block.name, block.level, block.environment, models, f("DISTANCE_MIN"), f("DISTANCE_DELAY"),
                            f("ZOOMING_SPEED"), f("WHEEL_SPEED_FACTOR"));
}

rts_window_c* make_indicator(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    rts_indicator_c::config_t c;
    // Every indicator model is loaded hidden into this overlay scene, and the config hands the
    // scene to the indicator to own.
    c.scene = hud_assets::make_overlay_scene("Indicator", "Indicator Camera", block.renderer);
    auto model = [&](const char* name, const char* key) {
        return hud_assets::load_hidden_model(c.scene, name, p.GetNamedParameter(key));
    };
    // The indicator multiplies the unit's projected radius by PLACE to get a block's lift above
    // the unit, and by SCALE to get the bar size.
    c.place = f("PLACE");
    c.scale = f("SCALE");
    c.repair = model("Repair", "REPAIR");
    // The repair icon's size follows the bar size but never exceeds this cap.
    c.repair_scale_max = f("REPAIR_SCALE_MAX");
    c.energy = model("Energy", "ENERGY");
    c.energy_y = f("ENERGY_POSITION_Y");
    c.resource = model("Resource", "RESOURCE");
    c.resource_y = f("RESOURCE_POSITION_Y");
    c.charge = model("Charge", "CHARGE");
    c.charge_y = f("CHARGE_POSITION_Y");
    c.evasive = model("Evasive", "TACTICS_EVASIVE");
    c.aggressive = model("Aggressive", "TACTICS_AGGRESSIVE");
    c.tactics_x = f("TACTICS_POSITION_X");
    c.tactics_y = f("TACTICS_POSITION_Y");
    c.tactics_scale = f("TACTICS_SCALE");
    // As for the other fonts, any nonzero FONT_BOLD selects bold.
    const uint32_t style = p.GetNamedParameterInt("FONT_BOLD") != 0 ? texture_font_c::BOLD : 0u;
    // The team numbers need only the digits.
    c.font =
        texture_font_c::create(p.GetNamedParameter("FONT_NAME"), f("FONT_SIZE"), style, 46, 58, true, block.renderer);
    c.team_x = f("TEAM_POSITION_X");
    c.team_y = f("TEAM_POSITION_Y");
    c.team_transparency = f("TEAM_TRANSPARENCY");
    c.plate = model("Team Background", "TEAM_BACKGROUND");
    c.border_x = f("TEAM_BACKGROUND_BORDER_X");
    c.border_y = f("TEAM_BACKGROUND_BORDER_Y");
    // The emblems 1 to ICONS, each from prefix + number + suffix.
    const std::string prefix = p.GetNamedParameter("ICON_PREFIX"), suffix = p.GetNamedParameter("ICON_SUFFIX");
    // ICONS of 0 or less loads no emblems. With prefix "e", suffix ".x" and ICONS of 2, files e1.x
    // and e2.x go to slots 0 and 1; each number fills one slot whatever the load returns, so slot
    // i stays emblem i + 1, which the indicator looks up.
    for (int32_t i = 1; i <= p.GetNamedParameterInt("ICONS"); ++i)
        c.icons.push_back(
            hud_assets::load_hidden_model(c.scene, "Icon", (prefix + std::to_string(i) + suffix).c_str()));
    c.icon_x = f("ICON_POSITION_X");
    c.icon_y = f("ICON_POSITION_Y");
    c.icon_scale = f("ICON_SCALE");
    // The indicator takes the environment but not the level.
    return new rts_indicator_c(block.name, block.environment, c);
}

rts_window_c* make_object_list(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    return new rts_object_list_display_c(block.name, block.level, block.environment, hud_assets::make_font(block),
                                         f("POSITION_X"), f("POSITION_Y"), f("TRANSPARENCY"));
}

rts_window_c* make_recorder(const window_block_c& block)
{
    // The recorder and the player both take only the block's file besides its name and level.
    return new rts_ui_recorder_c(block.name, block.level, block.file);
}

rts_window_c* make_player(const window_block_c& block)
{
    return new rts_ui_player_c(block.name, block.level, block.file);
}

} // namespace

namespace interface_windows {

void register_all()
{
    // Every listed kind gets the plain maker first, before the specific makers are registered.
    for (const window_kind_c& kind : window_blocks::kinds())
        window_blocks::register_window_kind(kind.kind, make_plain);
    // Each of these kinds gets its own maker in place of the plain one.
    window_blocks::register_window_kind("FADE", make_fade);
    window_blocks::register_window_kind("INFO", make_info);
    window_blocks::register_window_kind("CONSOLE", make_console);
    window_blocks::register_window_kind("UI_RECORDER", make_recorder);
    window_blocks::register_window_kind("UI_PLAYER", make_player);
    window_blocks::register_window_kind("END_DIALOG", make_end_dialog);
    window_blocks::register_window_kind("PAUSE", make_pause);
    window_blocks::register_window_kind("ACTION", make_action);
    window_blocks::register_window_kind("OBJECT_SELECTOR", make_object_selector);
    window_blocks::register_window_kind("LASSO", make_lasso);
    window_blocks::register_window_kind("CAMERA_CONTROL", make_camera_control);
    window_blocks::register_window_kind("CURSOR", make_cursor);
    window_blocks::register_window_kind("INDICATOR", make_indicator);
    window_blocks::register_window_kind("OBJECT_LIST", make_object_list);
    // The command panels and the HUD windows register their makers last.
    command_panels::register_all();
    hud_windows::register_all();
}

} // namespace interface_windows
