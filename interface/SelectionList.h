#pragma once
// rts_object_list_display_c (HUD element "OBJECT_LIST"): the selection as lines "<count> x <nickname>",
// one per prototype of the active side that has selected objects, in the side's class and prototype
// order, from the element's position down. A left click on a line selects every object of that
// prototype instead; a right click drops them from the selection. While the pointer is over a line the
// list holds the pointer (the view's focus mode off) and consumes mouse events.
//
// The lines stay inside the window: when the selection holds more kinds than there is room for below
// the position, the last line that fits reads "and N more kinds" and stands for the kinds left out, in
// the clicks as well (a left click selects every object of those kinds, a right click drops them). Each
// line is drawn over a dark outline of itself (interface/OutlinedText.h), so that it reads on any ground.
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
    // The kinds the last line stands for when the selection holds more than there is room for; empty
    // when every kind has a line of its own.
    const std::vector<rts_object_c*>& folded_kinds() const { return folded_; }
    // Where line i is drawn (screen units, its top-left corner).
    float line_x() const { return x_; }
    float line_y(std::size_t i) const;

private:
    float line_height() const;
    // Whether line i's objects include `prototype`.
    bool line_holds(int i, const rts_object_c* prototype) const;

    rts_layout_c* level_;
    rts_environment_c* environment_;
    std::unique_ptr<texture_font_c> font_;
    float x_, y_, transparency_;
    std::vector<rts_object_c*> prototypes_; // null for the line of the kinds left out
    std::vector<std::string> texts_;
    std::vector<float> widths_;
    std::vector<rts_object_c*> folded_;
    bool held_ = true;
    int hovered_ = -1;
};
