/*
 * Reads the monotonic clock and the process and main-thread processor clocks, and charges each
 * slice of a frame to the innermost part on a stack that enter pushes and leave pops. frame_start
 * ends the previous frame and clears the per-frame part times. frame_end adds a counted frame's
 * times to the run totals, which figures turns into means, ranks and shares and line prints.
 * enable clears all of this, so a run's figures start from there.
 */
#include "base/timer/FrameProfile.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kParts = static_cast<int>(frame_part_t::count);
constexpr std::size_t kReservedFrames = 1u << 16;

double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The value at fraction q of the sorted values (nearest rank).
double rank(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return 0.0;
    // Rounds q × (size − 1) to the nearest index: with 10 values, q = 0.5 gives index 5, and q =
    // 0.95 gives 8.55 + 0.5, cut to 9, the largest.
    const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

} // namespace

frame_profile_c& frame_profile_c::get()
{
    static frame_profile_c profile;
    return profile;
}

frame_profile_c::clocks_t frame_profile_c::now(bool process)
{
    clocks_t c;
    c.wall = seconds(CLOCK_MONOTONIC);
    if (process)
        c.cpu = seconds(CLOCK_PROCESS_CPUTIME_ID);
    c.main_cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
    return c;
}

void frame_profile_c::enable(bool on)
{
    enabled_ = on;
    in_frame_ = false;
    counted_ = false;
    stack_.clear();
    std::fill(std::begin(frame_parts_), std::end(frame_parts_), clocks_t{});
    std::fill(std::begin(parts_), std::end(parts_), clocks_t{});
    walls_.clear();
    cpu_ = 0.0;
    main_cpu_ = 0.0;
    if (on) {
        stack_.reserve(16);
        // Room for 65536 frame times up front, so counted frames allocate nothing until that many
        // are recorded.
        walls_.reserve(kReservedFrames);
    }
}

void frame_profile_c::charge(const clocks_t& at)
{
    // The time since mark_ goes to the innermost part, or to other outside all parts. Moving mark_
    // on means no slice is charged twice.
    const frame_part_t part = stack_.empty() ? frame_part_t::other : stack_.back();
    clocks_t& c = frame_parts_[static_cast<int>(part)];
    c.wall += at.wall - mark_.wall;
    c.main_cpu += at.main_cpu - mark_.main_cpu;
    mark_ = at;
}

void frame_profile_c::frame_end()
{
    if (!enabled_ || !in_frame_)
        return;
    const clocks_t c = now();
    charge(c);
    // An uncounted frame's part times are dropped here and cleared at the next frame_start.
    if (counted_) {
        walls_.push_back(c.wall - frame_start_.wall);
        cpu_ += c.cpu - frame_start_.cpu;
        main_cpu_ += c.main_cpu - frame_start_.main_cpu;
        for (int i = 0; i < kParts; ++i) {
            parts_[i].wall += frame_parts_[i].wall;
            parts_[i].main_cpu += frame_parts_[i].main_cpu;
        }
    }
    in_frame_ = false;
}

void frame_profile_c::frame_start(bool counted)
{
    if (!enabled_)
        return;
    frame_end();
    frame_start_ = now();
    // The part slices start at the frame's start and end at frame_end's reading, so a counted
    // frame's part walls add up to its wall and its shares add up to 1.
    mark_ = frame_start_;
    std::fill(std::begin(frame_parts_), std::end(frame_parts_), clocks_t{});
    in_frame_ = true;
    counted_ = counted;
}

void frame_profile_c::enter(frame_part_t part)
{
    // The time up to here goes to the enclosing part before the new one is pushed. Outside a frame
    // nothing is charged, but the stack still grows, so enter and leave stay paired.
    if (in_frame_)
        charge(now(false));
    // The HUD keeps what it does: the scenes its windows walk and draw are its own.
    const bool in_hud = !stack_.empty() && stack_.back() == frame_part_t::hud;
    stack_.push_back(in_hud ? frame_part_t::hud : part);
}

void frame_profile_c::leave()
{
    if (in_frame_)
        charge(now(false));
    if (!stack_.empty())
        stack_.pop_back();
}

frame_profile_figures_t frame_profile_c::figures() const
{
    frame_profile_figures_t f;
    f.frames = static_cast<std::int64_t>(walls_.size());
    if (walls_.empty())
        return f;
    std::vector<double> sorted = walls_;
    std::sort(sorted.begin(), sorted.end());
    double wall = 0.0;
    for (double w : walls_)
        wall += w;
    const auto n = static_cast<double>(walls_.size());
    f.wall_mean = wall / n;
    f.wall_median = rank(sorted, 0.5);
    f.wall_p95 = rank(sorted, 0.95);
    f.wall_max = sorted.back();
    f.cpu_mean = cpu_ / n;
    f.main_cpu_mean = main_cpu_ / n;
    for (int i = 0; i < kParts; ++i) {
        f.share[i] = wall > 0.0 ? parts_[i].wall / wall : 0.0;
        f.part_cpu[i] = parts_[i].main_cpu / n;
    }
    return f;
}

std::string frame_profile_c::line(const frame_profile_figures_t& f)
{
    static const char* const kNames[kParts] = {"other", "world", "hud", "scene_walk", "renderer"};
    char text[256];
    std::snprintf(text, sizeof text,
                  "frame-times frames=%lld wall_ms=%.2f median_ms=%.2f p95_ms=%.2f max_ms=%.2f cpu_ms=%.2f "
                  "main_cpu_ms=%.2f",
                  static_cast<long long>(f.frames), 1e3 * f.wall_mean, 1e3 * f.wall_median, 1e3 * f.wall_p95,
                  1e3 * f.wall_max, 1e3 * f.cpu_mean, 1e3 * f.main_cpu_mean);
    std::string out = text;
    // The parts in their order of a frame, the rest last.
    for (int i = 1; i <= kParts; ++i) {
        // i = 1..5 gives p = 1, 2, 3, 4, 0: world, hud, scene_walk, renderer, then other. kNames
        // must follow the enum's order.
        const int p = i % kParts;
        std::snprintf(text, sizeof text, " %s=%.1f%% %s_cpu_ms=%.2f", kNames[p], 100.0 * f.share[p], kNames[p],
                      1e3 * f.part_cpu[p]);
        out += text;
    }
    out += "\n";
    return out;
}
