#pragma once
// The user's folders of this program: where the settings file lives (the stand-in for the registry)
// and where the user's own files go (savegames and the like).
//
// BRANDELKORUM_HOME, when set and not empty, names one folder that holds both. Otherwise the settings
// go below $XDG_CONFIG_HOME (default ~/.config) and the user's files below $XDG_DATA_HOME (default
// ~/.local/share), each in a folder for the maker and one for the program. The environment is read on
// every call, so a test that points BRANDELKORUM_HOME elsewhere is obeyed at once.

#include <string>

namespace plat {

// Folder names below the XDG base folders.
inline constexpr const char* kMakerFolder = "Tarn Hollows";
inline constexpr const char* kProgramFolder = "Brandelkorum";
// The variable that overrides both folders.
inline constexpr const char* kHomeVariable = "BRANDELKORUM_HOME";

// The folder of the settings file, without a trailing slash. Not created.
std::string SettingsDirectory();
// The folder of the user's files (the application-data folder), without a trailing slash. Not created.
std::string UserDataDirectory();

// Creates `path` and every missing parent folder (mode 0700 for new ones). True when the folder exists
// afterwards.
bool MakeDirectories(const std::string& path);

} // namespace plat
