#pragma once
// Character classes and small scanning helpers shared by the preprocessor, the macro facility and the
// compiler. Texts are byte ranges [begin, end); `end` is the end of the text (the end marker of a
// source buffer), never a byte value, so a 0xFF byte inside a script is an ordinary character.

#include <cstddef>
#include <cstdint>

inline bool ScriptIsIdentStart(int c) { return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline bool ScriptIsIdentChar(int c) { return ScriptIsIdentStart(c) || (c >= '0' && c <= '9'); }

inline bool ScriptIsDigit(int c) { return c >= '0' && c <= '9'; }

inline int ScriptHexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return 10 + c - 'a';
    if (c >= 'A' && c <= 'F')
        return 10 + c - 'A';
    return -1;
}

// The length of the line end that starts at p: 2 for "\r\n", 1 for a lone "\n", 0 for none. Files
// written with either convention read alike; a lone "\r" is an ordinary character.
inline size_t ScriptLineEndLength(const uint8_t* p, const uint8_t* end)
{
    if (p >= end)
        return 0;
    if (p[0] == '\n')
        return 1;
    return p + 1 < end && p[0] == '\r' && p[1] == '\n' ? 2 : 0;
}

// True when a line end ("\r\n" or "\n") starts at p.
inline bool ScriptIsLineEnd(const uint8_t* p, const uint8_t* end) { return ScriptLineEndLength(p, end) != 0; }

enum class EScriptLiteralEnd { Closed, LineEnd, TextEnd };

// Passes over a string literal whose opening quote is at p, honouring backslash escapes (a backslash
// keeps the next byte inside the literal). Answers how it ended; `p` is left behind the closing quote,
// or on the line end or the end of the text.
inline EScriptLiteralEnd ScriptSkipLiteral(const uint8_t*& p, const uint8_t* end)
{
    ++p;
    while (p < end) {
        if (ScriptIsLineEnd(p, end))
            return EScriptLiteralEnd::LineEnd;
        if (*p == '"') {
            ++p;
            return EScriptLiteralEnd::Closed;
        }
        if (*p == '\\' && p + 1 < end && !ScriptIsLineEnd(p + 1, end))
            ++p;
        ++p;
    }
    return EScriptLiteralEnd::TextEnd;
}

// True when a character constant 'x' (quote, one byte, quote) starts at p.
inline bool ScriptIsCharConstant(const uint8_t* p, const uint8_t* end)
{
    return p + 2 < end && p[0] == '\'' && p[2] == '\'';
}

// Passes over a string literal or a character constant starting at p, where macro names and directives
// are text, not code. Answers false (p unchanged) when neither starts there.
inline bool ScriptSkipQuoted(const uint8_t*& p, const uint8_t* end)
{
    if (*p == '"') {
        ScriptSkipLiteral(p, end);
        return true;
    }
    if (ScriptIsCharConstant(p, end)) {
        p += 3;
        return true;
    }
    return false;
}
