#pragma once
// rts_toolbar_c (HUD element "TOOLBAR"): six command buttons acting on the player's selected units, each a
// child object of the toolbar's scene in child order: 0 evasive tactics, 1 aggressive tactics (both for
// the selected Military units, then the acknowledge speech of the one with the highest class priority),
// 2 destroy, 3 sell ("Sell" when any was sold), 4 repair ("Repair"; the right button and, with Alt held,
// the repair hot key stop the repair: "Cancel"), 5 blast (the blast candidate, then its acknowledge
// speech). A button dims when its command has no target, lights up under the pointer and shows a fading
// tooltip box. The hot keys of actions 25 to 29 run buttons 0, 1, sell, repair and blast and consume
// the key; action 32 destroys and passes the key on.
//
// Every command is issued as a local user command; all but blast do nothing without selected units
// (the environment's unit array, state flag 4). While the pointer is over the toolbar it holds the
// pointer (the view's focus mode off) and consumes the mouse events. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/window/Window.h"

class geom_object_c;
class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_speech_c;
class rts_tooltip_box_c;
class scene_c;

class rts_toolbar_c : public rts_window_c {
public:
    enum button_e {
        BUTTON_EVASIVE,
        BUTTON_AGGRESSIVE,
        BUTTON_DESTROY,
        BUTTON_SELL,
        BUTTON_REPAIR,
        BUTTON_BLAST,
        BUTTON_COUNT
    };
    // Hot-key actions.
    static constexpr int kEvasiveAction = 25;
    static constexpr int kAggressiveAction = 26;
    static constexpr int kSellAction = 27;
    static constexpr int kRepairAction = 28;
    static constexpr int kBlastAction = 29;
    static constexpr int kDestroyAction = 32;

    struct config_t {
        scene_c* scene = nullptr; // owned; its children are the buttons
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
        rts_tooltip_box_c* tooltip = nullptr; // owned
        std::string tooltips[BUTTON_COUNT];
        rts_speech_c* sell_speech = nullptr; // owned cues "Sell", "Repair", "Cancel" (null: silent)
        rts_speech_c* repair_speech = nullptr;
        rts_speech_c* cancel_speech = nullptr;
        float dissolve_inactive = 0.0f, dissolve_active = 0.0f, dissolve_selected = 0.0f;
    };

    rts_toolbar_c(const char* name, rts_layout_c* level, rts_environment_c* environment, config_t config);
    ~rts_toolbar_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    // The tooltip, over the level's windows.
    void render_over(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override { return activity(); }
    bool left_button_down() override { return activity(); }
    bool right_button_down() override { return activity(); }
    bool middle_button_down() override { return activity(); }
    bool left_button_double_click() override { return activity(); }
    bool right_button_double_click() override { return activity(); }
    bool middle_button_double_click() override { return activity(); }
    bool middle_button_click() override { return activity(); }
    bool left_button_up() override { return release(); }
    bool right_button_up() override { return release(); }
    bool middle_button_up() override { return release(); }
    bool left_button_click() override { return click(false); }
    bool right_button_click() override { return click(true); }
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

    // Whether a button's command has a target now (false for an index beyond the six).
    bool is_available(int button) const;
    // The left-click command of a button, and the right-click one (only repair has one: stop repair).
    void run(int button);
    void run_right(int button);
    // Among all units of the environment, the selectable one with a positive value and an annihilator or
    // obliterator that has the highest class priority (the first on ties), whatever its charge; null for
    // none. It can blast only with its charge exactly 1.
    static rts_object_c* find_blast_candidate(const rts_environment_c* environment);

    scene_c* get_scene() const { return scene_.get(); }
    uint32_t get_button_count() const { return static_cast<uint32_t>(buttons_.size()); }
    geom_object_c* get_button(uint32_t i) const { return buttons_[i].object; }
    geom_object_c* get_hovered() const { return hovered_; }
    void set_hovered(geom_object_c* object) { hovered_ = object; }
    bool is_pointer_inside() const { return inside_; }
    bool is_alt_held() const { return alt_; }
    rts_tooltip_box_c* get_tooltip() const { return tooltip_.get(); }

protected:
    // The button under the pointer: the nearest hit of the ray through the pointer in the button scene.
    virtual geom_object_c* pick() const;

private:
    struct button_t {
        geom_object_c* object = nullptr;
        float end = 0.0f; // animation end as loaded
    };

    bool activity();
    bool release();
    bool click(bool right);
    int hovered_button() const;
    // Sets the tactics of the selected military units; answers whether there was any.
    bool set_tactics(bool aggressive);
    void play(rts_speech_c* cue);

    rts_layout_c* level_;
    rts_environment_c* environment_;
    config_t config_;
    std::unique_ptr<scene_c> scene_;
    std::unique_ptr<rts_tooltip_box_c> tooltip_;
    std::unique_ptr<rts_speech_c> sell_speech_, repair_speech_, cancel_speech_;
    std::vector<button_t> buttons_;
    geom_object_c* hovered_ = nullptr;
    float pointer_x_ = 0.5f, pointer_y_ = 0.5f;
    bool alt_ = false;
    bool inside_ = true;
    float now_ = 0.0f;
    float last_activity_ = 0.0f;
};
