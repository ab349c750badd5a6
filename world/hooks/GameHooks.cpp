/*
 * Keeps the registered level-manager and opponent makers in two file-scope pointers, and each make
 * function forwards its arguments to the matching maker. Without a level-manager maker, a warning
 * is logged and null is answered. Without an opponent maker, null is answered silently.
 */
#include "world/hooks/GameHooks.h"

#include "base/errors/ErrorLog.h"

namespace {
level_manager_maker_fn g_level_manager_maker = nullptr;
ai_maker_fn g_ai_maker = nullptr;
} // namespace

namespace world_hooks {

void register_level_manager_maker(level_manager_maker_fn maker) { g_level_manager_maker = maker; }

void register_ai_maker(ai_maker_fn maker) { g_ai_maker = maker; }

CLevelManager* make_level_manager(rts_layout_c* level, const char* script_path, CNetCommandFront* hook,
                                  CSavegameCatalogue* setup)
{
    if (g_level_manager_maker == nullptr) {
        ErrorLog::Warn("RTS", script_path, "No level manager registered!");
        return nullptr;
    }
    return g_level_manager_maker(level, script_path, hook, setup);
}

cAI* make_ai(rts_layout_c* level, rts_species_c* side)
{
    return g_ai_maker != nullptr ? g_ai_maker(level, side) : nullptr;
}

} // namespace world_hooks
