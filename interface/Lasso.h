#pragma once
// rts_lasso_c (HUD element "LASSO"): selects units by dragging a rubber band with the left button, and
// with Alt held marks everything inside as targets and orders the selected military units to attack
// them at the release. It never consumes an event.
//
// The band is found in the world: the press remembers a far point on the pointer's ray; a drag begins
// once the current view direction differs from the direction to that point by more than 1.62 degrees.
// Without Shift or Alt the selection is replaced by what lies inside; Shift adds. Selection follows the
// band every update while the drag lasts. While dragging, the view's focus mode is off.
//
// Main thread only.

#include <memory>
#include <vector>

#include "base/math/Vector3.h"
#include "world/window/Window.h"

class geom_object_c;
class rts_environment_c;
class rts_object_c;
class scene_c;
class texture_font_c;

class rts_lasso_c : public rts_window_c {
public:
    // The cosine of the drag threshold angle.
    static constexpr float kDragCosine = 0.9995999932289124f;

    // Takes the scene (with the band in it as `band`), the font and the attack marker (in the
    // environment's scene); each may be null.
    rts_lasso_c(const char* name, rts_environment_c* environment, scene_c* scene, geom_object_c* band,
                texture_font_c* font, float text_x, float text_y, const float text_color[3], float text_transparency,
                geom_object_c* marker);
    ~rts_lasso_c() override;

    void activate() override;
    void deactivate() override;
    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool left_button_down() override;
    bool left_button_up() override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

    bool is_dragging() const { return dragging_; }
    // The counter text of the current mode ("%02d/%02d"), empty when nothing is inside.
    std::string counter_text() const;
    uint32_t shown_markers() const;

    // The box test: the object's projected position lies within the band's box and the clip range.
    bool inside(const rts_object_c* object) const;

private:
    bool any_target_inside() const;
    bool attack_possible() const;
    bool is_target(const rts_object_c* object, bool attack_mode, bool no_side_inside) const;

    rts_environment_c* environment_;
    std::unique_ptr<scene_c> scene_;
    geom_object_c* band_;
    std::unique_ptr<texture_font_c> font_;
    float text_x_, text_y_;
    float text_color_[3];
    float text_transparency_;
    std::vector<geom_object_c*> markers_;
    CVector3 anchor_{};
    bool dragging_ = false;
    int selectable_total_ = 0, target_total_ = 0, selectable_inside_ = 0, target_inside_ = 0;
    float anchor_x_ = 0.5f, anchor_y_ = 0.5f, pointer_x_ = 0.5f, pointer_y_ = 0.5f;
    float box_[4] = {};
    bool button_ = false, shift_ = false, alt_ = false;
};
