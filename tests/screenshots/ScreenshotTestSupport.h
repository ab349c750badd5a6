#pragma once
// What the screenshot tests share: the one virtual display of the test process (started before the
// first test, skipped with a message when Xvfb is not installed), pictures as RGB rows, and the checks
// of a picture that is not blank.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PngPicture.h"

namespace shots {

// An RGB picture, rows from the top.
using brktest::Picture;

// The display's name (":N"), or empty with the reason in `why` when there is none.
const std::string& DisplayName(std::string& why);
// The folder of the saved pictures, build/screenshots/xvfb/<kind>, made when missing.
std::string ShotFolder(const std::string& kind);
// Writes the picture as a PNG file; false when it cannot.
bool SavePng(const Picture& picture, const std::string& path);
// Reads a PNG file as RGB; false when it cannot.
using brktest::LoadPng;
// The pixels of the window of the current OpenGL context as the X server holds them; false when the
// window is no X11 window or cannot be read.
bool ReadCurrentWindow(Picture& picture);
// The number of distinct colours in the rectangle, counted up to `cap`.
std::size_t DistinctColours(const Picture& picture, int left, int top, int right, int bottom, std::size_t cap = 4096);
// The share of the rectangle's pixels that differ from its most frequent colour.
double ShareOffCommonest(const Picture& picture, int left, int top, int right, int bottom);

} // namespace shots

// Skips the test when the process has no virtual display.
#define SHOTS_REQUIRE_DISPLAY()                                                                                        \
    do {                                                                                                               \
        std::string why_;                                                                                              \
        if (::shots::DisplayName(why_).empty())                                                                        \
            GTEST_SKIP() << "no virtual display for the screenshots: " << why_;                                        \
    } while (0)
