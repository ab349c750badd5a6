#pragma once
// A window's size in pixels, as the tests that draw or play at several sizes take it for a parameter, and
// its name (WxH) for their cases, messages and kept pictures.

#include <ostream>
#include <string>

namespace brktest {

struct ScreenSize {
    int width, height;
};

inline std::string SizeName(const ScreenSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

inline void PrintTo(const ScreenSize& s, std::ostream* os) { *os << SizeName(s); }

} // namespace brktest
