#include "ai/ComputerOpponent.h"

#include <cstdlib>
#include <ctime>

cAIOpponent::cAIOpponent(rts_layout_c* level, rts_species_c* side) : level_(level), side_(side)
{
    const auto now = static_cast<unsigned>(std::time(nullptr));
    std::srand(now);
    random_[0] = static_cast<uint32_t>(std::rand());
    std::srand(now + 8686u);
    random_[1] = static_cast<uint32_t>(std::rand());
}

cAIOpponent::~cAIOpponent() = default;

void cAIOpponent::Update(float time)
{
    ++steps_;
    last_time_ = time;
    // The opponent's decisions run here once it is switched on; they come with the opponent's logic.
}

namespace computer_opponent {

namespace {
cAI* make(rts_layout_c* level, rts_species_c* side) { return new cAIOpponent(level, side); }
} // namespace

void register_maker() { world_hooks::register_ai_maker(&make); }

} // namespace computer_opponent
