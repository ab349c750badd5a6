#pragma once
// The command loop shared by the keyword readers of the effect objects (sprites, animated sprites,
// flares, trails, emitters): the header test, then every command handed to the reader's handler; a
// command the handler does not know is the fatal "Unknown command!" with the file's name.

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

template <class Handler>
void read(CScriptLoader& loader, Handler&& command)
{
    while (const char* name = loader.NextCommand()) {
        if (!command(name))
            ErrorLog::Fatal("Q5K", loader.GetFileName(), "Unknown command!");
    }
}

} // namespace keyword_commands
