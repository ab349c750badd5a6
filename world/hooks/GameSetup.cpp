/*
 * Holds savegame catalogue helpers that cut text at a byte limit without splitting a character,
 * record a savegame entry, and build a lobby seat's side name.
 */
#include "world/hooks/GameSetup.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage/CodePage.h"

std::string cut_to_characters(const std::string& text, std::size_t bytes)
{
    std::size_t end = 0;
    while (end < text.size()) {
        const auto* at = reinterpret_cast<const unsigned char*>(text.c_str() + end);
        // A size of at least 1 is taken so that a character size of zero still moves the scan
        // forward.
        const std::size_t size = std::max<std::size_t>(1, plat::codepage::CharSize(at));
        // Only whole characters that fit are kept. For example, a limit of 5 with three 2-byte
        // characters stops at 4.
        if (end + size > bytes)
            break;
        end += size;
    }
    // end can pass the string's length when the last character's size reaches past it, so it is
    // clamped.
    return text.substr(0, std::min(end, text.size()));
}

void CSavegameCatalogue::AddSavegame(const char* description, uint32_t layout, uint32_t secondSide,
                                     const char* fileName)
{
    savegame_t record;
    record.name = description;
    record.second_side = secondSide;
    record.layout = layout;
    record.data_file = fileName;
    savegames.push_back(record);
}

CStr CSavegameCatalogue::seat_side_name(const lobby_seat_t& seat)
{
    // Only colours 0 to 7 are named; any other colour gives an empty name. The number in the name
    // is colour + 1.
    if (seat.colour < 0 || seat.colour >= 8)
        return CStr();
    char name[24];
    std::snprintf(name, sizeof name, "%s%d", seat.side == 1 ? "MP_VAV" : "MP_Stone", seat.colour + 1);
    return CStr(name);
}
