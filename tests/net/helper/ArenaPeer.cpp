// The client of the two-process mission-script test, in a process of its own: it joins the test's
// session on 127.0.0.1, seats its game-setup record, loads the arena level and plays it frame by frame as
// the test program tells it, one command per line on its standard input; it answers on its standard
// output, one line each. The session port and loopback-only setting come from the test's environment;
// the first argument is the fixture folder of the level.
//
// Commands and answers:
//   join                -> "join ok LOCAL HOST" | "join failed"
//   load                -> "load ok" | "load failed REASON"
//   start               -> "start ok" | "start failed"        (the start protocol)
//   counts SENT         -> "counts RECEIVED SENT"             (waits at most 5 s for SENT packets)
//   frame T COUNT       -> "frame T ok ENDED OUTCOME SENT" | "frame T failed REASON"  (once COUNT packets
//                          from the host have arrived: the whole frame of tick T, flushed)
//   state               -> "state WORD..."                    (the objects and the sides' teams)
//   script              -> "script WORD..."                   (the script's host flag and player id)
//   log                 -> "log N", then N lines "entry TEXT"
//   quit

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/net/game/ArenaMachine.h"
#include "tests/net/helper/PeerProtocol.h"

using peer::kLimit;
using peer::Say;

namespace {

std::string Joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words)
        s += " " + w;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    arena::Machine machine(false);
    peer::Serve(machine, [&](const std::string& command, std::istringstream& in) {
        if (command == "load") {
            std::string error;
            Say(machine.Load(folder, error) ? "load ok" : "load failed " + error);
        } else if (command == "start") {
            Say(machine.RunStartProtocol(kLimit) ? "start ok" : "start failed");
        } else if (command == "frame") {
            int tick = 0;
            if (!peer::StepFrame(machine, in, tick))
                return;
            const std::string t = std::to_string(tick);
            machine.Flush();
            Say("frame " + t + " ok " + (machine.Ended() ? "1 " : "0 ") + std::to_string(machine.Outcome()) + " " +
                std::to_string(machine.SentToPeer()));
        } else if (command == "state") {
            Say("state" + Joined(machine.State()));
        } else if (command == "script") {
            Say("script" + Joined(machine.ScriptView()));
        } else if (command == "log") {
            const auto& log = machine.WorldLog();
            Say("log " + std::to_string(log.size()));
            for (const std::string& entry : log)
                Say("entry " + entry);
        }
    });
    return 0;
}
