#pragma once
// Key codes of the game's keyboard input: the system's virtual-key numbers, which the hot-key table and
// the settings store as bytes. A key is named by its position on a US keyboard whatever the layout in
// use, so that hot keys stay where they are on every keyboard; typed text arrives separately, as
// characters (WM_CHAR).

#include <cstdint>

namespace plat {

// The virtual-key numbers the game uses by name. A letter is its upper-case character code ('A' to
// 'Z'), a digit of the main block its character code ('0' to '9').
constexpr std::uint8_t VK_LBUTTON = 0x01;
constexpr std::uint8_t VK_RBUTTON = 0x02;
constexpr std::uint8_t VK_MBUTTON = 0x04;
constexpr std::uint8_t VK_BACK = 0x08;
constexpr std::uint8_t VK_TAB = 0x09;
constexpr std::uint8_t VK_CLEAR = 0x0C; // numeric pad 5 without NumLock
constexpr std::uint8_t VK_RETURN = 0x0D;
constexpr std::uint8_t VK_SHIFT = 0x10;   // either Shift key
constexpr std::uint8_t VK_CONTROL = 0x11; // either Ctrl key
constexpr std::uint8_t VK_MENU = 0x12;    // either Alt key, AltGr included
constexpr std::uint8_t VK_PAUSE = 0x13;
constexpr std::uint8_t VK_CAPITAL = 0x14;
constexpr std::uint8_t VK_ESCAPE = 0x1B;
constexpr std::uint8_t VK_SPACE = 0x20;
constexpr std::uint8_t VK_PRIOR = 0x21; // Page Up
constexpr std::uint8_t VK_NEXT = 0x22;  // Page Down
constexpr std::uint8_t VK_END = 0x23;
constexpr std::uint8_t VK_HOME = 0x24;
constexpr std::uint8_t VK_LEFT = 0x25;
constexpr std::uint8_t VK_UP = 0x26;
constexpr std::uint8_t VK_RIGHT = 0x27;
constexpr std::uint8_t VK_DOWN = 0x28;
constexpr std::uint8_t VK_SELECT = 0x29;
constexpr std::uint8_t VK_EXECUTE = 0x2B;
constexpr std::uint8_t VK_SNAPSHOT = 0x2C; // Print Screen
constexpr std::uint8_t VK_INSERT = 0x2D;
constexpr std::uint8_t VK_DELETE = 0x2E;
constexpr std::uint8_t VK_HELP = 0x2F;
constexpr std::uint8_t VK_LWIN = 0x5B;
constexpr std::uint8_t VK_RWIN = 0x5C;
constexpr std::uint8_t VK_APPS = 0x5D;
constexpr std::uint8_t VK_SLEEP = 0x5F;
constexpr std::uint8_t VK_NUMPAD0 = 0x60; // to VK_NUMPAD9 = 0x69, numeric pad with NumLock
constexpr std::uint8_t VK_NUMPAD9 = 0x69;
constexpr std::uint8_t VK_MULTIPLY = 0x6A;
constexpr std::uint8_t VK_ADD = 0x6B;
constexpr std::uint8_t VK_SUBTRACT = 0x6D;
constexpr std::uint8_t VK_DECIMAL = 0x6E;
constexpr std::uint8_t VK_DIVIDE = 0x6F;
constexpr std::uint8_t VK_F1 = 0x70; // to VK_F24 = 0x87
constexpr std::uint8_t VK_F10 = 0x79;
constexpr std::uint8_t VK_F24 = 0x87;
constexpr std::uint8_t VK_NUMLOCK = 0x90;
constexpr std::uint8_t VK_SCROLL = 0x91;
constexpr std::uint8_t VK_OEM_1 = 0xBA;      // ;:
constexpr std::uint8_t VK_OEM_PLUS = 0xBB;   // =+
constexpr std::uint8_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr std::uint8_t VK_OEM_MINUS = 0xBD;  // -_
constexpr std::uint8_t VK_OEM_PERIOD = 0xBE; // .>
constexpr std::uint8_t VK_OEM_2 = 0xBF;      // /?
constexpr std::uint8_t VK_OEM_3 = 0xC0;      // `~
constexpr std::uint8_t VK_OEM_4 = 0xDB;      // [{
constexpr std::uint8_t VK_OEM_5 = 0xDC;      // \|
constexpr std::uint8_t VK_OEM_6 = 0xDD;      // ]}
constexpr std::uint8_t VK_OEM_7 = 0xDE;      // '"
constexpr std::uint8_t VK_OEM_102 = 0xE2;    // the extra key beside the left Shift on ISO keyboards

// The virtual key of an SDL scancode (its US-keyboard position); `numLock` decides the numeric pad
// (digits and the decimal point with it, the navigation keys without). 0 for a key without one.
std::uint8_t VirtualKeyFromScancode(int scancode, bool numLock);

} // namespace plat
