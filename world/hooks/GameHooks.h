#pragma once
// The interfaces through which the world model calls the subsystems above it, and the table of their
// makers. The world owns the table; the level-manager library and the computer-opponent library each
// register their maker with one call, which the application shell makes at start-up (see
// app/startup/Startup.h) and every test that needs it makes itself.
//
//   CLevelManager  the mission script of a level or of a cut scene (made by the LAYOUT command
//                  "LevelManager" and by every cut scene)
//   cAI            the computer opponent of a side (made by every side)
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class CNetCommandFront;
class CSavegameCatalogue;
class rts_layout_c;
class rts_species_c;

class rts_exact_reader_c;
class rts_exact_writer_c;

class CLevelManager {
public:
    virtual ~CLevelManager() = default;
    // Runs the script procedure "Init" (the level's activation; a cut scene's start).
    virtual void Init() = 0;
    // Runs "Done" (the level's deactivation; a cut scene's stop).
    virtual void Done() = 0;
    // Runs "Idle" with (time, step) and answers its result: 0 while the script goes on; otherwise the
    // level's outcome, or for a cut scene the end of the scene.
    virtual int32_t Idle(float time, float step) = 0;
    // Appends the values of the script's "Save" procedure (20 result slots).
    virtual void Save(std::vector<float>& values) = 0;
    // Calls "Load" with the values as its 20 arguments.
    virtual void Load(const std::vector<float>& values) = 0;
    // The two words of the script's random numbers, for the savegame; false when it keeps none.
    virtual bool GetRandomState(uint32_t (&)[2]) const { return false; }
    virtual void SetRandomState(const uint32_t (&)[2]) {}
    // The script's plain global variables as savegame words (ExactState.h: name, type, value each), so
    // that a loaded script goes on with the timers and memories it had; LoadGlobals sets those whose
    // name and type still match and answers false when the words do not read.
    virtual void SaveGlobals(rts_exact_writer_c&) const {}
    virtual bool LoadGlobals(rts_exact_reader_c&) { return true; }
    // Whether LoadGlobals reads these words whole, without setting anything (a savegame is checked before
    // the level is emptied).
    virtual bool GlobalsFit(const std::vector<std::string>&) const { return true; }
};

class cAI {
public:
    virtual ~cAI() = default;
    // One step of the side's computer opponent at this tick time; the side decides when it runs.
    virtual void Update(float time) = 0;
    // The build orders this opponent gave that the factory refused, so far (the host's bookkeeping, not
    // world state: an opponent thinks on one machine of a session).
    virtual uint32_t RefusedOrders() const { return 0; }
    // The opponent's two random words, for the savegame; false when it keeps none.
    virtual bool GetRandomWords(uint32_t (&)[2]) const { return false; }
    virtual void SetRandomWords(const uint32_t (&)[2]) {}
    // The opponent's plans word for word (ExactState.h): its counters, the sides' standing, and per
    // environment its tasks and groups. ReadExact replaces them when every word reads; false, with the
    // plans left as they were, when the words do not read (cut short, one that does not fit or is left
    // over, a task of no class there is) or hold plans for an environment the opponent keeps no data for
    // (its script has not set it up). FitsExact only answers whether ReadExact would take the words.
    virtual void WriteExact(rts_exact_writer_c&) const {}
    virtual bool FitsExact(rts_exact_reader_c&) { return true; }
    virtual bool ReadExact(rts_exact_reader_c&) { return true; }
};

// Loads and compiles the script at `script_path` and binds its callbacks; hook and setup may be null.
using level_manager_maker_fn = CLevelManager* (*)(rts_layout_c* level, const char* script_path, CNetCommandFront* hook,
                                                  CSavegameCatalogue* setup);
using ai_maker_fn = cAI* (*)(rts_layout_c* level, rts_species_c* side);

namespace world_hooks {

// A null maker clears the entry; a second registration replaces the first.
void register_level_manager_maker(level_manager_maker_fn maker);
void register_ai_maker(ai_maker_fn maker);

// A level manager from the registered maker. Without one (a program built without the level-manager
// library) the warning "No level manager registered!" (module "RTS", the script as location) and none:
// the level runs without its script, and a cut scene without one ends at its first step.
CLevelManager* make_level_manager(rts_layout_c* level, const char* script_path, CNetCommandFront* hook,
                                  CSavegameCatalogue* setup);
// A computer opponent from the registered maker; null when none is registered (a side then has no
// computer opponent).
cAI* make_ai(rts_layout_c* level, rts_species_c* side);

} // namespace world_hooks
