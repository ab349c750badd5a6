/*
 * Builds the build-menu and toolbar windows from a parsed window block, and registers both makers
 * under a window kind. Each maker reads the block's named parameters into its window's config:
 * scenes, position and size, dissolve levels, icon masters, a tooltip box, tooltip texts and
 * speech cues. It then moves the filled config into a newly built window. register_all must run
 * before blocks of these kinds can be turned into windows.
 */
#include "interface/CommandPanels.h"

#include <memory>

#include "engine/objects/GeomObject.h"
#include "interface/BuildMenu.h"
#include "interface/FadingBox.h"
#include "interface/HudAssets.h"
#include "interface/Toolbar.h"
#include "script/loader/ScriptParameters.h"
#include "world/blocks/WindowBlocks.h"
#include "world/sound/Speech.h"

namespace {

// A master object loaded on its own (null when its file is missing).
geom_object_c* load_master(const char* name, const char* file_name, renderer_c* renderer)
{
    return hud_assets::file_exists(file_name) ? geom_object_c::load_interface_picture(name, file_name, renderer)
                                              : nullptr;
}

// Each cue is a new speech object named `name`, built from the block's level and audio, with the
// value of parameter `key` as its fourth argument.
rts_speech_c* make_cue(const window_block_c& block, const char* name, const char* key)
{
    return new rts_speech_c(name, block.level, block.audio, "", block.parameters.GetNamedParameter(key), 0.0f, false);
}

rts_window_c* make_build_menu(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    // Every float parameter of the menu goes through this lambda, narrowed to float by the cast.
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    rts_build_menu_c::config_t c;
    c.grid = hud_assets::load_scene("Build Menu", block.file, block.renderer);
    // The grid scene comes from the block's own file, while the tab selector scene comes from the
    // file named by SELECTOR.
    c.tabs = hud_assets::load_scene("Build Menu Selector", p.GetNamedParameter("SELECTOR"), block.renderer);
    c.x = f("POSITION_X");
    c.y = f("POSITION_Y");
    c.width = f("WIDTH");
    c.line_height = f("LINE_HEIGHT");
    c.lines = p.GetNamedParameterInt("LINES");
    c.empty = load_master("Empty", p.GetNamedParameter("ICON_EMPTY"), block.renderer);
    c.time = load_master("Time", p.GetNamedParameter("ICON_TIME"), block.renderer);
    c.stack = load_master("Stack", p.GetNamedParameter("ICON_STACK"), block.renderer);
    // release() leaves the tooltip box held only by the config's raw pointer, so the unique_ptr no
    // longer deletes it.
    c.tooltip = rts_tooltip_box_c::from_block(block, "TOOLTIP_").release();
    c.research_text = block.text("TOOLTIP_RESEARCH");
    c.dissolve_inactive = f("DISSOLVE_INACTIVE");
    c.dissolve_active = f("DISSOLVE_ACTIVE");
    c.dissolve_selected = f("DISSOLVE_SELECTED");
    c.build_speech = make_cue(block, "Build", "BUILD_SPEECH");
    c.research_speech = make_cue(block, "Research", "RESEARCH_SPEECH");
    c.cancel_speech = make_cue(block, "Cancel", "CANCEL_SPEECH");
    // The config is moved, so the scenes, icons, tooltip and cues it points to pass to the new
    // window.
    return new rts_build_menu_c(block.name, block.level, block.environment, std::move(c));
}

rts_window_c* make_toolbar(const window_block_c& block)
{
    const CScriptParameters& p = block.parameters;
    auto f = [&p](const char* key) { return static_cast<float>(p.GetNamedParameterFloat(key)); };
    rts_toolbar_c::config_t c;
    c.scene = hud_assets::load_scene("Build Menu", block.file, block.renderer);
    c.x = f("POSITION_X");
    c.y = f("POSITION_Y");
    c.width = f("WIDTH");
    c.height = f("HEIGHT");
    c.tooltip = rts_tooltip_box_c::from_block(block, "TOOLTIP_").release();
    // The key at index i gives the tooltip text of toolbar button i, so this order must match the
    // buttons' order.
    const char* const texts[rts_toolbar_c::BUTTON_COUNT] = {"TOOLTIP_EVASIVE", "TOOLTIP_AGGRESSIVE", "TOOLTIP_DESTROY",
                                                            "TOOLTIP_SELL",    "TOOLTIP_REPAIR",     "TOOLTIP_BLAST"};
    for (int i = 0; i < rts_toolbar_c::BUTTON_COUNT; ++i)
        c.tooltips[i] = block.text(texts[i]).c_str();
    c.sell_speech = make_cue(block, "Sell", "SELL_SPEECH");
    c.repair_speech = make_cue(block, "Repair", "REPAIR_SPEECH");
    c.cancel_speech = make_cue(block, "Cancel", "CANCEL_SPEECH");
    c.dissolve_inactive = f("DISSOLVE_INACTIVE");
    c.dissolve_active = f("DISSOLVE_ACTIVE");
    c.dissolve_selected = f("DISSOLVE_SELECTED");
    return new rts_toolbar_c(block.name, block.level, block.environment, std::move(c));
}

} // namespace

namespace command_panels {

void register_all()
{
    // The kind names are the keys a window block uses to pick its maker.
    window_blocks::register_window_kind("BUILD_MENU", make_build_menu);
    window_blocks::register_window_kind("TOOLBAR", make_toolbar);
}

} // namespace command_panels
