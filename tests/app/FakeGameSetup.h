/*
 * Keeps the game-setup record as public fields that tests fill before the shell runs and inspect
 * afterwards, and each override reads or writes one field directly. Savegames and maps are kept in
 * call order and emptied by their Clear calls. Savegame lookups use at(), so a bad index throws
 * std::out_of_range.
 */
#pragma once
// A game setup for the shell's tests: plain fields behind the shell's interface to the record.

#include <string>
#include <utility>
#include <vector>

#include "app/GameSetupAccess.h"

namespace brktest {

class FakeGameSetup : public GameSetupAccess {
public:
    int kindWord = 0;
    int sideWord = 0;
    int levelWord = 0;
    PlayerOptions options;
    std::string appDataFolder;
    std::vector<SavegameEntry> savegames;
    std::vector<std::pair<std::string, int>> maps;
    std::string notice;

    int GetGameKindWord() const override { return kindWord; }
    int GetSideWord() const override { return sideWord; }
    int GetLevelWord() const override { return levelWord; }
    void SetLevelWord(int level) override { levelWord = level; }
    PlayerOptions GetOptions() const override { return options; }
    void SetOptions(const PlayerOptions& o) override { options = o; }
    // Appends rather than replaces, so repeated calls join their texts into one string.
    void AppendAppDataFolder(const char* text) override { appDataFolder += text; }
    void ClearSavegames() override { savegames.clear(); }
    void AddSavegame(const char* description, int layout, int side, const char* file) override
    {
        SavegameEntry entry;
        entry.name = description;
        // Layout and side are narrowed to 16 unsigned bits, so out-of-range values wrap: -1
        // becomes 65535.
        entry.layout = static_cast<std::uint16_t>(layout);
        entry.side = static_cast<std::uint16_t>(side);
        entry.data = file;
        savegames.push_back(entry);
    }
    int SavegameCount() const override { return static_cast<int>(savegames.size()); }
    SavegameEntry GetSavegame(int index) const override { return savegames.at(index); }
    // Changes only the stored entry, which later GetSavegame calls then report.
    void SetSavegameAwaitingFile(int index, bool awaiting) override { savegames.at(index).awaitingFile = awaiting; }
    void SetNotice(const char* text) override { notice = text; }
    void ClearMaps() override { maps.clear(); }
    void AddMap(const char* name, int players) override { maps.emplace_back(name, players); }
};

} // namespace brktest
