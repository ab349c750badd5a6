/*
 * Draws and drives the bitmap buttons of the menus. Every copy between canvases goes through
 * MenuBlit, and a failed copy is fatal. A control captures the parent's pixels under itself at its
 * first paint or erase. A transparent control then builds each frame in a work bitmap: it copies
 * in the background, cuts out the mask's solid area and ORs in the image. CMenuBitmapControl sends
 * its command on a press over a solid pixel. CMenuButton adds a hover highlight that a per-control
 * timer keeps up to date, and CMenuToggleButton chooses its image from its checked state rather
 * than from the pointer.
 */
#include "frontend/MenuBitmapControl.h"

#include "audio/Sound.h"
#include "base/errors/ErrorLog.h"
#include "platform/ui/Desktop.h"

using namespace plat::ui;

void MenuBlit(Canvas& dst, int x, int y, int w, int h, const Canvas& src, int sx, int sy, RasterOp op)
{
    // Returns only when the copy succeeded.
    if (!Blit(dst, x, y, w, h, src, sx, sy, op))
        ErrorLog::Fatal("Menu bitblt error!");
}

// Reads the parent's canvas at the control's rectangle. A rectangle with no width or height leaves
// the surface empty and answers false.
bool CaptureParentBackground(const Window& control, Surface& background)
{
    if (control.GetParent() == nullptr)
        return false;
    const Rect r = control.GetRectInParent();
    background.Resize(r.Width(), r.Height());
    if (background.IsEmpty())
        return false;
    Canvas mine = Canvas::Of(background);
    const Canvas parent = control.GetParent()->GetDC();
    MenuBlit(mine, 0, 0, r.Width(), r.Height(), parent, r.left, r.top, RasterOp::SrcCopy);
    return true;
}

namespace {

// Canvas::Of takes a non-const surface; in this file the result is only ever used as a blit
// source.
Canvas CanvasOf(const Surface& s) { return Canvas::Of(const_cast<Surface&>(s)); }

} // namespace

// ---- CMenuBitmapControl ----------------------------------------------------------------------------

CMenuBitmapControl::CMenuBitmapControl() : Button(Button::Style::OwnerDraw) {}

CMenuBitmapControl::~CMenuBitmapControl() = default;

// The single mask fills the normal and highlighted mask slots, and also the disabled one when
// hasDisabled is set. Without hasMask the mask slots are left as they were and the control is
// opaque. For example, a non-null mask with hasDisabled false makes the control transparent but
// not valid, so nothing is painted. The size is taken only when there is a normal image; otherwise
// the old size stays.
void CMenuBitmapControl::SetBitmaps(CMenuBitmap normal, CMenuBitmap highlighted, CMenuBitmap mask, bool hasMask,
                                    CMenuBitmap disabled, bool hasDisabled)
{
    bitmaps_[kNormal] = std::move(normal);
    bitmaps_[kHighlighted] = std::move(highlighted);
    bitmaps_[kDisabled] = std::move(disabled);
    transparent_ = false;
    if (hasMask) {
        bitmaps_[kNormalMask] = mask;
        bitmaps_[kHighlightedMask] = mask;
        if (hasDisabled)
            bitmaps_[kDisabledMask] = mask;
        transparent_ = mask != nullptr;
    }
    valid_ = bitmaps_[kNormal] && bitmaps_[kHighlighted] && (!hasMask || (mask && hasDisabled));
    if (bitmaps_[kNormal]) {
        width_ = bitmaps_[kNormal]->Width();
        height_ = bitmaps_[kNormal]->Height();
    }
}

// Unlike SetBitmaps, this ignores the disabled image. Clearing the overrides makes the disabled
// look fall back to the slot bitmaps. It ends by fitting the window to the new size.
bool CMenuBitmapControl::InitFromBitmaps()
{
    if (!bitmaps_[kNormal] || !bitmaps_[kHighlighted])
        return false;
    width_ = bitmaps_[kNormal]->Width();
    height_ = bitmaps_[kNormal]->Height();
    transparent_ = bitmaps_[kNormalMask] && bitmaps_[kHighlightedMask];
    disabledImageOverride_.reset();
    disabledMaskOverride_.reset();
    valid_ = true;
    UpdateWindowPos();
    return true;
}

// While the control is disabled, an override takes precedence over its slot bitmap in PickImages.
void CMenuBitmapControl::SetDisabledImage(CMenuBitmap image)
{
    disabledImageOverride_ = std::move(image);
    Invalidate(true);
}

void CMenuBitmapControl::SetDisabledMask(CMenuBitmap mask)
{
    disabledMaskOverride_ = std::move(mask);
    Invalidate(true);
}

// Only stores the position. The window moves at the next UpdateWindowPos, and only if its size
// then differs from the bitmap.
void CMenuBitmapControl::SetPosition(int x, int y)
{
    x_ = x;
    y_ = y;
}

void CMenuBitmapControl::UpdateWindowPos()
{
    if (!IsCreated())
        return;
    const Rect client = GetClientRect();
    if (client.Width() == width_ && client.Height() == height_)
        return;
    if (x_ >= 0 && y_ >= 0)
        MoveWindow(x_, y_, width_, height_, true);
    else
        MoveWindow(GetRectInParent().left, GetRectInParent().top, width_, height_, true);
}

// The disabled state uses the overrides when they are set. A null image makes Paint draw nothing.
void CMenuBitmapControl::PickImages(const Surface*& image, const Surface*& mask) const
{
    int imageSlot = highlighted_ ? kHighlighted : kNormal;
    int maskSlot = highlighted_ ? kHighlightedMask : kNormalMask;
    if (!IsWindowEnabled()) {
        imageSlot = kDisabled;
        maskSlot = kDisabledMask;
        image = disabledImageOverride_ ? disabledImageOverride_.get() : bitmaps_[kDisabled].get();
        mask = disabledMaskOverride_ ? disabledMaskOverride_.get() : bitmaps_[kDisabledMask].get();
        return;
    }
    image = bitmaps_[imageSlot].get();
    mask = bitmaps_[maskSlot].get();
}

void CMenuBitmapControl::CaptureBackground()
{
    // A failed capture leaves the flag false, so the next paint or erase tries again.
    if (!backgroundCaptured_)
        backgroundCaptured_ = CaptureParentBackground(*this, background_);
}

void CMenuBitmapControl::Paint(Canvas& dc)
{
    const Surface* image = nullptr;
    const Surface* mask = nullptr;
    PickImages(image, mask);
    if (image == nullptr)
        return;
    // DSna (destination AND NOT source) blacks out the background where the mask is white.
    // SrcPaint then ORs the image in; the image is black outside its shape, so the background
    // shows there. The screen gets the result in a single copy.
    if (transparent_ && mask != nullptr) {
        // The work bitmap is kept between paints and resized only when the control's size changes.
        if (work_.Width() != width_ || work_.Height() != height_)
            work_.Resize(width_, height_);
        Canvas mem = Canvas::Of(work_);
        if (!background_.IsEmpty())
            MenuBlit(mem, 0, 0, width_, height_, Canvas::Of(background_), 0, 0, RasterOp::SrcCopy);
        MenuBlit(mem, 0, 0, width_, height_, CanvasOf(*mask), 0, 0, RasterOp::DSna);
        MenuBlit(mem, 0, 0, width_, height_, CanvasOf(*image), 0, 0, RasterOp::SrcPaint);
        MenuBlit(dc, 0, 0, width_, height_, mem, 0, 0, RasterOp::SrcCopy);
    } else {
        MenuBlit(dc, 0, 0, width_, height_, CanvasOf(*image), 0, 0, RasterOp::SrcCopy);
    }
}

void CMenuBitmapControl::DrawItem(DrawItemInfo& info)
{
    // The owner-draw path; it uses the same Paint as WM_PAINT.
    if (valid_ && info.dc != nullptr)
        Paint(*info.dc);
}

bool CMenuBitmapControl::OnSolidPixel(Point p) const
{
    if (!GetClientRect().Contains(p))
        return false;
    // With no mask the whole client rectangle counts as solid; with a mask, black means outside
    // the shape.
    if (!transparent_ || !bitmaps_[kNormalMask])
        return true;
    return bitmaps_[kNormalMask]->ColourAt(p.x, p.y) != kBlack;
}

void CMenuBitmapControl::SendCommand()
{
    // Sends WM_COMMAND with BN_CLICKED and this control's id, so the parent's OnCommand treats it
    // as a click.
    if (GetParent() != nullptr)
        GetParent()->SendMessage(WM_COMMAND, MakeWParam(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(this));
}

LRESULT CMenuBitmapControl::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        Canvas dc = BeginPaint();
        // The capture happens before drawing, even for an invalid control.
        CaptureBackground();
        if (valid_) {
            UpdateWindowPos();
            Paint(dc);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        CaptureBackground();
        // The canvas to draw on arrives in wParam. Returning 1 skips the default erase.
        if (valid_ && wParam != 0) {
            UpdateWindowPos();
            Paint(*reinterpret_cast<Canvas*>(wParam));
        }
        return 1;
    case WM_LBUTTONDOWN:
        if (OnSolidPixel({XFromLParam(lParam), YFromLParam(lParam)})) {
            // The command goes out first. IsCreated is checked afterwards because the parent's
            // handler runs before SendCommand returns.
            SendCommand();
            if (IsCreated()) {
                SetCapture();
                highlighted_ = true;
                Invalidate(true);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        // A release never sends a command; it only clears the highlight.
        highlighted_ = false;
        ReleaseCapture();
        Invalidate(true);
        return 0;
    case WM_LBUTTONDBLCLK:
        // A quick second press only holds the button down; it is not a second command.
        SetCapture();
        highlighted_ = true;
        Invalidate(true);
        return 0;
    // A lost capture is ignored; the highlight stays until button-up or, on CMenuButton, until the
    // timer clears it.
    case WM_CAPTURECHANGED: return 0;
    default: return Button::WindowProc(message, wParam, lParam);
    }
}

// ---- CMenuButton -----------------------------------------------------------------------------------

// The hover timer's interval.
constexpr std::uint32_t kHoverMilliseconds = 10;

CMenuButton::CMenuButton() = default;

// Clearing the flag lets the next mouse move over the shape start the timer again.
void CMenuButton::KillHoverTimer(std::uintptr_t id)
{
    KillTimer(id);
    hoverTimer_ = false;
}

void CMenuButton::SetSounds(CSound* click, CSound* second, const std::uint8_t* enabled)
{
    click_ = click;
    second_ = second;
    enabled_ = enabled;
    // So SetSounds also resizes the control and clears its disabled overrides.
    InitFromBitmaps();
}

bool CMenuButton::HitTest(Point p) const
{
    if (!GetClientRect().Contains(p))
        return false;
    if (!transparent_)
        return true;
    // A transparent control with no normal mask takes no hits here, whereas OnSolidPixel would
    // accept any point.
    return bitmaps_[kNormalMask] && bitmaps_[kNormalMask]->ColourAt(p.x, p.y) != kBlack;
}

void CMenuButton::PlayHoverSound()
{
    // The byte is read at every play, so a change to the screen's sound setting takes effect at
    // once.
    if (click_ != nullptr && (enabled_ == nullptr || *enabled_ != 0))
        click_->Play();
}

LRESULT CMenuButton::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    const Point at{XFromLParam(lParam), YFromLParam(lParam)};
    switch (message) {
    case WM_MOUSEMOVE:
        // A move sounds and highlights only while no timer runs; after that the timer follows the
        // cursor. If SetTimer fails the flag stays false, so every later move over the shape plays
        // the sound again.
        if (HitTest(at) && !hoverTimer_) {
            PlayHoverSound();
            highlighted_ = true;
            hoverTimer_ = SetTimer(static_cast<std::uintptr_t>(GetDlgCtrlID()), kHoverMilliseconds) != 0;
            Invalidate(true);
        }
        return 0;
    case WM_TIMER: {
        if (GetDesktop() == nullptr)
            return 0;
        // Polls the cursor in client coordinates and acts only when it crosses the shape's edge.
        // Only an entry plays the sound.
        const bool inside = HitTest(ScreenToClient(GetDesktop()->GetCursorPos()));
        if (inside && !highlighted_) {
            PlayHoverSound();
            highlighted_ = true;
            Invalidate(true);
        } else if (!inside && highlighted_) {
            highlighted_ = false;
            Invalidate(true);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        // A press outside the shape releases any capture the control still holds.
        if (HitTest(at)) {
            SetCapture();
            highlighted_ = true;
            SendCommand();
        } else {
            ReleaseCapture();
        }
        Invalidate(true);
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        highlighted_ = false;
        Invalidate(true);
        return 0;
    default: return CMenuBitmapControl::WindowProc(message, wParam, lParam);
    }
}

// ---- CMenuToggleButton -----------------------------------------------------------------------------

int CMenuToggleButton::SetCheck(int state)
{
    const int previous = checked_;
    // Narrowed to a byte; every nonzero value counts as checked.
    checked_ = static_cast<std::uint8_t>(state);
    Invalidate(true);
    return previous;
}

void CMenuToggleButton::PickImages(const Surface*& image, const Surface*& mask) const
{
    // A disabled toggle still shows whether it is on (the lobby shows every player's side so): checked,
    // it keeps the checked pair; only an unchecked one takes the disabled look.
    if (!IsWindowEnabled() && !checked_) {
        CMenuButton::PickImages(image, mask);
        return;
    }
    image = (checked_ ? bitmaps_[kHighlighted] : bitmaps_[kNormal]).get();
    mask = (checked_ ? bitmaps_[kHighlightedMask] : bitmaps_[kNormalMask]).get();
}

LRESULT CMenuToggleButton::WindowProc(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Toggles show their checked state, not hover, so mouse moves start no timer.
    case WM_MOUSEMOVE: return 0;
    case WM_TIMER:
        if (GetDesktop() != nullptr)
            HitTest(ScreenToClient(GetDesktop()->GetCursorPos()));
        return 0;
    case WM_LBUTTONDOWN:
        if (HitTest({XFromLParam(lParam), YFromLParam(lParam)})) {
            SetCapture();
            highlighted_ = true;
            // The toggle's click sounds whatever the screen's sounds-enabled byte says.
            if (click_ != nullptr)
                click_->Play();
            SendCommand();
        } else {
            ReleaseCapture();
        }
        Invalidate(true);
        return 0;
    default: return CMenuButton::WindowProc(message, wParam, lParam);
    }
}
