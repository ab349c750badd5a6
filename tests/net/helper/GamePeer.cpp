// The client of the two-process network game test, in a process of its own: it joins the test's session
// on 127.0.0.1, loads the same level and plays its side's orders as the test program tells it, one
// command per line on its standard input; it answers on its standard output, one line each. The
// session port and loopback-only setting come from the test's environment; the first argument is the
// fixture folder of the level.
//
// Commands and answers:
//   join                -> "join ok LOCAL HOST" | "join failed"
//   load [LAYOUT]       -> "load ok SEED" | "load failed REASON"  (the duel, or the named layout of the
//                          folder; SEED: the world seed the level started
//                          from; this process's own seed setting is 424242 until the host's comes)
//   start               -> "start ok RECEIVED SENT" | "start failed"  (the start protocol; the packet counts
//                          from and to the host once the gate opened)
//   counts SENT         -> "counts RECEIVED SENT"     (waits at most 5 s for SENT packets from the host)
//   standing SIDE [KIND] -> "standing N"             (the side's objects not destroyed, of the kind if given)
//   input T             -> "input T SENT"            (the orders of tick T given and flushed)
//   frame T COUNT       -> "frame T ok WORD..." | "frame T failed REASON"  (once COUNT packets from the host
//                          have arrived: the whole frame of tick T, flushed, then the digest)
//   bad                 -> "bad N SENT"              (N malformed packets sent to the host)
//   hostile             -> "hostile N KIND..."       (N well-formed messages a hostile client sends the host,
//                          one packet each, with the kind of each)
//   leave               -> "leave ok"                (this player leaves the session; the level stays)
//   ended               -> "ended E NOTICE"          (E 1 once the level has ended; NOTICE the last line of the
//                          level's messages, "-" for none)
//   log                 -> "log N", then N lines "entry TEXT"
//   quit

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/net/game/DuelMachine.h"
#include "tests/net/helper/PeerProtocol.h"
#include "world/level/LevelSeed.h"

using peer::kLimit;
using peer::Say;

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    // A seed setting of its own, which the host's must replace.
    set_world_seed(424242u);
    duel::Machine machine(false);
    peer::Serve(machine, [&](const std::string& command, std::istringstream& in) {
        if (command == "load") {
            std::string layout;
            if (!(in >> layout))
                layout = "duel.layout";
            std::string error;
            Say(machine.Load(folder, error, layout) ? "load ok " + std::to_string(level_seed())
                                                    : "load failed " + error);
        } else if (command == "start") {
            if (machine.RunStartProtocol(kLimit))
                Say("start ok " + std::to_string(machine.ReceivedFromPeer()) + " " +
                    std::to_string(machine.SentToPeer()));
            else
                Say("start failed");
        } else if (command == "standing") {
            std::string side, kind;
            in >> side >> kind;
            Say("standing " + std::to_string(machine.Standing(side.c_str(), kind.empty() ? nullptr : kind.c_str())));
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
        } else if (command == "hostile") {
            const std::vector<std::string> kinds = machine.SendHostileMessages();
            std::string words;
            for (const std::string& kind : kinds)
                words += " " + kind;
            Say("hostile " + std::to_string(kinds.size()) + words);
        } else if (command == "leave") {
            machine.Leave();
            Say("leave ok");
        } else if (command == "ended") {
            const std::string notice = machine.LastNotice();
            Say(std::string("ended ") + (machine.LevelEnded() ? "1 " : "0 ") + (notice.empty() ? "-" : notice));
        } else if (command == "log") {
            const auto& log = machine.WorldLog();
            Say("log " + std::to_string(log.size()));
            for (const std::string& entry : log)
                Say("entry " + entry);
        }
    });
    return 0;
}
