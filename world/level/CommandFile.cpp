#include "world/level/CommandFile.h"

#include "base/errors/ErrorLog.h"
#include "script/loader/ScriptLoader.h"

void rts_load_block(const char* file_name, const std::function<bool(const CScriptParameters&)>& handler,
                    rts_progress_fn progress, void* argument)
{
    CScriptLoader loader(file_name);
    while (const char* command = loader.NextCommand()) {
        if (!handler(loader))
            ErrorLog::Fatal("RTS", command, "Unknown command!");
        if (progress != nullptr)
            progress(argument, loader.GetProgress());
    }
}

void rts_run_commands(CScriptLoader& reader, const std::function<bool(const CScriptParameters&)>& handler)
{
    reader.Rewind();
    while (const char* command = reader.NextCommand())
        if (!handler(reader))
            ErrorLog::Fatal("RTS", command, "Unknown command!");
}
