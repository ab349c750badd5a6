#pragma once
// Dialogs: a top-level window made from a template, run modelessly (Create) or modally (DoModal, which
// answers the EndDialog code), nested to any depth. A template is a table in code: a caption, a size
// and items in dialog units, and a dialog font; dialog units turn into pixels through the font's
// average character width (x: 4 units a character) and cell height (y: 8 units a cell).
//
// The keys: Esc reaches OnCancel (by default EndDialog(IDCANCEL)) and Enter OnOK (by default
// EndDialog(IDOK)) unless the focused control asks for every key. WM_COMMAND of other ids goes to
// OnCommand. Items of the template become base controls that the dialog owns, unless an object of
// the caller's was attached to the item's id first.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace plat::ui {

class UiFont;

enum class ItemKind {
    PushButton,
    DefPushButton,
    Label,
    RightLabel,
    GroupBox,
    CheckBox,
    DropDownList,
    Picture,
    Trackbar,
    Edit,
    ListBox
};

struct DialogItem {
    ItemKind kind;
    int id;
    const char* text;
    int x, y, cx, cy; // dialog units
};

struct DialogTemplate {
    const char* caption = "";
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units; a size of 0 leaves the window to the code
    const char* fontFace = nullptr;   // null: the dialog has no font of its own
    int fontPoints = 8;
    std::vector<DialogItem> items;
};

class Dialog : public Window {
public:
    explicit Dialog(const DialogTemplate* dialogTemplate = nullptr, Window* parent = nullptr);
    ~Dialog() override;

    // Runs the dialog modally on the parent's desktop (or the current one): creates it, sends
    // WM_INITDIALOG, loops until EndDialog or a close request, destroys it. Answers the end code,
    // kEndCodeCloseRequest after a close request, -1 when there is no desktop.
    int DoModal();
    // Creates the dialog modelessly; false when there is no desktop or it exists already.
    bool CreateModeless();
    void EndDialog(int code);
    bool HasEnded() const { return ended_; }
    int EndCode() const { return endCode_; }

    // Binds an object of the caller's to a template item before the dialog is made.
    void AttachItem(int id, Window& control);

    // Pixels of dialog units.
    int DialogUnitsX(int units) const { return units * baseX_ / 4; }
    int DialogUnitsY(int units) const { return units * baseY_ / 8; }
    UiFont* GetDialogFont() const { return dialogFont_.get(); }

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // A WM_COMMAND other than IDOK and IDCANCEL: the command id, the notification code and the
    // control. Answers whether it was handled.
    virtual bool OnCommand(int id, int code, Window* control) { return false; }

    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Build(Desktop& desktop);
    Desktop* FindDesktop() const;

    const DialogTemplate* template_;
    Window* owner_;
    std::unique_ptr<UiFont> dialogFont_;
    int baseX_ = 4;
    int baseY_ = 8;
    std::vector<std::pair<int, Window*>> attached_;
    std::vector<std::unique_ptr<Window>> ownedItems_;
    bool ended_ = false;
    int endCode_ = 0;
};

} // namespace plat::ui
