#pragma once
// A level loaded and activated in this process, headless (the recording renderer and audio device),
// stepped frame by frame on a clock of its own. The tests that step whole levels derive their runners
// from it and count their ticks as they step. Only for suites that link the level manager and the
// engine and audio fakes.

#include <cmath>
#include <cstdint>
#include <string>

#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"

namespace brktest {

class LevelRun {
public:
    // The level NAME (NAME.layout), with the game-setup record `setup` when one is given.
    explicit LevelRun(const std::string& name, CSavegameCatalogue* setup = nullptr) : LevelRun(name, name, setup) {}
    // The level of the layout file LAYOUT.layout under the name `title` (as the game program names the
    // levels of its tables: "VAV 1" for vav_01), which a savegame it wrote names; with the hot-key table
    // `hotkeys` (156 bytes) when one is given, else with none.
    LevelRun(const std::string& layout, const std::string& title, CSavegameCatalogue* setup = nullptr,
             const uint8_t* hotkeys = nullptr)
        : level_(title.c_str(), &renderer_, &audio_, nullptr, setup, hotkeys, "")
    {
        // Nothing reads the frames' calls of a whole level's run, nor its sounds'.
        renderer_.log.recording = false;
        audio_.log.recording = false;
        level_.load((layout + ".layout").c_str());
        level_.activate();
    }
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    // Goes on from where the other stopped (after a saved game of it was loaded here).
    void ContinueFrom(const LevelRun& other)
    {
        ticks_ = other.ticks_;
        time_ = other.time_;
        first_ = false;
    }
    // Goes on from the given tick count and clock (those of another run when its game was saved).
    void ContinueAt(long ticks, float time)
    {
        ticks_ = ticks;
        time_ = time;
        first_ = false;
    }
    // Steps frames of `frame` seconds (a whole number of ticks) without drawing until `ticks` ticks have
    // run, the level has an outcome or its update stops, calling `look` after each frame; `look` answering
    // false stops the run too. Answers the ticks run.
    template <class Look> long StepFrames(float frame, long ticks, Look look)
    {
        const long per_frame = std::lround(frame / rts_layout_c::kTickStep);
        while (ticks_ < ticks && level_.get_outcome() == 0) {
            if (!Frame(frame, false))
                break;
            ticks_ += per_frame;
            if (!look())
                break;
        }
        return ticks_;
    }
    float time() const { return time_; }
    rts_layout_c& level() { return level_; }
    RecordingRenderer& renderer() { return renderer_; }
    long ticks() const { return ticks_; }

protected:
    // The length of the next frame of `frame` seconds: 0 s for a fresh run's first.
    float NextStep(float frame) const { return first_ ? 0.0f : frame; }
    // The next frame: the clock advanced, the level updated and, when `render` is set and the update
    // went on, rendered. Answers the update's answer. The ticks are the caller's to count.
    bool Frame(float frame, bool render)
    {
        const float step = NextStep(frame);
        first_ = false;
        time_ += step;
        const bool on = level_.update(time_, step);
        if (on && render)
            level_.render(time_, step, 0.0f);
        return on;
    }

    long ticks_ = 0;

private:
    RecordingRenderer renderer_;
    RecordingAudioDevice audio_;
    rts_layout_c level_;
    float time_ = 0.0f;
    bool first_ = true;
};

} // namespace brktest
