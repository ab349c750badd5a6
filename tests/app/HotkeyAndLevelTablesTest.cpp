// The hot-key defaults (each reachable through the keyboard's key table) and the level tables: entries
// by index, loader scripts by row, the choices that have a level, and lookup by layout name.

#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include <string>

#include "app/HotkeyTable.h"
#include "app/LevelTables.h"
#include "platform/window/VirtualKeys.h"
#include "tests/support/TestSupport.h"

namespace {

// Each action owns three consecutive key slots, so its keys sit at action * 3 + 0..2, and an
// unused slot holds 0; for action 3 the third key is table[11] = 0x67.
TEST(Hotkeys, DefaultsOfTheTable)
{
    const HotkeyTable& table = DefaultHotkeys();
    struct Case {
        int action;
        std::uint8_t keys[3];
    };
    const Case cases[] = {
        {0, {'F', 0, 0}},     {2, {0x0C, 0x65, 0}},  {3, {'H', 0x24, 0x67}}, {4, {'W', 0x23, 0x61}},
        {5, {0xBD, 0x6D, 0}}, {6, {0xBB, 0x6B, 0}},  {7, {'1', 0, 0}},       {15, {'9', 0, 0}},
        {16, {0x09, 0, 0}},   {20, {0xDB, 0xBC, 0}}, {21, {0xDD, 0xBE, 0}},  {25, {'N', 'D', 0}},
        {28, {'R', 'K', 0}},  {32, {0x2E, 0x6E, 0}}, {33, {0x2D, 0x60, 0}},  {39, {0x22, 0x63, 0}},
        {40, {0x70, 0, 0}},   {43, {0x20, 0, 0}},    {44, {0x74, 0, 0}},     {45, {0x77, 0, 0}},
        {46, {0x78, 0, 0}},   {49, {0x7B, 0, 0}},    {50, {0x13, 0, 0}},     {51, {0x1B, 0, 0}},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(table[c.action * 3 + k], c.keys[k]) << "action " << c.action << " key " << k;
    // The keys the program uses must be the very same table as the defaults checked above.
    EXPECT_EQ(ProgramHotkeys(), table);

    // IsHotkey matches any of an action's three slots: 0x67 sits in action 3's third slot, while
    // 'W' belongs to action 4 and so must not match action 3.
    EXPECT_TRUE(IsHotkey(table, 3, 0x67));
    EXPECT_FALSE(IsHotkey(table, 3, 'W'));
    EXPECT_FALSE(IsHotkey(table, 0, 0)); // the empty slots never match
    // Action numbers outside the table, above or below, answer false instead of reading past its
    // ends.
    EXPECT_FALSE(IsHotkey(table, 52, 'F'));
    EXPECT_FALSE(IsHotkey(table, -1, 'F'));
}

// Every non-zero slot is checked against every SDL scancode, translated both with NumLock on and
// with it off; the scan stops at the first match.
TEST(Hotkeys, EveryDefaultKeyComesFromTheKeyboard)
{
    // Each default key must be a key the keyboard table makes, with NumLock on or off.
    for (int slot = 0; slot < kHotkeyTableSize; ++slot) {
        const std::uint8_t key = DefaultHotkeys()[slot];
        if (key == 0)
            continue;
        bool found = false;
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES && !found; ++scancode)
            found = plat::VirtualKeyFromScancode(scancode, true) == key ||
                    plat::VirtualKeyFromScancode(scancode, false) == key;
        // The slot divided by three names the action, so a failure reads like the cases of the
        // test above.
        EXPECT_TRUE(found) << "action " << slot / 3 << " key 0x" << std::hex << int{key};
    }
}

// Entries are laid out in rows of 11, one row per kind and side, so the index is level + 11 *
// (side + 2 * kind); for example, multiplayer vav level 6 gives 6 + 11 * 2 = 28.
TEST(LevelTables, EntriesByIndex)
{
    struct Case {
        int kind, side, level;
        const char* title;
        const char* layout;
    };
    const Case cases[] = {
        {0, 0, 0, "VAV 1", "vav_01.layout"},           {0, 0, 10, "VAV 11", "vav_11.layout"},
        {0, 1, 0, "Stone 1", "stone_01.layout"},       {0, 1, 8, "Stone 9", "stone_09.layout"},
        {1, 0, 6, "VAV MP 7", "vav_mp_07.layout"},     {1, 0, 7, nullptr, nullptr},
        {1, 1, 0, "Stone MP 1", "stone_mp_01.layout"}, {1, 1, 10, nullptr, nullptr},
        {2, 0, 0, "Tutorial", "vav_00.layout"},        {2, 0, 1, nullptr, nullptr},
        {2, 1, 0, "Tutorial", "vav_00.layout"},
    };
    for (const Case& c : cases) {
        const int entry = LevelEntryIndex(c.kind, c.side, c.level);
        EXPECT_EQ(entry, c.level + 11 * (c.side + 2 * c.kind));
        const char* title = LevelTitle(entry);
        const char* layout = LevelLayout(entry);
        EXPECT_STREQ(title, c.title) << entry;
        EXPECT_STREQ(layout, c.layout) << entry;
        // A level is available exactly when its entry has a layout; the rows with fewer than 11
        // levels leave the rest null.
        EXPECT_EQ(IsLevelAvailable(c.kind, c.side, c.level), c.layout != nullptr) << entry;
    }
    EXPECT_EQ(LevelTitle(-1), nullptr);
    // Six rows of 11 make 66 entries, so 66 is the first index past the table, and -1 falls before
    // it.
    EXPECT_EQ(LevelLayout(66), nullptr);

    const char* loaders[] = {"loader\\loading_2.sss", "loader\\loading_1.sss", "loader\\loading_3.sss",
                             "loader\\loading_3.sss", "loader\\loading_4.sss", "loader\\loading_4.sss"};
    // There is one loader script per row, six in all, and row 3 (kind 1, side 1) gives the same
    // row as the index formula.
    for (int row = 0; row < 6; ++row)
        EXPECT_STREQ(LoaderScript(row), loaders[row]);
    EXPECT_EQ(LoaderScript(6), nullptr);
    EXPECT_EQ(LevelRow(kGameKindMultiplayer, 1), 3);
}

// Each case gets its own error capture, so a refusal's text is never mixed with an earlier case's.
TEST(LevelTables, OnlyChoicesWithALevelAreAccepted)
{
    // Level numbers come from the settings' savegame index: one beyond a row must not read past it.
    struct Case {
        int kind, side, level;
        bool ok;
    };
    const Case cases[] = {
        {0, 0, 0, true},  {0, 1, 10, true},  {0, 0, 11, false}, {0, 0, -1, false}, {1, 1, 6, true},
        {1, 1, 7, false}, {2, 0, 0, true},   {2, 0, 1, false},  {3, 0, 0, false},  {-1, 0, 0, false},
        {0, 2, 0, false}, {0, -1, 0, false}, {0, 0, 65, false},
    };
    for (const Case& c : cases) {
        brktest::ErrorCapture capture;
        EXPECT_EQ(CheckLevelChoice(c.kind, c.side, c.level), c.ok) << c.kind << " " << c.side << " " << c.level;
        if (c.ok) {
            EXPECT_EQ(capture.Text(), "");
        } else {
            EXPECT_NE(capture.Text().find("Brandelkorum"), std::string::npos) << capture.Text();
            EXPECT_NE(capture.Text().find("Level not found!"), std::string::npos) << capture.Text();
        }
    }
}

TEST(LevelTables, LevelsByLayoutName)
{
    struct Case {
        const char* name;
        bool found;
        int kind, side, level;
    };
    // The lookup ignores case ("VAV_11") and takes the bare layout name: a ".layout" suffix, an
    // unknown level or an empty name finds nothing.
    const Case cases[] = {
        {"vav_01", true, 0, 0, 0},    {"VAV_11", true, 0, 0, 10},        {"stone_03", true, 0, 1, 2},
        {"vav_mp_07", true, 1, 0, 6}, {"stone_mp_01", true, 1, 1, 0},    {"vav_00", true, 2, 0, 0},
        {"vav_12", false, 0, 0, 0},   {"vav_01.layout", false, 0, 0, 0}, {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto choice = FindLevelByLayoutName(c.name);
        ASSERT_EQ(choice.has_value(), c.found) << c.name;
        if (!choice)
            continue;
        EXPECT_EQ(choice->gameKind, c.kind) << c.name;
        EXPECT_EQ(choice->side, c.side) << c.name;
        EXPECT_EQ(choice->level, c.level) << c.name;
    }
}

} // namespace

// A level number the tables refuse is answered with the numbers the kind and side hold, and the level
// the first of them is (campaign vav 0 is VAV 1, which a player asking for 1 does not expect).
TEST(LevelTables, TheRangeOfAKindAndSideNamesItsFirstLevel)
{
    struct Case {
        int kind, side;
        const char* text;
    };
    // A row with a single level reads "has level 0 only" and names that level alone.
    const Case cases[] = {
        {0, 0, "campaign vav has levels 0 to 10 (0 is VAV 1)"},
        {0, 1, "campaign stone has levels 0 to 10 (0 is Stone 1)"},
        {1, 0, "multiplayer vav has levels 0 to 6 (0 is VAV MP 1)"},
        {2, 1, "tutorial stone has level 0 only (Tutorial)"},
        {3, 0, ""},
        {0, 2, ""},
        {-1, 0, ""},
    };
    // Kinds and sides outside the tables give an empty text rather than a range.
    for (const Case& c : cases)
        EXPECT_EQ(LevelRangeText(c.kind, c.side), c.text) << c.kind << " " << c.side;
}
