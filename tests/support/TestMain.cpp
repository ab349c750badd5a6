// The main() of every test executable: a private user folder per process, headless video and sound, no
// error boxes, and fatal reports that throw so tests can see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/errors/ErrorLog.h"

int main(int argc, char** argv)
{
    std::string templ = (std::filesystem::temp_directory_path() / "brk-test-XXXXXX").string();
    char* home = mkdtemp(templ.data());
    if (home != nullptr)
        setenv("BRANDELKORUM_HOME", home, 1);
    setenv("XDG_CONFIG_HOME", home ? home : "/tmp", 1);
    setenv("XDG_DATA_HOME", home ? home : "/tmp", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // No error box in a test or in a program a test starts, even on a virtual display.
    setenv("BRANDELKORUM_ERROR_BOX", "0", 1);

    ErrorLog::SetFatalThrows(true);
    testing::InitGoogleTest(&argc, argv);
    const pid_t self = getpid();
    int result = RUN_ALL_TESTS();
    // Death tests fork; only the parent removes the folder.
    if (home != nullptr && getpid() == self) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return result;
}
