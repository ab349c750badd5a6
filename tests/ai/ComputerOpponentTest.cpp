// The computer opponent as a side makes, steps and deletes it through the world's table of makers.
#include <gtest/gtest.h>

#include "ai/ComputerOpponent.h"
#include "app/startup/Startup.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

using namespace brktest;

TEST(ComputerOpponentTest, StartupRegistersTheMakerEverySideUses)
{
    startup::register_all();
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c side("Red", &level);
    auto* ai = dynamic_cast<cAIOpponent*>(side.get_ai());
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetLevel(), &level);
    EXPECT_EQ(ai->GetSide(), &side);
    EXPECT_FALSE(ai->IsActive());
    EXPECT_FALSE(ai->HasEnvData());

    // Three steps per second of game time, each with the opponent's own time.
    side.update(0.0f, 0.05f);
    side.update(1.0f, 0.05f);
    EXPECT_EQ(ai->GetStepCount(), 4u);
    EXPECT_FLOAT_EQ(ai->GetLastTime(), 1.0f);
    world_hooks::register_ai_maker(nullptr);
}
