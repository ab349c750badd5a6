#pragma once
// rts_tooltip_c (HUD element "TOOLTIP"): the nickname of the object under the pointer in its side's colour,
// in the fading tooltip box beside the pointer (shown from the last pointer activity + delay for its
// showing time). Objects without a side, shots and beams and destroyed objects get none. Main thread
// only.

#include <memory>

#include "interface/FadingBox.h"
#include "world/window/Window.h"

class rts_environment_c;
class rts_object_c;

class rts_tooltip_c : public rts_window_c {
public:
    // Takes the box (may be null: nothing is drawn).
    rts_tooltip_c(const char* name, rts_environment_c* environment, std::unique_ptr<rts_tooltip_box_c> box);
    ~rts_tooltip_c() override;

    bool update(float time, float dt) override;
    // Over the level's windows, as every tooltip.
    void render_over(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float) override { return touched(); }
    bool left_button_down() override { return touched(); }
    bool left_button_up() override { return touched(); }
    bool left_button_click() override { return touched(); }
    bool left_button_double_click() override { return touched(); }
    bool right_button_down() override { return touched(); }
    bool right_button_up() override { return touched(); }
    bool right_button_click() override { return touched(); }
    bool right_button_double_click() override { return touched(); }
    bool middle_button_down() override { return touched(); }
    bool middle_button_up() override { return touched(); }
    bool middle_button_click() override { return touched(); }
    bool middle_button_double_click() override { return touched(); }

    // The object whose name would show, or null.
    rts_object_c* subject() const;
    bool drew_last_frame() const { return drew_; }

protected:
    // The environment's pointed object.
    virtual rts_object_c* pointed() const;

private:
    bool touched()
    {
        last_activity_ = current_time_;
        return true;
    }

    rts_environment_c* environment_;
    std::unique_ptr<rts_tooltip_box_c> box_;
    float current_time_ = 0.0f;
    float last_activity_ = 0.0f;
    float pointer_x_ = 0.5f, pointer_y_ = 0.5f;
    bool drew_ = false;
};
