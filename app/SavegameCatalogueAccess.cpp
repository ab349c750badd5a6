/*
 * Translates between the shell's GameSetupAccess calls and the shared CSavegameCatalogue record.
 * Each method reads or writes one part of record_ directly, converting between the interface's int
 * and bool values and the record's unsigned words and 0/1 flags. The savegame and map lists change
 * only through the record's own clear and add calls. Index-based savegame access checks the index
 * against the current count first.
 */
#include "app/SavegameCatalogueAccess.h"

#include "world/hooks/GameSetup.h"

int CSavegameCatalogueAccess::GetGameKindWord() const { return static_cast<int>(record_.kind); }
int CSavegameCatalogueAccess::GetSideWord() const { return static_cast<int>(record_.side); }
int CSavegameCatalogueAccess::GetLevelWord() const { return static_cast<int>(record_.level); }
// The int is cast to uint32_t, so a negative level wraps: -1 is stored as 4294967295.
void CSavegameCatalogueAccess::SetLevelWord(int level) { record_.level = static_cast<uint32_t>(level); }

PlayerOptions CSavegameCatalogueAccess::GetOptions() const
{
    const player_options_t& o = record_.options;
    PlayerOptions options;
    options.mouseSensitivity = o.mouse_sensitivity;
    options.wheelSensitivity = o.wheel_sensitivity;
    options.movementSpeed = o.movement_speed;
    // Any nonzero stored flag reads as true, and SetOptions only ever writes 1 or 0 back.
    options.invertMouse = o.invert_mouse != 0;
    options.invertWheel = o.invert_wheel != 0;
    options.highlight = o.highlight != 0;
    options.speechVolume = o.speech_volume;
    options.sfxVolume = o.sfx_volume;
    options.musicVolume = o.music_volume;
    return options;
}

void CSavegameCatalogueAccess::SetOptions(const PlayerOptions& options)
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

void CSavegameCatalogueAccess::AppendAppDataFolder(const char* text)
{
    // A null text leaves the folder unchanged; otherwise the text is added to the end, so repeated
    // calls accumulate.
    if (text != nullptr)
        record_.application_folder += text;
}

void CSavegameCatalogueAccess::ClearSavegames() { record_.ClearSavegames(); }

void CSavegameCatalogueAccess::AddSavegame(const char* description, int layout, int side, const char* file)
{
    record_.AddSavegame(description, static_cast<uint32_t>(layout), static_cast<uint32_t>(side), file);
}

int CSavegameCatalogueAccess::SavegameCount() const { return static_cast<int>(record_.savegames.size()); }

SavegameEntry CSavegameCatalogueAccess::GetSavegame(int index) const
{
    SavegameEntry entry;
    // An out-of-range index, including a negative one, answers a default-constructed entry instead
    // of reading the list.
    if (index < 0 || index >= SavegameCount())
        return entry;
    const CSavegameCatalogue::savegame_t& s = record_.savegames[static_cast<std::size_t>(index)];
    entry.name = s.name.c_str();
    entry.side = static_cast<std::uint16_t>(s.second_side);
    entry.layout = static_cast<std::uint16_t>(s.layout);
    entry.data = s.data_file.c_str();
    entry.awaitingFile = s.awaiting_file;
    return entry;
}

void CSavegameCatalogueAccess::SetSavegameAwaitingFile(int index, bool awaiting)
{
    if (index >= 0 && index < SavegameCount())
        record_.savegames[static_cast<std::size_t>(index)].awaiting_file = awaiting;
}

bool CSavegameCatalogueAccess::SavegameNameShows(const std::string& name) const
{
    // With no filter installed on the record every name shows; otherwise the filter decides.
    return !record_.savegame_name_shows || record_.savegame_name_shows(name);
}

void CSavegameCatalogueAccess::SetNotice(const char* text) { record_.notice = text != nullptr ? text : ""; }

void CSavegameCatalogueAccess::ClearMaps() { record_.ClearMaps(); }

void CSavegameCatalogueAccess::AddMap(const char* name, int players)
{
    CSavegameCatalogue::map_t map;
    // A null name is stored as an empty string, as SetNotice does for a null text.
    map.name = name != nullptr ? name : "";
    map.players = static_cast<uint32_t>(players);
    record_.AddMap(map);
}
