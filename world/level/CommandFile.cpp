#include "world/level/CommandFile.h"

#include <string>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "base/strings/StrUtil.h"
#include "script/loader/ScriptLoader.h"

namespace {

// The files whose command loops are running, outermost first. A file reached again while its own loop
// runs (an OBJECT file naming itself, or a chain of them, as a gun's shot or a carried object) would
// read itself without end: it is the fatal "Recursive file!" instead.
std::vector<std::string>& files_being_read()
{
    static std::vector<std::string> files;
    return files;
}

class reading_scope_c {
public:
    explicit reading_scope_c(const char* file_name)
    {
        CCountedString resolved;
        if (file_name == nullptr || !FileShell::TryResolvePath(file_name, resolved))
            return; // the reader reports the name itself
        for (const std::string& open : files_being_read())
            if (StrCmpNoCase(open.c_str(), resolved.c_str()) == 0)
                ErrorLog::Fatal("RTS", file_name, "Recursive file!");
        files_being_read().emplace_back(resolved.c_str());
        pushed_ = true;
    }
    ~reading_scope_c()
    {
        if (pushed_)
            files_being_read().pop_back();
    }
    reading_scope_c(const reading_scope_c&) = delete;
    reading_scope_c& operator=(const reading_scope_c&) = delete;

private:
    bool pushed_ = false;
};

} // namespace

void rts_load_block(const char* file_name, const std::function<bool(const CScriptParameters&)>& handler,
                    rts_progress_fn progress, void* argument)
{
    const reading_scope_c reading(file_name);
    // A fatal error while the file is read names it (its commands and parameters alone would not).
    const ErrorLog::ReadingFileScope named(file_name);
    CScriptLoader loader(file_name);
    bool any = false;
    while (const char* command = loader.NextCommand()) {
        any = true;
        if (!handler(loader))
            ErrorLog::Fatal("RTS", command, "Unknown command!");
        if (progress != nullptr)
            progress(argument, loader.GetProgress());
    }
    // A file of a level without a command (empty, or cut before its first) stops the level here,
    // named, rather than later at what it should have made.
    if (!any)
        ErrorLog::Fatal("RTS", file_name, "The file holds no command!");
}

void rts_run_commands(CScriptLoader& reader, const std::function<bool(const CScriptParameters&)>& handler)
{
    reader.Rewind();
    while (const char* command = reader.NextCommand())
        if (!handler(reader))
            ErrorLog::Fatal("RTS", command, "Unknown command!");
}
