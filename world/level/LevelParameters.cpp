/*
 * Converts a list of floats to one text line and back: the keyword "LevelParameters", then one
 * word per value, then CRLF. format writes each finite value among the first kFloatWords in
 * decimal, and every other value as '#' plus eight hex digits of its bit pattern. parse_checked
 * rejects any malformed word, while parse turns one into 0.0f.
 */
#include "world/level/LevelParameters.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include "base/strings/StrUtil.h"

namespace level_parameters {

namespace {
constexpr const char* kKeyword = "LevelParameters";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads "#" plus hex as a raw bit pattern, else as decimal; a token not read to its end gives
// 0.0f, e.g. "#3F800000" gives 1.0f and "1.5x" gives 0.0f.
float ParseToken(const std::string& token)
{
    if (token.size() > 1 && token[0] == '#') {
        char* end = nullptr;
        const unsigned long word = std::strtoul(token.c_str() + 1, &end, 16);
        return *end == '\0' ? std::bit_cast<float>(static_cast<uint32_t>(word)) : 0.0f;
    }
    char* end = nullptr;
    const float value = std::strtof(token.c_str(), &end);
    return *end == '\0' ? value : 0.0f;
}
} // namespace

std::string format(const std::vector<float>& values)
{
    if (values.empty())
        return {};
    std::string line = kKeyword;
    char token[40];
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float value = values[i];
        // Nine significant digits give back the same float when read again; NaN, infinities and
        // values past kFloatWords are kept exactly as bits.
        if (i < kFloatWords && std::isfinite(value))
            std::snprintf(token, sizeof token, " %.9g", static_cast<double>(value));
        else
            std::snprintf(token, sizeof token, " #%08X", static_cast<unsigned>(std::bit_cast<uint32_t>(value)));
        line += token;
    }
    line += "\r\n";
    return line;
}

// Calls `take` with each word of the line after the leading keyword (if the line starts with it); stops
// and answers false as soon as `take` does.
template <class Take> bool for_each_value_word(const char* line, Take take)
{
    const char* p = line;
    std::string token;
    bool first = true;
    while (*p != '\0') {
        while (IsSpace(*p))
            ++p;
        if (*p == '\0')
            break;
        token.clear();
        while (*p != '\0' && !IsSpace(*p))
            token += *p++;
        // The keyword is skipped only as the first word, in any letter case; a later
        // "LevelParameters" is handed to `take`.
        if (first && StrCmpNoCase(token.c_str(), kKeyword) == 0) {
            first = false;
            continue;
        }
        first = false;
        if (!take(token))
            return false;
    }
    return true;
}

// An empty line answers true with no values; a rejected word answers false and leaves the values
// read before it.
bool parse_checked(const char* line, std::vector<float>& values)
{
    values.clear();
    return for_each_value_word(line, [&](const std::string& token) {
        char* end = nullptr;
        if (token[0] == '#') {
            // At most eight hex digits fit 32 bits; a leading hex digit stops strtoul taking a
            // sign or spaces.
            if (token.size() < 2 || token.size() > 9 || !std::isxdigit(static_cast<unsigned char>(token[1])))
                return false;
            const unsigned long word = std::strtoul(token.c_str() + 1, &end, 16);
            if (*end != '\0')
                return false;
            values.push_back(std::bit_cast<float>(static_cast<uint32_t>(word)));
            return true;
        }
        const float value = std::strtof(token.c_str(), &end);
        if (end == token.c_str() || *end != '\0' || !std::isfinite(value))
            return false;
        values.push_back(value);
        return true;
    });
}

std::vector<float> parse(const char* line)
{
    std::vector<float> values;
    for_each_value_word(line, [&](const std::string& token) {
        values.push_back(ParseToken(token));
        return true;
    });
    return values;
}

} // namespace level_parameters
