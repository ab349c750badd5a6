#pragma once
// CMenuSlider: the menu screens' slider, also the scroll thumb of a menu list. A window over a
// trackbar whose range and position hold the value; it draws a track bitmap and a thumb (with a mask,
// and a second pair while it is dragged) itself. All lengths are pixels of the track bitmap along the
// slider (x for a horizontal slider, y for a vertical one).
//
// A thumb as long as its track or longer leaves no range to move in: the thumb then stays at 0, the
// value is the minimum and steps do nothing (the range would otherwise be divided by).
//
// Main thread only.

#include <cstdint>

#include "frontend/MenuBitmapControl.h"
#include "platform/ui/Controls.h"

class CMenuSlider : public plat::ui::Trackbar {
public:
    // Called after every notification with the slider and its parent.
    using Callback = void (*)(CMenuSlider& slider, plat::ui::Window* parent);

    CMenuSlider();
    ~CMenuSlider() override;

    // Takes the bitmaps (owned with the slider) and their sizes; valid when the track, the thumb and
    // its mask are there (the dragging pair falls back to them).
    void Init(CMenuBitmap track, CMenuBitmap thumb, CMenuBitmap thumbDragging, CMenuBitmap mask,
              CMenuBitmap maskDragging, bool horizontal);
    // The trackbar's range (minimum, maximum).
    void SetRange(int minimum, int maximum);
    // Clamps v to the range, places the thumb for it, sets the trackbar position, redraws and notifies.
    void SetValue(int v);
    // The trackbar position.
    int GetValue() const { return GetPos(); }
    // The value that the thumb's offset stands for: minimum + offset / range x (maximum - minimum),
    // truncated toward zero.
    int ValueFromOffset() const;
    void StepUp();
    void StepDown();
    // Answers the previous target; null sends notifications to the parent.
    plat::ui::Window* SetTarget(plat::ui::Window* target);
    void SetCallback(Callback callback) { callback_ = callback; }
    // The stored position in the parent, used when the slider is first painted.
    void SetPosition(int x, int y);

    // Track length less thumb length along the slider.
    int Range() const;
    int GetThumbOffset() const { return offset_; }
    plat::ui::Rect ThumbRect() const;
    bool IsDragging() const { return dragging_; }
    bool IsValid() const { return valid_; }

    plat::ui::LRESULT WindowProc(std::uint32_t message, plat::ui::WPARAM wParam, plat::ui::LPARAM lParam) override;

private:
    int Along(plat::ui::Point p) const { return horizontal_ ? p.x : p.y; }
    int ThumbLength() const { return horizontal_ ? thumbWidth_ : thumbHeight_; }
    void ClampOffset();
    void SetPosFromOffset();
    void Notify();
    void PaintSlider(plat::ui::Canvas& dc);

    CMenuBitmap track_;
    CMenuBitmap thumb_;
    CMenuBitmap thumbDragging_;
    CMenuBitmap mask_;
    CMenuBitmap maskDragging_;
    int trackWidth_ = 0;
    int trackHeight_ = 0;
    int thumbWidth_ = 0;
    int thumbHeight_ = 0;
    plat::ui::Window* target_ = nullptr;
    bool sized_ = false;
    bool dragging_ = false;
    // A press on the slider whose release is still to come, with the offset and value it found.
    bool pressed_ = false;
    int pressOffset_ = 0;
    int pressValue_ = 0;
    int offset_ = 0;
    int anchor_ = 0;
    bool valid_ = false;
    Callback callback_ = nullptr;
    int x_ = -1;
    int y_ = -1;
    plat::ui::Surface work_;
};
