#pragma once
// The hot-key table: 52 actions of three virtual keys each (VirtualKeys.h; 0 = no key), one byte per
// key, 156 bytes in all. One table serves the whole program; it starts with the built-in defaults, the
// settings may replace it whole (LoadHotkeys), and every level copies it when it is made. Main thread
// only.

#include <array>
#include <cstdint>

constexpr int kHotkeyActionCount = 52;
constexpr int kHotkeyKeysPerAction = 3;
constexpr int kHotkeyTableSize = kHotkeyActionCount * kHotkeyKeysPerAction; // bytes

using HotkeyTable = std::array<std::uint8_t, kHotkeyTableSize>;

// The built-in defaults.
const HotkeyTable& DefaultHotkeys();
// The program's table (the defaults until the settings replace it).
HotkeyTable& ProgramHotkeys();
// Whether `key` is one of the action's three keys; key 0 and actions out of range never match.
bool IsHotkey(const HotkeyTable& table, int action, std::uint32_t key);
