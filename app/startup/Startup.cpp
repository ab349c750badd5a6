/*
 * Runs each library's registration function once per call, in a fixed order: import, effect and
 * grid-dot readers, interface windows, then the opponent, world and level-manager makers.
 */
#include "app/startup/Startup.h"

#include "ai/ComputerOpponent.h"
#include "engine/raytest/GridDotReaders.h"
#include "engine/sprite/EffectReaders.h"
#include "import/ImportReaders.h"
#include "interface/InterfaceWindows.h"
#include "levelmanager/LevelManager.h"
#include "simulation/World.h"

namespace startup {

void register_all()
{
    import_readers::register_all();
    register_effect_readers();
    register_grid_dot_readers();
    interface_windows::register_all();
    computer_opponent::register_maker();
    simulation::register_world_maker();
    level_manager::register_maker();
}

} // namespace startup
