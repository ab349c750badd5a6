// The callbacks of the sides: their funds and power, the active side, the counts of their allies and
// enemies, the products their builders offer, and the speeches of their characters (the level's queue
// of announcements, which the level's clock plays one after another).

#include <cstdint>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "levelmanager/ObjectPlacement.h"
#include "levelmanager/ScriptCallbacks.h"
#include "script/ScriptProcedure.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"
#include "world/sound/Speech.h"

namespace script_callbacks {

namespace {

// Counts the objects of a side whose alliance with the named side is `allied`, asked of the object's
// side; the enemies' count leaves portals out.
void CountAllied(CScriptArgumentList& list, void* result, uintptr_t userWord, bool allied)
{
    CArgs args(list);
    const rts_layout_c* level = Manager(userWord).GetLevel();
    const rts_species_c* side = level->find_species(args.Str());
    int32_t count = 0;
    ForEachObject(level, [&](const rts_environment_c*, const rts_object_c* o) {
        if (o->side == nullptr || o->side->is_ally(side) != allied || (!allied && o->has_class(OBJECT_PORTAL)))
            return;
        ++count;
    });
    *static_cast<int32_t*>(result) = count;
}

// The side whose character this is (a character does not name its side).
const rts_species_c* SideOfCharacter(const rts_layout_c* level, const rts_character_c* character)
{
    for (const auto& side : level->species())
        for (const auto& c : side->characters())
            if (c.get() == character)
                return side.get();
    return nullptr;
}

} // namespace

// ---- funds, power and the active side

void GetSpeciesFund(CScriptArgumentList&, void* result, uintptr_t userWord)
{
    const rts_species_c* side = Manager(userWord).GetLevel()->get_active_species();
    *static_cast<float*>(result) = side != nullptr ? static_cast<float>(side->get_fund()) : 0.0f;
}

void GetSpeciesFund2(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_species_c* side = Manager(userWord).GetLevel()->find_species(args.Str());
    *static_cast<float*>(result) = static_cast<float>(side->get_fund());
}

void SetSpeciesFund(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_species_c* side = Manager(userWord).GetLevel()->find_species(args.Str());
    side->set_fund(static_cast<double>(args.Long()));
}

void GetSpeciesEnergy(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    *static_cast<float*>(result) = 0.0f;
    *static_cast<float*>(result) = Manager(userWord).GetLevel()->find_species(args.Str())->get_power_balance();
}

void ActivateSpecies(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    level->set_active_species(level->find_species(args.Str()));
}

// ---- allies and enemies

void CountObjectsAlliesInAllEnv(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CountAllied(list, result, userWord, true);
}

void CountObjectsNOTAlliesInAllEnv(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CountAllied(list, result, userWord, false);
}

// ---- production

void SpecifyProducts(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    rts_object_c* prototype = FindPrototype(level, SObjectKind::Read(args, SObjectKind::kSideFirst));
    rts_environment_c* environment = level->find_environment(args.Str());
    if (environment->find_object_of_type(prototype) == nullptr)
        ErrorLog::Fatal("RTS", prototype->name.c_str(), "Could not find object!");

    // The list comes from the level's own script, also when a cut scene's script asks.
    auto* own = dynamic_cast<CScriptLevelManager*>(level->get_level_manager());
    const CScriptProcedure* procedure =
        own != nullptr ? own->GetScript().GetProgram()->FindProcedure("getListElement") : nullptr;
    if (procedure == nullptr || !ScriptDeclarationMatches(*procedure, "SSSl:l"))
        ErrorLog::Fatal("zle wekonanie internal procs <CLevelManager::specifyProducts>");
    std::vector<rts_object_c*> products;
    for (int32_t i = 0;; ++i) {
        CStr productSide, productClass, productType;
        int32_t index = i;
        int32_t answer = 0;
        if (!own->GetScript().CallProcedureArgs("getListElement", {&productSide, &productClass, &productType, &index},
                                                &answer))
            ErrorLog::Fatal("zle wekonanie internal procs <CLevelManager::specifyProducts>");
        if (answer == 0)
            break;
        products.push_back(FindPrototype(level, productSide.c_str(), productClass.c_str(), productType.c_str()));
    }
    // Every object of the prototype gets the options: a side's second factory of a kind builds as well.
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o->prototype == prototype->prototype)
            RebuildProducts(*o, products);
}

// ---- speech

void SendAnnouncement(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    rts_layout_c* level = Manager(userWord).GetLevel();
    const rts_species_c* side = level->find_species(args.Str());
    rts_character_c* character = side->find_character(args.Str());
    rts_speech_c* speech = character->speeches().find(args.Str());
    level->add_announcement(character, speech);
}

void getCurrPlaySpeech(CScriptArgumentList& list, void* result, uintptr_t userWord)
{
    CArgs args(list);
    const rts_layout_c* level = Manager(userWord).GetLevel();
    const rts_layout_c::announcement_t* current = level->get_current_announcement();
    if (current == nullptr) {
        *static_cast<int32_t*>(result) = 0;
        return;
    }
    const rts_species_c* side = SideOfCharacter(level, current->speaker);
    args.StrOut() = side != nullptr ? CStr(side->get_name().c_str()) : CStr("(None)");
    args.StrOut() = current->speaker != nullptr ? CStr(current->speaker->get_name().c_str()) : CStr("(None)");
    args.StrOut() = current->speech != nullptr ? CStr(current->speech->get_name().c_str()) : CStr("(None)");
    *static_cast<int32_t*>(result) = 1;
}

} // namespace script_callbacks
