/*
 * Keeps one registered world maker and builds each environment's world through it, falling back to
 * a new idle world when none is registered.
 */
#include "world/environment/WorldSimulation.h"

namespace {
world_maker_fn g_world_maker = nullptr;
}

namespace world_simulation {

void register_world_maker(world_maker_fn maker) { g_world_maker = maker; }

rts_world_c* make_world(rts_environment_c* environment)
{
    return g_world_maker != nullptr ? g_world_maker(environment) : new rts_idle_world_c();
}

} // namespace world_simulation
