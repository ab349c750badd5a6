// The client of the loopback death match on a multiplayer map, in a process of its own: it joins the
// test's session on 127.0.0.1, seats its game-setup record, loads its side's layout from the game's
// archive and plays it frame by frame as the test program tells it, one command per line on its standard
// input; it answers on its standard output, one line each. The session port and loopback-only setting
// come from the test's environment; the first argument is the game's archive.
//
// Commands and answers:
//   join                -> "join ok LOCAL HOST" | "join failed"
//   load LAYOUT         -> "load ok" | "load failed REASON"
//   start               -> "start ok" | "start failed"
//   counts SENT         -> "counts RECEIVED SENT"             (waits at most 5 s for SENT packets)
//   frame T COUNT       -> "frame T ok ENDED OUTCOME SENT DIGEST" | "frame T failed REASON"  (once COUNT
//                          packets from the host have arrived: the whole frame of tick T, flushed)
//   cpu                 -> "cpu SECONDS"                      (the CPU time of this process so far)
//   orders              -> "orders N"                         (attack and build orders sent as the player's)
//   objects [detail]    -> "objects ID:NAME:SIDE;..."         (every object; detail adds energy, place, busy)
//   standing            -> "standing SIDE=N,..."
//   quit

#include <sys/resource.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/mpmaps/DuelMachine.h"
#include "tests/net/helper/PeerProtocol.h"

using peer::kLimit;
using peer::Say;

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    duel::Machine machine(false, argc > 1 ? argv[1] : "brandelkorum.zrk");
    peer::Serve(machine, [&](const std::string& command, std::istringstream& in) {
        if (command == "load") {
            std::string layout;
            in >> layout;
            std::string error;
            Say(machine.Load(layout, error) ? "load ok" : "load failed " + error);
        } else if (command == "start") {
            Say(machine.RunStartProtocol(kLimit) ? "start ok" : "start failed");
        } else if (command == "frame") {
            int tick = 0;
            if (!peer::StepFrame(machine, in, tick))
                return;
            const std::string t = std::to_string(tick);
            machine.Synchronize(tick);
            machine.Flush();
            Say("frame " + t + " ok " + (machine.Ended() ? "1 " : "0 ") + std::to_string(machine.Outcome()) + " " +
                std::to_string(machine.SentToPeer()) + " " + std::to_string(machine.Digest()));
        } else if (command == "cpu") {
            rusage self{};
            getrusage(RUSAGE_SELF, &self);
            Say("cpu " + std::to_string(static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                                        (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6));
        } else if (command == "orders") {
            Say("orders " + std::to_string(machine.SentOrders()));
        } else if (command == "objects") {
            std::string detail;
            in >> detail;
            Say("objects " + machine.Objects(detail == "detail"));
        } else if (command == "standing") {
            Say("standing " + machine.Standing());
        }
    });
    return 0;
}
