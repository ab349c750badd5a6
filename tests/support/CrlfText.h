#pragma once
// Texts written in tests and benchmarks with '\n' line ends, given the CR LF ends the game's own files
// have. Header only, with nothing but the standard library, so benchmarks use it too.

#include <string>

namespace brktest {

// "\n" becomes "\r\n".
inline std::string Crlf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

} // namespace brktest
