#pragma once
// The command loop shared by the keyword readers of the effect objects (sprites, animated sprites,
// flares, trails, emitters): the header test, then every command handed to the reader's handler; a
// command the handler does not know is the fatal "Unknown command!" with the file's name.

#include <cstddef>
#include <cstring>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "script/loader/ScriptLoader.h"

namespace keyword_commands {

// True when the first command of the file is exactly `header` (byte for byte).
inline bool has_header(CScriptLoader& loader, const char* header)
{
    const char* first = loader.NextCommand();
    return first != nullptr && std::strcmp(first, header) == 0;
}

// Effect files load other object files (a trail's segments, an emitter's particles, a flare's ghosts),
// which may in turn be effect files, or the same file again: the nesting stops at this depth with the
// fatal "Object files nested too deep!".
inline constexpr int kMaxNesting = 16;

class nesting_guard_c {
public:
    explicit nesting_guard_c(const char* file_name)
    {
        if (++depth() > kMaxNesting)
            ErrorLog::Fatal("Q5K", file_name, "Object files nested too deep!");
    }
    ~nesting_guard_c() { --depth(); }
    nesting_guard_c(const nesting_guard_c&) = delete;
    nesting_guard_c& operator=(const nesting_guard_c&) = delete;

private:
    static int& depth()
    {
        static int d = 0;
        return d;
    }
};

// Copies of one object made for every segment or particle: more than this many bytes of copies is
// reported as "Out of memory!" before any is made (nested effect files would multiply otherwise).
inline constexpr std::size_t kMaxCopyBytes = std::size_t(64) << 20;

template <class Handler> void read(CScriptLoader& loader, Handler&& command)
{
    while (const char* name = loader.NextCommand()) {
        if (!command(name))
            ErrorLog::Fatal("Q5K", loader.GetFileName(), "Unknown command!");
    }
}

} // namespace keyword_commands
