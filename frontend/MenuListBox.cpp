/*
 * Implements a list box that keeps its own copy of each item's text and draws the list itself,
 * scrolled by an attached CMenuSlider. Any change to the items or the font clears scrollRangeSet_,
 * so the next paint recomputes the slider's range from the items' total height. PaintList then
 * composes the background and the visible items in an offscreen surface and copies the result to
 * the window in one blit. A mouse press maps its client y through the scroll position to an item,
 * selects it and notifies the parent. Text and selection queries are answered from the stored
 * items and selected_.
 */
#include "frontend/MenuListBox.h"

#include <cstring>

#include "frontend/MenuSlider.h"

using namespace plat::ui;

CMenuListBox::CMenuListBox() = default;

CMenuListBox::~CMenuListBox() = default;

void CMenuListBox::AddString(const char* text)
{
    // The item goes both into items_, which painting and the text queries read, and into the base
    // list box, which gets an empty string for a null text.
    items_.AddElement(new CStr(text), true);
    ListBox::WindowProc(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    scrollRangeSet_ = false;
    Invalidate(true);
}

void CMenuListBox::ResetContent()
{
    items_.RemoveAllElements();
    ListBox::WindowProc(LB_RESETCONTENT, 0, 0);
    selected_ = -1;
    scrollRangeSet_ = false;
    Invalidate(true);
}

void CMenuListBox::SetFont(const char* face, std::int32_t height, std::int32_t weight, bool redraw)
{
    font_ = UiFont::Create(face, height, weight);
    fontCreated_ = font_ != nullptr;
    scrollRangeSet_ = false;
    if (redraw)
        Invalidate(true);
}

void CMenuListBox::SetRect(int x, int y, int width, int height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

void CMenuListBox::SetColours(const std::uint8_t one[3], const std::uint8_t two[3])
{
    std::memcpy(colourOne_, one, 3);
    std::memcpy(colourTwo_, two, 3);
}

void CMenuListBox::SetThumb(CMenuSlider* thumb)
{
    // Resetting here drops any items added earlier, so the thumb must be attached before the list
    // is filled.
    ResetContent();
    thumb_ = thumb;
    if (thumb_ != nullptr)
        thumb_->SetTarget(this);
    if (IsCreated())
        MoveWindow(x_, y_, width_, height_, true);
}

void CMenuListBox::SetCurSel(int index)
{
    selected_ = index;
    ListBox::WindowProc(LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Invalidate(true);
}

CStr CMenuListBox::GetItemText(int index) const
{
    CListCursor<CStr> cursor(const_cast<CList<CStr>*>(&items_));
    const CStr* item = cursor.GetAt(index);
    return item ? *item : CStr();
}

int CMenuListBox::ScrollPosition() const { return thumb_ != nullptr ? thumb_->GetValue() : 0; }

int CMenuListBox::ItemHeight(const CStr& text) const
{
    // An item's height is its text height plus the spacing; without a font, only the spacing
    // counts.
    return (font_ ? font_->GetTextExtent(text.c_str()).cy : 0) + spacing_;
}

int CMenuListBox::TotalHeight() const
{
    int total = 0;
    if (items_.IsEmpty())
        return 0;
    CLSFIterator<CStr> it(const_cast<CList<CStr>*>(&items_));
    for (it.First(); !it.IsAtEnd(); it.Next())
        total += ItemHeight(*it.GetElement());
    return total;
}

int CMenuListBox::ItemFromY(int y) const
{
    if (items_.IsEmpty())
        return -1;
    // Converts to content coordinates: with items 20 high and a scroll of 30, a y of 15 gives 45,
    // which falls in the third item (40 to 60), so the index is 2.
    const int at = y + ScrollPosition();
    int top = 0;
    int index = 0;
    CLSFIterator<CStr> it(const_cast<CList<CStr>*>(&items_));
    for (it.First(); !it.IsAtEnd(); it.Next(), ++index) {
        const int h = ItemHeight(*it.GetElement());
        if (at >= top && at < top + h)
            return index;
        top += h;
    }
    return -1;
}

void CMenuListBox::ComputeScrollRange()
{
    // The flag is set even without a thumb, so the range is not tried again until the items or the
    // font change.
    scrollRangeSet_ = true;
    if (thumb_ == nullptr)
        return;
    const int total = TotalHeight();
    const int client = GetClientRect().Height();
    // Ten items of 20 in a 120-pixel client give a range of 0 to 80; content shorter than the
    // client gives 0 to 0. The position is reset to the top.
    thumb_->SetRange(0, total > client ? total - client : 0);
    thumb_->SetValue(0);
}

void CMenuListBox::CaptureBackground()
{
    if (!backgroundCaptured_)
        backgroundCaptured_ = CaptureParentBackground(*this, background_);
}

void CMenuListBox::PaintList(Canvas& dc)
{
    CaptureBackground();
    if (!scrollRangeSet_)
        ComputeScrollRange();
    const Rect client = GetClientRect();
    if (client.IsEmpty())
        return;
    if (work_.Width() != client.Width() || work_.Height() != client.Height())
        work_.Resize(client.Width(), client.Height());
    Canvas mem = Canvas::Of(work_);
    if (!background_.IsEmpty())
        Blit(mem, 0, 0, client.Width(), client.Height(), Canvas::Of(background_), 0, 0, RasterOp::SrcCopy);
    if (font_ != nullptr && !items_.IsEmpty()) {
        const std::uint32_t normal = Rgb(colourOne_[0], colourOne_[1], colourOne_[2]);
        const std::uint32_t chosen = Rgb(colourTwo_[0], colourTwo_[1], colourTwo_[2]);
        const bool enabled = IsWindowEnabled();
        const int scroll = ScrollPosition();
        int y = 0;
        int index = 0;
        CLSFIterator<CStr> it(&items_);
        for (it.First(); !it.IsAtEnd(); it.Next(), ++index) {
            const CStr& text = *it.GetElement();
            // Items are laid out from y 0 and shifted up by the scroll. Drawing stops at the first
            // item that starts at or past the client's bottom edge and skips items that lie wholly
            // above the top.
            const int top = y - scroll;
            if (top >= client.bottom)
                break;
            const int height = ItemHeight(text);
            if (top + height > 0)
                font_->DrawText(mem, 0, top, text.c_str(), index == selected_ && enabled ? chosen : normal);
            y += height;
        }
    }
    MenuBlit(dc, 0, 0, client.Width(), client.Height(), mem, 0, 0, RasterOp::SrcCopy);
    drawn_ = true;
}

LRESULT CMenuListBox::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        PaintList(dc);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
        const int y = YFromLParam(lParam);
        // A press outside the client height, or below the last item, leaves the selection
        // unchanged and notifies nobody.
        if (y < 0 || y >= GetClientRect().Height())
            return 0;
        const int index = ItemFromY(y);
        if (index < 0)
            return 0;
        SetCurSel(index);
        if (GetParent() != nullptr)
            GetParent()->SendMessage(WM_COMMAND, MakeWParam(GetDlgCtrlID(), LBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(this));
        Invalidate(true);
        return 0;
    }
    // The scroll position is read from the thumb at paint time, so a repaint is all a scroll
    // needs.
    case WM_VSCROLL: Invalidate(true); return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return 0;
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
        const auto index = static_cast<std::intptr_t>(wParam);
        if (index < 0 || index >= items_.GetCount())
            return LB_ERR;
        const CStr text = GetItemText(static_cast<int>(index));
        if (message == LB_GETTEXT && lParam != 0)
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), static_cast<std::size_t>(text.GetLength()) + 1);
        return text.GetLength();
    }
    case LB_GETCURSEL: return selected_ < 0 ? LB_ERR : selected_;
    default: return ListBox::WindowProc(message, wParam, lParam);
    }
}
