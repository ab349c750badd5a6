#pragma once
// The translation of the main window's pointer and key messages into the input operations of the
// running level (the window event interface: mouse_move, mouse_wheel, the button downs, ups and
// clicks, key_down, key_up, key_hit, key_char).
//
// - Positions and movements reach the level as fractions of the client area: pixels x 1 / (width - 1)
//   and 1 / (height - 1).
// - Relative mode (on at the start; afterwards the level's answer to each mouse_move): a move reports
//   the screen centre as its position and the movement as its delta, the pointer is put back to the
//   centre (a deferred warp) and hidden. Ctrl held, or the left and right buttons held together, make
//   moves absolute for as long as they are held: the position as it is, a zero delta.
// - A button release is a click when the same button was the last one pressed and the pointer moved
//   less than 65 square pixels since (8 pixels straight across still clicks; 6 and 6 does not); any
//   other press, a wheel turn or a key release in between cancels it.
// - key_hit follows key_up when the released key was the last key pressed and no button, wheel turn or
//   other key release came in between.
// - One wheel notch (120 units) is about 1.0 (x 0.008333334).
// Without a running level every input message is dropped and nothing changes. Main thread only.

#include <cstdint>

#include "platform/window/WindowMessages.h"

// One operation for the level, made from a message.
struct InputEvent {
    enum class Kind : std::uint8_t {
        MouseMove,
        MouseWheel,
        LeftDown,
        LeftUp,
        LeftClick,
        RightDown,
        RightUp,
        RightClick,
        MiddleDown,
        MiddleUp,
        MiddleClick,
        KeyDown,
        KeyUp,
        KeyHit,
        KeyChar,
    };
    Kind kind = Kind::MouseMove;
    float x = 0.0f, y = 0.0f, dx = 0.0f, dy = 0.0f; // MouseMove, fractions of the client area
    float wheel = 0.0f;                             // MouseWheel, notches
    std::uint32_t key = 0;                          // virtual key, or the character of KeyChar
};

struct InputEvents {
    InputEvent event[2];
    int count = 0;
};

class InputTranslator {
public:
    static constexpr float kWheelScale = 0.008333334f; // per wheel unit
    static constexpr int kClickTravelLimit = 65;       // square pixels, exclusive

    // Whether the message is one this class translates (WM_SIZE and WM_SETCURSOR are not).
    static bool IsInputMessage(std::uint32_t message);

    // WM_SIZE with the client size: scales, centre, and the last position at the centre. A size at or
    // below 1 (a minimised window) is ignored: its scales would be infinite.
    void Resize(int width, int height);

    // Translates an input message for a running level and calls the level's operations; answers false
    // for a message that is not input. Without a level the message is dropped, answered as handled.
    // `Level` offers the operations of the window event interface under their names.
    template <class Level> bool Deliver(Level* level, std::uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);

    // WM_SETCURSOR: while the application is active and no menu loop runs, hides the pointer in
    // relative mode and shows the game cursor otherwise, and answers true (the message's answer is
    // then 1); otherwise false (the default handling).
    bool SetCursor(bool applicationActive, bool inMenuLoop) const;
    void SetGameCursor(plat::CursorHandle cursor) { gameCursor_ = cursor; }

    // The events of one message with the state changed as the message demands (for Deliver and tests).
    InputEvents Translate(std::uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
    // The level's answer to a mouse_move: the relative mode, and the pointer hidden or shown.
    void MouseMoveAnswered(bool relative);

    bool RelativeMode() const { return relativeMode_; }
    int PressedButton() const { return pressedButton_; }
    std::uint32_t LastKey() const { return lastKey_; }
    float ScaleX() const { return scaleX_; }
    float ScaleY() const { return scaleY_; }
    int CentreX() const { return centreX_; }
    int CentreY() const { return centreY_; }

private:
    InputEvents ButtonDown(int button, InputEvent::Kind kind);
    InputEvents ButtonUp(int button, InputEvent::Kind up, InputEvent::Kind click);
    InputEvents MouseMove(plat::WPARAM flags, plat::LPARAM position);

    float scaleX_ = 0.0f;
    float scaleY_ = 0.0f;
    int centreX_ = 0;
    int centreY_ = 0;
    int lastX_ = 0;
    int lastY_ = 0;
    int pressedButton_ = 0; // 0 none, 1 left, 2 right, 3 middle: the press that may become a click
    int travelX_ = 0;       // pixels moved since that press
    int travelY_ = 0;
    std::uint32_t lastKey_ = 0; // the last key pressed, 0 when none is pending
    bool relativeMode_ = true;
    plat::CursorHandle gameCursor_ = nullptr;
};

template <class Level>
bool InputTranslator::Deliver(Level* level, std::uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (!IsInputMessage(message))
        return false;
    if (level == nullptr)
        return true;
    const InputEvents events = Translate(message, wParam, lParam);
    for (int i = 0; i < events.count; ++i) {
        const InputEvent& e = events.event[i];
        // The level's answers are dropped, but that of mouse_move.
        switch (e.kind) {
        case InputEvent::Kind::MouseMove: MouseMoveAnswered(level->mouse_move(e.x, e.y, e.dx, e.dy)); break;
        case InputEvent::Kind::MouseWheel: level->mouse_wheel(e.wheel); break;
        case InputEvent::Kind::LeftDown: level->left_button_down(); break;
        case InputEvent::Kind::LeftUp: level->left_button_up(); break;
        case InputEvent::Kind::LeftClick: level->left_button_click(); break;
        case InputEvent::Kind::RightDown: level->right_button_down(); break;
        case InputEvent::Kind::RightUp: level->right_button_up(); break;
        case InputEvent::Kind::RightClick: level->right_button_click(); break;
        case InputEvent::Kind::MiddleDown: level->middle_button_down(); break;
        case InputEvent::Kind::MiddleUp: level->middle_button_up(); break;
        case InputEvent::Kind::MiddleClick: level->middle_button_click(); break;
        case InputEvent::Kind::KeyDown: level->key_down(e.key); break;
        case InputEvent::Kind::KeyUp: level->key_up(e.key); break;
        case InputEvent::Kind::KeyHit: level->key_hit(e.key); break;
        case InputEvent::Kind::KeyChar: level->key_char(e.key); break;
        }
    }
    return true;
}
