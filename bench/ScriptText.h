#pragma once
// Script and data texts written in a benchmark with '\n' line ends, given the CR LF ends the game's files
// have.

#include <string>

inline std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
