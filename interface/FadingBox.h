#pragma once
// The HUD's fading boxes. The build menu, the toolbar, the object tooltip, the quick-save message and the
// objective display share one timing rule: a box is shown from its start to its end (both included) and
// fades in over the first fade time and out over the last with sin^2; `fading_box::visibility` is that
// rule. A fade time of 0 (or less) means no fade: the box is fully there while shown.
//
// rts_tooltip_box_c is the tooltip of the build menu, the toolbar and the TOOLTIP element: a text beside
// the pointer on a box model of an overlay scene. It shows from the last pointer activity + delay for its
// showing time; the text stands at the pointer plus an offset, kept on the screen with the box's margins,
// and the box model (two units across in its own space) is placed and scaled around the text.
//
// Positions are screen units (0..1 of the client area, y down). Main thread only.

#include <memory>

class geom_object_c;
class scene_c;
class texture_font_c;
struct window_block_c;

namespace fading_box {

// The fade factor (0..1) at `now` of a box shown from `start` to `end` with fades of `fade` seconds;
// 0 outside [start, end]. The fade-in and the fade-out multiply where they overlap.
float visibility(float now, float start, float end, float fade);
// Whether the box is shown at `now` (start <= now <= end).
inline bool shown(float now, float start, float end) { return start <= now && now <= end; }

} // namespace fading_box

class rts_tooltip_box_c {
public:
    struct config_t {
        texture_font_c* font = nullptr;               // owned; null: no text, the box is sized for an empty text
        scene_c* scene = nullptr;                     // owned: "Tooltip Background" with "Tooltip Camera"; null: no box
        geom_object_c* box = nullptr;                 // "Tooltip Object", in the scene (may be null)
        float offset_x = 0.0f, offset_y = 0.0f;       // of the text from the pointer
        float transparency = 0.0f;                    // base transparency (0 opaque)
        float border_x = 0.0f, border_y = 0.0f;       // margins of the box around the text
        float delay = 0.0f, time = 0.0f, fade = 0.0f; // seconds
    };

    explicit rts_tooltip_box_c(const config_t& config);
    ~rts_tooltip_box_c();
    rts_tooltip_box_c(const rts_tooltip_box_c&) = delete;
    rts_tooltip_box_c& operator=(const rts_tooltip_box_c&) = delete;

    // Reads the box's parameters of an "AddWindow" block: the font keys and prefix + POSITION_X,
    // POSITION_Y, TRANSPARENCY, BACKGROUND, BACKGROUND_BORDER_X, BACKGROUND_BORDER_Y, DELAY, TIME and
    // FADE_TIME ("TOOLTIP_" for the build menu and the toolbar, "" for the TOOLTIP element).
    static std::unique_ptr<rts_tooltip_box_c> from_block(const window_block_c& block, const char* prefix);

    // The text's top-left corner for a pointer at (px, py) and a text of w x h: the pointer plus the
    // offset, clamped to [0, 1 - w - 2 border x] and [0, 1 - h - 2 border y] (0 when the text is wider
    // or taller than the screen allows).
    void place(float px, float py, float w, float h, float& x, float& y) const;
    // The visibility (1 - base transparency, times the fade) at `now` for a pointer last active at
    // `last_activity`; 0 while the box is not shown.
    float visibility(float now, float last_activity) const;
    // Draws the box and the text when it is shown and the text is not empty: the box scene and the text
    // (in `colour`, r g b) with the transparency 1 - (1 - curtain) x visibility. Answers whether it drew.
    bool render(float now, float last_activity, float px, float py, const char* text, const float* colour,
                float curtain);

    texture_font_c* get_font() const { return font_.get(); }
    scene_c* get_scene() const { return scene_.get(); }
    geom_object_c* get_box() const { return config_.box; }
    const config_t& get_config() const { return config_; }

private:
    config_t config_;
    std::unique_ptr<texture_font_c> font_;
    std::unique_ptr<scene_c> scene_;
};
