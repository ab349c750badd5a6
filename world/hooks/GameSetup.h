#pragma once
// CSavegameCatalogue: the game-setup record shared by the application shell, the front end and the
// level. The shell makes it, the options screen and the registry fill the player options, the menu
// fills the kind, side and level words and the lists; the level reads the options (in the level:
// movement speed, sensitivities, inversions, highlight, the three volumes). Not owned by the level.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/strings/CStr.h"

// Game kinds of `kind`; every other value is a campaign game.
constexpr uint32_t GAME_KIND_CONTINUE = 3; // continue from a savegame
constexpr uint32_t GAME_KIND_MULTIPLAYER = 4;
constexpr uint32_t GAME_KIND_TUTORIAL = 7;

// The longest savegame name the settings keep: they read a name into 127 bytes, its terminator included.
// A longer stored name is read cut to this length; the names the game makes are made to fit it.
constexpr std::size_t SAVEGAME_NAME_BYTES = 126;
// The longest beginning of `text` within `bytes` bytes that ends at a character boundary of the current
// code page (a two-byte character is kept whole or left out).
std::string cut_to_characters(const std::string& text, std::size_t bytes);

// The player options in their stored order, with their defaults.
struct player_options_t {
    float mouse_sensitivity = 0.5f; // 0..1
    float wheel_sensitivity = 0.5f; // 0..1
    float movement_speed = 0.5f;    // 0..1
    uint8_t invert_mouse = 0;
    uint8_t invert_wheel = 0;
    uint8_t highlight = 0;
    float speech_volume = 0.63095737f; // linear gains: -4 dB
    float sfx_volume = 1.0f;           // 0 dB
    float music_volume = 0.31622776f;  // -10 dB
};

// The options of a multiplayer game, edited in the lobby's options screen and carried by the lobby's
// state message; copied whole (24 bytes).
struct CGameOptions {
    uint8_t research = 0;          // 0/1
    uint8_t repair = 1;            // 0/1
    uint8_t sell = 1;              // 0/1
    uint8_t no_harvest = 0;        // 0/1
    int32_t size = 1;              // 0 small, 1 normal, 2 huge
    int32_t computer_strength = 1; // 0 weak, 1 normal, 2 hard
    float start_cash = 100.0f;
    int32_t game_type = 0; // written by the lobby
    int32_t map_index = 0; // written by the lobby

    void SetDefaults() { *this = CGameOptions{}; }
    // Equal in the four switches, size, computer strength and start cash; the game type and the map
    // index are not compared.
    bool operator==(const CGameOptions& other) const
    {
        return research == other.research && repair == other.repair && sell == other.sell &&
               no_harvest == other.no_harvest && size == other.size && computer_strength == other.computer_strength &&
               start_cash == other.start_cash;
    }
};
static_assert(sizeof(CGameOptions) == 24, "the game options are copied and sent as 24 bytes");

class CSavegameCatalogue {
public:
    // One saved game of the savegame list.
    struct savegame_t {
        CStr name;
        uint32_t second_side = 0; // nonzero for the second side
        uint32_t layout = 0;      // level number
        CStr data_file;
        // Named by the save screen and waiting for its file: the level of its side and number writes it
        // when it starts, at the moment its level-start record is made (the save screen runs between
        // levels, where there is no game to write). Kept apart from the kind word, which the screens
        // that follow overwrite.
        bool awaiting_file = false;
    };
    // One map of the multiplayer map list.
    struct map_t {
        CStr name;
        uint32_t players = 0;
    };

    // One seat of a multiplayer game as the lobby hands it to the level: the player who sits in it (0
    // for a computer seat or an open one), the player's name, the seat's colour (0..7), team (0..7), state
    // (1 computer, 2 human) and side (1: the VAV side).
    struct lobby_seat_t {
        uint32_t player_id = 0;
        CStr name;
        int32_t colour = 0;
        int32_t team = 0;
        int32_t state = 0;
        uint8_t side = 0;
    };
    // The multiplayer game the lobby starts: the map's name and size and the seats that are not closed,
    // in the lobby's row order.
    struct multiplayer_game_t {
        CStr name;
        int32_t map_size = 1;
        std::vector<lobby_seat_t> seats;
    };

    // The name of the side a seat plays: "MP_VAV1" to "MP_VAV8" for the VAV side, "MP_Stone1" to
    // "MP_Stone8" for the other, by its colour (0 to 7); empty for a colour outside that range.
    static CStr seat_side_name(const lobby_seat_t& seat);

    CSavegameCatalogue() = default;

    void AddSavegame(const char* description, uint32_t layout, uint32_t secondSide, const char* fileName);
    void ClearSavegames() { savegames.clear(); }
    void AddMap(const map_t& map) { maps.push_back(map); }
    void ClearMaps() { maps.clear(); }
    // Empties the multiplayer game's seats.
    void ClearMultiplayerPlayers() { multiplayer_game.seats.clear(); }

    uint32_t kind = 0;         // GAME_KIND_..., other values a campaign game
    uint32_t side = 0;         // 1: the second side
    uint32_t level = 0;        // level number
    CStr application_folder;   // the user's data folder
    CStr savegame_folder;      // the current savegame's folder and file name
    CStr savegame_file;        // the savegame to load, relative to the application folder
    CStr savegame_description; // the display name of the savegame to load
    player_options_t options;
    std::vector<savegame_t> savegames;
    std::vector<map_t> maps;
    CGameOptions game_options;
    multiplayer_game_t multiplayer_game;
    int32_t local_player_id = 0; // the local player's network id
    // Set by the shell once a campaign level has been played in this run (the side and level words then
    // name where that campaign goes on), cleared when a multiplayer game rewrites them: the main menu's
    // SAVE GAME is live only while set.
    bool campaign_played = false;
    // A message for the player that the next screen able to show it (the main menu, or a level's save
    // message) shows once and then clears: a failure the player would otherwise not see, such as the
    // settings that could not be written.
    std::string notice;
    // Whether a savegame name shows whole on the lists of the load and save screens (in the lists' font,
    // within their width), so that the names the game makes keep their ends in sight there (a quick save's
    // time, a twin's number); set by the shell from the menu script. Null: every name that fits
    // SAVEGAME_NAME_BYTES shows.
    std::function<bool(const std::string&)> savegame_name_shows;
};
