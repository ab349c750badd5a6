#pragma once
// The player's settings in the settings store, under the key "Software\Tarn Hollows\Brandelkorum": the
// options, the hot-key table and the index of the saved games; and the folder for the user's files.
//
// Every value is a 32-bit number: a float is stored as value x 256 rounded to the nearest whole number
// (negative values and NaN as 0) and read back as number / 256; a switch as 0 or 1, read back as true
// when not 0. A value that is missing or of the wrong type or size keeps what the record held. The
// savegame index is one subkey per saved game, "Savegame 0", "Savegame 1", ... without gaps; it is
// rewritten whole with every save, in one write of the settings file.
//
// Functions taking the game setup do nothing for a null one unless said otherwise. Main thread only.

#include <cstdint>

#include "app/GameSetupAccess.h"
#include "app/HotkeyTable.h"
#include "base/strings/CCountedString.h"

// The settings key below the user's root.
inline constexpr const char* kSettingsKey = "Software\\Tarn Hollows\\Brandelkorum";

// The stored number of a float option and back.
std::uint32_t StoredFromFloat(float value);
float FloatFromStored(std::uint32_t stored);

// The folder for the user's files, created when missing, ending in a slash.
CCountedString GetAppDataFolder();
// Appends GetAppDataFolder's text to the record's folder.
void StoreAppDataFolder(GameSetupAccess* setup);

// The defaults: sensitivities and speed 0.5, switches off, speech -4 dB, effects 0 dB, music -10 dB.
void SetDefaultOptions(GameSetupAccess* setup);
PlayerOptions DefaultOptions();
void LoadOptions(GameSetupAccess* setup);
// Writes the nine values in order, in one write of the file; false when the key cannot be opened or
// a value or the file cannot be written; true for a null setup. The answer is noted (NoteSettingsWrite).
bool SaveOptions(GameSetupAccess* setup);

// After a write of the settings: the first failure after a success (or the run's start) is logged with
// its reason and handed to the player once, as the setup's notice ("Could not save the settings:
// REASON"), which the next screen shows; later failures are not reported again until a write succeeds.
// The settings file stays as it was (SettingsStore). SaveOptions and SaveSavegameIndex call it.
void NoteSettingsWrite(bool written, GameSetupAccess* setup);

// Replaces `table` whole with the value "Hotkeys" when that holds exactly 156 bytes of binary data.
void LoadHotkeys(HotkeyTable& table);
inline void LoadHotkeys() { LoadHotkeys(ProgramHotkeys()); }

// Empties the savegame list, then reads "Savegame 0", "Savegame 1", ... until the first that is
// missing or lacks its name, "Species" or "Layout" (a missing "Data" gives an empty file; "Pending" not 0
// marks a saved game that waits for its file, SavegameEntry::awaitingFile). A name is read cut to 126
// bytes at a character boundary; one that an earlier record already bears (two names that were one
// after the cut) is read with " (2)", " (3)", ... in place of its end (as much of its end as the number
// needs to show on the screens' lists, GameSetupAccess::SavegameNameShows), and the index is then
// written back, so that every record keeps a name of its own.
void LoadSavegameIndex(GameSetupAccess* setup);
// Deletes "Savegame 0", "Savegame 1", ... until the first that does not exist.
void DeleteSavegameIndex();
// Deletes the index and writes the list in order, both in one write of the settings file (for a null
// setup only the deletion). False when a subkey or value cannot be written or the file cannot be
// written; true for an empty list or a null setup. The answer is noted (NoteSettingsWrite).
bool SaveSavegameIndex(GameSetupAccess* setup);
