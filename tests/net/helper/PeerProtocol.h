#pragma once
// The line protocol the client programs of the two-process tests share: the answers go to standard
// output, one flushed line each; "join", "counts" and the head of "frame" (wait for the host's packets,
// then step the machine) mean the same on every client. `Machine` is the client's machine of
// tests/net/game or tests/mpmaps.

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace peer {

// The generous limit of every wait (a loaded machine may be slow).
constexpr double kLimit = 60.0;

inline void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Answers "join" and "counts SENT"; false for any other command.
template <class Machine> bool SessionCommand(Machine& machine, const std::string& command, std::istringstream& in)
{
    if (command == "join") {
        if (machine.Open(kLimit))
            Say("join ok " + std::to_string(machine.LocalId()) + " " + std::to_string(machine.PeerId()));
        else
            Say("join failed");
        return true;
    }
    if (command == "counts") {
        unsigned long long count = 0;
        in >> count;
        machine.WaitReceived(count, 5.0);
        Say("counts " + std::to_string(machine.ReceivedFromPeer()) + " " + std::to_string(machine.SentToPeer()));
        return true;
    }
    return false;
}

// "frame T COUNT": once COUNT packets from the host have arrived, the frame of tick T. False (with the
// failure said) when they do not come or the frame does not step; `tick` is T either way.
template <class Machine> bool StepFrame(Machine& machine, std::istringstream& in, int& tick)
{
    unsigned long long count = 0;
    in >> tick >> count;
    const std::string t = std::to_string(tick);
    if (!machine.WaitReceived(count, kLimit)) {
        Say("frame " + t + " failed only " + std::to_string(machine.ReceivedFromPeer()) + " of " +
            std::to_string(count) + " packets arrived");
        return false;
    }
    if (!machine.Frame(tick)) {
        Say("frame " + t + " failed the frame did not step");
        return false;
    }
    return true;
}

// Reads the commands on standard input, one a line, until "quit" or the end of the input: "join" and
// "counts" are answered here, every other command is handed to `other(command, in)` with the rest of its
// line in `in`.
template <class Machine, class Other> void Serve(Machine& machine, Other&& other)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "quit")
            break;
        if (!SessionCommand(machine, command, in))
            other(command, in);
    }
}

} // namespace peer
