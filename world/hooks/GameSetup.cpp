#include "world/hooks/GameSetup.h"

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
