#pragma once
// Shared by the network tests: loopback only, a fresh session port per test, bounded waits, and the
// helper program (build/tests/net_peer) run as another player in its own process.
//
// Every wait has a generous limit (the machine may be loaded) and nothing is timed.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace nettest {

// The longest any single wait of the network tests takes before it gives up.
constexpr std::chrono::seconds kWaitLimit{60};
// The peer timeout of the test processes (milliseconds): how soon a killed player is dropped.
constexpr unsigned kPeerTimeoutMs = 5000;

// Makes the session port of the process (BRANDELKORUM_NET_PORT) one that no other socket holds now,
// and keeps sessions and enumeration on 127.0.0.1 (BRANDELKORUM_NET_LOOPBACK).
void UseFreshPort();
// Polls `done` until it answers true or the limit passes; answers its last value.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);

// The helper program in a child process, driven by lines on its standard input; it answers and reports
// events by lines on its standard output (see helper/NetPeer.cpp).
class PeerProcess {
public:
    PeerProcess();
    // Another helper program of build/tests with its arguments.
    PeerProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~PeerProcess(); // asks it to quit, then kills it if it does not
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    void Command(const std::string& line);
    // The first line (received or still to come) that starts with `prefix`, taken out of the backlog;
    // empty when none comes within the limit. Lines skipped stay for later calls.
    std::string Expect(const std::string& prefix, std::chrono::milliseconds limit = kWaitLimit);
    // Sends a command and expects one of its answers.
    std::string Ask(const std::string& line, const std::string& answerPrefix);
    // Every line received so far (in order), including those taken.
    const std::vector<std::string>& History() const { return history_; }
    // Reads whatever has arrived, without waiting.
    void Drain();
    void Kill();

private:
    bool ReadMore(std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string partial_;
    std::deque<std::string> backlog_;
    std::vector<std::string> history_;
};

// The words of a line.
std::vector<std::string> Words(const std::string& line);

// The packets lost either way while the client's player was being made, which are never waited for, and
// the client's count of packets sent, once both machines of a two-process game have passed the start
// protocol.
struct StartLosses {
    std::uint64_t toClient = 0;
    std::uint64_t fromClient = 0;
    std::uint64_t clientSent = 0;
};

// Asks the client for its counts ("counts SENT"), waits a little for its packets on the host and settles
// the losses; false when the answer is not "counts RECEIVED SENT". `Machine` is the host's machine.
template <class Machine> bool SettleStartCounts(Machine& host, PeerProcess& client, StartLosses& losses)
{
    const auto counts = Words(client.Ask("counts " + std::to_string(host.SentToPeer()), "counts"));
    if (counts.size() != 3u)
        return false;
    losses.clientSent = std::stoull(counts[2]);
    host.WaitReceived(losses.clientSent, 5.0);
    losses.toClient = host.SentToPeer() - std::stoull(counts[1]);
    losses.fromClient = losses.clientSent - host.ReceivedFromPeer();
    return true;
}

} // namespace nettest
