// Every level of the game's archive (the layouts at its top, but the script's own test levels, whose
// checks expect the program's frames) is loaded and played for a while in this process: no call into its mission script (the global code,
// Init, Idle, the build hierarchy's and the products' lists) takes a tenth of the game's step budget, so
// that the budget stops only a script that has run away. BRK_STEP_TICKS sets the ticks of 0.25 s each
// level is played (default 120, half a minute of game time); the largest count of each level is printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "levelmanager/LevelManager.h"
#include "script/ScriptProgram.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"

namespace {

const std::string kBudgetArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";
const std::string kBudgetContent = std::string(BRK_BINARY_DIR) + "/content/brandelkorum";

std::vector<std::string> ShippedLevels()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kBudgetContent))
        if (entry.path().extension() == ".layout" && entry.path().stem().string().rfind("script_test", 0) != 0)
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The most steps one call into the level's script took while it was played for `ticks`.
std::uint64_t MostStepsOfACall(const std::string& name, long ticks)
{
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    renderer.log.recording = false;
    audio.log.recording = false;
    rts_layout_c level{name.c_str(), &renderer, &audio, nullptr, nullptr, nullptr, ""};
    level.load((name + ".layout").c_str());
    level.activate();
    float time = 0.0f;
    for (long tick = 0; tick < ticks; ++tick) {
        const float step = tick == 0 ? 0.0f : 0.25f;
        time += step;
        if (!level.update(time, step))
            break;
    }
    auto* manager = dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
    return manager != nullptr ? manager->GetScript().GetProgram()->MostStepsOfARun() : 0;
}

TEST(StepBudget, NoShippedLevelsCallComesWithinATenthOfTheBudget)
{
    startup::register_all();
    const world_seed_scope_c seed(1u);
    CArchivePair archives(kBudgetArchive.c_str(), nullptr);
    const char* asked = std::getenv("BRK_STEP_TICKS");
    const long ticks = asked != nullptr ? std::max(1l, std::atol(asked)) : 120;
    const std::vector<std::string> levels = ShippedLevels();
    ASSERT_FALSE(levels.empty());
    std::uint64_t most = 0;
    for (const std::string& name : levels) {
        SCOPED_TRACE(name);
        const std::uint64_t steps = MostStepsOfACall(name, ticks);
        EXPECT_GT(steps, 0u) << "no call was counted";
        EXPECT_LT(steps, kScriptGameStepBudget / 10);
        std::printf("%s: most steps of a call %llu\n", name.c_str(), static_cast<unsigned long long>(steps));
        most = std::max(most, steps);
    }
    std::printf("most steps of a call in any level: %llu (budget %llu)\n", static_cast<unsigned long long>(most),
                static_cast<unsigned long long>(kScriptGameStepBudget));
}

} // namespace
