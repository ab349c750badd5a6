#pragma once
// rts_object_list_display_c (HUD element "OBJECT_LIST"): the selection as lines "<count> x <nickname>",
// one per prototype of the active side that has selected objects, in the side's class and prototype
// order. A left click on a line selects every object of that prototype instead; a right click drops
// them from the selection. While the pointer is over a line the list holds the pointer (the view's focus
// mode off) and consumes mouse events.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "world/window/Window.h"

class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class texture_font_c;

class rts_object_list_display_c : public rts_window_c {
public:
    // Takes the font (may be null: lines of no width and height).
    rts_object_list_display_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                              texture_font_c* font, float x, float y, float transparency);
    ~rts_object_list_display_c() override;

    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override { return !held_; }
    bool left_button_down() override { return !held_; }
    bool left_button_double_click() override { return !held_; }
    bool right_button_down() override { return !held_; }
    bool right_button_double_click() override { return !held_; }
    bool middle_button_down() override { return !held_; }
    bool middle_button_click() override { return !held_; }
    bool middle_button_double_click() override { return !held_; }
    bool left_button_click() override;
    bool right_button_click() override;

    const std::vector<std::string>& lines() const { return texts_; }
    int get_hovered() const { return hovered_; }

private:
    float line_height() const;

    rts_layout_c* level_;
    rts_environment_c* environment_;
    std::unique_ptr<texture_font_c> font_;
    float x_, y_, transparency_;
    std::vector<rts_object_c*> prototypes_;
    std::vector<std::string> texts_;
    std::vector<float> widths_;
    bool held_ = true;
    int hovered_ = -1;
};
