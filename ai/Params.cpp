/*
 * Maps unit and building type names to their column in the 49-word mask blocks of the parameter
 * block. It also copies script values into that block, reads an object's value from the build,
 * repair or sell mask, and checks an object against the three leave-alone lists. SearchMask and
 * IsLeftAlone both find an object's type through ai_type_name, so AITypeIndex is the bridge
 * between an object and its mask column.
 */
#include "ai/Params.h"

#include <cstring>

#include "ai/ComputerOpponent.h"
#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "world/objects/Object.h"

// The position of each name is its column in every mask block and matches the AIType values, for
// example AI_TURRET 13 is "Turret".
const char* const kAITypeNames[kAITypeCount] = {
    "Rocky",
    "Tracer",
    "Abyss",
    "Hi-Tech",
    "Gabel",
    "Reflector",
    "Gate",
    "Humpray",
    "Whale",
    "Angelus' Whale",
    "David's Whale",
    "S3",
    "Hery",
    "Turret",
    "Flat",
    "S5",
    "Army Unit",
    "Dubbler",
    "Hoover",
    "Mother Reactor",
    "Collapsar",
    "Zail",
    "Lab",
    "Freactor",
    "Reven",
    "HQ",
    "Vexe",
    "Ceylon",
    "Antimatter Accelerator",
    "Squeezer",
    "Metro",
    "Factor",
    "En",
    "Coulus",
    "Worm",
    "Mitri",
    "Drain",
    "Buzzer",
    "Drippin",
    "Cruncher",
    "Sconer",
    "Dailin",
    "Kufus",
    "Tyonfus",
    "Tailar",
    "Tytanus",
    "Defender",
    "Inwig",
    "Litt",
};

int AITypeIndex(const char* type_name)
{
    if (type_name == nullptr)
        return -1;
    // A linear search in which the first case-insensitive match wins; an unknown name falls
    // through to -1.
    for (int i = 0; i < kAITypeCount; ++i)
        if (StrCmpNoCase(type_name, kAITypeNames[i]) == 0)
            return i;
    return -1;
}

void cAIParams::Set(int offset, const int32_t* values, int count)
{
    // Offset and count are in 32-bit words, so Set(kRepairMask, v, 49) fills the whole repair
    // mask.
    std::memcpy(values_ + offset, values, sizeof(int32_t) * static_cast<std::size_t>(count));
}

int32_t cAIParams::SearchMask(AIMaskType kind, const rts_object_c* object) const
{
    int offset = 0;
    switch (kind) {
    case AI_MASK_BUILD: offset = kBuildMask; break;
    case AI_MASK_REPAIR: offset = kRepairMask; break;
    case AI_MASK_SELL: offset = kSellMask; break;
    // The fifth block is never read here, so this kind always answers 0.
    case AI_MASK_FIFTH: return 0; // never set
    default:
        ErrorLog::Fatal("long cAIParams::SearchMask(AIMaskType MaskType, rts_object_c* ObjType) - Wrong Mask Type");
        return 0;
    }
    const int index = AITypeIndex(ai_type_name(object));
    // For a "Turret" object in the repair mask, index 13 reads word 98 + 13 = 111; an unlisted
    // type reads nothing and gives 0.
    return index < 0 ? 0 : values_[offset + index];
}

namespace {
bool listed(cList<CCountedString>& names, const char* name)
{
    for (cList<CCountedString>::Node* n = names.GetHead(); n != nullptr; n = n->next)
        if (*n->element == name)
            return true;
    return false;
}
} // namespace

bool cAIProtectionLists::IsLeftAlone(const rts_object_c* object)
{
    // The checks stop at the first hit, in this order: own name, class name, then type name.
    return listed(leave_alone_by_name, object->name.c_str()) ||
           listed(leave_alone_by_class, object->get_class_name()) || listed(leave_alone_by_type, ai_type_name(object));
}
