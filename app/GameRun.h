#pragma once
// What the game's command line asks of a run (CommandLine.h), applied at the main window's frame
// points: frames of a fixed length instead of the wall clock (--dt), the end of the run after a number of
// world ticks (--ticks), the frames drawn (--draw-every), the digest lines every 20 ticks, a line whenever
// the level's mission selects another objective, and the outcome at the level's end (--digest), the input
// player and recorder of the level (--replay, --record), and the
// last picture drawn by the level, read back from OpenGL before the buffers are swapped and written as
// PNG when the run ends (--screenshot), and the frame profile of the frames after a number of ticks
// (--frame-times, base/timer/FrameProfile.h). One program-wide instance; main thread only.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/CommandLine.h"

class image_c;
class rts_layout_c;

class GameRunControl {
public:
    static constexpr std::int64_t kDigestInterval = 20; // ticks

    GameRunControl();
    ~GameRunControl();

    // Takes the options of a run; the state of an earlier run is dropped.
    void Configure(const GameCommandLine& options);
    // Where the digest lines go (standard output unless set).
    void SetOutput(std::FILE* out) { out_ = out; }

    // The step of the next frame: the fixed one when --dt was given, else the measured one.
    double FrameStep(double measured) const { return dt_ > 0.0 ? dt_ : measured; }
    // Whether the level's next frame is drawn (--draw-every): asked once a frame, before it is rendered;
    // a frame not drawn runs the same and only skips the drawing.
    bool DrawsNextFrame() { return drawEvery_ > 0 && frames_++ % drawEvery_ == 0; }
    // Whether the run ends with the first level it started (a level chosen on the command line).
    bool LevelEndsRun() const { return levelEndsRun_; }
    void SetLevelEndsRun(bool ends) { levelEndsRun_ = ends; }

    // After the level has loaded: the --replay player and the --record recorder join the level's windows
    // as its last ones, as window-block lines would (the player first, so that the recorder, offered
    // input first, also sees what the other windows consume).
    void AddInputWindows(rts_layout_c& level) const;

    // The world ticks the level has run (its tick clock counts from one step before 0).
    static std::int64_t TicksRun(const rts_layout_c& level);
    // After a frame that rendered: prints the digest lines when another 20 ticks have run (with the
    // ticks run by then: a frame longer than a tick may pass a multiple of 20); true when the tick limit
    // is reached and the run is to end. With --digest a change of the level's current objective (from 0,
    // where a level starts) prints its line at once.
    bool AfterFrame(const rts_layout_c& level);
    // A level's frame starts (before its update): the frame profile's frame boundary.
    void FrameStarts(const rts_layout_c& level);
    // With --frame-times, once: the profile's line, when the tick limit is reached or else when the run
    // ends.
    void ReportFrameTimes();
    // When the level's update answered false: the outcome line.
    void LevelEnded(const rts_layout_c& level);

    // The level's picture: while armed, each buffer swap first reads the drawn picture back.
    void SetClientSize(int width, int height);
    void ArmCapture(bool armed) { captureArmed_ = armed && !screenshot_.empty(); }
    void BeforeSwap();
    bool HasCapture() const;
    // Writes the last picture read back to the --screenshot file; false when there is none or the
    // writing failed (reported on standard error).
    bool WriteScreenshot();

private:
    double dt_ = 0.0;
    std::int64_t tickLimit_ = 0;
    bool digest_ = false;
    bool frameTimes_ = false;
    std::int64_t frameTimesAfter_ = 0;
    bool frameTimesReported_ = false;
    std::int64_t drawEvery_ = 1;
    std::int64_t frames_ = 0; // the level frames asked about so far
    std::string screenshot_;
    std::string replay_; // empty: none
    std::string record_; // empty: none
    bool levelEndsRun_ = false;
    std::int64_t nextDigest_ = kDigestInterval;
    // The ticks at the last frame: a savegame's load takes them back, and the digest goes on from the
    // first digest tick after the loaded one.
    std::int64_t lastTicks_ = 0;
    const rts_layout_c* objectiveLevel_ = nullptr; // the level whose objective was last seen
    std::int32_t objective_ = 0;
    std::FILE* out_ = stdout;
    int width_ = 0;
    int height_ = 0;
    bool captureArmed_ = false;
    std::unique_ptr<image_c> picture_; // bottom row first, as OpenGL reads it
};

// The program's one run.
GameRunControl& ProgramRun();
