/*
 * Supports the network tests by keeping the test process and the helpers it starts on loopback,
 * polling conditions with a deadline, and running a helper program as a child process driven over
 * two pipes. A static initializer sets the loopback environment setting and the peer timeout
 * before any test runs, and helpers started later inherit that environment. `PeerProcess` writes
 * command lines to the child's standard input. It reads the child's standard output into a partial
 * buffer, splits it into lines, and appends each line to both a backlog and a history. `Expect`
 * takes the first matching line out of the backlog, reading more only when no line matches. `Ask`
 * sends a command and then expects its answer.
 */
#include "tests/net/NetTestSupport.h"

#include "tests/net/LoopbackPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/net/NetTypes.h"

namespace nettest {

namespace {

// Before anything of the tests runs: nothing of this process (or of its helpers) reaches beyond
// 127.0.0.1, and a killed player is dropped soon.
const bool kLoopbackSet = [] {
    // The third argument 1 overwrites any existing value; helpers started with execv get this
    // environment.
    setenv("BRANDELKORUM_NET_LOOPBACK", "1", 1);
    plat::net::SetPeerTimeout(kPeerTimeoutMs);
    return true;
}();

} // namespace

// Refers to kLoopbackSet so the variable counts as used; the port choice is made by the
// loopback-port helper.
void UseFreshPort()
{
    (void)kLoopbackSet;
    brktest::UseLoopbackPort();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // One last check at the deadline, so a condition that became true during the final sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    // `>>` skips runs of whitespace, so "a  b\t c" gives {"a","b","c"} and an empty line gives an
    // empty vector.
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Runs net_peer with the peer timeout as its only argument, "5000".
PeerProcess::PeerProcess() : PeerProcess("net_peer", {std::to_string(kPeerTimeoutMs)}) {}

PeerProcess::PeerProcess(const std::string& name, const std::vector<std::string>& arguments)
{
    int toChild[2], fromChild[2];
    // If a pipe cannot be made, pid_, in_ and out_ stay -1, so Command, ReadMore and the
    // destructor do nothing.
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return;
    std::string program = std::string(BRK_BINARY_DIR) + "/tests/" + name;
    std::vector<char*> argv{program.data()};
    // execv needs non-const char*, so the arguments are copied; the copies outlive the execv call.
    std::vector<std::string> copies(arguments);
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // In the child, standard input becomes the read end of toChild and standard output the
        // write end of fromChild.
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        execv(program.c_str(), argv.data());
        // Reached only if execv fails; _exit skips the destructors and atexit handlers inherited
        // from the test process.
        _exit(127);
    }
    // The parent drops the child's ends, so once the child exits, a read on out_ sees end of file
    // instead of blocking.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // With SIGPIPE ignored, writing to a helper that has exited fails inside write instead of
    // ending the test process.
    signal(SIGPIPE, SIG_IGN);
}

PeerProcess::~PeerProcess()
{
    if (pid_ > 0) {
        Command("quit");
        // Polls a non-blocking waitpid, which also reaps the child, for up to 20 s after asking it
        // to quit.
        bool ended = WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, std::chrono::seconds(20));
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (in_ >= 0)
        close(in_);
    if (out_ >= 0)
        close(out_);
}

void PeerProcess::Kill()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // With pid_ at -1 the destructor neither sends quit nor waits again; the pipes stay open
        // until destruction.
        pid_ = -1;
    }
}

void PeerProcess::Command(const std::string& line)
{
    if (in_ < 0)
        return;
    std::string text = line + "\n";
    // A single write whose result is ignored; if the helper is gone, the line is lost.
    ssize_t ignored = write(in_, text.data(), text.size());
    (void)ignored;
}

bool PeerProcess::ReadMore(std::chrono::milliseconds limit)
{
    if (out_ < 0)
        return false;
    pollfd pf{out_, POLLIN, 0};
    // A limit of 0 makes poll return at once, which Drain relies on.
    if (poll(&pf, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    // 0 means the helper closed its output.
    if (n <= 0)
        return false;
    partial_.append(chunk, static_cast<std::size_t>(n));
    std::size_t end;
    // A chunk may end mid-line: "a\nb" moves "a" into backlog_ and history_ and keeps "b" in
    // partial_ for the next read.
    while ((end = partial_.find('\n')) != std::string::npos) {
        std::string line = partial_.substr(0, end);
        partial_.erase(0, end + 1);
        backlog_.push_back(line);
        history_.push_back(line);
    }
    return true;
}

void PeerProcess::Drain()
{
    while (ReadMore(std::chrono::milliseconds(0))) {
    }
}

std::string PeerProcess::Expect(const std::string& prefix, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (auto it = backlog_.begin(); it != backlog_.end(); ++it) {
            // Matches lines that start with prefix; an empty prefix matches the first backlog
            // line.
            if (it->compare(0, prefix.size(), prefix) == 0) {
                std::string line = *it;
                backlog_.erase(it);
                return line;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "";
        // Reads in slices of at most 100 ms so the backlog is rescanned after each chunk; 250 ms
        // left gives waits of 100, 100 and 50.
        ReadMore(left < std::chrono::milliseconds(100) ? left : std::chrono::milliseconds(100));
    }
}

std::string PeerProcess::Ask(const std::string& line, const std::string& answerPrefix)
{
    Command(line);
    // Uses the default limit of kWaitLimit; a matching line already in the backlog from earlier
    // output is returned first.
    return Expect(answerPrefix);
}

} // namespace nettest
