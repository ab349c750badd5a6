#pragma once
// rts_prompt_c (HUD element "PROMPT"): watches the player's side and speaks a prompt through the
// environment's speech queue when something worth telling happens: the army is ready, new build options,
// a finished invention, a new unit, a lost unit, a unit fully charged, power running short, funds running
// out. It draws nothing.
//
// Each detector remembers what it has seen. A savegame keeps the memories and a load gives them back, so
// the loaded game announces what the saved game would have. A change of the level's generation word (a
// savegame read into the level) without memories to give back (an older savegame) clears every memory,
// so the prompts start over instead of announcing what the load brought. While the level's prompt-hold
// word is not 0 only the new-options detector runs.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "world/window/Window.h"

class rts_environment_c;
class rts_layout_c;
class rts_speech_c;

class rts_prompt_c : public rts_window_c {
public:
    enum cue_e { BATTLEPLAN, NEW_OPTIONS, RESEARCH, BUILD, DESTROY, CHARGE, LOW_POWER, NO_FUNDS, CUES };

    // Takes ownership of the cues (any may be null: that prompt stays silent), in the order above.
    rts_prompt_c(const char* name, rts_layout_c* level, rts_environment_c* environment,
                 rts_speech_c* const (&cues)[CUES]);
    ~rts_prompt_c() override;

    bool update(float time, float dt) override;

    rts_speech_c* get_cue(cue_e cue) const { return cues_[cue].get(); }

    bool write_memory(rts_exact_writer_c& out) const override;
    bool check_memory(rts_exact_reader_c& in) const override;
    // Takes the memories back as the level's generation stands (after the load that gives them).
    void read_memory(rts_exact_reader_c& in) override;

private:
    struct memory_t {
        bool had_selectable = false;
        std::vector<uint32_t> option_counts;
        uint32_t option_passes = 0;
        std::vector<uint32_t> known_inventions;
        bool inventions_seeded = false;
        std::vector<uint32_t> known_units;
        bool units_seeded = false;
        std::vector<uint32_t> known_losses;
        std::vector<uint32_t> charged_units;
        float last_power_balance = 0.0f;
        double last_fund = 0.0;
    };
    static bool parse_memory(rts_exact_reader_c& in, memory_t& out);

    void reset();
    void say(cue_e cue);

    rts_layout_c* layout;
    rts_environment_c* environment;
    std::unique_ptr<rts_speech_c> cues_[CUES];
    bool had_selectable = false;
    std::vector<uint32_t> option_counts;
    uint32_t option_passes = 0;
    std::unordered_set<uint32_t> known_inventions;
    bool inventions_seeded = false;
    std::unordered_set<uint32_t> known_units;
    bool units_seeded = false;
    std::unordered_set<uint32_t> known_losses;
    std::vector<uint32_t> charged_units;
    float last_power_balance = 0.0f;
    double last_fund = 0.0;
    uint32_t level_generation;
};
