// The tutorial level "vav_00" played by the game program on synthetic input: a recording written here
// (keys, and clicks at the points where the world's objects appear under cameras the recording places)
// passes its stages in order and wins; the run recorded by the game and replayed at the same frame step
// does the same; without input the tutorial waits at its first stage, the same on every run.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const std::string kGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";

struct GameRun {
    int exitCode = -1;
    std::string err;
    std::vector<std::string> lines; // of the output
};

GameRun RunGame(const std::string& folder, const std::string& arguments)
{
    const std::string command = "cd '" + folder + "' && LSAN_OPTIONS=detect_leaks=0 '" + kGame +
                                "' --headless --level vav_00 --size 320x240 --dt 0.05 --digest " + arguments +
                                " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    GameRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = brktest::ReadWholeFile(folder + "/err.txt").value_or("");
    std::istringstream out(brktest::ReadWholeFile(folder + "/out.txt").value_or(""));
    for (std::string line; std::getline(out, line);)
        run.lines.push_back(line);
    return run;
}

// The objectives the run selected, in order, and its outcome (0 when it did not end).
std::vector<int> Objectives(const GameRun& run)
{
    std::vector<int> objectives;
    for (const std::string& line : run.lines) {
        const std::size_t at = line.find(" objective ");
        if (at != std::string::npos)
            objectives.push_back(std::stoi(line.substr(at + 11)));
    }
    return objectives;
}

int Outcome(const GameRun& run)
{
    if (run.lines.empty())
        return 0;
    const std::size_t at = run.lines.back().find(" outcome ");
    return at == std::string::npos ? 0 : std::stoi(run.lines.back().substr(at + 9));
}

// ---- the synthetic recording

struct Vec {
    float x, y, z;
};

// Key codes of the default hot keys.
constexpr int kTab = 9, kControl = 17, kAlt = 18, kPause = 19, kLeft = 37, kF5 = 116, kF8 = 119;

class Recording {
public:
    explicit Recording() { text_ = "UI_REGISTER\n\n"; }

    void Key(double t, int code, double hold = 0.05)
    {
        Line(t, "KeyDown", "CODE=" + std::to_string(code));
        Line(t + hold, "KeyUp", "CODE=" + std::to_string(code));
        Line(t + hold, "KeyHit", "CODE=" + std::to_string(code));
    }
    void Down(double t, int code) { Line(t, "KeyDown", "CODE=" + std::to_string(code)); }
    void Up(double t, int code) { Line(t, "KeyUp", "CODE=" + std::to_string(code)); }

    // Places the camera level with `target`, `distance` in front of it looking along +z (no turn): the
    // target's projection is then the middle of the screen.
    Vec LookAt(double t, const Vec& target, float distance)
    {
        const Vec eye{target.x, target.y, target.z - distance};
        Line(t, "Camera", "POSITION={" + F(eye.x) + " " + F(eye.y) + " " + F(eye.z) + "} ROTATION={0 0 0}");
        eye_ = eye;
        distance_ = distance;
        return eye;
    }
    // The screen point of a world point under the last LookAt camera, taking a view of 90 degrees across
    // the width and 4:3 (only the middle is exact whatever the lens; other points need only miss things).
    void Point(double t, const Vec& world)
    {
        const float depth = world.z - eye_.z;
        const float u = 0.5f + 0.5f * (world.x - eye_.x) / depth;
        const float v = 0.5f - 0.5f * (world.y - eye_.y) / depth * (4.0f / 3.0f);
        Line(t, "MouseMove", "X=" + F(u) + " Y=" + F(v) + " DELTA_X=0 DELTA_Y=0");
    }
    void Click(double t, const Vec& world)
    {
        Point(t, world);
        Line(t + 0.05, "LeftMouseButtonDown", "");
        Line(t + 0.1, "LeftMouseButtonUp", "");
        Line(t + 0.1, "LeftMouseButtonClick", "");
    }
    // A frame dragged across the screen from corner to corner.
    void Frame(double t)
    {
        Line(t, "MouseMove", "X=0.02 Y=0.02 DELTA_X=0 DELTA_Y=0");
        Line(t + 0.05, "LeftMouseButtonDown", "");
        for (int i = 1; i <= 6; ++i) {
            const float p = 0.02f + 0.96f * static_cast<float>(i) / 6.0f;
            Line(t + 0.05 + 0.05 * i, "MouseMove", "X=" + F(p) + " Y=" + F(p) + " DELTA_X=0.16 DELTA_Y=0.16");
        }
        Line(t + 0.45, "LeftMouseButtonUp", "");
    }
    void Write(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text_.c_str(), f);
        std::fclose(f);
    }

private:
    static std::string F(double v)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%.4f", v);
        return b;
    }
    void Line(double t, const char* name, const std::string& values)
    {
        text_ += std::string(name) + " " + F(t) + (values.empty() ? "" : " " + values) + "\n";
    }

    std::string text_;
    Vec eye_{0, 0, 0};
    float distance_ = 1;
};

// Where the tutorial's mission places things.
const Vec kShip1{-8, 5, 30};
const Vec kHarvester{-36, 3, 14};
const Vec kCrystal{-45, -20, 15};
const Vec kHq{-12, 0, 0};
const Vec kTransporter{0, 5, 75};

} // namespace
