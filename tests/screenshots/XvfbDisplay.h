#pragma once
// A virtual X display of the tests' own: Xvfb started on a free display number (it names the number
// itself through -displayfd), stopped when the object goes. While it runs, DISPLAY names it and SDL
// uses its X11 driver, in this process and in every program it starts.

#include <string>
#include <sys/types.h>

namespace brktest {

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // The path of the Xvfb program on PATH, empty when it is not installed.
    static std::string Program();
    // Starts the server with one screen of the size (24-bit colour) and points DISPLAY and the video
    // driver at it; false with the reason in `error`.
    bool Start(int width, int height, std::string& error);
    // ":N" while the server runs.
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

} // namespace brktest
