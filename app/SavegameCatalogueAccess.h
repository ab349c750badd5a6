#pragma once
// The shell's view of the game-setup record (GameSetupAccess) over the record the level and the front
// end share (CSavegameCatalogue). Holds a reference: the record outlives the adapter. Main thread only.

#include "app/GameSetupAccess.h"

class CSavegameCatalogue;

class CSavegameCatalogueAccess final : public GameSetupAccess {
public:
    explicit CSavegameCatalogueAccess(CSavegameCatalogue& record) : record_(record) {}

    int GetGameKindWord() const override;
    int GetSideWord() const override;
    int GetLevelWord() const override;
    void SetLevelWord(int level) override;

    PlayerOptions GetOptions() const override;
    void SetOptions(const PlayerOptions& options) override;

    void AppendAppDataFolder(const char* text) override;

    void ClearSavegames() override;
    void AddSavegame(const char* description, int layout, int side, const char* file) override;
    int SavegameCount() const override;
    SavegameEntry GetSavegame(int index) const override;
    void SetSavegameAwaitingFile(int index, bool awaiting) override;
    bool SavegameNameShows(const std::string& name) const override;

    void SetNotice(const char* text) override;

    void ClearMaps() override;
    void AddMap(const char* name, int players) override;

    CSavegameCatalogue& Record() const { return record_; }

private:
    CSavegameCatalogue& record_;
};
