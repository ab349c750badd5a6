/*
 * Finds the Xvfb program on PATH, starts it as a child process and learns its display number
 * through a pipe. It then points DISPLAY and SDL_VIDEODRIVER at the new display for this process
 * and for every program it starts. pid_ stays -1 until a fork succeeds, so the destructor kills
 * and reaps only a child that was actually started.
 */
#include "tests/screenshots/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace brktest {

std::string XvfbDisplay::Program()
{
    const char* path = std::getenv("PATH");
    // Without PATH the search falls back to /usr/bin and /bin.
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry stands for the current directory, as in shell lookup.
        const std::string candidate = (folder.empty() ? "." : folder) + "/Xvfb";
        struct stat info {};
        // Only a regular, executable file counts, so a directory named Xvfb is passed over.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

bool XvfbDisplay::Start(int width, int height, std::string& error)
{
    const std::string program = Program();
    if (program.empty()) {
        error = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    // The write end's descriptor number goes to Xvfb through -displayfd; pipe() sets no
    // close-on-exec, so the descriptor survives execv.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = fork();
    if (pid_ < 0) {
        error = "no fork";
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid_ == 0) {
        close(fds[0]);
        // The child's standard streams go to /dev/null, keeping the server's output out of the
        // test output.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<const char*> args = {program.c_str(), "-displayfd", fd.c_str(), "-screen",  "0",
                                         screen.c_str(),  "-nolisten",  "tcp",      "-noreset", nullptr};
        execv(program.c_str(), const_cast<char* const*>(args.data()));
        // This line is reached only when execv fails; _exit skips the atexit handlers and static
        // destructors copied into the child.
        _exit(127);
    }
    // The parent closes its copy of the write end, so read sees end-of-file if the child dies
    // before writing instead of waiting.
    close(fds[1]);
    // The server writes its display number and a newline once it accepts clients.
    std::string number;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // Each byte may take up to 20 seconds; a timeout, an error, end-of-file or the newline
        // ends the loop. For example, "7\n" yields "7" and the name ":7".
        if (poll(&p, 1, 20000) <= 0)
            break;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    // pid_ is already set here, so the destructor still terminates and reaps a child that never
    // named its display.
    if (number.empty()) {
        error = "Xvfb did not name its display";
        return false;
    }
    name_ = ":" + number;
    // setenv overwrites any earlier value, so the tests and the programs they start all see this
    // server.
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
}

XvfbDisplay::~XvfbDisplay()
{
    if (pid_ > 0) {
        // SIGTERM asks the server to stop; waitpid blocks until it exits, so no zombie process is
        // left behind.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

} // namespace brktest
