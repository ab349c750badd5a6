#pragma once
// The application shell's view of the game-setup record (GameSetupAccess) over the record itself, so
// that the shell's settings code and the menus work on one record.
//
// Main thread only.

#include "app/GameSetupAccess.h"
#include "world/hooks/GameSetup.h"

class CSetupRecordAccess final : public GameSetupAccess {
public:
    explicit CSetupRecordAccess(CSavegameCatalogue& record) : record_(record) {}

    CSavegameCatalogue& Record() const { return record_; }

    int GetGameKindWord() const override { return static_cast<int>(record_.kind); }
    int GetSideWord() const override { return static_cast<int>(record_.side); }
    int GetLevelWord() const override { return static_cast<int>(record_.level); }
    void SetLevelWord(int level) override { record_.level = static_cast<uint32_t>(level); }
    PlayerOptions GetOptions() const override;
    void SetOptions(const PlayerOptions& options) override;
    void AppendAppDataFolder(const char* text) override;
    void ClearSavegames() override { record_.ClearSavegames(); }
    void AddSavegame(const char* description, int layout, int side, const char* file) override;
    int SavegameCount() const override { return static_cast<int>(record_.savegames.size()); }
    SavegameEntry GetSavegame(int index) const override;
    void ClearMaps() override { record_.ClearMaps(); }
    void AddMap(const char* name, int players) override;

private:
    CSavegameCatalogue& record_;
};
