#pragma once
// The fixed tables of the levels: titles, layout files and loading-screen scripts of the campaign,
// multiplayer and tutorial levels, and the multiplayer maps.
//
// Six rows of eleven entries: row = 2 x game kind index + side index, column = level number; an entry
// without a level is null. Game kind index 0 campaign, 1 multiplayer, 2 tutorial; side index 0 the
// first side ("VAV"), 1 the second ("Stone"). The level number is 0-based.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int kGameKindCampaign = 0;
constexpr int kGameKindMultiplayer = 1;
constexpr int kGameKindTutorial = 2;
constexpr int kGameKindCount = 3;
constexpr int kSideCount = 2;
constexpr int kLevelRowCount = kGameKindCount * kSideCount;
constexpr int kLevelsPerRow = 11;
constexpr int kLastCampaignLevel = kLevelsPerRow - 1; // the eleventh level ends the campaign

// The entry index of a level: level number + 11 x (side index + 2 x game kind index).
constexpr int LevelEntryIndex(int gameKind, int side, int level)
{
    return level + kLevelsPerRow * (side + 2 * gameKind);
}
constexpr int LevelRow(int gameKind, int side) { return 2 * gameKind + side; }

// The texts of an entry; null for an entry without a level or an index out of the table.
const char* LevelTitle(int entry);
const char* LevelLayout(int entry);
// The loading-screen script of a row; null out of the table.
const char* LoaderScript(int row);

// Whether kind, side and level name an entry that has a level: the kind 0 to 2, the side 0 or 1, the
// level number 0 to 10 and a non-null entry.
bool IsLevelAvailable(int gameKind, int side, int level);
// The same test, with a warning (module "Brandelkorum") for a choice without a level.
bool CheckLevelChoice(int gameKind, int side, int level);

// A level of the tables, found by its layout file's name without ".layout" ("vav_01"), compared
// without regard to case; the first entry in table order.
struct LevelChoice {
    int gameKind = 0;
    int side = 0;
    int level = 0;
};
std::optional<LevelChoice> FindLevelByLayoutName(std::string_view name);

// The level numbers a kind and side of the tables hold, as the command line says them when a number is
// refused: "campaign vav has levels 0 to 10 (0 is VAV 1)"; empty for a kind or side without levels.
std::string LevelRangeText(int gameKind, int side);

// The levels of the tables as the command line's help lists them: one line per layout in table order,
// "  NAME  KIND SIDE N  TITLE" ("  vav_01  campaign vav 0  VAV 1"), a layout listed once (the tutorial
// stands in both sides' rows), each line ending in a newline.
std::string LevelListText();

// The multiplayer maps, in the order the game-setup screen lists them.
struct MultiplayerMap {
    const char* name;
    int players;
};
constexpr int kMultiplayerMapCount = 7;
extern const MultiplayerMap kMultiplayerMaps[kMultiplayerMapCount];
