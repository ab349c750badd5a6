#pragma once
// rts_console_c (window kind "CONSOLE"): a one-line command console over the running level, opened and
// closed with the key left of "1" (virtual key 192). It keeps a current path through the level's
// members, written like a folder path ("\" the level, "\VAV\" a side, "\Moon\" an environment,
// "\Moon\Tank\" an object in it). An entered line either runs a data file in the context of the member
// that path + line names, or, when no file runs, changes the path. Entered lines scroll above the
// input line.
//
// Running (run_console_file): a text without "\" is run by the member as a file of its own kind
// (LAYOUT for the level, ENVIRONMENT for an environment, SPECIES, CHARACTER, OBJECT_CLASS, OBJECT); a
// text "head\rest" goes on with rest in the member's child named head (the level: its sides, then its
// object prototypes, then its environments; a side: its characters, then its object classes; a class
// and an environment: their objects; an object runs rest as its own file). A runner answers false
// without a report when the name is no file (asked of the file layer) or when the file's first command
// is not one of its kind; an unknown command later in the file stays fatal, and so do the reader's own
// reports.
//
// Keys: while open every key event is consumed; while closed all pass except the toggle key's hit. A
// path that cannot be (climbing above the level, a dot followed by a letter) is shown as the console
// line "Invalid path!" and the path is kept.
//
// Main thread only. Nothing of the console survives the level.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/Vector3.h"
#include "base/strings/CCountedString.h"
#include "world/window/Window.h"

class rts_character_c;
class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_object_class_c;
class rts_species_c;
class texture_font_c;

class rts_console_c : public rts_window_c {
public:
    static constexpr uint32_t kToggleKey = 192; // the key left of "1"
    static constexpr uint32_t kBackquote = 96;  // the character the toggle key types

    // `font` is owned (may be null: nothing is drawn). Position in screen fractions; colour 0..1;
    // transparencies 0..1 (scrolled lines, input line); the cursor pulses `flash_frequency` times a
    // second; `lines` counts the input line and at most lines - 1 scrolled lines.
    rts_console_c(const char* name, rts_layout_c* level, texture_font_c* font, float x, float y, const CVector3& colour,
                  float inactive_transparency, float active_transparency, float flash_frequency, int32_t lines);
    ~rts_console_c() override;

    void render(float time, float dt, float curtain) override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;
    bool key_char(uint32_t code) override;

    // Runs the input line (nothing for an empty one).
    void execute_line();
    // Changes the path by `argument` (absolute, appended, or climbing by runs of dots); the path always
    // ends in "\". An impossible path adds the line "Invalid path!" and keeps the path.
    void change_path(const char* argument);

    // The file runners, each answering whether a file ran (see above).
    static bool run_console_file(rts_layout_c* level, const char* text);
    static bool run_console_file(rts_species_c* side, const char* text);
    static bool run_console_file(rts_character_c* character, const char* text);
    static bool run_console_file(rts_object_class_c* object_class, const char* text);
    static bool run_console_file(rts_environment_c* environment, const char* text);
    static bool run_console_file(rts_object_c* object, const char* text);

    bool is_open() const { return open_; }
    const CCountedString& get_path() const { return path_; }
    const CCountedString& get_input() const { return input_; }
    int32_t get_cursor() const { return cursor_; }
    int32_t get_history_index() const { return history_index_; }
    const std::vector<CCountedString>& history() const { return history_; }
    const std::vector<CCountedString>& scroll_lines() const { return scroll_lines_; }

private:
    // The history entry counted from the newest by the (negative) history index, or an empty input.
    void show_history();

    rts_layout_c* level_;
    std::unique_ptr<texture_font_c> font_;
    float x_;
    float y_;
    float colour_[3];
    float inactive_transparency_;
    float active_transparency_;
    float flash_frequency_;
    int32_t lines_;
    CCountedString path_;
    CCountedString input_;
    int32_t cursor_ = 0;
    std::vector<CCountedString> history_;
    int32_t history_index_ = 0; // 0 = not browsing; -k = the k-th newest entry is shown
    std::vector<CCountedString> scroll_lines_;
    bool open_ = false;
    std::string shown_; // path + input as drawn, kept to draw without allocating per frame
};
