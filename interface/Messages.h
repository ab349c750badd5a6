#pragma once
// The level windows that put the story and the game's messages on screen as text:
//   rts_announcement_system_c ("ANNOUNCEMENT_SYSTEM"): the subtitles of the speech the level's
//     announcement queue plays, with the speaker's name and portrait, typed out page by page: a cut
//     scene's as the curtain closes (fading, text and voice, as it opens again), and what is said in
//     play at once.
//   rts_objective_display_c ("OBJECTIVE_DISPLAY"): the level's current objective, shown at once for a
//     while whenever it changes or on request (hot-key row 31), dismissed early by input after its remain
//     time; once away it comes back after its delay without input.
//   rts_short_message_system_c ("SHORT_MESSAGE_SYSTEM"): the last lines of every visitable environment's
//     speech log, time-stamped, flashing when new, each over a dark outline that flashes with it.
//
// Announcement times and message arrivals are tick times, so both are compared with the level's tick
// clock (which stands still while the game is paused), not with the frame time. A fade time of 0 means no
// fade; a flash frequency of 0 means no flashing.
//
// Page layout: words are measured with the font; a blank after which the next word would pass the width
// becomes a soft break (13), a word wider than the width is broken where it overflows (10; at least one
// character per line), line feeds stay. Pages end after the given number of lines or at an empty line;
// lines are left-aligned.
//
// Fonts and scenes are owned and may be null. Main thread only.

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "base/math/Vector3.h"
#include "world/window/Window.h"

class geom_object_c;
class rts_layout_c;
class rts_speech_c;
class scene_c;
class texture_font_c;

namespace text_pages {

// The text wrapped to the width (screen units); soft breaks are written as `soft`.
std::string wrap(const texture_font_c* font, const std::string& text, float width, char soft);
// The wrapped text cut into pages of at most `lines` lines (at least 1), each page's lines joined by line
// feeds.
void paginate(const std::string& wrapped, int lines, std::vector<std::string>& pages);
// Characters (not bytes) of a multibyte text.
std::size_t count_characters(const std::string& text);

} // namespace text_pages

class rts_announcement_system_c : public rts_window_c {
public:
    struct layout_t {
        float x = 0.0f, y = 0.0f, width = 1.0f;
        int32_t lines = 1;
        CVector3 colour{1.0f, 1.0f, 1.0f};
        float transparency = 0.0f;
    };
    struct config_t {
        scene_c* scene = nullptr; // "Announcement System"
        texture_font_c* font = nullptr;
        float name_x = 0.0f, name_y = 0.0f;
        CVector3 name_colour{1.0f, 1.0f, 1.0f};
        float name_transparency = 0.0f;
        layout_t personal, impersonal;
        int32_t tail = 0;
        float speed = 0.0f, fade_time = 0.0f;
    };

    rts_announcement_system_c(const char* name, rts_layout_c* level, const config_t& config);
    ~rts_announcement_system_c() override;

    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;

    const std::vector<std::string>& pages() const { return pages_; }
    const std::string& speaker_name() const { return name_; }
    // The speech whose text the last render drew; null when it drew none.
    const rts_speech_c* shown_speech() const { return shown_; }
    // The per-character transparencies of the page the last render drew (while shown_speech() is set).
    const std::vector<float>& shown_transparencies() const { return transparencies_; }
    // The page shown at `now` and its span; -1 for none.
    int page_at(float now, float& page_start, float& page_end) const;
    // Fills the per-character transparencies of a page revealed at `now` (g: the page's visibility, c the
    // curtain factor).
    void reveal(const std::string& page, float page_start, float now, float g, float c, float base,
                std::vector<float>& out) const;

private:
    rts_layout_c* level_;
    config_t c_;
    std::unique_ptr<scene_c> scene_;
    std::unique_ptr<texture_font_c> font_;
    geom_object_c* portrait_ = nullptr;
    std::string name_;
    std::vector<std::string> pages_;
    rts_speech_c* speech_ = nullptr;
    const rts_speech_c* shown_ = nullptr;
    float start_ = FLT_MAX;
    float end_ = -FLT_MAX;
    std::vector<float> colours_, transparencies_;
};

class rts_objective_display_c : public rts_window_c {
public:
    struct config_t {
        texture_font_c* font = nullptr;
        float x = 0.0f, y = 0.0f, width = 1.0f, transparency = 0.0f;
        scene_c* background = nullptr;
        float delay = 0.0f, time = 0.0f, remain_time = 0.0f, fade_time = 0.0f;
    };

    rts_objective_display_c(const char* name, rts_layout_c* level, const config_t& config);
    ~rts_objective_display_c() override;

    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float) override { return dismiss(); }
    bool left_button_down() override { return dismiss(); }
    bool left_button_up() override { return dismiss(); }
    bool left_button_click() override { return dismiss(); }
    bool left_button_double_click() override { return dismiss(); }
    bool right_button_down() override { return dismiss(); }
    bool right_button_up() override { return dismiss(); }
    bool right_button_click() override { return dismiss(); }
    bool right_button_double_click() override { return dismiss(); }
    bool middle_button_down() override { return dismiss(); }
    bool middle_button_up() override { return dismiss(); }
    bool middle_button_click() override { return dismiss(); }
    bool middle_button_double_click() override { return dismiss(); }
    bool key_down(uint32_t) override { return dismiss(); }
    bool key_up(uint32_t) override { return dismiss(); }
    bool key_hit(uint32_t code) override;

    bool is_visible() const { return visible_; }
    bool is_pending() const { return pending_; }
    const std::string& text() const { return text_; }
    // Whether the last render drew the objective's text (not wholly transparent).
    bool is_shown() const { return shown_; }

private:
    void check();
    bool dismiss();

    rts_layout_c* level_;
    config_t c_;
    std::unique_ptr<texture_font_c> font_;
    std::unique_ptr<scene_c> background_;
    int32_t last_index_ = -1;
    std::string text_;
    bool pending_ = false;
    bool visible_ = false;
    bool shown_ = false;
    float current_time_ = 0.0f;
    // When the showing begins: the show start plus the delay, kept as one time so that an objective
    // shown at once is visible at once however large the delay (now - delay + delay need not be now).
    float showing_from_ = 0.0f;
    float pointer_x_ = 0.5f, pointer_y_ = 0.5f;
};

class rts_short_message_system_c : public rts_window_c {
public:
    struct config_t {
        texture_font_c* font = nullptr;
        float x = 0.0f, y = 0.0f;
        CVector3 colour{1.0f, 1.0f, 1.0f};
        float transparency = 0.0f;
        int32_t lines = 0;
        float line_space = 0.0f, environment_space_x = 0.0f, environment_space_y = 0.0f;
        float flash_frequency = 0.0f, flash_time = 0.0f;
    };

    rts_short_message_system_c(const char* name, rts_layout_c* level, const config_t& config);
    ~rts_short_message_system_c() override;

    void render(float time, float dt, float curtain) override;
    // A message's visibility at tick time `now` for its arrival.
    float visibility(float now, float arrival) const;

private:
    rts_layout_c* level_;
    config_t c_;
    std::unique_ptr<texture_font_c> font_;
    std::string line_;
};
