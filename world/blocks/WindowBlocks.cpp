/*
 * Builds the windows of a level layout and the HUD elements of an environment from script
 * commands. A fixed table describes each window kind: its keyword, the file it belongs to, whether
 * the command names a file as its third parameter, and its parameter list written as "NAME:TYPE"
 * words. make_window finds the kind for the file and packs the command and its owner into a
 * window_block_c. It then checks every listed parameter, reads the text files, and hands the block
 * to the maker registered for that kind. A kind must be registered through register_window_kind
 * before a command of that kind is built.
 */
#include "world/blocks/WindowBlocks.h"

#include <cstring>
#include <map>
#include <sstream>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "script/loader/ScriptParameters.h"
#include "world/level/TextFile.h"

namespace {

// Shared parameter groups.
#define FONT "FONT_NAME:T FONT_SIZE:F FONT_BOLD:I "
// Each fragment ends with a space so that a literal placed right after it still splits into
// separate words. FUND, TIMER, SHORT_MESSAGE_SYSTEM and INFO share this set, and
// SHORT_MESSAGE_SYSTEM and INFO append more words to it.
#define FUND_PARAMETERS FONT "POSITION_X:F POSITION_Y:F COLOR:C TRANSPARENCY:F "
// PAUSE uses this set as it stands, and END_DIALOG appends TIME and REMAIN_TIME to it.
#define PAUSE_PARAMETERS "TEXT:X " FONT "POSITION_X:F POSITION_Y:F TRANSPARENCY:F BACKGROUND:T FADE_TIME:F "
// The tooltip box shared by TOOLBAR and BUILD_MENU. RADAR spells its button dissolves out by hand
// with a BUTTON_ prefix instead.
#define TOOLTIP_BOX                                                                                                    \
    "TOOLTIP_POSITION_X:F TOOLTIP_POSITION_Y:F TOOLTIP_TRANSPARENCY:F TOOLTIP_BACKGROUND:T "                           \
    "TOOLTIP_BACKGROUND_BORDER_X:F TOOLTIP_BACKGROUND_BORDER_Y:F TOOLTIP_DELAY:F TOOLTIP_TIME:F "                      \
    "TOOLTIP_FADE_TIME:F "
// Shared by TOOLBAR and BUILD_MENU.
#define DISSOLVES "DISSOLVE_INACTIVE:F DISSOLVE_ACTIVE:F DISSOLVE_SELECTED:F "

const std::vector<window_kind_c> g_kinds = {
    // ---- the level's windows
    {"JUKEBOX", WINDOW_BLOCK_LAYOUT, false, "FADE_TIME:F ACTION_TIME:F ACTION_DISTANCE:F"},
    {"ENVIRONMENT_SELECTOR", WINDOW_BLOCK_LAYOUT, true, "TWEAK:I ENVIRONMENTS:I BACKGROUND:T"},
    {"FUND", WINDOW_BLOCK_LAYOUT, false, FUND_PARAMETERS},
    {"TIMER", WINDOW_BLOCK_LAYOUT, false, FUND_PARAMETERS},
    {"SHORT_MESSAGE_SYSTEM", WINDOW_BLOCK_LAYOUT, false,
     FUND_PARAMETERS "LINES:I LINE_SPACE:F ENVIRONMENT_SPACE_X:F ENVIRONMENT_SPACE_Y:F FLASH_FREQUENCY:F "
                     "FLASH_TIME:F"},
    {"OBJECTIVE_DISPLAY", WINDOW_BLOCK_LAYOUT, false,
     FONT "POSITION_X:F POSITION_Y:F WIDTH:F TRANSPARENCY:F BACKGROUND:T DELAY:F TIME:F REMAIN_TIME:F "
          "FADE_TIME:F"},
    {"CURTAIN", WINDOW_BLOCK_LAYOUT, true, "FADE_TIME:F"},
    {"ANNOUNCEMENT_SYSTEM", WINDOW_BLOCK_LAYOUT, true,
     FONT "NAME_POSITION_X:F NAME_POSITION_Y:F NAME_COLOR:C NAME_TRANSPARENCY:F TEXT_POSITION_X:F "
          "TEXT_POSITION_Y:F TEXT_WIDTH:F TEXT_LINES:I TEXT_COLOR:C TEXT_TRANSPARENCY:F "
          "IMPERSONAL_TEXT_POSITION_X:F IMPERSONAL_TEXT_POSITION_Y:F IMPERSONAL_TEXT_WIDTH:F "
          "IMPERSONAL_TEXT_LINES:I IMPERSONAL_TEXT_COLOR:C IMPERSONAL_TEXT_TRANSPARENCY:F TEXT_TAIL:I "
          "TEXT_SPEED:F FADE_TIME:F"},
    {"SAVE_GAME_SYSTEM", WINDOW_BLOCK_LAYOUT, false,
     "QUICK_SAVE_TEXT:X QUICK_LOAD_TEXT:X AUTO_SAVE_PREFIX:X QUICK_SAVE_PREFIX:X " FONT
     "POSITION_X:F POSITION_Y:F TRANSPARENCY:F BACKGROUND:T FADE_TIME:F"},
    {"PAUSE", WINDOW_BLOCK_LAYOUT, false, PAUSE_PARAMETERS},
    {"END_DIALOG", WINDOW_BLOCK_LAYOUT, false, PAUSE_PARAMETERS "TIME:F REMAIN_TIME:F"},
    {"FADE", WINDOW_BLOCK_LAYOUT, false, "IN_TIME:F OUT_TIME:F"},
    {"INFO", WINDOW_BLOCK_LAYOUT, false, FUND_PARAMETERS "UPDATE_FREQUENCY:F"},
    {"CONSOLE", WINDOW_BLOCK_LAYOUT, false,
     FONT "POSITION_X:F POSITION_Y:F COLOR:C TRANSPARENCY_INACTIVE:F TRANSPARENCY_ACTIVE:F "
          "CURSOR_FLASH_FREQUENCY:F LINES:F"},
    {"UI_RECORDER", WINDOW_BLOCK_LAYOUT, true, ""},
    {"UI_PLAYER", WINDOW_BLOCK_LAYOUT, true, ""},
    // ---- the environments' HUD elements
    {"PROMPT", WINDOW_BLOCK_ENVIRONMENT, false,
     "NO_FUNDS_MESSAGE:X LOW_POWER_MESSAGE:X CHARGE_MESSAGE:X DESTROY_MESSAGE:X BUILD_MESSAGE:X "
     "RESEARCH_MESSAGE:X NEW_OPTIONS_MESSAGE:X BATTLEPLAN_MESSAGE:X NO_FUNDS_SPEECH:T LOW_POWER_SPEECH:T "
     "CHARGE_SPEECH:T DESTROY_SPEECH:T BUILD_SPEECH:T RESEARCH_SPEECH:T NEW_OPTIONS_SPEECH:T "
     "BATTLEPLAN_SPEECH:T"},
    {"CAMERA_CONTROL", WINDOW_BLOCK_ENVIRONMENT, false,
     "FOLLOW_INDICATOR:T MOVEMENT_SPEED:F ROTATION_SPEED:F WHEEL_SPEED_FACTOR:F ZOOMING_TIME:F "
     "FOCUS_DISTANCE:F FOCUS_ZOOM:F FOCUS_TIME:F"},
    {"ACTION", WINDOW_BLOCK_ENVIRONMENT, false,
     "MOVE_LINE:T ATTACK_LINE:T HARVEST_LINE:T DOCK_LINE:T TRACING_TIME:F RALLY_POINT_SPEECH:T TWEAK:I"},
    {"INDICATOR", WINDOW_BLOCK_ENVIRONMENT, false,
     "PLACE:F SCALE:F REPAIR:T REPAIR_SCALE_MAX:F ENERGY:T ENERGY_POSITION_Y:F RESOURCE:T "
     "RESOURCE_POSITION_Y:F CHARGE:T CHARGE_POSITION_Y:F TACTICS_EVASIVE:T TACTICS_AGGRESSIVE:T "
     "TACTICS_POSITION_X:F TACTICS_POSITION_Y:F TACTICS_SCALE:F " FONT
     "TEAM_POSITION_X:F TEAM_POSITION_Y:F TEAM_TRANSPARENCY:F TEAM_BACKGROUND:T TEAM_BACKGROUND_BORDER_X:F "
     "TEAM_BACKGROUND_BORDER_Y:F ICON_PREFIX:T ICON_SUFFIX:T ICON_POSITION_X:F ICON_POSITION_Y:F "
     "ICON_SCALE:F ICONS:I"},
    {"LASSO", WINDOW_BLOCK_ENVIRONMENT, true,
     FONT "TEXT_POSITION_X:F TEXT_POSITION_Y:F TEXT_COLOR:C TEXT_TRANSPARENCY:F ATTACK_MARKER:T"},
    {"CURSOR", WINDOW_BLOCK_ENVIRONMENT, false,
     "DEFAULT_POINTER:T ATTACK_POINTER:T HARVEST_POINTER:T DOCK_POINTER:T UNLOAD_POINTER:T POINTER_SCALE:F "
     "ATTACK_CURSOR:T HARVEST_CURSOR:T DOCK_CURSOR:T UNLOAD_CURSOR:T TARGET_CURSOR:T TARGET_CURSOR_SCALE:F "
     "MOVE_CURSOR:T MOVE_CURSOR_SCALE:F RALLY_CURSOR:T RALLY_CURSOR_SCALE:F DISTANCE_MIN:F DISTANCE_DELAY:F "
     "DISTANCE_LINE:T ZOOMING_SPEED:F WHEEL_SPEED_FACTOR:F"},
    {"TOOLTIP", WINDOW_BLOCK_ENVIRONMENT, false,
     FONT "POSITION_X:F POSITION_Y:F TRANSPARENCY:F BACKGROUND:T BACKGROUND_BORDER_X:F BACKGROUND_BORDER_Y:F "
          "DELAY:F TIME:F FADE_TIME:F"},
    {"OBJECT_SELECTOR", WINDOW_BLOCK_ENVIRONMENT, false, "UNSELECT_AUDIO:T"},
    {"OBJECT_LIST", WINDOW_BLOCK_ENVIRONMENT, false, FONT "POSITION_X:F POSITION_Y:F TRANSPARENCY:F"},
    {"HIGHLIGHT", WINDOW_BLOCK_ENVIRONMENT, false, "SCALE_MIN:F SCALE_MAX:F FLASH_TIME:F"},
    {"VOLUME_DISPLAY", WINDOW_BLOCK_ENVIRONMENT, true, "CLASH_BOX:T ACTIVE:I"},
    {"RANGE_DISPLAY", WINDOW_BLOCK_ENVIRONMENT, true,
     "SENSOR_SPHERE:T RADIOACTIVITY_SPHERE:T SHOCK_WAVE_SPHERE:T GUN_SPHERE:T GUN_CONE:T ACTIVE:I"},
    {"ROUTE_TRACER", WINDOW_BLOCK_ENVIRONMENT, true, "ACTIVE:I"},
    {"METER", WINDOW_BLOCK_ENVIRONMENT, false, "POWER:T CHARGE:T RESPONSE:F"},
    {"RADAR", WINDOW_BLOCK_ENVIRONMENT, false,
     "BACKGROUND:T MAP_POSITION_X:F MAP_POSITION_Y:F MAP_WIDTH:F MAP_HEIGHT:F MAP_SCALE:F MAP_NOISE:T "
     "RADAR_POSITION_X:F RADAR_POSITION_Y:F RADAR_WIDTH:F RADAR_HEIGHT:F RADAR_SCALE:F RADAR_ZOOM:F "
     "RADAR_ANGLE:F RADAR_RADIUS_MIN:F RADAR_ZOOMING_SPEED:F RADAR_NOISE:T DEFAULT_COLOR:C POINT_SIZE:F "
     "LINE_THICKNESS:F TRIANGLE_SCALE:F FLASH_FREQUENCY:F CAMERA_INDICATOR:T CAMERA_INDICATOR_SCALE:F "
     "REGION_INDICATOR:T REGION_INDICATOR_SCALE:F HORIZON_INDICATOR:T DISTANCE_INDICATOR:T "
     "TARGET_INDICATOR:T TARGET_INDICATOR_SCALE:F EVENT_INDICATOR:T EVENT_INDICATOR_SCALE:F EVENT_PERIOD:F "
     "BASE_ATTACK_SPEECH:T DEPOT_ATTACK_SPEECH:T HARVESTER_ATTACK_SPEECH:T " FONT
     "DISTANCE_POSITION_X:F DISTANCE_POSITION_Y:F DISTANCE_COLOR:C DISTANCE_TRANSPARENCY:F DISTANCE_STEP:I "
     "BUTTONS:T BUTTON_DISSOLVE_INACTIVE:F BUTTON_DISSOLVE_ACTIVE:F BUTTON_DISSOLVE_SELECTED:F "
     "BASE_ATTACK_MESSAGE:X DEPOT_ATTACK_MESSAGE:X HARVESTER_ATTACK_MESSAGE:X"},
    {"TOOLBAR", WINDOW_BLOCK_ENVIRONMENT, true,
     "POSITION_X:F POSITION_Y:F WIDTH:F HEIGHT:F " FONT TOOLTIP_BOX
     "SELL_SPEECH:T REPAIR_SPEECH:T CANCEL_SPEECH:T " DISSOLVES
     "TOOLTIP_EVASIVE:X TOOLTIP_AGGRESSIVE:X TOOLTIP_DESTROY:X TOOLTIP_SELL:X TOOLTIP_REPAIR:X "
     "TOOLTIP_BLAST:X"},
    {"BUILD_MENU", WINDOW_BLOCK_ENVIRONMENT, true,
     "SELECTOR:T POSITION_X:F POSITION_Y:F WIDTH:F LINE_HEIGHT:F LINES:I ICON_EMPTY:T ICON_TIME:T "
     "ICON_STACK:T " FONT TOOLTIP_BOX DISSOLVES "BUILD_SPEECH:T RESEARCH_SPEECH:T CANCEL_SPEECH:T "
     "TOOLTIP_RESEARCH:X"},
    {"NOISE", WINDOW_BLOCK_ENVIRONMENT, false, "VIDEO:T AUDIO:T"},
};

#undef FONT
#undef FUND_PARAMETERS
#undef PAUSE_PARAMETERS
#undef TOOLTIP_BOX
#undef DISSOLVES

// Makers by kind keyword (upper case as the table writes it).
std::map<std::string, window_maker_fn>& makers()
{
    // A function-local static exists on first use, so a register_window_kind call made during
    // another translation unit's static initialisation still finds the table. Keys are the table's
    // own keyword spelling.
    static std::map<std::string, window_maker_fn> table;
    return table;
}

// Checks each named parameter of the kind through the reader's required getter of its type (a missing
// one is the reader's own fatal report) and reads the text files.
void check_parameters(const window_kind_c& kind, window_block_c& block)
{
    // Splits the list on whitespace. For example, "FADE_TIME:F" gives the key "FADE_TIME" and the
    // type 'F'.
    std::istringstream words(kind.parameters);
    std::string word;
    while (words >> word) {
        const std::size_t colon = word.find(':');
        const std::string key = word.substr(0, colon);
        const char type = word[colon + 1];
        const CScriptParameters& p = block.parameters;
        // The getters' results are discarded. Each call only makes the reader report a missing or
        // malformed parameter before any maker runs.
        switch (type) {
        case 'F': p.GetNamedParameterFloat(key.c_str()); break;
        case 'I': p.GetNamedParameterInt(key.c_str()); break;
        case 'C': p.GetNamedParameterColor(key.c_str()); break;
        case 'T': p.GetNamedParameter(key.c_str()); break;
        // The parameter names a text file. Its contents are stored under the key, in list order,
        // which is where window_block_c::text looks them up.
        case 'X': block.texts.emplace_back(key, rts_read_text_file(p.GetNamedParameter(key.c_str()))); break;
        // Reached only by a type letter the table should not contain, such as a typo in a
        // parameter word.
        default: ErrorLog::Fatal("RTS", key.c_str(), "Invalid parameter type!");
        }
    }
}

// Command parameter 1 is the window's name and parameter 2 is the kind keyword. Parameter 3 is
// read only for kinds whose takes_file flag is set.
rts_window_c* make_window(const CScriptParameters& command, window_block_file_e file, const window_block_owner_t& owner)
{
    const char* name = command.GetParameter(1);
    const char* kind_word = command.GetParameter(2);
    // The lookup is limited to one file, so a HUD keyword such as RADAR in a layout command counts
    // as unknown.
    const window_kind_c* kind = window_blocks::find_kind(kind_word, file);
    if (kind == nullptr) {
        ErrorLog::Fatal("RTS", kind_word, "Unknown window type!");
        return nullptr;
    }
    // The fields follow window_block_c's declaration order. The texts start empty and
    // check_parameters fills them.
    window_block_c block{command,
                         name,
                         kind_word,
                         kind->takes_file ? command.GetParameter(3) : nullptr,
                         owner.level,
                         owner.environment,
                         owner.renderer,
                         owner.audio,
                         owner.hook,
                         owner.setup,
                         {}};
    // Runs before the maker lookup, so a missing parameter is reported even for a kind with no
    // maker.
    check_parameters(*kind, block);
    // Keyed by the table's spelling, so a command's keyword matches whatever its case, for example
    // "jukebox" matches "JUKEBOX".
    auto it = makers().find(kind->kind);
    if (it == makers().end() || it->second == nullptr) {
        ErrorLog::Fatal("RTS", kind->kind, "Window kind not registered!");
        return nullptr;
    }
    return it->second(block);
}

} // namespace

// A linear search that ignores case. A missing key yields one shared static empty string, so the
// returned reference stays valid after the block is gone.
const CCountedString& window_block_c::text(const char* key) const
{
    static const CCountedString empty;
    for (const auto& [k, v] : texts)
        if (StrCmpNoCase(k.c_str(), key) == 0)
            return v;
    return empty;
}

namespace window_blocks {

// Exposes the whole table, covering both files, in declaration order.
const std::vector<window_kind_c>& kinds() { return g_kinds; }

// Returns the first entry with both the file and the keyword matching, ignoring case, or null when
// none does.
const window_kind_c* find_kind(const char* kind, window_block_file_e file)
{
    for (const window_kind_c& k : g_kinds)
        if (k.file == file && StrCmpNoCase(k.kind, kind) == 0)
            return &k;
    return nullptr;
}

// Matches the keyword in either file. A keyword the table lacks is ignored without any report. A
// null maker removes the registration, and a second registration replaces the first.
void register_window_kind(const char* kind, window_maker_fn maker)
{
    for (const window_kind_c& k : g_kinds)
        if (StrCmpNoCase(k.kind, kind) == 0) {
            if (maker != nullptr)
                makers()[k.kind] = maker;
            else
                makers().erase(k.kind);
            return;
        }
}

// Afterwards every make call is fatal until the kinds are registered again.
void clear_window_kinds() { makers().clear(); }

// Builds from the layout file's kinds only.
rts_window_c* make_level_window(const CScriptParameters& command, const window_block_owner_t& owner)
{
    return make_window(command, WINDOW_BLOCK_LAYOUT, owner);
}

// Builds from the environment file's kinds only, the HUD elements.
rts_window_c* make_hud_element(const CScriptParameters& command, const window_block_owner_t& owner)
{
    return make_window(command, WINDOW_BLOCK_ENVIRONMENT, owner);
}

} // namespace window_blocks
