#pragma once
// cAIOpponent: the computer opponent of one side, as the world's cAI interface sees it. Every side
// makes one in its constructor (through the maker registered here) and deletes it with itself; the side
// steps it three times per second of game time. It stays inert until the level script switches it on;
// what it decides in a step (budget, groups, tasks, the think step per environment) is not built yet, so
// a step only counts and remembers its time.
//
// Main thread only.

#include <cstdint>

#include "world/hooks/GameHooks.h"

class rts_layout_c;
class rts_species_c;

class cAIOpponent : public cAI {
public:
    // Empty lists, both flags clear, counter 0; the two random words from the runtime generator seeded
    // with the current time and with the current time plus 8686.
    cAIOpponent(rts_layout_c* level, rts_species_c* side);
    ~cAIOpponent() override;

    void Update(float time) override;

    rts_layout_c* GetLevel() const { return level_; }
    rts_species_c* GetSide() const { return side_; }
    bool IsActive() const { return active_; }
    bool HasEnvData() const { return env_data_made_; }
    uint32_t GetStepCount() const { return steps_; }
    float GetLastTime() const { return last_time_; }
    uint32_t GetRandomWord(int index) const { return index == 0 ? random_[0] : random_[1]; }

private:
    rts_layout_c* level_;
    rts_species_c* side_;
    uint32_t random_[2] = {0, 0};
    bool env_data_made_ = false;
    bool active_ = false;
    uint32_t counter_ = 0;
    uint32_t steps_ = 0;
    float last_time_ = 0.0f;
};

namespace computer_opponent {
// Registers the maker of cAIOpponent with the world (one call at start-up).
void register_maker();
} // namespace computer_opponent
