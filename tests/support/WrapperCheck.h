#pragma once
// The check of a test level's wrapper script, which plays a side as a player could: it reads the
// script's own text and finds the calls and directives no player's orders and eyes give.

#include <set>
#include <string>
#include <vector>

namespace brktest {

// The text without its comments and the contents of its string literals (the quotes stay).
std::string ScriptCode(const std::string& text);

// The faults of a script's code (as ScriptCode gives it): "calls NAME" for each call of something that is
// neither one of its own procedures, nor a keyword, nor in `allowed`; "#NAME" for each directive other
// than #include and #define. Empty when it passes.
std::vector<std::string> ScriptCallFaults(const std::string& code, const std::set<std::string>& allowed);

} // namespace brktest
