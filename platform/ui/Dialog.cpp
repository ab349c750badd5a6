/*
 * Builds dialogs from a template and runs them modally or modelessly on a desktop. Build converts
 * the template's dialog units to pixels with the template font and creates the hidden dialog
 * window. It then creates each item, either as a control attached beforehand with AttachItem or as
 * a default control from MakeItem, and sends WM_INITDIALOG. DoModal wraps Build in the desktop's
 * modal loop and restores keyboard focus afterwards, while CreateModeless just builds and shows.
 * WindowProc turns Escape, Return and WM_CLOSE into IDCANCEL and IDOK commands, which reach
 * OnCommand first and then OnOK or OnCancel.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/UiFont.h"

namespace plat::ui {
namespace {

// An unknown kind gets a plain Window, so every template item has a control.
std::unique_ptr<Window> MakeItem(ItemKind kind)
{
    switch (kind) {
    case ItemKind::PushButton: return std::make_unique<Button>(Button::Style::Push);
    case ItemKind::DefPushButton: return std::make_unique<Button>(Button::Style::DefPush);
    case ItemKind::GroupBox: return std::make_unique<Button>(Button::Style::GroupBox);
    case ItemKind::CheckBox: return std::make_unique<Button>(Button::Style::CheckBox);
    case ItemKind::Label: return std::make_unique<Static>(Static::Style::Label);
    case ItemKind::RightLabel: return std::make_unique<Static>(Static::Style::RightLabel);
    case ItemKind::Picture: return std::make_unique<Static>(Static::Style::Picture);
    case ItemKind::DropDownList: return std::make_unique<ComboBox>();
    case ItemKind::Trackbar: return std::make_unique<Trackbar>(true);
    case ItemKind::Edit: return std::make_unique<Edit>();
    case ItemKind::ListBox: return std::make_unique<ListBox>();
    }
    return std::make_unique<Window>();
}

// Whether the window is still one of the desktop's (it may have gone while the dialog ran).
bool IsInTree(Desktop& desktop, Window* target)
{
    // Depth-first over every top-level window and its descendants; target is only compared, not
    // dereferenced.
    std::vector<Window*> stack(desktop.TopLevelWindows().begin(), desktop.TopLevelWindows().end());
    while (!stack.empty()) {
        Window* w = stack.back();
        stack.pop_back();
        if (w == target)
            return true;
        stack.insert(stack.end(), w->Children().begin(), w->Children().end());
    }
    return false;
}

} // namespace

// Dialogs paint the face colour as background. owner_ only chooses the desktop and focus fallback;
// Build creates the dialog without a parent.
Dialog::Dialog(const DialogTemplate* dialogTemplate, Window* parent) : template_(dialogTemplate), owner_(parent)
{
    hasBackground_ = true;
    background_ = kFaceColour;
}

Dialog::~Dialog()
{
    // The window goes before the owned items, so those controls are destroyed as children while
    // their objects still exist.
    DestroyWindow();
    ownedItems_.clear();
}

Desktop* Dialog::FindDesktop() const
{
    if (owner_ != nullptr && owner_->GetDesktop() != nullptr)
        return owner_->GetDesktop();
    return Desktop::Current();
}

// Must precede Build, which looks at attachments only while creating items; the control is not
// owned.
void Dialog::AttachItem(int id, Window& control) { attached_.emplace_back(id, &control); }

bool Dialog::Build(Desktop& desktop)
{
    // Reset so a dialog can be built again after an earlier run ended.
    ended_ = false;
    endCode_ = 0;
    Rect rect;
    const char* caption = "";
    if (template_ != nullptr) {
        caption = template_->caption;
        if (template_->fontFace != nullptr) {
            // Points to pixels at 96 per inch, rounded to nearest: 8 points give -(768 + 36) / 72
            // = -11.
            dialogFont_ = UiFont::Create(template_->fontFace, -(template_->fontPoints * 96 + 36) / 72, 400);
            if (dialogFont_) {
                // Without the font, baseX_ and baseY_ keep the values they had; the max keeps both
                // at least 1.
                baseX_ = std::max(1, dialogFont_->GetAverageCharWidth());
                baseY_ = std::max(1, dialogFont_->GetHeight());
            }
        }
        rect = Rect::FromSize(DialogUnitsX(template_->x), DialogUnitsY(template_->y), DialogUnitsX(template_->cx),
                              DialogUnitsY(template_->cy));
    }
    if (dialogFont_)
        SetFont(dialogFont_.get(), false);
    // The dialog stays hidden until its items exist and WM_INITDIALOG has run.
    if (!CreateWindowOn(desktop, nullptr, 0, rect, caption, false))
        return false;
    if (template_ != nullptr) {
        for (const DialogItem& item : template_->items) {
            Window* control = nullptr;
            // A later attachment with the same id wins, because the search does not stop at the
            // first match.
            for (auto& [id, attached] : attached_)
                if (id == item.id)
                    control = attached;
            if (control == nullptr) {
                ownedItems_.push_back(MakeItem(item.kind));
                control = ownedItems_.back().get();
            }
            // Each control becomes a child with the item's id, so its WM_COMMAND notifications
            // reach WindowProc below.
            control->Create(this, item.id,
                            Rect::FromSize(DialogUnitsX(item.x), DialogUnitsY(item.y), DialogUnitsX(item.cx),
                                           DialogUnitsY(item.cy)),
                            item.text);
            control->SetFont(GetFont(), false);
        }
    }
    // A nonzero answer asks for the default focus; zero leaves focus to the handler.
    if (SendMessage(WM_INITDIALOG) != 0) {
        // Focus to the first control that takes it.
        for (Window* child : Children()) {
            if (child->IsTabStop() && child->IsVisibleFlag() && child->IsWindowEnabled()) {
                child->SetFocus();
                break;
            }
        }
        // If no control took focus, the dialog takes it, so keys still reach it.
        if (desktop.GetFocus() == nullptr || desktop.GetFocus()->GetTopLevel() != this)
            SetFocus();
    }
    // A WM_INITDIALOG handler may have destroyed the dialog, and Build then fails.
    return IsCreated();
}

int Dialog::DoModal()
{
    Desktop* desktop = FindDesktop();
    // A dialog already created cannot be run again and answers -1.
    if (desktop == nullptr || IsCreated())
        return -1;
    if (desktop->IsCloseRequested())
        return kEndCodeCloseRequest;
    // The keyboard goes back where it was when the dialog ends.
    Window* previousFocus = desktop->GetFocus();
    if (!Build(*desktop))
        return -1;
    // OnInitDialog may already have called EndDialog; the dialog is then destroyed without being
    // shown or looped.
    if (!ended_)
        ShowWindow(true);
    const int code = ended_ ? endCode_ : desktop->RunModalLoop(*this);
    // A focus window destroyed meanwhile is no longer in the tree; the owner takes it then.
    const bool focusAlive = previousFocus != nullptr && IsInTree(*desktop, previousFocus);
    // Destroying first lets the earlier focus owner get WM_SETFOCUS after the dialog's controls
    // are gone.
    DestroyWindow();
    if (focusAlive)
        previousFocus->SetFocus();
    else if (desktop->GetFocus() == nullptr && owner_ != nullptr && owner_->IsCreated())
        owner_->SetFocus();
    return code;
    return code;
}

bool Dialog::CreateModeless()
{
    Desktop* desktop = FindDesktop();
    if (desktop == nullptr || IsCreated())
        return false;
    if (!Build(*desktop))
        return false;
    ShowWindow(true);
    return true;
}

// Only records the code; the modal loop checks it between messages, so the window outlives the
// current handler. A modeless dialog is not destroyed here.
void Dialog::EndDialog(int code)
{
    ended_ = true;
    endCode_ = code;
}

LRESULT Dialog::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog() ? 1 : 0;
    case WM_COMMAND: {
        const int id = LowWord(wParam);
        const int code = HighWord(wParam);
        auto* control = reinterpret_cast<Window*>(lParam);
        // OnCommand returning true consumes the command, IDOK and IDCANCEL included.
        if (OnCommand(id, code, control))
            return 0;
        if (id == IDOK && code == BN_CLICKED)
            OnOK();
        else if (id == IDCANCEL && code == BN_CLICKED)
            OnCancel();
        return 0;
    }
    // Keys arrive here when the dialog has focus or a focused control did not ask for every key.
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
        else if (wParam == VK_RETURN)
            SendMessage(WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
        return 0;
    // Closing counts as Cancel, so OnCancel decides whether the dialog ends.
    case WM_CLOSE: SendMessage(WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0); return 0;
    default: return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace plat::ui
