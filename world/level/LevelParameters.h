#pragma once
// The savegame line of the mission script's 20 level parameters: "LevelParameters", then one token per
// word, then "\r\n". Words 0 to 7 are floats, written with "%.9g" so that every finite float reads
// back to the same bits; the other words, and a float word that is not finite, are raw 32-bit words
// written as "#" and 8 hexadecimal digits (the data-file parser would read "0x..." as a number). The
// reader takes either token anywhere, so the older form, every word a float written with "%g", still
// reads. The values travel as floats whose bit patterns are the words.

#include <cstddef>
#include <string>
#include <vector>

namespace level_parameters {

// The words that the mission script keeps as floats (the level manager's float parameters).
constexpr std::size_t kFloatWords = 8;

// The line with its keyword and "\r\n"; empty when there are no values.
std::string format(const std::vector<float>& values);
// The values of the tokens after the keyword (the line may hold the keyword or start after it); a
// token that is neither form reads as 0.
std::vector<float> parse(const char* line);
// As parse, but every token must be a finite number or "#" with 1 to 8 hexadecimal digits: false, with
// nothing answered, when one is not (a savegame's line is checked before it is used).
bool parse_checked(const char* line, std::vector<float>& values);

} // namespace level_parameters
