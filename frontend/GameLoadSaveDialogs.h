#pragma once
// The load and save screens over the savegame list of the game-setup record. The load screen writes
// the chosen savegame into the record; the save screen names a savegame (adding or reusing a record,
// deleting a replaced file) and marks the record for saving; the level writes the file later.
//
// Savegame file names come from the settings file, so a name is deleted only when it is a plain name
// (no separator, no "..", not absolute) inside the application-data folder and no other record still
// names it (quick saves share one file); otherwise a warning is reported and the file stays, while the
// record is updated all the same.

#include <functional>
#include <string>

#include "frontend/MenuEditBox.h"
#include "frontend/MenuListBox.h"
#include "frontend/MenuScreen.h"
#include "frontend/MenuSlider.h"

// The first savegame record named exactly `name` (byte for byte), or -1.
int FindSavegame(const CSavegameCatalogue& setup, const char* name);
// Whether a name shows whole on the lists of the load and save screens that the menu script at
// `scriptPath` lays out: drawn in each list's font from the list's left edge, it ends within the list's
// width on the frame (the lists cut what goes beyond). The script is asked at the first call, in a host
// of its own; every name shows when the script is not there or gives neither list with a font.
std::function<bool(const std::string&)> SavegameNameShowsOnLists(const char* scriptPath);
// Deletes the file of record `index` under the rule above; answers whether a file was removed.
bool DeleteSavegameFile(const CSavegameCatalogue& setup, int index);

// The list, its thumb and the two step buttons of both screens.
class CSavegameListScreen : public CMenuScreen {
public:
    CSavegameListScreen(int templateId, CSavegameCatalogue* setup, CScriptHost* host, int cursorId,
                        plat::ui::Window* parent, const MenuSounds& sounds);

    CMenuButton up;
    CMenuButton down;
    CMenuListBox list;
    CMenuSlider thumb;

protected:
    // Frame, buttons already built by the caller; builds the list and the thumb and fills the list.
    void BuildList(const char* frame, const char* listName, int listId, int thumbId);
    void FillList();
    // The step buttons; false for other commands.
    bool StepCommand(int id);
};

class CGameLoadDialog : public CSavegameListScreen {
public:
    static constexpr int kTemplate = 205;
    static constexpr int kLoad = 1104;
    static constexpr int kCancel = 1101;
    static constexpr int kUp = 1000;
    static constexpr int kDown = 1001;
    static constexpr int kList = 1159;
    static constexpr int kThumb = 1163;

    CGameLoadDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                    const MenuSounds& sounds);
    // The window goes before the controls it shows.
    ~CGameLoadDialog() override { DestroyWindow(); }

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    void OnOK() override {}
    void OnCancel() override { EndDialog(0); }

    CMenuButton load;
    CMenuButton cancel;
};

class CGameSaveDialog : public CSavegameListScreen {
public:
    static constexpr int kTemplate = 207;
    static constexpr int kSave = 1002;
    static constexpr int kDelete = 1003;
    static constexpr int kBack = 1006;
    static constexpr int kUp = 1000;
    static constexpr int kDown = 1001;
    static constexpr int kList = 1004;
    static constexpr int kName = 1011;
    static constexpr int kThumb = 1005;

    CGameSaveDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, plat::ui::Window* parent,
                    const MenuSounds& sounds);
    ~CGameSaveDialog() override { DestroyWindow(); }

    bool OnInitDialog() override;
    bool OnCommand(int id, int code, plat::ui::Window* control) override;
    void OnOK() override {}
    void OnCancel() override { EndDialog(0); }

    CMenuButton save;
    CMenuButton remove;
    CMenuButton back;
    CMenuEditBox name;

private:
    void OnSelectionChange();
    void OnNameChange();
    void Save();
    void Delete();
};
