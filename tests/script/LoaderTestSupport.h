#pragma once
// Helpers of the keyword data-file parser's tests.

#include <string>

#include "script/loader/ScriptParameters.h"

namespace brktest {

// The parameter set as one line: the positional tokens (the command name first) joined by "|", then
// "|KEY=value" for each named entry in the order written. Positional tokens never hold "=", so the
// text is unambiguous.
inline std::string DescribeParameters(const CScriptParameters& parameters)
{
    std::string text;
    for (std::uint32_t i = 0; i < parameters.GetPositionalCount(); ++i) {
        if (i > 0)
            text += '|';
        text += parameters.FindParameter(static_cast<int>(i));
    }
    for (std::uint32_t i = 0; i < parameters.GetNamedCount(); ++i) {
        text += '|';
        text += parameters.GetNamedKey(i);
        text += '=';
        text += parameters.GetNamedValue(i);
    }
    return text;
}

} // namespace brktest
