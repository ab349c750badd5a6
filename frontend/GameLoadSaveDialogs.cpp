/*
 * Implements the load and save screens over the savegame catalogue. Both share
 * CSavegameListScreen, which fills a list box with the catalogue's names and scrolls it with the
 * up and down buttons. A chosen row is matched back to its record by name through FindSavegame.
 * Loading copies that record into the current game and ends with 3; saving updates or appends a
 * record, marks it to await its file and ends with 5. DeleteSavegameFile removes a data file only
 * when its name is plain and unshared, and SavegameNameShowsOnLists checks a name against the
 * script's list widths.
 */
#include "frontend/GameLoadSaveDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "frontend/MenuRunners.h"
#include "world/hooks/GameSetup.h"

using namespace plat::ui;

namespace {

constexpr const char* kLoadFrame = "GAMELOAD_FRAME";
constexpr const char* kSaveFrame = "GAMESAVE_FRAME";

// A name that stays inside the folder it is joined to.
bool IsPlainFileName(const std::string& name)
{
    // Rejects names that could reach outside the folder: empty, dot names, either separator, a
    // drive colon or any ".." inside. So "save1.dat" passes and "a..b" does not.
    if (name.empty() || name == "." || name == "..")
        return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    if (name.find(':') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    return true;
}

} // namespace

std::function<bool(const std::string&)> SavegameNameShowsOnLists(const char* scriptPath)
{
    struct list_t {
        std::unique_ptr<UiFont> font;
        int width = 0;
    };
    struct lists_t {
        std::string path;
        bool asked = false;
        std::vector<list_t> lists;
    };
    // The state lives behind a shared pointer, so every copy of the returned function shares one
    // lookup, made on its first call.
    auto known = std::make_shared<lists_t>();
    known->path = scriptPath != nullptr ? scriptPath : "";
    return [known](const std::string& name) {
        if (!known->asked) {
            // The flag is set before the lookup, so a missing script or a failed query is not
            // retried; with no lists found, every name is accepted.
            known->asked = true;
            if (!known->path.empty() && FileShell::FileExists(known->path.c_str())) {
                CScriptHost host;
                LoadMenuScript(host, known->path.c_str());
                const std::pair<const char*, const char*> screens[] = {{kLoadFrame, "LISTBOX_LOAD"},
                                                                       {kSaveFrame, "LISTBOX_SAVE"}};
                for (const auto& [frame, control] : screens) {
                    CStr frameName(frame), controlName(control), track, knob, knobDragging, knobMask, knobMaskDragging,
                        face;
                    float x = 0, y = 0, width = 0, height = 0, thumbX = 0, thumbY = 0;
                    std::int32_t fontHeight = 0, weight = 0;
                    std::int32_t colours[6] = {};
                    if (!MenuQuery(&host, "getListboxData", nullptr, &frameName, &controlName, &x, &y, &width, &height,
                                   &track, &knob, &knobDragging, &knobMask, &knobMaskDragging, &thumbX, &thumbY) ||
                        !MenuQuery(&host, "getListboxFontInfo", nullptr, &frameName, &controlName, &face, &fontHeight,
                                   &colours[0], &colours[1], &colours[2], &colours[3], &colours[4], &colours[5],
                                   &weight))
                        continue;
                    list_t list;
                    list.font = UiFont::Create(face.c_str(), fontHeight, weight);
                    // The list as its screen makes it (whole pixels), and only its part on the frame.
                    list.width = std::min(static_cast<int>(width),
                                          kMenuFrameWidth - static_cast<int>(std::trunc(std::max(x, 0.0f))));
                    // Only lists with a font are kept, so the measuring loop below never meets a
                    // null font.
                    if (list.font != nullptr)
                        known->lists.push_back(std::move(list));
                }
                ForgetScriptPath(&host);
            }
        }
        // A name must fit every known list; being one pixel wider than any of them fails.
        for (const list_t& list : known->lists)
            if (list.font->GetTextExtent(name.c_str()).cx > list.width)
                return false;
        return true;
    };
}

int FindSavegame(const CSavegameCatalogue& setup, const char* name)
{
    // The first record whose name matches exactly (case-sensitive) wins; the result is -1 when
    // none does.
    for (std::size_t i = 0; i < setup.savegames.size(); ++i)
        if (std::strcmp(setup.savegames[i].name.c_str(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

bool DeleteSavegameFile(const CSavegameCatalogue& setup, int index)
{
    if (index < 0 || index >= static_cast<int>(setup.savegames.size()))
        return false;
    const std::string file = setup.savegames[static_cast<std::size_t>(index)].data_file.c_str();
    if (file.empty())
        return false;
    if (!IsPlainFileName(file)) {
        ErrorLog::Warn("RTS", file.c_str(), "Savegame file name is not a plain name; the file is left in place");
        return false;
    }
    // When two records name one file, removing it would lose the other record's data.
    for (std::size_t i = 0; i < setup.savegames.size(); ++i) {
        if (static_cast<int>(i) != index && file == setup.savegames[i].data_file.c_str()) {
            ErrorLog::Warn("RTS", file.c_str(),
                           "Savegame file is named by another savegame; the file is left in place");
            return false;
        }
    }
    // The plain name is appended directly to the application folder string, and the result reports
    // whether std::remove succeeded.
    const std::string path = std::string(setup.application_folder.c_str()) + file;
    return std::remove(path.c_str()) == 0;
}

// ---- CSavegameListScreen ----------------------------------------------------------------------------

CSavegameListScreen::CSavegameListScreen(int templateId, CSavegameCatalogue* setup, CScriptHost* host, int cursorId,
                                         Window* parent, const MenuSounds& sounds)
    : CMenuScreen(Template(templateId), parent, host, setup, cursorId, sounds)
{}

void CSavegameListScreen::BuildList(const char* frame, const char* listName, int listId, int thumbId)
{
    // Controls are registered under their ids before the frame script creates them, and the thumb
    // is linked before the list is filled.
    AddControl(list, listId);
    AddControl(thumb, thumbId);
    CreateFrameListBox(frame, listName, list, thumb, false, x0_, y0_);
    list.SetThumb(&thumb);
    FillList();
}

void CSavegameListScreen::FillList()
{
    list.ResetContent();
    if (setup_ == nullptr)
        return;
    // List row i matches catalogue record i only until the catalogue changes, so selections are
    // resolved by their text instead.
    for (const auto& record : setup_->savegames)
        list.AddString(record.name.c_str());
}

bool CSavegameListScreen::StepCommand(int id)
{
    // "Up" moves toward the top of the list.
    if (id == up.GetDlgCtrlID())
        thumb.StepDown();
    else if (id == down.GetDlgCtrlID())
        thumb.StepUp();
    else
        return false;
    return true;
}

// ---- CGameLoadDialog --------------------------------------------------------------------------------

CGameLoadDialog::CGameLoadDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent,
                                 const MenuSounds& sounds)
    : CSavegameListScreen(kTemplate, setup, host, cursorId, parent, sounds)
{}

bool CGameLoadDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    LoadFrameBitmap(kLoadFrame, 0);
    InitScreen();
    BuildButton(kLoadFrame, "BUTTON_LOAD", load, kLoad);
    BuildButton(kLoadFrame, "BUTTON_CANCEL", cancel, kCancel);
    BuildButton(kLoadFrame, "BUTTON_UP", up, kUp);
    BuildButton(kLoadFrame, "BUTTON_DOWN", down, kDown);
    BuildList(kLoadFrame, "LISTBOX_LOAD", kList, kThumb);
    PlaceFullScreen();
    // Load stays disabled until the list reports a selection.
    load.EnableWindow(false);
    return true;
}

bool CGameLoadDialog::OnCommand(int id, int code, Window*)
{
    // Every list notification is consumed here; only a selection change acts, enabling load when a
    // row is selected.
    if (id == kList) {
        if (code == LBN_SELCHANGE)
            load.EnableWindow(list.GetCurSel() >= 0);
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    if (StepCommand(id))
        return true;
    if (id == kCancel) {
        EndDialog(0);
        return true;
    }
    if (id != kLoad)
        return false;
    const int selected = list.GetCurSel();
    if (selected < 0 || setup_ == nullptr)
        return true;
    const CStr text = list.GetItemText(selected);
    // The kind is set to 3 before the lookup, so it stays 3 even when no record matches and the
    // screen stays open.
    setup_->kind = 3;
    const int index = FindSavegame(*setup_, text.c_str());
    if (index < 0)
        return true; // nothing to load under that name: the screen stays
    const auto& record = setup_->savegames[static_cast<std::size_t>(index)];
    // The chosen record's side, layout, name and data file become the catalogue's current game.
    setup_->side = record.second_side;
    setup_->level = record.layout;
    setup_->savegame_description = record.name;
    setup_->savegame_file = record.data_file;
    setup_->kind = 3;
    EndDialog(3);
    return true;
}

// ---- CGameSaveDialog --------------------------------------------------------------------------------

CGameSaveDialog::CGameSaveDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent,
                                 const MenuSounds& sounds)
    : CSavegameListScreen(kTemplate, setup, host, cursorId, parent, sounds)
{}

bool CGameSaveDialog::OnInitDialog()
{
    CMenuScreen::OnInitDialog();
    LoadFrameBitmap(kSaveFrame, 0);
    InitScreen();
    BuildButton(kSaveFrame, "BUTTON_SAVE", save, kSave);
    BuildButton(kSaveFrame, "BUTTON_DELETE", remove, kDelete);
    BuildButton(kSaveFrame, "BUTTON_BACK", back, kBack);
    BuildButton(kSaveFrame, "BUTTON_UP", up, kUp);
    BuildButton(kSaveFrame, "BUTTON_DOWN", down, kDown);
    BuildList(kSaveFrame, "LISTBOX_SAVE", kList, kThumb);
    AddControl(name, kName);
    CreateFrameEditBox(kSaveFrame, "EDITBOX_SAVENAME", name, x0_, y0_);
    PlaceFullScreen();
    name.CreateEditFont();
    save.EnableWindow(false);
    remove.EnableWindow(false);
    list.EnableWindow(true);
    // The keys go to the name box (it takes no focus from a press); the dialog keeps this focus.
    name.SetFocus();
    return false;
}

void CGameSaveDialog::OnSelectionChange()
{
    const int selected = list.GetCurSel();
    // Without a selection, the buttons follow the typed name instead.
    if (selected < 0) {
        OnNameChange();
        return;
    }
    // A selected row copies its name into the box and enables both delete and save.
    name.SetWindowText(list.GetItemText(selected).c_str());
    remove.EnableWindow(true);
    save.EnableWindow(true);
}

void CGameSaveDialog::OnNameChange()
{
    const std::string text = name.GetWindowText();
    // Delete needs the typed name to match a record exactly; save needs any text at all.
    remove.EnableWindow(setup_ != nullptr && FindSavegame(*setup_, text.c_str()) >= 0);
    save.EnableWindow(!text.empty());
}

void CGameSaveDialog::Save()
{
    if (setup_ != nullptr) {
        setup_->kind = 5;
        std::string text = name.GetWindowText();
        if (text.empty())
            text = "tempstr";
        int index = FindSavegame(*setup_, text.c_str());
        // Saving under an existing name reuses its record. Its old file is removed, it takes the
        // current side and level, and its file name is cleared until the level writes a new one.
        if (index >= 0) {
            DeleteSavegameFile(*setup_, index);
            auto& record = setup_->savegames[static_cast<std::size_t>(index)];
            record.second_side = setup_->side;
            record.layout = setup_->level;
            record.data_file = "";
        } else {
            setup_->AddSavegame(text.c_str(), setup_->level, setup_->side, "");
            // A new name is appended, so its index is the last one.
            index = static_cast<int>(setup_->savegames.size()) - 1;
        }
        // There is no game to write between levels: the record waits for its level's start, which
        // writes its file (and keeps this mark whatever the screens that follow do to the kind word).
        setup_->savegames[static_cast<std::size_t>(index)].awaiting_file = true;
    }
    EndDialog(5);
}

void CGameSaveDialog::Delete()
{
    const int selected = list.GetCurSel();
    if (selected < 0 || setup_ == nullptr)
        return;
    const int index = FindSavegame(*setup_, list.GetItemText(selected).c_str());
    if (index < 0)
        return;
    // The file goes before the record, since DeleteSavegameFile looks up the record and its
    // neighbours by index.
    DeleteSavegameFile(*setup_, index);
    setup_->savegames.erase(setup_->savegames.begin() + index);
    // The list is refilled from the shortened catalogue, and the buttons are refreshed for
    // whatever selection remains.
    FillList();
    OnSelectionChange();
}

bool CGameSaveDialog::OnCommand(int id, int code, Window*)
{
    // List and name-box notifications are always consumed; only a selection change or a text
    // change acts.
    if (id == kList) {
        if (code == LBN_SELCHANGE)
            OnSelectionChange();
        return true;
    }
    if (id == kName) {
        if (code == EN_CHANGE)
            OnNameChange();
        return true;
    }
    if (code != BN_CLICKED)
        return false;
    if (StepCommand(id))
        return true;
    switch (id) {
    case kSave: Save(); return true;
    case kDelete: Delete(); return true;
    // Back ends with 0, as cancel does on the load screen.
    case kBack: EndDialog(0); return true;
    default: return false;
    }
}

int RunGameLoadDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent, CAudioDevice* audio,
                      CSoundStream* music, CSound* click)
{
    // The dialog lives on the stack for one modal run; its result is 0, or 3 after a load.
    CGameLoadDialog dialog(setup, host, cursorId, parent, {audio, music, click});
    return dialog.DoModal();
}

int RunGameSaveDialog(CSavegameCatalogue* setup, CScriptHost* host, int cursorId, Window* parent, CAudioDevice* audio,
                      CSoundStream* music, CSound* click)
{
    // The result is 0 for back and 5 after a save.
    CGameSaveDialog dialog(setup, host, cursorId, parent, {audio, music, click});
    return dialog.DoModal();
}
