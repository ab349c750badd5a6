// The HUD's spoken cue of a campaign level's opening, played in this process: VAV 1 opens with a cut
// scene (the briefing) while its army becomes selectable, and the "army ready" cue raised then waits for
// the briefing to end and is heard once after it, not dropped and not twice.

#include <gtest/gtest.h>

#include <string>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {

constexpr float kBriefingTick = 0.05f;
const std::string kBriefingArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

// The times the recording device was told to play the cue's sound.
int BattleplanPlays(const brktest::RecordingAudioDevice& audio)
{
    int plays = 0;
    for (const std::string& line : audio.log.lines())
        if (line.find("battleplan.wav") != std::string::npos && line.find(".Play(") != std::string::npos)
            ++plays;
    return plays;
}

TEST(BriefingSpeech, Vav1sBattleplanRaisedDuringTheBriefingIsHeardOnceAfterIt)
{
    startup::register_all();
    CArchivePair archives(kBriefingArchive.c_str(), nullptr);
    if (!archives.Exists("vav_01.layout"))
        GTEST_SKIP() << "the archive holds no campaign";
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    rts_layout_c level{"VAV 1", &renderer, &audio, nullptr, nullptr, nullptr, ""};
    level.load("vav_01.layout");
    level.activate();
    // Thirty seconds, drawn every tick; the first tick after the briefing is noted.
    float time = 0.0f, briefingEnd = -1.0f, heardAt = -1.0f;
    bool briefing = false;
    for (int tick = 0; tick < 600; ++tick) {
        const float step = tick == 0 ? 0.0f : kBriefingTick;
        time += step;
        if (!level.update(time, step))
            break;
        level.render(time, step, 0.0f);
        const bool running = level.get_active_cut_scene() != nullptr;
        briefing = briefing || running;
        if (briefing && !running && briefingEnd < 0.0f)
            briefingEnd = time;
        if (heardAt < 0.0f && BattleplanPlays(audio) > 0)
            heardAt = time;
        if (running) {
            EXPECT_EQ(BattleplanPlays(audio), 0) << "heard during the briefing at " << time << " s";
        }
    }
    ASSERT_TRUE(briefing) << "VAV 1 opens with a cut scene";
    ASSERT_GE(briefingEnd, 0.0f) << "the briefing ends";
    // The cue was raised while the briefing ran (its line is logged then) ...
    float raisedAt = -1.0f;
    for (const auto& environment : level.environments())
        for (const auto& line : environment->speech_log())
            if (std::string(line.text.c_str()) == "Battle plan ready" && raisedAt < 0.0f)
                raisedAt = line.level_time;
    ASSERT_GE(raisedAt, 0.0f) << "the army-ready cue is never raised";
    EXPECT_LT(raisedAt, briefingEnd) << "raised after the briefing: the test shows no queue";
    // ... and is heard once, as the briefing ends.
    EXPECT_EQ(BattleplanPlays(audio), 1) << audio.log.text();
    EXPECT_GE(heardAt, briefingEnd);
    EXPECT_LE(heardAt, briefingEnd + 2 * kBriefingTick);
}

} // namespace
