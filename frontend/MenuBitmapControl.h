#pragma once
// The bitmap button family of the menu screens. A control is drawn wholly from bitmaps named by the
// menu script: a normal, a highlighted and a disabled image, each with a mask (white where the control
// is solid, black elsewhere; images are black outside their shape). With masks the control is
// transparent: it shows the parent's pixels, captured once, outside its shape.
//
// CMenuBitmapControl sends its command on the press (not the release) when the press lands on a solid
// pixel; CMenuButton adds a hover highlight with a 10 ms timer and a click sound; CMenuToggleButton a
// checked state that the screen sets.
//
// Bitmaps are shared: one mask serves all three states. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/ui/Controls.h"

class CSound;

using CMenuBitmap = std::shared_ptr<plat::ui::Surface>;

// A copy between canvases; the menus treat a failed copy as a broken program: fatal "Menu bitblt
// error!".
void MenuBlit(plat::ui::Canvas& dst, int x, int y, int w, int h, const plat::ui::Canvas& src, int sx, int sy,
              plat::ui::RasterOp op);
// Copies the parent's pixels under a transparent control into `background`, sized to the control.
// False, with nothing captured, when the control has no parent or no area.
bool CaptureParentBackground(const plat::ui::Window& control, plat::ui::Surface& background);

class CMenuBitmapControl : public plat::ui::Button {
public:
    // The six state bitmaps, in this order.
    enum BitmapSlot { kNormal, kHighlighted, kDisabled, kNormalMask, kHighlightedMask, kDisabledMask, kSlotCount };

    CMenuBitmapControl();
    ~CMenuBitmapControl() override;

    // Attaches the normal, highlighted and disabled images; with a mask (has-mask), attaches it as the
    // normal and highlighted mask and makes the control transparent. The control is usable when the
    // normal and the highlighted image are there and, with a mask, has-disabled is set too (the mask
    // then also serves the disabled state).
    virtual void SetBitmaps(CMenuBitmap normal, CMenuBitmap highlighted, CMenuBitmap mask, bool hasMask,
                            CMenuBitmap disabled, bool hasDisabled);
    // Needs the normal and the highlighted image (else false); takes the normal image's size; transparent
    // when both the normal and the highlighted mask are there; clears the disabled overrides.
    virtual bool InitFromBitmaps();
    virtual void SetDisabledImage(CMenuBitmap image);
    virtual void SetDisabledMask(CMenuBitmap mask);
    // Draws the state's image (transparently with masks) onto `dc`, the control's client coordinates.
    virtual void Paint(plat::ui::Canvas& dc);
    // Moves and sizes the window to the bitmap when its size differs (only sizes it while the position
    // is unknown).
    virtual void UpdateWindowPos();

    // One state bitmap by slot (the script's builders fill them).
    void SetBitmap(BitmapSlot slot, CMenuBitmap bitmap) { bitmaps_[slot] = std::move(bitmap); }
    const CMenuBitmap& GetBitmap(BitmapSlot slot) const { return bitmaps_[slot]; }
    // The position in the parent (-1, -1 until set).
    void SetPosition(int x, int y);
    int GetX() const { return x_; }
    int GetY() const { return y_; }
    bool IsValid() const { return valid_; }
    bool IsTransparent() const { return transparent_; }
    bool IsHighlighted() const { return highlighted_; }
    void SetHighlighted(bool on) { highlighted_ = on; }

    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

protected:
    void DrawItem(plat::ui::DrawItemInfo& info) override;
    // The image and mask that painting uses now (the mask is null without masks).
    virtual void PickImages(const plat::ui::Surface*& image, const plat::ui::Surface*& mask) const;
    // Copies the parent's pixels under the window into the background bitmap, once.
    void CaptureBackground();
    // True on a solid pixel of the normal mask, or anywhere on a control without masks.
    bool OnSolidPixel(plat::ui::Point p) const;
    void SendCommand();

    CMenuBitmap bitmaps_[kSlotCount];
    plat::ui::Surface background_;
    CMenuBitmap disabledImageOverride_;
    CMenuBitmap disabledMaskOverride_;
    int x_ = -1;
    int y_ = -1;
    int width_ = 0;
    int height_ = 0;
    bool valid_ = false;
    bool transparent_ = false;
    bool highlighted_ = false;
    bool backgroundCaptured_ = false;

private:
    plat::ui::Surface work_; // the memory bitmap of the transparent drawing
};

class CMenuButton : public CMenuBitmapControl {
public:
    CMenuButton();

    // Stops the hover timer of that id.
    virtual void KillHoverTimer(std::uintptr_t id);
    // Stores the sounds and the address of the screen's sounds-enabled byte (null: always sound), then
    // runs InitFromBitmaps.
    virtual void SetSounds(CSound* click, CSound* second, const std::uint8_t* enabled);
    // Inside the client area and, for a transparent control, on a pixel of the normal mask that is not
    // black.
    virtual bool HitTest(plat::ui::Point p) const;
    // Plays the click sound when there is one and the enabled byte is absent or nonzero.
    virtual void PlayHoverSound();

    bool IsHoverTimerRunning() const { return hoverTimer_; }
    CSound* GetClickSound() const { return click_; }

    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

protected:
    CSound* click_ = nullptr;
    CSound* second_ = nullptr;
    const std::uint8_t* enabled_ = nullptr;
    bool hoverTimer_ = false;
};

class CMenuToggleButton : public CMenuButton {
public:
    // Stores the state, invalidates, answers the previous state.
    int SetCheck(int state);
    int GetCheck() const { return checked_; }

    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

protected:
    void PickImages(const plat::ui::Surface*& image, const plat::ui::Surface*& mask) const override;

private:
    std::uint8_t checked_ = 0;
};
