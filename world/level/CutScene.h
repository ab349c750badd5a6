#pragma once
// rts_cut_scene_c: a scripted scene of a level, a named script run by its own level manager while the
// normal game pauses its decisions. The LAYOUT command "AddCutScene" makes cut scenes; the level keeps
// one current cut scene at most and steps every cut scene on its 0.2-second level-manager steps.
//
// Idle -> start (the level makes it current) -> running -> its script finishes (update answers false)
// -> the level clears its current cut scene, which stops it -> idle. Main thread only.

#include <memory>

#include "base/strings/CCountedString.h"

class CLevelManager;
class CNetCommandFront;
class CSavegameCatalogue;
class rts_layout_c;

class rts_cut_scene_c {
public:
    // Makes the level manager over the script through the registered maker.
    rts_cut_scene_c(const char* name, rts_layout_c* level, CNetCommandFront* hook, CSavegameCatalogue* setup,
                    const char* script_path);
    ~rts_cut_scene_c();
    rts_cut_scene_c(const rts_cut_scene_c&) = delete;
    rts_cut_scene_c& operator=(const rts_cut_scene_c&) = delete;

    // When not running: running, and the script's "Init" runs.
    void start();
    // When running: the script's "Done" runs, and not running.
    void stop();
    // True when not running; when running, the script's "Idle" runs with (time, dt) and a non-zero
    // answer (the script has finished) answers false. A running scene without a level manager answers
    // false.
    bool update(float time, float dt);

    const CCountedString& get_name() const { return name_; }
    bool is_running() const { return running_; }
    CLevelManager* get_level_manager() const { return level_manager_.get(); }

private:
    CCountedString name_;
    std::unique_ptr<CLevelManager> level_manager_;
    bool running_ = false;
};
