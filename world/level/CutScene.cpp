/*
 * Runs a cut scene's level manager through its Init, Idle and Done calls, guarded by a running
 * flag so that repeated start or stop calls do nothing and a stopped scene's update answers true.
 */
#include "world/level/CutScene.h"

#include "world/hooks/GameHooks.h"

rts_cut_scene_c::rts_cut_scene_c(const char* name, rts_layout_c* level, CNetCommandFront* hook,
                                 CSavegameCatalogue* setup, const char* script_path)
    : name_(name), level_manager_(world_hooks::make_level_manager(level, script_path, hook, setup))
{}

rts_cut_scene_c::~rts_cut_scene_c() = default;

void rts_cut_scene_c::start()
{
    if (running_)
        return;
    running_ = true;
    if (level_manager_)
        level_manager_->Init();
}

void rts_cut_scene_c::stop()
{
    if (!running_)
        return;
    if (level_manager_)
        level_manager_->Done();
    running_ = false;
}

bool rts_cut_scene_c::update(float time, float dt)
{
    // A stopped scene answers true, so the level's step loop never takes it for finished.
    if (!running_)
        return true;
    // A scene without a script (no level manager registered) has nothing to play.
    return level_manager_ && level_manager_->Idle(time, dt) == 0;
}
