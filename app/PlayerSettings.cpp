#include "app/PlayerSettings.h"

#include <cstring>
#include <string>

#include "audio/AudioVolume.h"
#include "base/errors/ErrorLog.h"
#include "base/registry/RegistryKey.h"
#include "platform/paths/UserPaths.h"
#include "platform/settings/SettingsStore.h"
#include "world/hooks/GameSetup.h"

namespace {

// Sizes of the savegame index's texts, terminator included.
constexpr std::uint32_t kSavegameNameBytes = 127;
constexpr std::uint32_t kSavegameDataBytes = 260;
static_assert(kSavegameNameBytes - 1 == SAVEGAME_NAME_BYTES, "the names the game makes fit the name's buffer");

std::string SavegameKey(int index)
{
    std::string key = kSettingsKey;
    key += "\\Savegame ";
    key += std::to_string(index);
    return key;
}

// A float option: read into a scratch number, so that a failed read keeps the current value.
void ReadFloat(CRegistryReader& reader, const char* name, float& value)
{
    std::uint32_t stored = 0;
    if (reader.ReadDword(name, &stored))
        value = FloatFromStored(stored);
}

void ReadSwitch(CRegistryReader& reader, const char* name, bool& value)
{
    bool stored = false;
    if (reader.ReadBool(name, &stored))
        value = stored;
}

// Whether the writes are failing since the failure that was last reported.
bool g_settingsWritesFailing = false;

// Answers `written` after noting it (NoteSettingsWrite).
bool Noted(bool written, GameSetupAccess* setup)
{
    NoteSettingsWrite(written, setup);
    return written;
}

} // namespace

void NoteSettingsWrite(bool written, GameSetupAccess* setup)
{
    if (written) {
        g_settingsWritesFailing = false;
        return;
    }
    if (g_settingsWritesFailing)
        return; // this run of failures was reported
    g_settingsWritesFailing = true;
    std::string reason = plat::SettingsWriteError();
    if (reason.empty())
        reason = "a value could not be written";
    const std::string path = plat::SettingsFilePath();
    ErrorLog::Warning("Brandelkorum", path.c_str(), ("Could not save the settings! (" + reason + ")").c_str());
    if (setup != nullptr)
        setup->SetNotice(("Could not save the settings: " + reason).c_str());
}

std::uint32_t StoredFromFloat(float value)
{
    // The integer part of value x 256: a value read back is a multiple of 1/256 and is stored again
    // unchanged, and an options slider's step (1/100) is wider than the 1/256 that truncation may lose, so
    // no slider's position moves over a save and a load.
    const double scaled = static_cast<double>(value) * 256.0;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(scaled);
}

float FloatFromStored(std::uint32_t stored) { return static_cast<float>(stored) * (1.0f / 256.0f); }

CCountedString GetAppDataFolder()
{
    std::string folder = plat::UserDataDirectory();
    plat::MakeDirectories(folder); // an existing folder is fine; a failure shows when files are written
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return CCountedString(folder.c_str());
}

void StoreAppDataFolder(GameSetupAccess* setup)
{
    if (setup == nullptr)
        return;
    const CCountedString folder = GetAppDataFolder();
    setup->AppendAppDataFolder(folder.c_str());
}

PlayerOptions DefaultOptions()
{
    PlayerOptions options;
    options.mouseSensitivity = 0.5f;
    options.wheelSensitivity = 0.5f;
    options.movementSpeed = 0.5f;
    options.invertMouse = false;
    options.invertWheel = false;
    options.highlight = false;
    options.speechVolume = AudioLinearFromDb(-4.0f);
    options.sfxVolume = AudioLinearFromDb(0.0f);
    options.musicVolume = AudioLinearFromDb(-10.0f);
    return options;
}

void SetDefaultOptions(GameSetupAccess* setup)
{
    if (setup != nullptr)
        setup->SetOptions(DefaultOptions());
}

void LoadOptions(GameSetupAccess* setup)
{
    if (setup == nullptr)
        return;
    CRegistryReader reader(HKEY_CURRENT_USER, kSettingsKey);
    if (!reader.IsOpen())
        return;
    PlayerOptions options = setup->GetOptions();
    ReadFloat(reader, "MouseSensitivity", options.mouseSensitivity);
    ReadFloat(reader, "WheelSensitivity", options.wheelSensitivity);
    ReadFloat(reader, "MovementSpeed", options.movementSpeed);
    ReadSwitch(reader, "InvertMouse", options.invertMouse);
    ReadSwitch(reader, "InvertWheel", options.invertWheel);
    ReadSwitch(reader, "Highlight", options.highlight);
    ReadFloat(reader, "SpeechVolume", options.speechVolume);
    ReadFloat(reader, "SfxVolume", options.sfxVolume);
    ReadFloat(reader, "MusicVolume", options.musicVolume);
    setup->SetOptions(options);
}

bool SaveOptions(GameSetupAccess* setup)
{
    if (setup == nullptr)
        return true;
    plat::SettingsBatch batch;
    const PlayerOptions options = setup->GetOptions();
    bool ok = false;
    {
        CRegistryWriter writer(HKEY_CURRENT_USER, kSettingsKey);
        ok = writer.IsOpen() && writer.WriteDword("MouseSensitivity", StoredFromFloat(options.mouseSensitivity)) &&
             writer.WriteDword("WheelSensitivity", StoredFromFloat(options.wheelSensitivity)) &&
             writer.WriteDword("MovementSpeed", StoredFromFloat(options.movementSpeed)) &&
             writer.WriteDword("InvertMouse", options.invertMouse ? 1 : 0) &&
             writer.WriteDword("InvertWheel", options.invertWheel ? 1 : 0) &&
             writer.WriteDword("Highlight", options.highlight ? 1 : 0) &&
             writer.WriteDword("SpeechVolume", StoredFromFloat(options.speechVolume)) &&
             writer.WriteDword("SfxVolume", StoredFromFloat(options.sfxVolume)) &&
             writer.WriteDword("MusicVolume", StoredFromFloat(options.musicVolume));
    }
    return Noted(batch.Commit() == plat::kSettingsOk && ok, setup);
}

void LoadHotkeys(HotkeyTable& table)
{
    CRegistryReader reader(HKEY_CURRENT_USER, kSettingsKey);
    HotkeyTable scratch{};
    if (reader.ReadBinary("Hotkeys", scratch.data(), kHotkeyTableSize))
        table = scratch;
}

namespace {

// Whether one of the list's records bears the name.
bool NameListed(const GameSetupAccess& setup, const std::string& name)
{
    for (int i = 0; i < setup.SavegameCount(); ++i)
        if (setup.GetSavegame(i).name == name)
            return true;
    return false;
}

// A name that none of the list's records bears: the name itself, else the name with " (2)", " (3)", ...
// in place of its end where the buffer would not hold both, or where the screens' lists would not show
// both (the number has to be seen to tell the twins apart).
std::string NameApart(const GameSetupAccess& setup, const std::string& name)
{
    std::string apart = name;
    for (int n = 2; NameListed(setup, apart); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        std::string head = cut_to_characters(name, kSavegameNameBytes - 1 - suffix.size());
        while (!head.empty() && !setup.SavegameNameShows(head + suffix))
            head = cut_to_characters(head, head.size() - 1);
        // A cut that ends in blanks leaves them out before the number.
        while (head.size() < name.size() && !head.empty() && (head.back() == ' ' || head.back() == '\t'))
            head.pop_back();
        apart = head + suffix;
    }
    return apart;
}

} // namespace

void LoadSavegameIndex(GameSetupAccess* setup)
{
    if (setup == nullptr)
        return;
    setup->ClearSavegames();
    bool renamed = false;
    for (int index = 0;; ++index) {
        CRegistryReader reader(HKEY_CURRENT_USER, SavegameKey(index).c_str());
        std::string name;
        char data[kSavegameDataBytes];
        std::uint32_t species = 0, layout = 0;
        if (!reader.IsOpen() || !reader.ReadString(nullptr, name) || !reader.ReadDword("Species", &species) ||
            !reader.ReadDword("Layout", &layout))
            break;
        // A name longer than the name's buffer (one an older game made, or one written by hand) is cut at a
        // character boundary to what the buffer holds: the record and those after it stay listed. Two
        // names that the cut (or a hand) made one stay apart, the later one numbered: the screens find a
        // record by its name, so each line has to load, overwrite and delete its own.
        name = cut_to_characters(name, kSavegameNameBytes - 1);
        const std::string apart = NameApart(*setup, name);
        renamed = renamed || apart != name;
        reader.ReadString("Data", data, kSavegameDataBytes - 1); // a missing file reads as empty
        setup->AddSavegame(apart.c_str(), static_cast<int>(layout), species != 0 ? 1 : 0, data);
        // "Pending": named by the save screen, its file still to be written (an older index has none).
        std::uint32_t pending = 0;
        if (reader.ReadDword("Pending", &pending) && pending != 0)
            setup->SetSavegameAwaitingFile(setup->SavegameCount() - 1, true);
    }
    // The numbered names are written back, so that each record keeps its own from now on.
    if (renamed)
        SaveSavegameIndex(setup);
}

void DeleteSavegameIndex()
{
    for (int index = 0;; ++index)
        if (plat::SettingsDeleteKey(plat::kSettingsCurrentUser, SavegameKey(index).c_str()) != plat::kSettingsOk)
            return;
}

bool SaveSavegameIndex(GameSetupAccess* setup)
{
    // The deletion and the rewrite reach the file together: a failure between them cannot lose the
    // index.
    plat::SettingsBatch batch;
    DeleteSavegameIndex();
    bool ok = true;
    const int count = setup != nullptr ? setup->SavegameCount() : 0;
    for (int index = 0; ok && index < count; ++index) {
        const SavegameEntry entry = setup->GetSavegame(index);
        CRegistryWriter writer(HKEY_CURRENT_USER, SavegameKey(index).c_str());
        ok = writer.IsOpen() && writer.WriteString(nullptr, entry.name.c_str()) &&
             writer.WriteDword("Species", entry.side != 0 ? 1 : 0) && writer.WriteDword("Layout", entry.layout) &&
             (entry.data.empty() || writer.WriteString("Data", entry.data.c_str())) &&
             (!entry.awaitingFile || writer.WriteDword("Pending", 1));
    }
    return Noted(batch.Commit() == plat::kSettingsOk && ok, setup);
}
