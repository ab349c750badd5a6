/*
 * Turns the main window's pointer and key messages into at most two level events each. Translate
 * dispatches each message to a helper, and the helpers share state across messages: the pending
 * press and its pixel travel for clicks, and the last key pressed for key hits. Resize supplies
 * the scales and the centre that MouseMove uses. MouseMoveAnswered stores the level's answer,
 * which decides whether the next move is relative. Resize must run before moves report anything
 * but zero, since the scales start at 0.
 */
#include "app/InputTranslation.h"

#include "app/CursorWarp.h"

using namespace plat;

namespace {

// Builds a one-event result. The second slot keeps its defaults and is ignored because the count
// is 1.
InputEvents One(InputEvent::Kind kind, std::uint32_t key = 0)
{
    InputEvents events;
    events.event[0].kind = kind;
    events.event[0].key = key;
    events.count = 1;
    return events;
}

} // namespace

bool InputTranslator::IsInputMessage(std::uint32_t message)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR: return true;
    default: return false;
    }
}

void InputTranslator::Resize(int width, int height)
{
    if (width <= 1 || height <= 1)
        return;
    // For a width of 800 the scale is 1/799, so pixel 799 maps to exactly 1.0 and the centre pixel
    // 400 maps to about 0.5006.
    scaleX_ = 1.0f / static_cast<float>(width - 1);
    scaleY_ = 1.0f / static_cast<float>(height - 1);
    centreX_ = width / 2;
    centreY_ = height / 2;
    // The last position is reset to the new centre, so the first move after a resize measures its
    // delta from there.
    lastX_ = centreX_;
    lastY_ = centreY_;
}

InputEvents InputTranslator::Translate(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: return MouseMove(wParam, lParam);
    case WM_LBUTTONDOWN: return ButtonDown(1, InputEvent::Kind::LeftDown);
    case WM_LBUTTONUP: return ButtonUp(1, InputEvent::Kind::LeftUp, InputEvent::Kind::LeftClick);
    case WM_RBUTTONDOWN: return ButtonDown(2, InputEvent::Kind::RightDown);
    case WM_RBUTTONUP: return ButtonUp(2, InputEvent::Kind::RightUp, InputEvent::Kind::RightClick);
    case WM_MBUTTONDOWN: return ButtonDown(3, InputEvent::Kind::MiddleDown);
    case WM_MBUTTONUP: return ButtonUp(3, InputEvent::Kind::MiddleUp, InputEvent::Kind::MiddleClick);
    case WM_MOUSEWHEEL: {
        // A wheel turn cancels both a pending click and a pending key hit. A delta of -240 gives
        // about -2.0.
        pressedButton_ = 0;
        lastKey_ = 0;
        InputEvents events = One(InputEvent::Kind::MouseWheel);
        events.event[0].wheel = static_cast<float>(SignedHighWord(wParam)) * kWheelScale;
        return events;
    }
    case WM_KEYDOWN:
    // A repeated key_down of the same key keeps it pending, so one key_hit still follows its
    // release.
    case WM_SYSKEYDOWN: lastKey_ = static_cast<std::uint32_t>(wParam); return One(InputEvent::Kind::KeyDown, lastKey_);
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const auto key = static_cast<std::uint32_t>(wParam);
        InputEvents events = One(InputEvent::Kind::KeyUp, key);
        // The pending key is cleared after any release, so releasing a different key cancels the
        // hit of the one held.
        if (lastKey_ == key) {
            events.event[1].kind = InputEvent::Kind::KeyHit;
            events.event[1].key = key;
            events.count = 2;
        }
        pressedButton_ = 0;
        lastKey_ = 0;
        return events;
    }
    case WM_CHAR:
    // Characters leave lastKey_ alone, so the characters typed between a key's down and up do not
    // cancel its key_hit.
    case WM_SYSCHAR: return One(InputEvent::Kind::KeyChar, static_cast<std::uint32_t>(wParam));
    default: return InputEvents{};
    }
}

InputEvents InputTranslator::ButtonDown(int button, InputEvent::Kind kind)
{
    pressedButton_ = button;
    // The travel counts restart with each press, so the click test measures movement from this
    // press only.
    travelX_ = 0;
    travelY_ = 0;
    lastKey_ = 0;
    return One(kind);
}

InputEvents InputTranslator::ButtonUp(int button, InputEvent::Kind up, InputEvent::Kind click)
{
    InputEvents events = One(up);
    // The test compares squared travel: 4 and 7 pixels give 16 + 49 = 65, which is not a click. A
    // release of a button other than the pressed one gives only the up event and still clears the
    // press.
    if (pressedButton_ == button && travelX_ * travelX_ + travelY_ * travelY_ < kClickTravelLimit) {
        events.event[1].kind = click;
        events.count = 2;
    }
    pressedButton_ = 0;
    lastKey_ = 0;
    return events;
}

InputEvents InputTranslator::MouseMove(WPARAM flags, LPARAM position)
{
    const int x = static_cast<int>(LowWord(static_cast<std::uintptr_t>(position)));
    const int y = static_cast<int>(HighWord(static_cast<std::uintptr_t>(position)));
    int dx = x - lastX_;
    int dy = y - lastY_;
    // Travel takes the raw pixel change in both modes, so an absolute move made with Ctrl held can
    // still cancel a click.
    travelX_ += dx;
    travelY_ += dy;
    const bool bothButtons = (flags & (MK_LBUTTON | MK_RBUTTON)) == (MK_LBUTTON | MK_RBUTTON);
    if ((flags & MK_CONTROL) == 0 && !bothButtons && relativeMode_) {
        // The last position goes back to the centre to match the warp, so the next message's delta
        // is measured from the centre. With width 800, a move from 400 to 410 reports x = 400/799
        // and dx = 10/799.
        lastX_ = centreX_;
        lastY_ = centreY_;
        WarpCursorDeferred(centreX_, centreY_);
    } else {
        dx = 0;
        dy = 0;
        // In absolute mode the real position becomes the reference, so the first relative move
        // afterwards is measured from it and not from the centre.
        lastX_ = x;
        lastY_ = y;
    }
    InputEvents events = One(InputEvent::Kind::MouseMove);
    InputEvent& move = events.event[0];
    move.x = static_cast<float>(lastX_) * scaleX_;
    move.y = static_cast<float>(lastY_) * scaleY_;
    move.dx = static_cast<float>(dx) * scaleX_;
    move.dy = static_cast<float>(dy) * scaleY_;
    return events;
}

void InputTranslator::MouseMoveAnswered(bool relative)
{
    relativeMode_ = relative;
    // A null cursor hides the pointer. The change takes effect at once, not only at the next
    // WM_SETCURSOR.
    plat::SetCursor(relative ? nullptr : gameCursor_);
}

bool InputTranslator::SetCursor(bool applicationActive, bool inMenuLoop) const
{
    // Answering false leaves the pointer to the default handling while the application is inactive
    // or a menu loop runs.
    if (!applicationActive || inMenuLoop)
        return false;
    plat::SetCursor(relativeMode_ ? nullptr : gameCursor_);
    return true;
}
