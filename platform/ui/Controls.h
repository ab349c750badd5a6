#pragma once
// The base controls of the dialog layer, as the desktop's common controls behave where the game
// relies on them: buttons (push, check box, group box, owner-drawn), static labels and pictures, the
// edit box, the list box, the drop-down list with 32-bit item data, and the trackbar. Each paints
// itself plainly in the desktop's grey look; the menus derive their own drawing from them.
// Notifications go to the parent as WM_COMMAND (id in the low word, code in the high word, the control
// as lParam) or, for the trackbar, WM_HSCROLL / WM_VSCROLL.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace plat::ui {

// The desktop's control colours.
constexpr std::uint32_t kFaceColour = Rgb(240, 240, 240);
constexpr std::uint32_t kShadowColour = Rgb(160, 160, 160);
constexpr std::uint32_t kTextColour = Rgb(0, 0, 0);
constexpr std::uint32_t kGreyTextColour = Rgb(109, 109, 109);
constexpr std::uint32_t kWindowColour = Rgb(255, 255, 255);
constexpr std::uint32_t kHighlightColour = Rgb(0, 120, 215);

// Sends WM_COMMAND (id, code, control) to the control's parent.
void NotifyParent(Window& control, std::uint32_t code);
// A one-pixel frame inside the rectangle.
void FrameRect(Canvas& canvas, const Rect& rect, std::uint32_t colour);

class Button : public Window {
public:
    enum class Style { Push, DefPush, CheckBox, GroupBox, OwnerDraw };
    explicit Button(Style style = Style::Push);
    Style GetStyle() const { return style_; }
    int GetCheck() const { return checked_; }
    void SetCheck(int state);
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Painting of an owner-drawn button (reflected WM_DRAWITEM).
    virtual void DrawItem(DrawItemInfo& info) {}
    void PaintDefault(Canvas& dc);

private:
    Style style_;
    int checked_ = 0;
    bool pressed_ = false;
};

class Static : public Window {
public:
    enum class Style { Label, RightLabel, Picture };
    explicit Static(Style style = Style::Label);
    // The picture of a picture control (not owned).
    void SetBitmap(const Surface* bitmap);
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    Style style_;
    const Surface* bitmap_ = nullptr;
};

class Edit : public Window {
public:
    Edit();
    // The caret: a character position in the text.
    int GetCaret() const { return caret_; }
    void SetCaret(int position) { caret_ = position; }
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    int caret_ = 0;
};

class ListBox : public Window {
public:
    ListBox();
    int GetCount() const { return static_cast<int>(items_.size()); }
    int GetCurSel() const { return selection_; }
    // The row height of the default drawing.
    int ItemHeight() const;
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

protected:
    std::vector<std::string> items_;
    int selection_ = -1;
    int top_ = 0;
};

// A drop-down list: the box shows the selected item; a press opens the list below it (a popup of
// its own), a press on an item selects it (CBN_SELCHANGE) and closes the list.
class ComboBox : public Window {
public:
    ComboBox();
    ~ComboBox() override;
    int GetCount() const { return static_cast<int>(items_.size()); }
    int GetCurSel() const { return selection_; }
    bool IsDropped() const;
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    class DropList;
    friend class DropList;
    void Open();
    void Close();
    void Choose(int index);
    int RowHeight() const;

    struct Item {
        std::string text;
        std::uint32_t data;
    };
    std::vector<Item> items_;
    int selection_ = -1;
    std::unique_ptr<DropList> drop_;
};

class Trackbar : public Window {
public:
    explicit Trackbar(bool horizontal = true);
    int GetPos() const { return pos_; }
    int GetRangeMin() const { return min_; }
    int GetRangeMax() const { return max_; }
    bool IsHorizontal() const { return horizontal_; }
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

protected:
    // WM_HSCROLL / WM_VSCROLL (code) to the parent.
    void NotifyScroll(Window* target, std::uint32_t code);
    bool horizontal_;

private:
    int PosFromPoint(Point p) const;
    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    bool dragging_ = false;
};

} // namespace plat::ui
