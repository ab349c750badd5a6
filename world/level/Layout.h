#pragma once
// rts_layout_c: one running level. It owns everything its "LAYOUT" file creates (environments, sides,
// object prototypes, in-game windows, cut scenes, the level manager, the soundtrack), advances the game
// in fixed ticks, renders each frame and routes the player's input. The application shell makes one
// per game, loads its file and from then on drives it only through the window event interface:
// activate once, then per frame update and, when update answers true, render; every mouse and key event
// goes to the event operations. When update answers false the shell deactivates and deletes it.
//
// Clocks (doubles, seconds; each starts one step before 0 when the level is made, so that its first
// step falls at time 0): the tick clock (0.05 s of level clock: the world's ticks), the level-manager
// clock (0.2 s of tick time: cut scenes and the level script), the audio commit clock (0.5 s of frame
// time). The level clock is the sum of the frame steps; a frame's step counts from the next frame on
// and is 0 while paused, so pausing stops the ticks while the windows keep updating. The level time is
// the time the level script has run: it grows by 0.2 per level-manager step and stands still while a
// cut scene plays.
//
// Input order: the level's windows first (the last added first), then the environments from the last
// to the first; the first receiver that answers false consumes the event. A mouse move reaches every
// window and environment and answers the AND.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/strings/CCountedString.h"
#include "base/strings/CStr.h"
#include "world/level/Savegame.h"
#include "world/objects/Object.h"
#include "world/window/WindowList.h"

class CAudioDevice;
class CLevelManager;
class CNetCommandFront;
class CSavegameCatalogue;
class CScriptParameters;
class CSoundStream;
class renderer_c;
class rts_character_c;
class rts_cut_scene_c;
class rts_environment_c;
class rts_species_c;
class rts_speech_c;

class rts_layout_c : public rts_window_list_c, public rts_object_list_c {
public:
    static constexpr double kTickStep = 0.05;       // seconds of level clock per world tick
    static constexpr double kScriptStep = 0.2;      // seconds of tick time per level-manager step
    static constexpr double kAudioCommitStep = 0.5; // seconds of frame time per listener commit
    static constexpr int kHotkeyRows = 52;
    static constexpr int kHotkeyKeys = 3;
    static constexpr int kHotkeyTableSize = kHotkeyRows * kHotkeyKeys; // 156 bytes

    // (argument, fraction of the file read).
    using progress_fn = void (*)(void* argument, double fraction);

    // One entry of the level's speech queue (announcements).
    struct announcement_t {
        rts_character_c* speaker = nullptr;
        rts_speech_c* speech = nullptr; // not owned
        float start = 0.0f;             // seconds of tick time
    };

    // Resets the program-wide object-id counter and takes id 1. `hotkeys` (156 bytes, may be null for
    // none) is copied. Renderer, audio device, hook and setup are not owned; all but the renderer may
    // be null.
    rts_layout_c(const char* name, renderer_c* renderer, CAudioDevice* audio, CNetCommandFront* hook,
                 CSavegameCatalogue* setup, const uint8_t* hotkeys, const char* charset_path);
    ~rts_layout_c() override;

    // ---- the window event interface
    void activate() override;
    void deactivate() override;
    // The shell's frame clock and the frame's duration (seconds).
    bool update(float time, float dt) override;
    void render(float time, float dt, float curtain) override;
    bool mouse_move(float x, float y, float dx, float dy) override;
    bool mouse_wheel(float delta) override;
    bool left_button_down() override;
    bool left_button_up() override;
    bool left_button_click() override;
    bool left_button_double_click() override;
    bool right_button_down() override;
    bool right_button_up() override;
    bool right_button_click() override;
    bool right_button_double_click() override;
    bool middle_button_down() override;
    bool middle_button_up() override;
    bool middle_button_click() override;
    bool middle_button_double_click() override;
    bool key_down(uint32_t code) override;
    bool key_up(uint32_t code) override;
    bool key_hit(uint32_t code) override;
    bool key_char(uint32_t code) override;
    uint32_t count_faces() override;
    uint32_t count_visible_faces() override;

    // ---- loading
    // Reads a "LAYOUT" file through the keyword reader; the callback (may be null) gets the fraction read
    // after each command. An unknown command is fatal "Unknown command!" (module "RTS", the command).
    void load(const char* file_name, progress_fn progress = nullptr, void* argument = nullptr);
    // A console line: split into a command and run; false for an unknown command or an empty line
    // (reported nowhere).
    bool execute_command(const char* line);
    // The LAYOUT handler: false for a command it does not know.
    bool execute(const CScriptParameters& command);

    // ---- savegame: the archive file and the entry in it. A failure is answered (the quick save and
    // quick load of the HUD play on); the *_or_end forms end the program with it (every other caller).
    std::optional<savegame_error_t> save_game(const char* archive_path, const char* entry_name) const;
    std::optional<savegame_error_t> load_game(const char* archive_path, const char* entry_name);
    void save_game_or_end(const char* archive_path, const char* entry_name) const;
    void load_game_or_end(const char* archive_path, const char* entry_name);

    // ---- lookups (none found: fatal, module "RTS", the name as location)
    rts_environment_c* find_environment(const char* name) const;  // "Could not find environment!"
    rts_environment_c* find_environment_by_id(uint32_t id) const; // the same, no location
    rts_species_c* find_species(const char* name) const;          // "Could not find species!"
    rts_species_c* find_species_by_id(uint32_t id) const;
    rts_cut_scene_c* find_cut_scene(const char* name) const; // "Could not find cut scene!"
    rts_window_c* find_window(const char* name) const { return find(name); }
    // Unlinks and deletes one of the level's windows; while the level is active, at the end of the
    // current (or next) frame's render, so that no window is deleted inside a window's own call.
    void remove_window(rts_window_c* window);
    // The first prototype whose prototype is the object's prototype; none: "Could not find object!".
    rts_object_c* find_prototype_of(const rts_object_c* object) const;

    // ---- current environment, side, cut scene (the old one stops, the new one starts)
    void set_active_environment(rts_environment_c* environment);
    void set_active_species(rts_species_c* side);
    void set_active_cut_scene(rts_cut_scene_c* cut_scene);
    rts_environment_c* get_active_environment() const { return active_environment_; }
    rts_species_c* get_active_species() const { return active_species_; }
    rts_cut_scene_c* get_active_cut_scene() const { return active_cut_scene_; }

    // Environments, sides and cut scenes in list order (owned by the level).
    const std::vector<std::unique_ptr<rts_environment_c>>& environments() const { return environments_; }
    const std::vector<std::unique_ptr<rts_species_c>>& species() const { return species_; }
    const std::vector<std::unique_ptr<rts_cut_scene_c>>& cut_scenes() const { return cut_scenes_; }
    // Takes ownership and appends (the LAYOUT commands and the side loader use these).
    void add_environment(rts_environment_c* environment);
    void add_species(rts_species_c* side);
    void add_cut_scene(rts_cut_scene_c* cut_scene);

    // ---- outcome and times
    // A non-zero value is stored as the outcome and sets the ended flag.
    void set_outcome(int32_t value);
    int32_t get_outcome() const { return outcome_; }
    bool has_ended() const { return ended_; }
    // Ends the level without an outcome.
    void set_ended() { ended_ = true; }
    // The player leaves the level (the END_DIALOG prompt confirmed, the main window's close request): its
    // windows hear of it first (leaving), with the game as it stands, then the level ends without an
    // outcome. Nothing when the level has ended already.
    void leave();
    bool is_finished() const { return finished_; }
    // t, or 0 when t <= 0.
    void set_level_time(double t) { level_time_ = t > 0.0 ? t : 0.0; }
    double get_level_time() const { return level_time_; }
    double get_level_clock() const { return level_clock_; }
    double get_tick_clock() const { return tick_clock_; }
    double get_script_clock() const { return script_clock_; }
    // A savegame puts the clocks back (seconds): the level clock, the tick clock and the level-manager
    // clock; the next frame then runs the tick after the saved one.
    void set_clocks(double level_clock, double tick_clock, double script_clock)
    {
        level_clock_ = level_clock;
        tick_clock_ = tick_clock;
        script_clock_ = script_clock;
    }
    double get_frame_step() const { return frame_step_; }
    uint32_t get_frame_counter() const { return frame_counter_; }
    // The par time when above 0, else the level time: the playing time reported at the level's end.
    double get_playing_time() const { return par_time_ > 0.0f ? par_time_ : level_time_; }
    double get_par_time() const { return get_playing_time(); }
    void set_paused(bool paused) { paused_ = paused; }
    bool is_paused() const { return paused_; }

    // ---- the level's own level manager (may be none)
    CLevelManager* get_level_manager() const { return level_manager_.get(); }
    // The savegame's level parameters to and from the level manager (nothing without one).
    void save_level_parameters(std::vector<float>& values) const;
    void load_level_parameters(const std::vector<float>& values);

    // ---- audio settings (decibels unless said otherwise)
    float get_sfx_volume() const;
    float get_speech_volume() const;
    float get_music_volume() const;
    float get_action_music_volume() const;
    float get_soundtrack_volume() const { return get_music_volume(); }
    float get_doppler_factor() const { return doppler_factor_; }
    float get_rolloff_factor() const { return rolloff_factor_; }
    float get_sfx_priority() const { return sfx_priority_; }
    float get_speech_priority() const { return speech_priority_; }
    float get_sfx_range_min() const { return sfx_range_min_; }
    float get_sfx_range_max() const { return sfx_range_max_; }
    float get_sfx_boost() const { return sfx_boost_; }
    float get_operation_boost() const { return operation_boost_; }
    float get_explosion_boost() const { return explosion_boost_; }
    CSoundStream* get_soundtrack() const { return main_stream_.get(); }
    CSoundStream* get_action_soundtrack() const { return action_stream_.get(); }
    // Focus loss (active false) stops each playing soundtrack stream and remembers it; regaining the
    // focus restarts the streams it stopped.
    void pause_soundtrack(bool active);

    // ---- player options through the game-setup record (defaults without one)
    float get_movement_speed() const;
    float get_mouse_sensitivity() const;
    float get_wheel_sensitivity() const;
    bool get_invert_mouse() const;
    bool get_invert_wheel() const;
    // The highlight value is a byte: the setup record's option as it stands (0 without a record); the
    // savegame and the interface read it as a switch (any value but 0 is on).
    bool get_highlight() const { return highlight_ != 0; }
    void set_highlight(bool value) { highlight_ = value ? 1 : 0; }
    uint8_t get_highlight_value() const { return highlight_; }
    void set_highlight_value(uint8_t value) { highlight_ = value; }

    // What the player has done with the HUD since the level was made, for a mission script that teaches
    // it (the tutorial): a count per kind, raised by the elements when the player's action took effect.
    // The player's view only: no tick reads it, and neither a savegame nor a peer carries it.
    enum interface_use_e : uint32_t {
        INTERFACE_USE_RALLY,   // a rally point set
        INTERFACE_USE_TOOLBAR, // a toolbar command that acted on something (button or hot key)
        INTERFACE_USE_RADAR,   // the radar's radius changed, or its map sent the camera
        INTERFACE_USE_PLACES,  // an environment key of the environment selector
        INTERFACE_USE_LEAVE,   // the leave prompt shown
        INTERFACE_USE_PAUSE,   // a pause begun
        INTERFACE_USE_STOP,    // a stop order for the selection
        INTERFACE_USE_COUNT
    };
    void note_interface_use(interface_use_e use)
    {
        if (use < INTERFACE_USE_COUNT)
            ++interface_uses_[use];
    }
    uint32_t count_interface_uses(interface_use_e use) const
    {
        return use < INTERFACE_USE_COUNT ? interface_uses_[use] : 0;
    }

    // ---- speech queue (announcements, one after another)
    // Starts at the latest end time among the queued entries, at least the queue's current time.
    void add_announcement(rts_character_c* speaker, rts_speech_c* speech);
    void clear_announcements() { announcements_.clear(); }
    // The first entry once its start time has come, else null.
    const announcement_t* get_current_announcement() const;
    const std::vector<announcement_t>& announcements() const { return announcements_; }
    // An entry of the queue has this speaker or this speech (a null argument matches nothing).
    bool is_announced(const rts_character_c* speaker, const rts_speech_c* speech) const;

    // ---- objectives
    // Replaces the texts; the index becomes 0.
    void set_objectives(std::vector<CCountedString> texts);
    void set_objective_index(int32_t index) { objective_index_ = index; }
    int32_t get_objective_index() const { return objective_index_; }
    std::size_t objective_count() const { return objectives_.size(); }
    // The entry at the index counted from the start (>= 0) or from the end (< 0); empty out of range.
    const CCountedString& get_string_at(int32_t index) const;
    const CCountedString& get_current_objective() const { return get_string_at(objective_index_); }

    // ---- words the HUD reads: the generation goes up by one after every savegame read into the level
    // (the spoken prompts start over then); nothing sets the prompt hold, which stays 0.
    uint32_t get_generation() const { return generation_; }
    // Called by the savegame reader once a savegame has been read into the level.
    void note_savegame_read() { ++generation_; }
    uint32_t get_prompt_hold() const { return prompt_hold_; }

    // ---- keys: true when `code` is not 0 and equals one of the row's three codes.
    bool is_hotkey(uint32_t code, int row) const;

    // ---- handles
    renderer_c* get_renderer() const { return renderer_; }
    CAudioDevice* get_audio() const { return audio_; }
    CNetCommandFront* get_hook() const { return hook_; }
    CSavegameCatalogue* get_setup() const { return setup_; }
    uint32_t get_id() const { return id_; }
    // Takes a new id from the object-id counter (a savegame being read).
    void renew_id();
    const CStr& get_charset_path() const { return charset_path_; }
    // A text member the level keeps for others (empty at construction).
    CStr& status_text() { return status_text_; }

private:
    void audio_commit(float time);
    void service_soundtrack();
    void run_ticks(double limit);
    void run_script_steps(float limit);
    void step_announcements(float time);
    void replace_soundtrack(std::unique_ptr<CSoundStream>& stream, const char* file, float volume, double loop_start);
    template <class F> bool offer_input(F&& f);
    void remove_environment(rts_environment_c* environment);
    // An object of another environment has a portal link into it.
    bool is_environment_linked(const rts_environment_c* environment) const;
    void remove_cut_scene(rts_cut_scene_c* cut_scene);
    void remove_species(rts_species_c* side);
    void delete_removed_windows();

    uint32_t id_;
    std::vector<std::unique_ptr<rts_species_c>> species_;
    rts_species_c* active_species_ = nullptr;
    std::vector<std::unique_ptr<rts_environment_c>> environments_;
    rts_environment_c* active_environment_ = nullptr;
    std::vector<std::unique_ptr<rts_cut_scene_c>> cut_scenes_;
    rts_cut_scene_c* active_cut_scene_ = nullptr;
    std::vector<announcement_t> announcements_;
    float announcement_time_ = 0.0f;
    std::vector<CCountedString> objectives_;
    int32_t objective_index_ = 0;
    uint8_t hotkeys_[kHotkeyTableSize] = {};

    renderer_c* renderer_;
    CAudioDevice* audio_;
    CNetCommandFront* hook_;
    CSavegameCatalogue* setup_;

    float doppler_factor_ = 0.0f;
    float rolloff_factor_ = 0.0f;
    float sfx_priority_ = 0.0f;
    float sfx_volume_offset_ = -100.0f;
    float sfx_range_min_ = 0.0f;
    float sfx_range_max_ = 0.0f;
    float sfx_boost_ = 1.0f;
    float operation_boost_ = 1.0f;
    float explosion_boost_ = 1.0f;
    float speech_priority_ = 0.0f;
    float speech_volume_offset_ = -100.0f;
    float music_volume_offset_ = -100.0f;
    float action_music_volume_offset_ = -100.0f;

    double audio_clock_ = -kAudioCommitStep;
    std::unique_ptr<CSoundStream> main_stream_;
    std::unique_ptr<CSoundStream> action_stream_;
    bool main_stream_paused_ = false; // stopped by a focus loss, to restart on its return
    bool action_stream_paused_ = false;

    bool paused_ = false;
    bool ended_ = false;
    std::unique_ptr<CLevelManager> level_manager_;
    int32_t outcome_ = 0;

    double script_clock_ = -kScriptStep;
    double level_time_ = 0.0;
    double tick_clock_ = -kTickStep;
    double level_clock_ = 0.0;
    double frame_step_ = 0.0;

    float par_time_ = 0.0f;
    CStr charset_path_;
    CStr status_text_;
    uint32_t frame_counter_ = 0;
    uint8_t highlight_ = 0;
    uint32_t interface_uses_[INTERFACE_USE_COUNT] = {};
    bool finished_ = false;
    uint32_t generation_ = 0;
    uint32_t prompt_hold_ = 0;
    std::vector<rts_window_c*> removed_windows_; // still linked, deleted at the frame's end
};
