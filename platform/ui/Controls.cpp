/*
 * Implements the dialog controls as Window subclasses, each run by its WindowProc. Mouse and
 * keyboard messages update a small state (pressed, checked, caret, selection, position),
 * invalidate the control and report to the parent through WM_COMMAND or scroll messages. WM_PAINT
 * redraws from that state using filled and framed rectangles and the window's font. List and combo
 * queries return LB_ERR or CB_ERR for indices out of range. A drop-down combo opens a separate
 * list window on its top-level window; the list holds the mouse capture until it is clicked,
 * inside to choose a row or outside to cancel.
 */
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/Desktop.h"
#include "platform/ui/UiFont.h"

namespace plat::ui {

// Sends WM_COMMAND built from the control ID and the notification code, with the control's own
// address as lParam. A control without a parent notifies nobody.
void NotifyParent(Window& control, std::uint32_t code)
{
    if (Window* parent = control.GetParent())
        parent->SendMessage(WM_COMMAND, MakeWParam(control.GetDlgCtrlID(), static_cast<int>(code)),
                            reinterpret_cast<LPARAM>(&control));
}

// Draws a one-pixel border as four strips along the inner edges of r, so the border stays within
// r.
void FrameRect(Canvas& canvas, const Rect& r, std::uint32_t colour)
{
    FillRect(canvas, {r.left, r.top, r.right, r.top + 1}, colour);
    FillRect(canvas, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    FillRect(canvas, {r.left, r.top, r.left + 1, r.bottom}, colour);
    FillRect(canvas, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

namespace {

// Text in the window's font, vertically centred in the rectangle; left, centred or right.
void DrawLabel(Window& w, Canvas& dc, const Rect& r, const char* text, std::uint32_t colour, int align)
{
    UiFont* font = w.GetFont();
    if (font == nullptr || text == nullptr)
        return;
    const TextSize size = font->GetTextExtent(text);
    int x = r.left;
    // An align of 0 centres the text, a positive value right-aligns it, and a negative one keeps
    // the left edge. For example, text 40 wide in a rect 100 wide starts at left + 30 when
    // centred.
    if (align == 0)
        x = r.left + (r.Width() - size.cx) / 2;
    else if (align > 0)
        x = r.right - size.cx;
    // Clips a copy of the canvas to r, shifted by the canvas origin, so long text is cut at the
    // rectangle while the caller's clip is left unchanged.
    Canvas clipped = dc;
    clipped.clip = clipped.clip.Intersect(r.Offset(dc.originX, dc.originY));
    font->DrawText(clipped, x, r.top + (r.Height() - size.cy) / 2, text, colour);
}

} // namespace

// ---- Button --------------------------------------------------------------------------------------

Button::Button(Style style) : style_(style)
{
    // Every style receives double clicks; only a group box is left out of the tab order.
    doubleClicks_ = true;
    tabStop_ = style != Style::GroupBox;
}

void Button::SetCheck(int state)
{
    if (checked_ != state) {
        checked_ = state;
        Invalidate(true);
    }
}

void Button::PaintDefault(Canvas& dc)
{
    const Rect r = GetClientRect();
    const std::uint32_t text = IsWindowEnabled() ? kTextColour : kGreyTextColour;
    switch (style_) {
    case Style::Push:
    case Style::DefPush:
    case Style::OwnerDraw:
        // Push-like styles draw darker while pressed; the default push button gets a highlight
        // frame.
        FillRect(dc, r, pressed_ ? kShadowColour : kFaceColour);
        FrameRect(dc, r, style_ == Style::DefPush ? kHighlightColour : kShadowColour);
        DrawLabel(*this, dc, r, Text().c_str(), text, 0);
        break;
    case Style::CheckBox: {
        FillRect(dc, r, kFaceColour);
        // The box is at most 13 pixels square, shrinks to fit a shorter control and is centred
        // vertically at the left. For example, height 20 puts it at top 3. The label starts 4
        // pixels past the box.
        const int box = std::min(13, r.Height());
        const Rect b = Rect::FromSize(0, (r.Height() - box) / 2, box, box);
        FillRect(dc, b, kWindowColour);
        FrameRect(dc, b, kShadowColour);
        // The check mark is a filled square inset 3 pixels, drawn in the text colour so it greys
        // out when the button is disabled.
        if (checked_)
            FillRect(dc, {b.left + 3, b.top + 3, b.right - 3, b.bottom - 3}, text);
        DrawLabel(*this, dc, {box + 4, 0, r.right, r.bottom}, Text().c_str(), text, -1);
        break;
    }
    case Style::GroupBox: {
        // The frame starts half a font height down so the caption sits across its top line; 6
        // pixels are used when there is no font.
        const int half = GetFont() ? GetFont()->GetHeight() / 2 : 6;
        FrameRect(dc, {r.left, r.top + half, r.right, r.bottom}, kShadowColour);
        if (GetFont() != nullptr && !Text().empty()) {
            const TextSize size = GetFont()->GetTextExtent(Text().c_str());
            // Blanks the frame line behind the caption, 2 pixels wider on each side than the text
            // drawn at x 8.
            FillRect(dc, Rect::FromSize(6, 0, size.cx + 4, size.cy), kFaceColour);
            GetFont()->DrawText(dc, 8, 0, Text().c_str(), text);
        }
        break;
    }
    }
}

LRESULT Button::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        // An owner-drawn button hands painting to its parent through WM_DRAWITEM, passing the
        // canvas, rectangle, pressed and disabled state. Without a parent, nothing is drawn.
        if (style_ == Style::OwnerDraw) {
            DrawItemInfo info{GetDlgCtrlID(), this, &dc, GetClientRect(), pressed_, !IsWindowEnabled()};
            if (GetParent() != nullptr)
                GetParent()->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID()),
                                         reinterpret_cast<LPARAM>(&info));
        } else {
            PaintDefault(dc);
        }
        return 0;
    }
    case WM_REFLECT_BASE + WM_DRAWITEM: DrawItem(*reinterpret_cast<DrawItemInfo*>(lParam)); return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Group boxes ignore clicks. Other styles take the capture so that the button-up message
        // still arrives if the mouse leaves the button.
        if (style_ == Style::GroupBox)
            return 0;
        pressed_ = true;
        SetCapture();
        Invalidate(true);
        return 0;
    case WM_LBUTTONUP: {
        if (!pressed_)
            return 0;
        pressed_ = false;
        ReleaseCapture();
        Invalidate(true);
        // A press counts as a click only if it is released inside the client area. A check box
        // toggles before BN_CLICKED is sent, so the parent reads the new state.
        if (GetClientRect().Contains({XFromLParam(lParam), YFromLParam(lParam)})) {
            if (style_ == Style::CheckBox)
                SetCheck(checked_ ? 0 : 1);
            NotifyParent(*this, BN_CLICKED);
        }
        return 0;
    }
    // Losing the capture cancels the press without a click.
    case WM_CAPTURECHANGED:
        if (pressed_) {
            pressed_ = false;
            Invalidate(true);
        }
        return 0;
    case BM_GETCHECK: return checked_;
    case BM_SETCHECK: SetCheck(static_cast<int>(wParam)); return 0;
    default: return DefWindowProc(message, wParam, lParam);
    }
}

// ---- Static --------------------------------------------------------------------------------------

Static::Static(Style style) : style_(style) {}

void Static::SetBitmap(const Surface* bitmap)
{
    bitmap_ = bitmap;
    Invalidate(true);
}

LRESULT Static::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProc(message, wParam, lParam);
    Canvas dc = BeginPaint();
    const Rect r = GetClientRect();
    // A picture copies the whole bitmap to the top-left corner, unscaled and without clearing the
    // background; a missing or empty bitmap draws nothing.
    if (style_ == Style::Picture) {
        if (bitmap_ != nullptr && !bitmap_->IsEmpty())
            Blit(dc, 0, 0, bitmap_->Width(), bitmap_->Height(), Canvas::Of(const_cast<Surface&>(*bitmap_)), 0, 0,
                 RasterOp::SrcCopy);
        return 0;
    }
    FillRect(dc, r, kFaceColour);
    // Labels are drawn at the top; a right label is shifted so its text ends at the right edge.
    if (GetFont() != nullptr)
        GetFont()->DrawText(dc, style_ == Style::RightLabel ? r.right - GetFont()->GetTextExtent(Text().c_str()).cx : 0,
                            0, Text().c_str(), IsWindowEnabled() ? kTextColour : kGreyTextColour);
    return 0;
}

// ---- Edit ----------------------------------------------------------------------------------------

Edit::Edit()
{
    doubleClicks_ = true;
    tabStop_ = true;
}

LRESULT Edit::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        // The default handler stores the text; the caret then moves to its end and the parent
        // receives EN_CHANGE.
        DefWindowProc(message, wParam, lParam);
        caret_ = static_cast<int>(Text().size());
        NotifyParent(*this, EN_CHANGE);
        return 1;
    }
    case WM_CHAR: {
        std::string text = Text();
        caret_ = std::clamp(caret_, 0, static_cast<int>(text.size()));
        // Code 8 (backspace) deletes the character before the caret, and codes 32 to 255 insert
        // one byte at the caret. The caret was clamped first so these stay in range. Other control
        // codes are ignored.
        if (wParam == 8) {
            if (caret_ == 0)
                return 0;
            text.erase(static_cast<std::size_t>(caret_ - 1), 1);
            --caret_;
        } else if (wParam >= 32 && wParam < 256) {
            text.insert(text.begin() + caret_, static_cast<char>(wParam));
            ++caret_;
        } else {
            return 0;
        }
        // The caret is saved around SetWindowText because the WM_SETTEXT handling above moves it
        // to the end of the text.
        const int caret = caret_;
        SetWindowText(text.c_str());
        caret_ = caret;
        return 0;
    }
    case WM_LBUTTONDOWN: SetFocus(); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(false); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        const Rect r = GetClientRect();
        FillRect(dc, r, IsWindowEnabled() ? kWindowColour : kFaceColour);
        FrameRect(dc, r, kShadowColour);
        if (UiFont* font = GetFont()) {
            font->DrawText(dc, 3, (r.Height() - font->GetHeight()) / 2, Text().c_str(),
                           IsWindowEnabled() ? kTextColour : kGreyTextColour);
            if (HasFocus()) {
                // The caret is a one-pixel bar placed after the width of the first caret_
                // characters, 3 pixels in like the text. For example, a 14-pixel prefix puts it at
                // x 17.
                const int x = 3 + font->GetTextExtent(Text().c_str(), caret_).cx;
                FillRect(dc, {x, 2, x + 1, r.bottom - 2}, kTextColour);
            }
        }
        return 0;
    }
    default: return DefWindowProc(message, wParam, lParam);
    }
}

// ---- ListBox -------------------------------------------------------------------------------------

ListBox::ListBox()
{
    doubleClicks_ = true;
    tabStop_ = true;
}

// Rows are one font height tall and at least 1, so hit testing never divides by zero. Without a
// font, rows are 16 pixels.
int ListBox::ItemHeight() const { return GetFont() ? std::max(GetFont()->GetHeight(), 1) : 16; }

LRESULT ListBox::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LB_ADDSTRING:
        // A null string adds an empty item; the result is the new item's index.
        items_.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        Invalidate(true);
        return static_cast<LRESULT>(items_.size() - 1);
    case LB_RESETCONTENT:
        items_.clear();
        selection_ = -1;
        top_ = 0;
        Invalidate(true);
        return 0;
    case LB_GETCOUNT: return GetCount();
    case LB_SETCURSEL: {
        // wParam is read as signed, so -1 or any index out of range clears the selection and
        // returns LB_ERR.
        const auto index = static_cast<std::intptr_t>(wParam);
        selection_ = index >= 0 && index < GetCount() ? static_cast<int>(index) : -1;
        Invalidate(true);
        return selection_ < 0 ? LB_ERR : selection_;
    }
    case LB_GETCURSEL: return selection_ < 0 ? LB_ERR : selection_;
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
        const auto index = static_cast<std::intptr_t>(wParam);
        if (index < 0 || index >= GetCount())
            return LB_ERR;
        const std::string& item = items_[static_cast<std::size_t>(index)];
        // LB_GETTEXT copies the text and its terminator into the caller's buffer, which needs
        // length + 1 bytes. Both messages return the length without the terminator.
        if (message == LB_GETTEXT && lParam != 0)
            std::memcpy(reinterpret_cast<char*>(lParam), item.c_str(), item.size() + 1);
        return static_cast<LRESULT>(item.size());
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus();
        // The clicked row is the scroll top plus y divided by the row height. For example, top 2,
        // y 35 and height 16 give row 4. A row past the end, or the row already selected, changes
        // nothing.
        const int index = top_ + YFromLParam(lParam) / ItemHeight();
        if (index >= 0 && index < GetCount() && index != selection_) {
            selection_ = index;
            Invalidate(true);
            NotifyParent(*this, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        const Rect r = GetClientRect();
        FillRect(dc, r, kWindowColour);
        const int h = ItemHeight();
        // Rows are drawn from the scroll top until the items run out or the next row starts at or
        // below the bottom edge.
        for (int i = top_, y = 0; i < GetCount() && y < r.bottom; ++i, y += h) {
            const bool selected = i == selection_;
            if (selected)
                FillRect(dc, {0, y, r.right, y + h}, kHighlightColour);
            if (GetFont() != nullptr)
                GetFont()->DrawText(dc, 2, y, items_[static_cast<std::size_t>(i)].c_str(),
                                    selected ? kWindowColour : kTextColour);
        }
        FrameRect(dc, r, kShadowColour);
        return 0;
    }
    default: return DefWindowProc(message, wParam, lParam);
    }
}

// ---- ComboBox ------------------------------------------------------------------------------------

// The open list of a drop-down: a child of the dialog, above the other controls, holding the capture.
class ComboBox::DropList final : public Window {
public:
    explicit DropList(ComboBox& owner) : owner_(owner) {}
    LRESULT WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_LBUTTONDOWN: {
            const Point p{XFromLParam(lParam), YFromLParam(lParam)};
            // Because the list holds the capture, clicks reach it even outside its area. A click
            // inside chooses the row under it; a click outside closes the list and keeps the
            // selection.
            if (GetClientRect().Contains(p))
                owner_.Choose(p.y / owner_.RowHeight());
            else
                owner_.Close();
            return 0;
        }
        case WM_PAINT: {
            Canvas dc = BeginPaint();
            const Rect r = GetClientRect();
            FillRect(dc, r, kWindowColour);
            const int h = owner_.RowHeight();
            for (int i = 0; i < owner_.GetCount(); ++i) {
                if (i == owner_.selection_)
                    FillRect(dc, {0, i * h, r.right, (i + 1) * h}, kHighlightColour);
                if (owner_.GetFont() != nullptr)
                    owner_.GetFont()->DrawText(dc, 2, i * h, owner_.items_[static_cast<std::size_t>(i)].text.c_str(),
                                               i == owner_.selection_ ? kWindowColour : kTextColour);
            }
            FrameRect(dc, r, kTextColour);
            return 0;
        }
        default: return DefWindowProc(message, wParam, lParam);
        }
    }

private:
    ComboBox& owner_;
};

ComboBox::ComboBox() { tabStop_ = true; }

ComboBox::~ComboBox() { Close(); }

bool ComboBox::IsDropped() const { return drop_ != nullptr && drop_->IsCreated(); }

int ComboBox::RowHeight() const { return GetFont() ? std::max(GetFont()->GetHeight(), 1) : 16; }

void ComboBox::Open()
{
    Window* top = GetTopLevel();
    // Opening is refused if the list is already open, if the combo is itself the top-level window,
    // or if there are no items.
    if (IsDropped() || top == this || items_.empty())
        return;
    drop_ = std::make_unique<DropList>(*this);
    const Rect mine = GetWindowRect();
    // The list goes directly below the combo, in the top-level window's client coordinates. It is
    // as wide as the combo and holds every row plus one pixel; for example, 5 rows of 16 give 81.
    const Point at = top->ScreenToClient({mine.left, mine.bottom});
    drop_->Create(top, -1, Rect::FromSize(at.x, at.y, mine.Width(), RowHeight() * GetCount() + 1));
    drop_->SetCapture();
}

void ComboBox::Close()
{
    if (drop_ == nullptr)
        return;
    // drop_ is cleared first, so a Close reached again during destruction returns at once; the
    // list object lives until this call ends.
    auto closing = std::move(drop_);
    // The capture is released only if the list still holds it, so any other window's capture is
    // left alone.
    if (closing->IsCreated() && GetDesktop() != nullptr && GetDesktop()->GetCapture() == closing.get())
        closing->ReleaseCapture();
    closing->DestroyWindow();
}

void ComboBox::Choose(int index)
{
    // changed is computed before the selection is written. An index out of range keeps the old
    // selection but still closes the list.
    const bool changed = index >= 0 && index < GetCount() && index != selection_;
    if (index >= 0 && index < GetCount())
        selection_ = index;
    Close();
    Invalidate(true);
    if (changed)
        NotifyParent(*this, CBN_SELCHANGE);
}

LRESULT ComboBox::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_ADDSTRING:
        items_.push_back({lParam ? reinterpret_cast<const char*>(lParam) : "", 0});
        return static_cast<LRESULT>(items_.size() - 1);
    case CB_RESETCONTENT:
        items_.clear();
        selection_ = -1;
        Invalidate(true);
        return 0;
    case CB_GETCOUNT: return GetCount();
    case CB_SETCURSEL: {
        const auto index = static_cast<std::intptr_t>(wParam);
        selection_ = index >= 0 && index < GetCount() ? static_cast<int>(index) : -1;
        Invalidate(true);
        return selection_ < 0 ? CB_ERR : selection_;
    }
    case CB_GETCURSEL: return selection_ < 0 ? CB_ERR : selection_;
    // Item data is stored as 32 bits, so a wider lParam keeps only its low 32 bits.
    case CB_SETITEMDATA:
    case CB_GETITEMDATA: {
        const auto index = static_cast<std::intptr_t>(wParam);
        if (index < 0 || index >= GetCount())
            return CB_ERR;
        Item& item = items_[static_cast<std::size_t>(index)];
        if (message == CB_SETITEMDATA) {
            item.data = static_cast<std::uint32_t>(lParam);
            return 0;
        }
        return static_cast<LRESULT>(item.data);
    }
    case WM_LBUTTONDOWN:
        SetFocus();
        if (IsDropped())
            Close();
        else
            Open();
        return 0;
    case WM_DESTROY: Close(); return 0;
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        const Rect r = GetClientRect();
        FillRect(dc, r, IsWindowEnabled() ? kWindowColour : kFaceColour);
        FrameRect(dc, r, kShadowColour);
        const int arrow = std::min(r.Height(), 16);
        FillRect(dc, {r.right - arrow, 1, r.right - 1, r.bottom - 1}, kFaceColour);
        if (selection_ >= 0 && GetFont() != nullptr)
            DrawLabel(*this, dc, {3, 0, r.right - arrow, r.bottom},
                      items_[static_cast<std::size_t>(selection_)].text.c_str(),
                      IsWindowEnabled() ? kTextColour : kGreyTextColour, -1);
        return 0;
    }
    default: return DefWindowProc(message, wParam, lParam);
    }
}

// ---- Trackbar ------------------------------------------------------------------------------------

Trackbar::Trackbar(bool horizontal) : horizontal_(horizontal) { tabStop_ = true; }

void Trackbar::NotifyScroll(Window* target, std::uint32_t code)
{
    if (target == nullptr)
        target = GetParent();
    if (target != nullptr)
        target->SendMessage(horizontal_ ? WM_HSCROLL : WM_VSCROLL, MakeWParam(static_cast<int>(code), pos_),
                            reinterpret_cast<LPARAM>(this));
}

// Maps a point to a position on a track inset 5 pixels at each end, rounded to the nearest value.
// For example, width 110 gives length 100, so x 55 in range 0..10 gives (50*10+50)/100 = 5. Points
// beyond the ends clamp to the range, and an empty track or range gives min_.
int Trackbar::PosFromPoint(Point p) const
{
    const Rect r = GetClientRect();
    const int length = (horizontal_ ? r.Width() : r.Height()) - 10;
    const int along = (horizontal_ ? p.x : p.y) - 5;
    if (length <= 0 || max_ <= min_)
        return min_;
    const int pos = min_ + (along * (max_ - min_) + length / 2) / length;
    return std::clamp(pos, min_, max_);
}

LRESULT Trackbar::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TBM_GETPOS: return pos_;
    case TBM_GETRANGEMIN: return min_;
    case TBM_GETRANGEMAX: return max_;
    case TBM_SETPOS:
        // Clamps the position into the range, using min_ as the upper bound if the range is
        // inverted. A nonzero wParam requests a repaint.
        pos_ = std::clamp(static_cast<int>(lParam), min_, std::max(min_, max_));
        if (wParam)
            Invalidate(true);
        return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        if (message == TBM_SETRANGE) {
            // TBM_SETRANGE packs min in the low and max in the high 16 bits of lParam, each
            // signed. The position is then clamped to the new range.
            min_ = static_cast<std::int16_t>(LowWord(static_cast<std::uintptr_t>(lParam)));
            max_ = static_cast<std::int16_t>(HighWord(static_cast<std::uintptr_t>(lParam)));
        } else {
            (message == TBM_SETRANGEMIN ? min_ : max_) = static_cast<int>(lParam);
        }
        pos_ = std::clamp(pos_, min_, std::max(min_, max_));
        if (wParam)
            Invalidate(true);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus();
        SetCapture();
        dragging_ = true;
        // A press starts a drag and is handled as a move, so the thumb jumps to the clicked point
        // at once.
        [[fallthrough]];
    case WM_MOUSEMOVE:
        if (dragging_) {
            const int pos = PosFromPoint({XFromLParam(lParam), YFromLParam(lParam)});
            if (pos != pos_) {
                pos_ = pos;
                Invalidate(true);
                NotifyScroll(nullptr, SB_THUMBPOSITION);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ReleaseCapture();
        }
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        const Rect r = GetClientRect();
        FillRect(dc, r, kFaceColour);
        const int length = (horizontal_ ? r.Width() : r.Height()) - 10;
        // The thumb centre is 5 pixels in plus the position's share of the track length; for
        // example, range 0..10, position 5 and length 100 put it at 55. The thumb is drawn 8
        // pixels wide around that point.
        const int at = 5 + (max_ > min_ ? (pos_ - min_) * length / (max_ - min_) : 0);
        if (horizontal_) {
            FillRect(dc, {5, r.Height() / 2 - 1, r.right - 5, r.Height() / 2 + 1}, kShadowColour);
            FillRect(dc, {at - 4, 2, at + 4, r.bottom - 2}, IsWindowEnabled() ? kHighlightColour : kShadowColour);
        } else {
            FillRect(dc, {r.Width() / 2 - 1, 5, r.Width() / 2 + 1, r.bottom - 5}, kShadowColour);
            FillRect(dc, {2, at - 4, r.right - 2, at + 4}, IsWindowEnabled() ? kHighlightColour : kShadowColour);
        }
        return 0;
    }
    default: return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace plat::ui
