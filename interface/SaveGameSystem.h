#pragma once
// rts_save_game_system_c (level window "SAVE_GAME_SYSTEM"): the quick save (hot-key row 44) and quick
// load (row 45) of a single-player level, the load of the savegame a level was started from, and the
// level-start record of the savegame catalogue. While it saves or loads it shows a short message over a
// background scene; the work runs once the message has fully faded in, so that it is on screen meanwhile.
//
// A quick save writes "<side>_<level + 1, two digits>.sav" ("earth_forces" for side 0, "daemons" for any
// other) into the application folder and records it under "<prefix> <objective title> hh:mm:ss"; every
// older record naming that file is removed first, so the catalogue never holds two records of one file.
// The descriptions are made to fit the settings' savegame names (a long objective title is shortened),
// so that a record reads back after a restart as it was made: the level-start record of a level started
// again then replaces the one it made before. They are shortened further where the screens' lists would
// cut them (the setup record knows the lists), so that a quick save's time stays in sight.
// The player who leaves the level (or closes the program) while the save message is still fading in gets
// the save at that moment, of the game as it stands, since an ended level is not saved and the pending
// save would be dropped; a pending load is dropped. A level ended by its outcome drops both.
//
// A save or load that fails (disk full, folder missing, damaged file) is warned about with its report and
// play goes on: a failed save adds no record and keeps the record's file name, a failed load keeps the
// running level.
//
// A record the menus' save screen named (awaiting its file) for this level's side and number is written
// at the level's start, when the level-start record is made, to "menu_<name>.sav"; loading it later gives
// back the game as the level started. A notice the shell left in the game-setup record (a failure the
// player would not see otherwise) is shown once, like a failure, as soon as the level shows its side.
//
// Font and background are owned and may be null. Times are the frame times the level passes. Main thread
// only.

#include <cfloat>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/strings/CStr.h"
#include "world/window/Window.h"

class CNetCommandFront;
class CSavegameCatalogue;
class rts_layout_c;
class scene_c;
class texture_font_c;

class rts_save_game_system_c : public rts_window_c {
public:
    struct config_t {
        texture_font_c* font = nullptr;
        float x = 0.5f, y = 0.5f, transparency = 0.0f;
        scene_c* background = nullptr;
        float fade_time = 0.0f;
        std::string quick_save_text, quick_load_text;
        std::string auto_save_prefix, quick_save_prefix;
    };

    rts_save_game_system_c(const char* name, rts_layout_c* level, CNetCommandFront* hook, CSavegameCatalogue* setup,
                           const config_t& config);
    ~rts_save_game_system_c() override;

    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool key_hit(uint32_t code) override;
    // Writes a pending allowed quick save now, drops a pending load, and fades the message out.
    void leaving() override;

    bool may_save() const;
    bool may_load() const;
    // prefix + " " + the current objective's first line without surrounding blanks + suffix; prefix +
    // suffix when that line is empty. Fitted to the settings' savegame names and to what the screens'
    // lists show (fitted_description with the setup record's savegame_name_shows).
    std::string describe(const std::string& prefix, const std::string& suffix = "") const;
    // prefix + " " + title + suffix (prefix + suffix for an empty title) within SAVEGAME_NAME_BYTES and,
    // when `shows` is given, shown whole by it: a title that does not fit is cut at a character boundary,
    // without the blanks before the cut, and ends in "..." (prefix and suffix stay whole); when not even
    // a character of it fits, the title is left out, and what is still too long for the bytes is cut.
    static std::string fitted_description(const std::string& prefix, const std::string& title,
                                          const std::string& suffix,
                                          const std::function<bool(const std::string&)>& shows = nullptr);
    // "earth_forces_03.sav" and the like.
    static std::string file_name(uint32_t side, uint32_t level);
    // " hh:mm:ss" of whole seconds.
    static std::string time_suffix(double seconds);
    // The file a record the save screen named is written to: "menu_<name>.sav", numbered where another
    // record names that file already.
    static std::string awaiting_file_name(const CSavegameCatalogue& setup, std::size_t index);

    float get_message_start() const { return message_start_; }
    // The message shown: the save or load message, or the failure that replaced it.
    const std::string& get_shown_text() const { return shown_text_; }
    float get_message_end() const { return message_end_; }
    // The message's visibility at `now` before the curtain (0 when not shown).
    float visibility(float now) const;

private:
    void save();
    void load();
    // Writes the file of every record the save screen named for this level's side and number.
    void write_awaiting_saves();
    // Puts a failure on screen for a few seconds (in place of the save or load message when one is up).
    void show_failure(const std::string& text);

    rts_layout_c* level_;
    CNetCommandFront* hook_;
    CSavegameCatalogue* setup_;
    std::unique_ptr<texture_font_c> font_;
    float x_, y_, transparency_;
    std::unique_ptr<scene_c> background_;
    float fade_time_;
    std::string quick_save_text_, quick_load_text_, shown_text_;
    std::string auto_save_prefix_, quick_save_prefix_;
    float current_time_ = 0.0f;
    float message_start_ = FLT_MAX;
    float message_end_ = -FLT_MAX;
    bool start_record_pending_ = true;
    bool start_load_pending_ = true;
    bool save_pending_ = false;
    bool load_pending_ = false;
};
