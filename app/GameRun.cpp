/*
 * GameRunControl carries the command line's run settings through the levels; Configure copies them
 * and resets the per-run state. AfterFrame prints objective and digest lines and answers whether
 * the tick limit is reached, and LevelEnded prints the outcome. The renderer's swap calls
 * BeforeSwap, which reads the back buffer into picture_ while capture is armed; WriteScreenshot
 * turns that bottom-up picture into a PNG. ProgramRun gives the one shared instance.
 */
#include "app/GameRun.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "app/WorldDigest.h"
#include "base/timer/FrameProfile.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "world/level/Layout.h"

GameRunControl::GameRunControl() = default;
GameRunControl::~GameRunControl() = default;

void GameRunControl::Configure(const GameCommandLine& options)
{
    dt_ = options.dt;
    tickLimit_ = options.ticks;
    digest_ = options.digest;
    frameTimes_ = options.frameTimesGiven;
    frameTimesAfter_ = options.frameTimesAfter;
    frameTimesReported_ = false;
    frame_profile_c::get().enable(frameTimes_);
    drawEvery_ = options.drawEvery;
    frames_ = 0;
    screenshot_ = options.screenshot;
    replay_ = options.replay;
    record_ = options.record;
    levelEndsRun_ = false;
    // The first digest line comes at the first interval boundary, not at tick 0.
    nextDigest_ = kDigestInterval;
    lastTicks_ = 0;
    objectiveLevel_ = nullptr;
    objective_ = 0;
    captureArmed_ = false;
    picture_.reset();
}

void GameRunControl::AddInputWindows(rts_layout_c& level) const
{
    // The file names are quoted, so that a blank in one keeps it whole.
    if (!replay_.empty())
        level.execute_command(("AddWindow Replay UI_PLAYER \"" + replay_ + "\"").c_str());
    if (!record_.empty())
        level.execute_command(("AddWindow Record UI_RECORDER \"" + record_ + "\"").c_str());
}

std::int64_t GameRunControl::TicksRun(const rts_layout_c& level)
{
    // With the tick clock at 0 this gives 1, so the first tick counts as one tick run; llround
    // absorbs float drift in the division.
    return std::llround((level.get_tick_clock() + rts_layout_c::kTickStep) / rts_layout_c::kTickStep);
}

bool GameRunControl::AfterFrame(const rts_layout_c& level)
{
    const std::int64_t ticks = TicksRun(level);
    if (ticks < lastTicks_) {
        // A load took the game back: the next digest line is the first digest tick after the loaded
        // one, and the loaded game's objective is the one it had, not a new selection.
        nextDigest_ = (ticks / kDigestInterval + 1) * kDigestInterval;
        if (objectiveLevel_ == &level)
            objective_ = level.get_objective_index();
    }
    lastTicks_ = ticks;
    if (digest_) {
        // A new level object restarts the tracked objective at 0, so only a change away from
        // objective 0 prints a line.
        if (objectiveLevel_ != &level) {
            objectiveLevel_ = &level;
            objective_ = 0;
        }
        if (level.get_objective_index() != objective_) {
            objective_ = level.get_objective_index();
            std::fputs(ObjectiveLine(ticks, objective_).c_str(), out_);
            std::fflush(out_);
        }
    }
    if (digest_ && ticks >= nextDigest_) {
        const std::string lines = DigestLines(ticks, ComputeWorldDigest(level));
        std::fputs(lines.c_str(), out_);
        std::fflush(out_);
        // Jumping past the current tick means a frame that crossed several boundaries prints one
        // set of lines, not one per boundary.
        nextDigest_ = (ticks / kDigestInterval + 1) * kDigestInterval;
    }
    // A tickLimit_ of 0 means no limit; the check is >= because one frame can run several ticks
    // past the limit.
    const bool last = tickLimit_ > 0 && ticks >= tickLimit_;
    if (last)
        ReportFrameTimes(); // now: the level's teardown is no frame
    return last;
}

void GameRunControl::FrameStarts(const rts_layout_c& level)
{
    // Frames count toward the figures only once frameTimesAfter_ ticks have run; with 0 every
    // frame counts.
    if (frameTimes_)
        frame_profile_c::get().frame_start(TicksRun(level) >= frameTimesAfter_);
}

void GameRunControl::ReportFrameTimes()
{
    if (!frameTimes_ || frameTimesReported_)
        return;
    // The flag makes the report one-time even when both the tick limit and a later call reach
    // here; frame_end closes the open frame before the figures are read.
    frameTimesReported_ = true;
    frame_profile_c& profile = frame_profile_c::get();
    profile.frame_end();
    std::fputs(frame_profile_c::line(profile.figures()).c_str(), out_);
    std::fflush(out_);
}

void GameRunControl::LevelEnded(const rts_layout_c& level)
{
    if (!digest_)
        return;
    std::fputs(OutcomeLine(TicksRun(level), level.get_outcome()).c_str(), out_);
    std::fflush(out_);
}

void GameRunControl::SetClientSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

void GameRunControl::BeforeSwap()
{
    // Nothing is read until capture is armed and SetClientSize has given a positive size.
    if (!captureArmed_ || width_ < 1 || height_ < 1)
        return;
    // The picture is reallocated only when the client size changes.
    if (!picture_ || picture_->width != width_ || picture_->height != height_)
        picture_ = std::make_unique<image_c>(width_, height_, IMAGE_FORMAT_RGB);
    glFinish();
    // glFinish waits for the drawing to complete. Pack alignment 1 keeps rows of width * 3 bytes
    // unpadded, matching the row copy in WriteScreenshot.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, picture_->pixels);
}

bool GameRunControl::HasCapture() const { return picture_ != nullptr; }

bool GameRunControl::WriteScreenshot()
{
    // No screenshot asked for counts as success.
    if (screenshot_.empty())
        return true;
    if (!picture_) {
        std::fprintf(stderr, "brandelkorum: no frame was drawn, so no screenshot was written\n");
        return false;
    }
    // OpenGL reads the bottom row first; the file holds the top row first.
    image_c top_down(picture_->width, picture_->height, IMAGE_FORMAT_RGB);
    const std::size_t row = static_cast<std::size_t>(picture_->width) * 3;
    for (int y = 0; y < picture_->height; ++y)
        std::memcpy(top_down.row(y), picture_->row(picture_->height - 1 - y), row);
    if (!image_save_png(top_down, screenshot_.c_str())) {
        std::fprintf(stderr, "brandelkorum: could not write the screenshot %s\n", screenshot_.c_str());
        return false;
    }
    return true;
}

GameRunControl& ProgramRun()
{
    // A function-local static: one instance, built on first call and shared by the run and the
    // renderers.
    static GameRunControl run;
    return run;
}
