/*
 * Translates SDL scancodes into the desktop's virtual-key codes through three tables that are
 * filled at compile time. The plain table covers every key whose code never changes. The numLock
 * and noLock tables cover only the numeric pad's dual keys, and VirtualKeyFromScancode consults
 * the table for the current NumLock state first, falling back to plain. A scancode with no entry
 * in any table answers 0.
 */
#include "platform/window/VirtualKeys.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace plat {
namespace {

// Each array is indexed by scancode, and 0 means no virtual key.
struct KeyTables {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> plain{};   // every key but the numeric pad's dual keys
    std::array<std::uint8_t, SDL_NUM_SCANCODES> numLock{}; // the dual keys with NumLock on
    std::array<std::uint8_t, SDL_NUM_SCANCODES> noLock{};  // the dual keys with NumLock off
};

constexpr KeyTables MakeTables()
{
    KeyTables t{};
    // SDL's letter scancodes are contiguous, and the letter keys' virtual codes equal the
    // uppercase ASCII letters.
    for (int i = 0; i < 26; ++i)
        t.plain[SDL_SCANCODE_A + i] = static_cast<std::uint8_t>('A' + i);
    // SDL orders the digit scancodes 1 through 9 with 0 after them, so 0 is set on its own.
    for (int i = 0; i < 9; ++i)
        t.plain[SDL_SCANCODE_1 + i] = static_cast<std::uint8_t>('1' + i);
    t.plain[SDL_SCANCODE_0] = '0';
    for (int i = 0; i < 12; ++i)
        t.plain[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(VK_F1 + i);
    // SDL's F13 does not follow F12, so F13 to F24 get a loop of their own, continuing the virtual
    // codes at VK_F1 + 12.
    for (int i = 0; i < 12; ++i)
        t.plain[SDL_SCANCODE_F13 + i] = static_cast<std::uint8_t>(VK_F1 + 12 + i);

    const struct {
        SDL_Scancode scancode;
        std::uint8_t key;
    } plain[] = {
        {SDL_SCANCODE_RETURN, VK_RETURN},
        {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        {SDL_SCANCODE_BACKSPACE, VK_BACK},
        {SDL_SCANCODE_TAB, VK_TAB},
        {SDL_SCANCODE_SPACE, VK_SPACE},
        {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
        {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
        {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
        {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
        {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
        {SDL_SCANCODE_NONUSHASH, VK_OEM_5}, // the ISO key at the US backslash's place
        {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
        {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
        {SDL_SCANCODE_GRAVE, VK_OEM_3},
        {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
        {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
        {SDL_SCANCODE_SLASH, VK_OEM_2},
        {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
        {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
        {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
        {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
        {SDL_SCANCODE_PAUSE, VK_PAUSE},
        {SDL_SCANCODE_INSERT, VK_INSERT},
        {SDL_SCANCODE_HOME, VK_HOME},
        {SDL_SCANCODE_PAGEUP, VK_PRIOR},
        {SDL_SCANCODE_DELETE, VK_DELETE},
        {SDL_SCANCODE_END, VK_END},
        {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
        {SDL_SCANCODE_RIGHT, VK_RIGHT},
        {SDL_SCANCODE_LEFT, VK_LEFT},
        {SDL_SCANCODE_DOWN, VK_DOWN},
        {SDL_SCANCODE_UP, VK_UP},
        {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
        {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
        {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
        {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
        {SDL_SCANCODE_KP_PLUS, VK_ADD},
        {SDL_SCANCODE_KP_ENTER, VK_RETURN},
        {SDL_SCANCODE_APPLICATION, VK_APPS},
        {SDL_SCANCODE_MENU, VK_APPS},
        {SDL_SCANCODE_HELP, VK_HELP},
        {SDL_SCANCODE_SELECT, VK_SELECT},
        {SDL_SCANCODE_EXECUTE, VK_EXECUTE},
        {SDL_SCANCODE_SLEEP, VK_SLEEP},
        {SDL_SCANCODE_CLEAR, VK_CLEAR},
        {SDL_SCANCODE_LCTRL, VK_CONTROL},
        {SDL_SCANCODE_RCTRL, VK_CONTROL},
        {SDL_SCANCODE_LSHIFT, VK_SHIFT},
        {SDL_SCANCODE_RSHIFT, VK_SHIFT},
        {SDL_SCANCODE_LALT, VK_MENU},
        {SDL_SCANCODE_RALT, VK_MENU},
        {SDL_SCANCODE_MODE, VK_MENU}, // AltGr where the layout reports it as its own key
        {SDL_SCANCODE_LGUI, VK_LWIN},
        {SDL_SCANCODE_RGUI, VK_RWIN},
    };
    // Several scancodes share one key here: both Enter keys give VK_RETURN, and the left and right
    // Ctrl, Shift and Alt keys give one code each.
    for (const auto& entry : plain)
        t.plain[entry.scancode] = entry.key;

    // The numeric pad's keys that change with NumLock: digit or navigation key.
    const struct {
        SDL_Scancode scancode;
        std::uint8_t withLock;
        std::uint8_t withoutLock;
    } dual[] = {
        {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT},      {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
        {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
        {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
        {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},   {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
        {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},      {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
        {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
    };
    // The dual keys are never written to plain, so for them the answer always comes from one of
    // the two lock tables.
    for (const auto& entry : dual) {
        t.numLock[entry.scancode] = entry.withLock;
        t.noLock[entry.scancode] = entry.withoutLock;
    }
    return t;
}

// The tables are a constant evaluated at compile time, so no lookup can see them half built.
constexpr KeyTables kKeys = MakeTables();

} // namespace

std::uint8_t VirtualKeyFromScancode(int scancode, bool numLock)
{
    // Scancode 0 is SDL's unknown key; values outside the arrays answer 0 before any indexing.
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    // A nonzero entry in the lock table for the current state wins. Example: keypad 8 gives
    // VK_NUMPAD0 + 8 with NumLock on and VK_UP with it off. Every other key has 0 in both lock
    // tables and falls through to plain.
    if (const std::uint8_t key = (numLock ? kKeys.numLock : kKeys.noLock)[scancode])
        return key;
    return kKeys.plain[scancode];
}

} // namespace plat
