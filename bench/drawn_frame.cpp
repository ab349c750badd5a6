// The drawn frame of a dense battle, through the game program: the benchmark's own level
// (bench/levels/dense_battle: two sides of 2,000 armed fighters each, fighting before the camera) played
// headless at 1024 x 768 with every frame drawn, one world tick a frame (--dt 0.05), the frames after
// the first 200 ticks timed by the program's frame profile (--frame-times). Prints the wall and
// processor time per frame and the shares of the world's tick, the HUD, the scene's walk and the
// renderer, with the machine's load average before and after; the frame's goal is 16 ms of wall time.
//
//   bench_drawn_frame [--frames N] [--after TICKS] [--dt SECONDS] [--size WxH] [--draw-every N]
//
// The program runs from build/bench/dense_battle (the program beside the game's archive and the
// benchmark's patch archive). Its own standard output and error go to out.txt and err.txt there.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchTimes.h"

namespace {

struct Options {
    long frames = 60;
    long after = 200;
    std::string dt = "0.05";
    std::string size = "1024x768";
    std::string drawEvery = "1";
};

bool Parse(int argc, char** argv, Options& o)
{
    const bool parsed = brkbench::ParseOptionPairs(argc, argv, [&o](const std::string& a, const std::string& v) {
        if (a == "--frames")
            o.frames = std::strtol(v.c_str(), nullptr, 10);
        else if (a == "--after")
            o.after = std::strtol(v.c_str(), nullptr, 10);
        else if (a == "--dt")
            o.dt = v;
        else if (a == "--size")
            o.size = v;
        else if (a == "--draw-every")
            o.drawEvery = v;
        else
            return false;
        return true;
    });
    return parsed && o.frames > 0 && o.after >= 0;
}

// The "name=value" words of the program's frame-times line.
std::map<std::string, double> Figures(const std::string& line)
{
    std::map<std::string, double> figures;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        const std::size_t eq = word.find('=');
        if (eq != std::string::npos)
            figures[word.substr(0, eq)] = std::strtod(word.c_str() + eq + 1, nullptr);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_drawn_frame [--frames N] [--after TICKS] [--dt SECONDS] [--size WxH] "
                             "[--draw-every N]\n");
        return 2;
    }
    const std::string folder = BRK_BENCH_GAME;
    // With one tick a frame the frames after the first ticks are the ticks after them; with shorter
    // frames the run goes on until as many frames are likely timed.
    const double dt = std::strtod(o.dt.c_str(), nullptr);
    const long ticks = o.after + static_cast<long>(static_cast<double>(o.frames) * dt / 0.05 + 0.999);
    const std::string command = "cd '" + folder + "' && ./brandelkorum --headless --size " + o.size + " --draw-every " +
                                o.drawEvery + " --level dense_battle --dt " + o.dt + " --seed 1 --ticks " +
                                std::to_string(ticks) + " --frame-times " + std::to_string(o.after) +
                                " > out.txt 2> err.txt";
    std::printf("The drawn frame of the dense battle: 2 x 2,000 armed fighters, %s, --draw-every %s, --dt %s, "
                "the frames after tick %ld up to tick %ld\n",
                o.size.c_str(), o.drawEvery.c_str(), o.dt.c_str(), o.after, ticks);
    brkbench::PrintLoadAverage("before");
    std::fflush(stdout);
    const int status = std::system(command.c_str());
    brkbench::PrintLoadAverage("after");
    std::ifstream out(folder + "/out.txt");
    std::string line, profile;
    while (std::getline(out, line))
        if (line.rfind("frame-times ", 0) == 0)
            profile = line;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || profile.empty()) {
        std::fprintf(stderr, "the game program failed (status %d); see %s/err.txt\n", status, folder.c_str());
        return 1;
    }
    std::map<std::string, double> f = Figures(profile);
    std::printf("  frames timed: %.0f\n", f["frames"]);
    std::printf("  wall per frame: mean %.2f ms, median %.2f, 95th percentile %.2f, max %.2f (goal 16 ms)\n",
                f["wall_ms"], f["median_ms"], f["p95_ms"], f["max_ms"]);
    std::printf("  processor per frame: %.2f ms, all threads (the driver's rasteriser threads too); main thread "
                "%.2f ms\n",
                f["cpu_ms"], f["main_cpu_ms"]);
    std::printf("  shares of the wall time, and the main thread's processor ms per frame:\n");
    const struct {
        const char* key;
        const char* name;
    } parts[] = {{"world", "world tick"},
                 {"hud", "HUD"},
                 {"scene_walk", "scene walk"},
                 {"renderer", "renderer"},
                 {"other", "other"}};
    double drawing = 0.0, drawing_cpu = 0.0;
    for (const auto& p : parts) {
        const double share = f[p.key];
        const double cpu = f[std::string(p.key) + "_cpu_ms"];
        std::printf("    %-11s %5.1f %%  %8.2f ms\n", p.name, share, cpu);
        if (std::string(p.key) != "world" && std::string(p.key) != "other") {
            drawing += share;
            drawing_cpu += cpu;
        }
    }
    std::printf("  the drawing (HUD, scene walk, renderer): %.2f ms of wall per frame, %.2f ms of the main "
                "thread's processor\n",
                f["wall_ms"] * drawing / 100.0, drawing_cpu);
    std::printf("  the world tick: %.2f ms of wall per frame\n", f["wall_ms"] * f["world"] / 100.0);
    return 0;
}
