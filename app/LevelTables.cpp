/*
 * Builds the level tables once, on first use, and answers the header's lookups from them. The two
 * campaign rows get eleven levels, the two multiplayer rows seven, and rows 4 and 5 one tutorial
 * entry each at column 0; every other entry stays an empty string, which Entry turns into null.
 * Availability, the range text and the list text all go through LevelLayout, so an entry is a
 * level exactly when its layout string is non-empty. Name lookup and the list strip ".layout" to
 * match or show names.
 */
#include "app/LevelTables.h"

#include <array>
#include <cstdio>
#include <string>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"

namespace {

// Both columns are indexed by the entry index of LevelEntryIndex; an empty string marks an entry
// without a level.
struct Tables {
    std::array<std::string, kLevelRowCount * kLevelsPerRow> titles;
    std::array<std::string, kLevelRowCount * kLevelsPerRow> layouts;
};

// Fills a row's entries 0 to count - 1 from printf patterns taking the 1-based level number.
void FillRow(Tables& t, int row, int count, const char* title, const char* layout)
{
    for (int level = 0; level < count; ++level) {
        char text[64];
        // Level 0 of row 0 gives "VAV 1" and "vav_01.layout"; text longer than the 64-byte buffer
        // would be cut short by snprintf.
        std::snprintf(text, sizeof text, title, level + 1);
        t.titles[row * kLevelsPerRow + level] = text;
        std::snprintf(text, sizeof text, layout, level + 1);
        t.layouts[row * kLevelsPerRow + level] = text;
    }
}

const Tables& TheTables()
{
    // A function-local static: the lambda runs once, on the first call, and every later call
    // returns the same tables.
    static const Tables tables = [] {
        Tables t;
        FillRow(t, 0, 11, "VAV %d", "vav_%02d.layout");
        FillRow(t, 1, 11, "Stone %d", "stone_%02d.layout");
        FillRow(t, 2, 7, "VAV MP %d", "vav_mp_%02d.layout");
        FillRow(t, 3, 7, "Stone MP %d", "stone_mp_%02d.layout");
        // Both tutorial rows hold the same layout, so a name search finds row 4 (side 0) first,
        // and the list shows it once.
        for (int row : {4, 5}) {
            t.titles[row * kLevelsPerRow] = "Tutorial";
            t.layouts[row * kLevelsPerRow] = "vav_00.layout";
        }
        return t;
    }();
    return tables;
}

const char* Entry(const std::array<std::string, kLevelRowCount * kLevelsPerRow>& column, int entry)
{
    // Out-of-range indexes and empty entries both answer null, which IsLevelAvailable relies on.
    if (entry < 0 || entry >= static_cast<int>(column.size()) || column[entry].empty())
        return nullptr;
    return column[entry].c_str();
}

} // namespace

const MultiplayerMap kMultiplayerMaps[kMultiplayerMapCount] = {
    {"DEBRIS", 2}, {"GAMON", 2}, {"ANARAX", 2}, {"KARABIS", 4}, {"VORKAN", 4}, {"ROOT", 6}, {"FENIX", 8},
};

const char* LevelTitle(int entry) { return Entry(TheTables().titles, entry); }

const char* LevelLayout(int entry) { return Entry(TheTables().layouts, entry); }

const char* LoaderScript(int row)
{
    static const char* const scripts[kLevelRowCount] = {
        "loader\\loading_2.sss", "loader\\loading_1.sss", "loader\\loading_3.sss",
        "loader\\loading_3.sss", "loader\\loading_4.sss", "loader\\loading_4.sss",
    };
    // Rows 2 and 3 share one loader script, as do rows 4 and 5.
    return row >= 0 && row < kLevelRowCount ? scripts[row] : nullptr;
}

bool IsLevelAvailable(int gameKind, int side, int level)
{
    if (gameKind < 0 || gameKind >= kGameKindCount || side < 0 || side >= kSideCount || level < 0 ||
        level >= kLevelsPerRow)
        return false;
    // The range check passes levels 7 to 10 of a multiplayer row, but their entries are empty, so
    // they answer false here.
    return LevelLayout(LevelEntryIndex(gameKind, side, level)) != nullptr;
}

bool CheckLevelChoice(int gameKind, int side, int level)
{
    if (IsLevelAvailable(gameKind, side, level))
        return true;
    char location[64];
    std::snprintf(location, sizeof location, "kind %d side %d level %d", gameKind, side, level);
    ErrorLog::Warn("Brandelkorum", location, "Level not found!");
    return false;
}

std::optional<LevelChoice> FindLevelByLayoutName(std::string_view name)
{
    constexpr std::string_view kSuffix = ".layout";
    const Tables& tables = TheTables();
    for (int entry = 0; entry < kLevelRowCount * kLevelsPerRow; ++entry) {
        std::string_view layout = tables.layouts[entry];
        if (layout.empty())
            continue;
        // Every non-empty layout was built ending in ".layout", so the suffix can be removed
        // without checking.
        layout.remove_suffix(kSuffix.size());
        if (StrEqualNoCase(layout, name)) {
            const int row = entry / kLevelsPerRow;
            // Entry 23 is row 2, column 1: kind 1 (multiplayer), side 0, level 1.
            return LevelChoice{row / 2, row % 2, entry % kLevelsPerRow};
        }
    }
    return std::nullopt;
}

namespace {

const char* const kKinds[kGameKindCount] = {"campaign", "multiplayer", "tutorial"};
const char* const kSides[kSideCount] = {"vav", "stone"};

} // namespace

std::string LevelRangeText(int gameKind, int side)
{
    if (gameKind < 0 || gameKind >= kGameKindCount || side < 0 || side >= kSideCount)
        return "";
    int first = -1, last = -1;
    for (int level = 0; level < kLevelsPerRow; ++level)
        if (IsLevelAvailable(gameKind, side, level)) {
            if (first < 0)
                first = level;
            last = level;
        }
    if (first < 0)
        return "";
    char text[160];
    // For the tutorial on side 1, first and last are both 0, so the text reads "tutorial stone has
    // level 0 only (Tutorial)".
    if (first == last)
        std::snprintf(text, sizeof text, "%s %s has level %d only (%s)", kKinds[gameKind], kSides[side], first,
                      LevelTitle(LevelEntryIndex(gameKind, side, first)));
    else
        std::snprintf(text, sizeof text, "%s %s has levels %d to %d (%d is %s)", kKinds[gameKind], kSides[side], first,
                      last, first, LevelTitle(LevelEntryIndex(gameKind, side, first)));
    return text;
}

std::string LevelListText()
{
    constexpr std::string_view kSuffix = ".layout";
    std::string text;
    std::string listed;
    for (int row = 0; row < kLevelRowCount; ++row)
        for (int level = 0; level < kLevelsPerRow; ++level) {
            const int entry = row * kLevelsPerRow + level;
            const char* layout = LevelLayout(entry);
            if (layout == nullptr)
                continue;
            std::string name(layout);
            if (name.size() > kSuffix.size())
                name.resize(name.size() - kSuffix.size());
            // Each listed name is stored with a space on both sides, so the search matches whole
            // names only and not a name inside a longer one.
            if (listed.find(" " + name + " ") != std::string::npos)
                continue;
            listed += " " + name + " ";
            char line[160];
            std::snprintf(line, sizeof line, "  %-12s %s %s %d  %s\n", name.c_str(), kKinds[row / 2], kSides[row % 2],
                          level, LevelTitle(entry));
            text += line;
        }
    return text;
}
