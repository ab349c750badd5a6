/*
 * Builds the built-in hot-key table from one short key list per action and keeps two tables. The
 * lists are flattened into fixed slots, three per action, and unused slots stay 0. DefaultHotkeys
 * makes the defaults once and never changes them. ProgramHotkeys is a copy of them that callers
 * may overwrite through the returned reference. IsHotkey searches an action's three slots, so a
 * key matches whichever of its slots it sits in.
 */
#include "app/HotkeyTable.h"

#include <initializer_list>

#include "platform/window/VirtualKeys.h"

namespace {

using namespace plat;

// Each list may hold at most kHotkeyKeysPerAction keys: the copying loop has no bound, so a fourth
// key would land in the next action's first slot.
HotkeyTable MakeDefaults()
{
    // One line per action, in action order.
    const std::initializer_list<std::uint8_t> actions[kHotkeyActionCount] = {
        {'F'},                          // 0 camera
        {'C'},                          // 1
        {VK_CLEAR, VK_NUMPAD0 + 5},     // 2
        {'H', VK_HOME, VK_NUMPAD0 + 7}, // 3
        {'W', VK_END, VK_NUMPAD0 + 1},  // 4
        {VK_OEM_MINUS, VK_SUBTRACT},    // 5 radar
        {VK_OEM_PLUS, VK_ADD},          // 6
        // 7 to 15: the digits 1 to 9
        {'1'},
        {'2'},
        {'3'},
        {'4'},
        {'5'},
        {'6'},
        {'7'},
        {'8'},
        {'9'},
        {VK_TAB},                   // 16
        {'A'},                      // 17
        {'P'},                      // 18
        {'T'},                      // 19
        {VK_OEM_4, VK_OEM_COMMA},   // 20
        {VK_OEM_6, VK_OEM_PERIOD},  // 21
        {'S'},                      // 22 actions
        {'X'},                      // 23
        {'M'},                      // 24
        {'N', 'D'},                 // 25 toolbar
        {'G', 'O'},                 // 26
        {'E', 'L'},                 // 27
        {'R', 'K'},                 // 28
        {'B'},                      // 29
        {'V'},                      // 30
        {'I'},                      // 31 objectives
        {VK_DELETE, VK_DECIMAL},    // 32
        {VK_INSERT, VK_NUMPAD0},    // 33 highlight
        {VK_LEFT, VK_NUMPAD0 + 4},  // 34 camera
        {VK_RIGHT, VK_NUMPAD0 + 6}, // 35
        {VK_UP, VK_NUMPAD0 + 8},    // 36
        {VK_DOWN, VK_NUMPAD0 + 2},  // 37
        {VK_PRIOR, VK_NUMPAD0 + 9}, // 38
        {VK_NEXT, VK_NUMPAD0 + 3},  // 39
        {VK_F1},                    // 40 environments
        {VK_F1 + 1},                // 41
        {VK_F1 + 2},                // 42
        {VK_SPACE},                 // 43
        {VK_F1 + 4},                // 44 save
        {VK_F1 + 7},                // 45 load
        {VK_F1 + 8},                // 46 camera positions
        {VK_F10},                   // 47
        {VK_F1 + 10},               // 48
        {VK_F1 + 11},               // 49
        {VK_PAUSE},                 // 50
        {VK_ESCAPE},                // 51
    };
    // Value-initialised, so every slot not written stays 0. Action 0 ('F' only) leaves bytes 1 and
    // 2 empty.
    HotkeyTable table{};
    for (int action = 0; action < kHotkeyActionCount; ++action) {
        // Action 3 starts at byte 9, so 'H', VK_HOME and VK_NUMPAD0 + 7 fill bytes 9, 10 and 11.
        int slot = action * kHotkeyKeysPerAction;
        for (std::uint8_t key : actions[action])
            table[slot++] = key;
    }
    return table;
}

} // namespace

const HotkeyTable& DefaultHotkeys()
{
    // A function-local static is built on the first call only, so the defaults exist before any
    // caller can read them.
    static const HotkeyTable defaults = MakeDefaults();
    return defaults;
}

HotkeyTable& ProgramHotkeys()
{
    // A copy made on the first call, so writes to the program's table never reach the defaults.
    static HotkeyTable table = DefaultHotkeys();
    return table;
}

bool IsHotkey(const HotkeyTable& table, int action, std::uint32_t key)
{
    // Key 0 must be rejected because empty slots hold 0; otherwise it would match every action
    // with fewer than three keys. A key above 255 can never equal a byte slot.
    if (key == 0 || action < 0 || action >= kHotkeyActionCount)
        return false;
    for (int i = 0; i < kHotkeyKeysPerAction; ++i)
        if (table[action * kHotkeyKeysPerAction + i] == key)
            return true;
    return false;
}
