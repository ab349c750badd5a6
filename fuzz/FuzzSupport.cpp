#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Runs once before the first input: fatal reports throw, report lines are silenced, and user files go
// to a private temporary folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ErrorLog::SetFatalThrows(true);
    ErrorLog::SetLogStream(nullptr);
    std::string templ = (std::filesystem::temp_directory_path() / "brk-fuzz-XXXXXX").string();
    if (char* home = mkdtemp(templ.data())) {
        setenv("BRANDELKORUM_HOME", home, 1);
        setenv("XDG_CONFIG_HOME", home, 1);
        setenv("XDG_DATA_HOME", home, 1);
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    return 0;
}
