#pragma once
// CMenuListBox: the menu screens' list. It draws its items itself over the parent's pixels (captured
// once), in colour one, and the selected item in colour two while the list is enabled; a CMenuSlider
// serves as its scroll thumb, whose trackbar position is the scroll position in pixels. The items are
// a CList of strings that the list owns.
//
// A press below the last item leaves the selection as it was and sends nothing (there is no item to
// select there).
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "base/containers/CList.h"
#include "base/strings/CStr.h"
#include "frontend/MenuBitmapControl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiFont.h"

class CMenuSlider;

class CMenuListBox : public plat::ui::ListBox {
public:
    CMenuListBox();
    ~CMenuListBox() override;

    // Appends an item and the list box's own string.
    void AddString(const char* text);
    // Empties the items and the list box's strings; the scroll range is computed again at the next paint.
    void ResetContent();
    // Makes the font; with `redraw`, repaints.
    void SetFont(const char* face, std::int32_t height, std::int32_t weight, bool redraw);
    // Resets the list, makes this list the slider's target and moves the list to its rectangle.
    void SetThumb(CMenuSlider* thumb);
    int GetCurSel() const { return selected_; }
    // Stores the index and sends LB_SETCURSEL.
    void SetCurSel(int index);
    // The item's text; empty for an index outside the items.
    CStr GetItemText(int index) const;
    int GetItemCount() const { return items_.GetCount(); }

    // What the menu script gives.
    void SetRect(int x, int y, int width, int height);
    void SetColours(const std::uint8_t one[3], const std::uint8_t two[3]);
    void SetItemSpacing(int pixels) { spacing_ = pixels; }
    plat::ui::UiFont* GetListFont() const { return font_.get(); }
    // The scroll position (the thumb's trackbar position; 0 without a thumb).
    int ScrollPosition() const;
    // The item under a client y, taking the scroll position into account; -1 below the last item.
    int ItemFromY(int y) const;
    // Total height of the items (each its text height plus the spacing).
    int TotalHeight() const;

    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

private:
    int ItemHeight(const CStr& text) const;
    void ComputeScrollRange();
    void CaptureBackground();
    void PaintList(plat::ui::Canvas& dc);

    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::uint8_t colourOne_[3] = {60, 60, 60};
    std::uint8_t colourTwo_[3] = {255, 255, 255};
    std::unique_ptr<plat::ui::UiFont> font_;
    bool fontCreated_ = false;
    CList<CStr> items_;
    int spacing_ = 0;
    CMenuSlider* thumb_ = nullptr;
    int selected_ = -1;
    bool drawn_ = false;
    bool backgroundCaptured_ = false;
    bool scrollRangeSet_ = false;
    plat::ui::Surface background_;
    plat::ui::Surface work_;
};
