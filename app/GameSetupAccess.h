#pragma once
// What the application shell reads and writes of the game-setup record (the record that the shell,
// the front end and the level share): the game chosen, the player options, the application-data folder, the savegame
// list and the multiplayer map list. The record itself belongs to the level's side of the program;
// the shell reaches it through this interface, which one small adapter over the record implements.
// Main thread only.

#include <cstdint>
#include <string>

// The player options, in the record's order. Volumes are linear gains.
struct PlayerOptions {
    float mouseSensitivity = 0.0f;
    float wheelSensitivity = 0.0f;
    float movementSpeed = 0.0f;
    bool invertMouse = false;
    bool invertWheel = false;
    bool highlight = false;
    float speechVolume = 0.0f;
    float sfxVolume = 0.0f;
    float musicVolume = 0.0f;
};

// One saved game of the savegame list.
struct SavegameEntry {
    std::string name;
    std::uint16_t side = 0;   // nonzero for the second side
    std::uint16_t layout = 0; // the level number
    std::string data;         // the savegame file; may be empty
    bool awaitingFile = false; // named by the save screen, its file not yet written (its level's start does)
};

class GameSetupAccess {
public:
    virtual ~GameSetupAccess() = default;

    // The game chosen in the menu: the kind word (4 multiplayer, 7 tutorial, any other value a campaign
    // game), the side word (1 the second side) and the level word (the level number).
    virtual int GetGameKindWord() const = 0;
    virtual int GetSideWord() const = 0;
    virtual int GetLevelWord() const = 0;
    virtual void SetLevelWord(int level) = 0;

    virtual PlayerOptions GetOptions() const = 0;
    virtual void SetOptions(const PlayerOptions& options) = 0;

    // Appends to the record's application-data folder (empty in a new record).
    virtual void AppendAppDataFolder(const char* text) = 0;

    virtual void ClearSavegames() = 0;
    // Appends a saved game: its description, level number, side flag and file.
    virtual void AddSavegame(const char* description, int layout, int side, const char* file) = 0;
    virtual int SavegameCount() const = 0;
    virtual SavegameEntry GetSavegame(int index) const = 0;
    // Marks a saved game as waiting for its file (SavegameEntry::awaitingFile), or clears the mark.
    virtual void SetSavegameAwaitingFile(int index, bool awaiting) = 0;
    // Whether a name shows whole on the lists of the load and save screens; every name does unless the
    // record knows the lists.
    virtual bool SavegameNameShows(const std::string&) const { return true; }

    // Leaves a message for the player that the next screen shows once (a failure seen nowhere else).
    virtual void SetNotice(const char* text) = 0;

    virtual void ClearMaps() = 0;
    // Appends a multiplayer map: its shown name and its player count.
    virtual void AddMap(const char* name, int players) = 0;
};
