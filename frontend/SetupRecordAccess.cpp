/*
 * Adapts the game-setup record for the application shell. Options are copied field by field
 * between the shell's PlayerOptions and the record's player_options_t. Byte switches become bools
 * on reading and exactly 0 or 1 on writing. Savegames and maps are added straight to the
 * referenced record.
 */
#include "frontend/SetupRecordAccess.h"

PlayerOptions CSetupRecordAccess::GetOptions() const
{
    const player_options_t& o = record_.options;
    PlayerOptions out;
    out.mouseSensitivity = o.mouse_sensitivity;
    out.wheelSensitivity = o.wheel_sensitivity;
    out.movementSpeed = o.movement_speed;
    // Any nonzero byte reads as true.
    out.invertMouse = o.invert_mouse != 0;
    out.invertWheel = o.invert_wheel != 0;
    out.highlight = o.highlight != 0;
    out.speechVolume = o.speech_volume;
    out.sfxVolume = o.sfx_volume;
    out.musicVolume = o.music_volume;
    return out;
}

void CSetupRecordAccess::SetOptions(const PlayerOptions& options)
{
    player_options_t& o = record_.options;
    o.mouse_sensitivity = options.mouseSensitivity;
    o.wheel_sensitivity = options.wheelSensitivity;
    o.movement_speed = options.movementSpeed;
    o.invert_mouse = options.invertMouse ? 1 : 0;
    o.invert_wheel = options.invertWheel ? 1 : 0;
    o.highlight = options.highlight ? 1 : 0;
    o.speech_volume = options.speechVolume;
    o.sfx_volume = options.sfxVolume;
    o.music_volume = options.musicVolume;
}

void CSetupRecordAccess::AppendAppDataFolder(const char* text)
{
    // A null text appends an empty string, so the folder stays unchanged.
    record_.application_folder += CStr(text != nullptr ? text : "");
}

void CSetupRecordAccess::AddSavegame(const char* description, int layout, int side, const char* file)
{
    // Any nonzero side is stored as 1. The layout is converted to unsigned, so -1 would become
    // 4294967295.
    record_.AddSavegame(description, static_cast<uint32_t>(layout), side != 0 ? 1u : 0u, file);
}

SavegameEntry CSetupRecordAccess::GetSavegame(int index) const
{
    SavegameEntry entry;
    // An index out of range returns a default-constructed entry.
    if (index < 0 || index >= SavegameCount())
        return entry;
    const auto& record = record_.savegames[static_cast<std::size_t>(index)];
    entry.name = record.name.c_str();
    // Side and layout are cut to 16 bits, so a layout of 65537 reads back as 1.
    entry.side = static_cast<std::uint16_t>(record.second_side);
    entry.layout = static_cast<std::uint16_t>(record.layout);
    entry.data = record.data_file.c_str();
    return entry;
}

void CSetupRecordAccess::AddMap(const char* name, int players)
{
    CSavegameCatalogue::map_t map;
    // A null name is stored as an empty string.
    map.name = name != nullptr ? name : "";
    map.players = static_cast<uint32_t>(players);
    record_.AddMap(map);
}
