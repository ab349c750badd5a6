// The radar's spoken alarm in a campaign level of the game's archive, played in this process: while the
// Stone side's base on the first Stone mission is attacked and the player does nothing, the message lines
// of the alarm ("The base is under attack" and the depot's and harvester's) follow each other no sooner
// than the radar's EVENT_PERIOD of its world file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

namespace {

constexpr float kTick = 0.05f;
const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

TEST(AlarmPeriod, AnIdleStoneOneSpeaksItsAlarmsAtLeastTwentySecondsApart)
{
    startup::register_all();
    CArchivePair archives(kArchive.c_str(), nullptr);
    if (!archives.Exists("stone_01.layout"))
        GTEST_SKIP() << "the archive holds no campaign";
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    rts_layout_c level{"Stone 1", &renderer, &audio, nullptr, nullptr, nullptr, ""};
    level.load("stone_01.layout");
    level.activate();
    // Two minutes of game time, drawn every tick (the radar looks for attacked objects as it is drawn).
    float time = 0.0f;
    for (int tick = 0; tick < 2400; ++tick) {
        const float step = tick == 0 ? 0.0f : kTick;
        time += step;
        if (!level.update(time, step))
            break;
        level.render(time, step, 0.0f);
    }
    const std::vector<std::string> alarms = {"The base is under attack", "A depot is under attack",
                                             "A harvester is under attack"};
    int heard = 0;
    for (const auto& environment : level.environments()) {
        float last = -1.0f;
        for (const auto& line : environment->speech_log()) {
            const std::string text = line.text.c_str();
            bool alarm = false;
            for (const std::string& a : alarms)
                alarm = alarm || text == a;
            if (!alarm)
                continue;
            ++heard;
            if (last >= 0.0f)
                EXPECT_GE(line.level_time - last, 20.0f - 1e-3f)
                    << "\"" << text << "\" at " << line.level_time << " s, the last alarm at " << last << " s";
            last = line.level_time;
        }
    }
    // The base is attacked in those two minutes: the alarm is heard, just not every few seconds.
    EXPECT_GE(heard, 1);
}

} // namespace
