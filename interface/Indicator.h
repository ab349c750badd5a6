#pragma once
// rts_indicator_c (HUD element "INDICATOR"): over every selected unit and the unit under the pointer it
// draws the unit's status: energy, resource load and charge bars, the tactics icon, its side's emblem and
// the team number on a plate; over every unit under repair the repair icon. All are models of one overlay scene,
// re-placed and drawn once per unit, sized with the unit's projected radius, the bars' drawn width kept
// within 12 % of the screen width.
//
// The models and the font are optional (null: not drawn). Main thread only.

#include <memory>
#include <vector>

#include "world/window/Window.h"

class geom_object_c;
class rts_environment_c;
class rts_object_c;
class scene_c;
class texture_font_c;

class rts_indicator_c : public rts_window_c {
public:
    struct config_t {
        scene_c* scene = nullptr; // owned; the models below are in it
        float place = 0.0f, scale = 0.0f;
        geom_object_c* repair = nullptr;
        float repair_scale_max = 0.0f;
        geom_object_c* energy = nullptr;
        float energy_y = 0.0f;
        geom_object_c* resource = nullptr;
        float resource_y = 0.0f;
        geom_object_c* charge = nullptr;
        float charge_y = 0.0f;
        geom_object_c* evasive = nullptr;
        geom_object_c* aggressive = nullptr;
        float tactics_x = 0.0f, tactics_y = 0.0f, tactics_scale = 0.0f;
        texture_font_c* font = nullptr; // owned
        float team_x = 0.0f, team_y = 0.0f, team_transparency = 0.0f;
        geom_object_c* plate = nullptr;
        float border_x = 0.0f, border_y = 0.0f;
        std::vector<geom_object_c*> icons; // the emblem models, index = emblem number - 1 (null: none)
        float icon_x = 0.0f, icon_y = 0.0f, icon_scale = 0.0f;
    };

    rts_indicator_c(const char* name, rts_environment_c* environment, const config_t& config);
    ~rts_indicator_c() override;

    void render(float time, float dt, float curtain) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

    uint32_t get_drawn() const { return drawn_; }

protected:
    virtual rts_object_c* pointed() const;

private:
    void draw_scene(float time);
    void bar(geom_object_c* model, float row, float x, float b, float size, float value);
    // The energy bar's drawn width, as a fraction of the screen width, per unit of size.
    float bar_width_per_size();

    rts_environment_c* environment_;
    config_t config_;
    std::unique_ptr<scene_c> scene_;
    std::unique_ptr<texture_font_c> font_;
    uint32_t drawn_ = 0;
    float model_width_ = 0.0f; // the energy bar model's width (0: not yet measured)
};
