// Arbitrary bytes as a savegame text read into a small level: a side "Red" with a computer opponent
// (its data made for the level's environment and switched on, as a mission script does), an
// environment "Field" with the simulation world, and the level's prototypes "Tank" (of Red), "Rock" and
// "Shell" (a missile), made in the order of the savegame tests so that their savegames (the seeds) name
// the same ids (SavegameHarnessLevelTest builds this very level for the seeds with running worlds and
// plans). With the world and the opponent in place the reader checks and reads the World and
// OpponentPlans lines as the game does, where a level without them passes over those lines. A text the
// reader accepts is written out again. The whole input is the text; a refused text is an orderly end,
// as is a fatal report.

#include <string>

#include "ai/ComputerOpponent.h"
#include "fuzz/EngineFuzzSupport.h"
#include "fuzz/FuzzSupport.h"
#include "simulation/World.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > brkfuzz::kMaxInput)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Every environment made from here on has the simulation world, every side a computer opponent:
    // registered once, for the process.
    static const bool registered = [] {
        simulation::register_world_maker();
        computer_opponent::register_maker();
        return true;
    }();
    (void)registered;
    brkfuzz::null_renderer_c renderer;
    rts_layout_c level("Test", &renderer, nullptr, nullptr, nullptr, nullptr, "");
    auto* red = new rts_species_c("Red", &level);
    level.add_species(red);
    auto* field = new rts_environment_c("Field", &level, &renderer, nullptr, nullptr);
    level.add_environment(field);
    auto* tank = new rts_object_c("Tank", &level, red);
    auto* rock = new rts_object_c("Rock", &level);
    auto* shell = new rts_object_c("Shell", &level, red);
    shell->class_flags = OBJECT_MISSILE;
    for (rts_object_c* prototype : {tank, rock, shell})
        level.add_object(prototype);
    cAIOpponent& opponent = *computer_opponent::of(red);
    opponent.CreateEnvData();
    opponent.Init();
    brkfuzz::Guarded([&] {
        if (!load_savegame_text(level, text, "fuzz.sav").has_value()) {
            std::string again;
            build_savegame_text(level, again);
        }
    });
    // The level's objects go back to their pools before the level deletes the prototypes.
    for (const auto& environment : level.environments())
        while (rts_object_c* o = environment->get_head()) {
            environment->remove_object(o);
            o->state_flags &= ~OBJECT_STATE_ACTIVE;
            o->release();
        }
    return 0;
}
