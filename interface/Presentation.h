#pragma once
// Three level windows that shape how a level is presented:
//   rts_curtain_c ("CURTAIN"): closes over the play view while a cut scene runs, setting the level's
//     curtain factor (0 open, 1 closed, eased with sin² over the fade time), and swallows the player's
//     input while closed. When it has opened again after a cut scene the level's announcements are dropped,
//     once: lines the mission queues later in play are kept.
//   rts_environment_selector_c ("ENVIRONMENT_SELECTOR"): shows which environments can be visited (the
//     current one, and those with something selectable) and switches between them by hot key.
//   rts_jukebox_c ("JUKEBOX"): crossfades from the level's music to its action soundtrack while
//     fighting goes on near the camera of the current environment.
//
// Scenes are owned and may be null. A fade time of 0 or less means no fade: the end state at once.
// Times are the frame times the level passes. Main thread only.

#include <cfloat>
#include <memory>

#include "world/window/Window.h"

class CSoundStream;
class rts_layout_c;
class scene_c;

class rts_curtain_c : public rts_window_c {
public:
    rts_curtain_c(const char* name, rts_layout_c* level, scene_c* scene, float fade_time);
    ~rts_curtain_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool mouse_wheel(float) override { return !closed_; }
    bool key_down(uint32_t) override { return !closed_; }
    bool key_hit(uint32_t) override { return !closed_; }
    bool left_button_down() override { return !closed_; }
    bool left_button_click() override { return !closed_; }
    bool left_button_double_click() override { return !closed_; }
    bool right_button_down() override { return !closed_; }
    bool right_button_click() override { return !closed_; }
    bool right_button_double_click() override { return !closed_; }
    bool middle_button_down() override { return !closed_; }
    bool middle_button_click() override { return !closed_; }
    bool middle_button_double_click() override { return !closed_; }

    bool is_closed() const { return closed_; }
    scene_c* get_scene() const { return scene_.get(); }

private:
    rts_layout_c* level_;
    std::unique_ptr<scene_c> scene_;
    float fade_time_;
    float change_time_ = -FLT_MAX;
    bool closed_ = false;
    bool dropped_ = true; // the announcements of the last opening were dropped (none before a change)
};

class rts_environment_selector_c : public rts_window_c {
public:
    rts_environment_selector_c(const char* name, rts_layout_c* level, scene_c* selector, scene_c* background,
                               int32_t environments, bool tweak);
    ~rts_environment_selector_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

private:
    bool may_enter(std::size_t index) const;

    rts_layout_c* level_;
    std::unique_ptr<scene_c> selector_;
    std::unique_ptr<scene_c> background_;
    int32_t environments_;
    bool tweak_;
    bool alt_held_ = false;
};

class rts_jukebox_c : public rts_window_c {
public:
    rts_jukebox_c(const char* name, rts_layout_c* level, float action_distance, float action_time, float fade_time);

    void deactivate() override;
    bool update(float time, float dt) override;

    float get_action_start() const { return action_start_; }
    float get_action_end() const { return action_end_; }
    // The soundtrack's share of the last update (0 music only, 1 action only).
    float get_factor() const { return factor_; }

    // A factor of 0 or less silences and stops the stream; a positive one sets its volume to the base
    // volume's amplitude times the factor and starts it.
    static void apply_volume(CSoundStream* stream, float base_db, float factor);

private:
    rts_layout_c* level_;
    float action_distance_;
    float action_time_;
    float fade_time_;
    float action_start_ = FLT_MAX;
    float action_end_ = -FLT_MAX;
    float factor_ = 0.0f;
};
