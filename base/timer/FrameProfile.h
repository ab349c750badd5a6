#pragma once
// The game program's frame profile (--frame-times): the wall and processor time of its frames and where
// the main thread's time of each goes, as shares of the wall time and as processor time: the world's
// ticks, the HUD (the interface's windows, with all they draw), the walk of the shown environment's
// scene (its objects' times, transforms, culling and lighting) and the renderer (the drawing of that
// scene's objects and the buffer swap; a software driver rasterises in threads of its own, which the
// main thread waits for only when it runs ahead of them). The parts are exclusive: a part entered
// within another takes the time until it is left and then the outer one goes on, but the HUD keeps
// everything done within it. Off unless turned on: a part's scope then only tests a flag. It reads
// clocks and nothing else, so turning it on changes no world. Program-wide; main thread only.

#include <cstdint>
#include <string>
#include <vector>

enum class frame_part_t : int { other, world, hud, scene_walk, renderer, count };

struct frame_profile_figures_t {
    std::int64_t frames = 0; // frames counted
    double wall_mean = 0.0;  // seconds per frame, from one frame's start to the next one's
    double wall_median = 0.0;
    double wall_p95 = 0.0;
    double wall_max = 0.0;
    double cpu_mean = 0.0;                                    // processor seconds per frame, all the process's threads
    double main_cpu_mean = 0.0;                               // processor seconds per frame, the main thread
    double share[static_cast<int>(frame_part_t::count)] = {}; // of the counted frames' wall time, 0..1
    double part_cpu[static_cast<int>(frame_part_t::count)] = {}; // main thread's processor s per frame
};

class frame_profile_c {
public:
    static frame_profile_c& get();

    // Turns the profile on or off; on, it starts empty.
    void enable(bool on);
    bool enabled() const { return enabled_; }

    // A frame starts: the one before it ends here. `counted` says whether the frame starting now goes
    // into the figures.
    void frame_start(bool counted);
    // The last frame ends (the run ends); without it the last frame started is not counted.
    void frame_end();

    void enter(frame_part_t part);
    void leave();

    frame_profile_figures_t figures() const;
    // The figures as one line of "name=value" words (milliseconds and per cent), ending in a newline.
    static std::string line(const frame_profile_figures_t& f);

private:
    struct clocks_t {
        double wall = 0.0;
        double cpu = 0.0;
        double main_cpu = 0.0;
    };
    // The clocks now; the whole process's processor clock only where `process` asks for it (a part's
    // boundary needs the wall and the main thread's only).
    static clocks_t now(bool process = true);
    void charge(const clocks_t& at);

    bool enabled_ = false;
    bool in_frame_ = false;
    bool counted_ = false;
    clocks_t frame_start_{};
    clocks_t mark_{}; // the clocks up to which the current part was charged
    std::vector<frame_part_t> stack_;
    clocks_t frame_parts_[static_cast<int>(frame_part_t::count)] = {};
    clocks_t parts_[static_cast<int>(frame_part_t::count)] = {};
    std::vector<double> walls_;
    double cpu_ = 0.0;
    double main_cpu_ = 0.0;
};

// While it lives, the main thread's time counts for `part` (inside the HUD, for the HUD).
class frame_part_scope_c {
public:
    explicit frame_part_scope_c(frame_part_t part)
    {
        frame_profile_c& p = frame_profile_c::get();
        if (p.enabled()) {
            active_ = true;
            p.enter(part);
        }
    }
    ~frame_part_scope_c()
    {
        if (active_)
            frame_profile_c::get().leave();
    }
    frame_part_scope_c(const frame_part_scope_c&) = delete;
    frame_part_scope_c& operator=(const frame_part_scope_c&) = delete;

private:
    bool active_ = false;
};
