/*
 * Implements the bitmap slider: the thumb's place is a pixel offset along the track, kept within
 * [0, Range()], while the trackbar position holds the value. SetValue turns a value into an
 * offset; steps, drags and releases turn an offset back into a value through ValueFromOffset, then
 * notify the target and the callback. Painting builds track, masked thumb and thumb in an
 * off-screen surface the size of the track, then copies it to the window. Until Init leaves the
 * slider valid, every message goes to the plain trackbar.
 */
#include "frontend/MenuSlider.h"

#include <algorithm>

#include "base/errors/ErrorLog.h"
#include "platform/ui/Desktop.h"

using namespace plat::ui;

CMenuSlider::CMenuSlider() : Trackbar(true) {}

CMenuSlider::~CMenuSlider() = default;

void CMenuSlider::Init(CMenuBitmap track, CMenuBitmap thumb, CMenuBitmap thumbDragging, CMenuBitmap mask,
                       CMenuBitmap maskDragging, bool horizontal)
{
    track_ = std::move(track);
    thumb_ = std::move(thumb);
    mask_ = std::move(mask);
    // A missing dragging bitmap reuses the normal one, so painting a drag needs no case of its
    // own.
    thumbDragging_ = thumbDragging ? std::move(thumbDragging) : thumb_;
    maskDragging_ = maskDragging ? std::move(maskDragging) : mask_;
    horizontal_ = horizontal;
    valid_ = track_ && thumb_ && mask_;
    trackWidth_ = track_ ? track_->Width() : 0;
    trackHeight_ = track_ ? track_->Height() : 0;
    thumbWidth_ = thumb_ ? thumb_->Width() : 0;
    thumbHeight_ = thumb_ ? thumb_->Height() : 0;
    // An offset kept from earlier bitmaps is brought inside the new range.
    ClampOffset();
}

void CMenuSlider::SetRange(int minimum, int maximum)
{
    // Two messages: a list's scroll range in pixels may pass the 16 bits of the packed form.
    SendMessage(TBM_SETRANGEMIN, 0, minimum);
    SendMessage(TBM_SETRANGEMAX, 1, maximum);
}

// Example: a horizontal track 200 wide with a thumb 20 wide gives 180 pixels of travel.
int CMenuSlider::Range() const { return horizontal_ ? trackWidth_ - thumbWidth_ : trackHeight_ - thumbHeight_; }

void CMenuSlider::ClampOffset() { offset_ = Range() > 0 ? std::clamp(offset_, 0, Range()) : 0; }

Rect CMenuSlider::ThumbRect() const
{
    if (horizontal_)
        return Rect::FromSize(offset_, (trackHeight_ - thumbHeight_) / 2, thumbWidth_, thumbHeight_);
    return Rect::FromSize((trackWidth_ - thumbWidth_) / 2, offset_, thumbWidth_, thumbHeight_);
}

int CMenuSlider::ValueFromOffset() const
{
    const int range = Range();
    if (range <= 0)
        return GetRangeMin();
    const double span = static_cast<double>(GetRangeMax() - GetRangeMin());
    // Example: range 180, values 0..100, offset 90 gives 50; offset 1 gives 0.55, truncated to 0.
    return GetRangeMin() + static_cast<int>(static_cast<double>(offset_) / range * span);
}

void CMenuSlider::SetPosFromOffset() { SendMessage(TBM_SETPOS, 1, ValueFromOffset()); }

void CMenuSlider::Notify()
{
    NotifyScroll(target_, SB_THUMBPOSITION);
    if (callback_ != nullptr)
        callback_(*this, GetParent());
}

void CMenuSlider::SetValue(int v)
{
    const int minimum = GetRangeMin();
    // An inverted range is collapsed to its minimum, since std::clamp needs its low bound no
    // higher than its high one.
    const int maximum = std::max(GetRangeMax(), minimum);
    v = std::clamp(v, minimum, maximum);
    // An empty range divides by 1 instead of zero.
    const int divisor = maximum == minimum ? 1 : maximum - minimum;
    const int range = Range();
    // The product is taken in 64 bits because pixel ranges times list values can pass int.
    // Example: range 180, values 0..100, v 50 gives 180 x 50 / 100 = 90.
    offset_ = range > 0 ? static_cast<int>(static_cast<long long>(range) * (v - minimum) / divisor) : 0;
    ClampOffset();
    // With no travel the position is the minimum, matching what ValueFromOffset answers.
    SendMessage(TBM_SETPOS, 1, range > 0 ? v : minimum);
    Invalidate(true);
    Notify();
}

void CMenuSlider::StepUp()
{
    const int range = Range();
    if (range <= 0)
        return;
    // A step is a tenth of the travel, at least one pixel: 180 gives 18, 5 gives 1.
    offset_ += std::max(static_cast<int>(range * 0.1), 1);
    ClampOffset();
    SetPosFromOffset();
    Notify();
    Invalidate(true);
}

void CMenuSlider::StepDown()
{
    const int range = Range();
    if (range <= 0)
        return;
    offset_ -= std::max(static_cast<int>(range * 0.1), 1);
    ClampOffset();
    SetPosFromOffset();
    Notify();
    Invalidate(true);
}

Window* CMenuSlider::SetTarget(Window* target)
{
    Window* previous = target_;
    target_ = target;
    return previous;
}

void CMenuSlider::SetPosition(int x, int y)
{
    x_ = x;
    y_ = y;
}

void CMenuSlider::PaintSlider(Canvas& dc)
{
    // The first paint places and sizes the window to the track bitmap, at the stored position when
    // SetPosition gave one, else where it already stands.
    if (!sized_) {
        sized_ = true;
        if (x_ >= 0 && y_ >= 0)
            MoveWindow(x_, y_, trackWidth_, trackHeight_, true);
        else
            MoveWindow(GetRectInParent().left, GetRectInParent().top, trackWidth_, trackHeight_, true);
    }
    if (work_.Width() != trackWidth_ || work_.Height() != trackHeight_)
        work_.Resize(trackWidth_, trackHeight_);
    Canvas mem = Canvas::Of(work_);
    const Rect thumb = ThumbRect();
    const Surface& image = dragging_ ? *thumbDragging_ : *thumb_;
    const Surface& mask = dragging_ ? *maskDragging_ : *mask_;
    // The mask is cut out of the track (destination AND NOT mask), then the thumb is ORed in; the
    // chain stops at the first failed copy, and any failure is fatal.
    const bool ok = Blit(mem, 0, 0, trackWidth_, trackHeight_, Canvas::Of(*track_), 0, 0, RasterOp::SrcCopy) &&
                    Blit(mem, thumb.left, thumb.top, thumb.Width(), thumb.Height(),
                         Canvas::Of(const_cast<Surface&>(mask)), 0, 0, RasterOp::DSna) &&
                    Blit(mem, thumb.left, thumb.top, thumb.Width(), thumb.Height(),
                         Canvas::Of(const_cast<Surface&>(image)), 0, 0, RasterOp::SrcPaint) &&
                    Blit(dc, 0, 0, trackWidth_, trackHeight_, mem, 0, 0, RasterOp::SrcCopy);
    if (!ok)
        ErrorLog::Fatal("Menu bitblt error!");
}

LRESULT CMenuSlider::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // Without its bitmaps the slider is the plain trackbar.
    if (!valid_)
        return Trackbar::WindowProc(message, wParam, lParam);
    const Point at{XFromLParam(lParam), YFromLParam(lParam)};
    switch (message) {
    // All drawing happens here on the canvas passed in wParam; WM_PAINT only validates the window.
    case WM_ERASEBKGND:
        if (wParam != 0)
            PaintSlider(*reinterpret_cast<Canvas*>(wParam));
        return 1;
    case WM_PAINT: BeginPaint(); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        pressed_ = true;
        // The offset and value at the press let the release keep the value when the thumb did not
        // move.
        pressOffset_ = offset_;
        pressValue_ = GetPos();
        const Rect thumb = ThumbRect();
        if (thumb.Contains(at)) {
            SetCapture();
            const Surface& mask = *mask_;
            // Only a press on a non-black mask pixel starts a drag, which clips the cursor to the
            // slider's client area on the desktop; elsewhere in the thumb's rectangle the press
            // only captures the mouse.
            if (mask.ColourAt(at.x - thumb.left, at.y - thumb.top) != kBlack) {
                dragging_ = true;
                anchor_ = Along(at);
                Rect clip = GetClientRect().Offset(GetWindowRect().left, GetWindowRect().top);
                if (GetDesktop() != nullptr)
                    GetDesktop()->ClipCursor(&clip);
                Invalidate(true);
            }
        } else {
            // Centres the thumb on the point without a notification.
            offset_ = Along(at) - ThumbLength() / 2;
            ClampOffset();
            Invalidate(true);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (dragging_) {
            const int delta = Along(at) - anchor_;
            if (delta != 0) {
                // The anchor follows each move, so every delta counts once.
                anchor_ = Along(at);
                offset_ += delta;
                ClampOffset();
                Invalidate(true);
                SetPosFromOffset();
                Notify();
            }
        }
        return 0;
    case WM_LBUTTONUP:
        // A release whose press was not on the slider (a click on a button of the screen before, which
        // opened this one) is none of its business: the value stays as it was.
        if (!pressed_)
            return 0;
        pressed_ = false;
        ReleaseCapture();
        if (dragging_) {
            if (GetDesktop() != nullptr)
                GetDesktop()->ClipCursor(nullptr);
            dragging_ = false;
            // Adds any movement since the last WM_MOUSEMOVE.
            offset_ += Along(at) - anchor_;
            ClampOffset();
        }
        Invalidate(true);
        // A thumb that ends where the press found it keeps the value it stood for; derived again from
        // the offset, which is truncated, the value could drop a step at every click.
        if (offset_ == pressOffset_)
            SendMessage(TBM_SETPOS, 1, pressValue_);
        else
            SetPosFromOffset();
        Notify();
        return 0;
    default: return Trackbar::WindowProc(message, wParam, lParam);
    }
}
