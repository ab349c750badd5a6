// The client of the two-process network game test, in a process of its own: it joins the test's session
// on 127.0.0.1, loads the same level and plays its side's orders as the test program tells it, one
// command per line on its standard input; it answers on its standard output, one line each. The
// session port and loopback-only setting come from the test's environment; the first argument is the
// fixture folder of the level.
//
// Commands and answers:
//   join                -> "join ok LOCAL HOST" | "join failed"
//   load                -> "load ok" | "load failed REASON"
//   start               -> "start ok RECEIVED SENT" | "start failed"  (the start protocol; the packet counts
//                          from and to the host once the gate opened)
//   counts SENT         -> "counts RECEIVED SENT"     (waits at most 5 s for SENT packets from the host)
//   standing SIDE       -> "standing N"              (the side's objects not destroyed)
//   input T             -> "input T SENT"            (the orders of tick T given and flushed)
//   frame T COUNT       -> "frame T ok WORD..." | "frame T failed REASON"  (once COUNT packets from the host
//                          have arrived: the whole frame of tick T, flushed, then the digest)
//   bad                 -> "bad N SENT"              (N malformed packets sent to the host)
//   log                 -> "log N", then N lines "entry TEXT"
//   quit

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/net/game/DuelMachine.h"
#include "tests/net/helper/PeerProtocol.h"

using peer::kLimit;
using peer::Say;

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    duel::Machine machine(false);
    peer::Serve(machine, [&](const std::string& command, std::istringstream& in) {
        if (command == "load") {
            std::string error;
            Say(machine.Load(folder, error) ? "load ok" : "load failed " + error);
        } else if (command == "start") {
            if (machine.RunStartProtocol(kLimit))
                Say("start ok " + std::to_string(machine.ReceivedFromPeer()) + " " +
                    std::to_string(machine.SentToPeer()));
            else
                Say("start failed");
        } else if (command == "standing") {
            std::string side;
            in >> side;
            Say("standing " + std::to_string(machine.Standing(side.c_str())));
        } else if (command == "input") {
            int tick = 0;
            in >> tick;
            machine.GiveInputs(tick);
            machine.Flush();
            Say("input " + std::to_string(tick) + " " + std::to_string(machine.SentToPeer()));
        } else if (command == "frame") {
            int tick = 0;
            if (!peer::StepFrame(machine, in, tick))
                return;
            const std::string t = std::to_string(tick);
            machine.Flush();
            std::string words;
            for (const std::string& w : machine.Digest())
                words += " " + w;
            Say("frame " + t + " ok" + words);
        } else if (command == "bad") {
            const int n = machine.SendMalformedPackets();
            Say("bad " + std::to_string(n) + " " + std::to_string(machine.SentToPeer()));
        } else if (command == "log") {
            const auto& log = machine.WorldLog();
            Say("log " + std::to_string(log.size()));
            for (const std::string& entry : log)
                Say("entry " + entry);
        }
    });
    return 0;
}
