// A player in a process of its own for the multi-process network tests: it reads commands on its
// standard input, one per line, and writes answers and events on its standard output, one per line.
// The session port and loopback-only setting come from the environment of the test that starts it;
// the first argument is the peer timeout in milliseconds.
//
// Commands and answers:
//   app TEXT                 -> "app ok"           (application GUID: TEXT padded with NUL bytes)
//   host NAME MAX PLAYER     -> "host ok ID" | "host failed CODE"
//   find NAME                -> "find ok NAME MAX COUNT" | "find none"   (enumerates until found)
//   list                     -> "list N NAME..."   (one enumeration)
//   join NAME PLAYER [APP]   -> "join ok ID" | "join refused CODE"  (the session as the last enumeration
//                               listed it, else enumerates; APP: claim another application)
//   send TO COUNT TAG        -> "send ok" | "send failed CODE"       (COUNT messages "TAG i")
//   players                  -> "players ID:NAME ..."
//   joinable 0|1             -> "joinable ok"
//   close                    -> "close ok"
//   timeout MS               -> "timeout ok"       (the peer timeout of the connections made after it)
//   quit
// Events: "msg FROM TEXT", "create ID NAME", "destroy ID", "lost", "desc FLAGS".

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "net/NetworkLayer.h"
#include "platform/net/NetTypes.h"

namespace {

std::mutex g_out;

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_out);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

GUID GuidOf(const std::string& text)
{
    GUID g;
    std::memcpy(g.bytes, text.data(), text.size() < 16 ? text.size() : 16);
    return g;
}

class PeerLayer : public CNetworkLayer {
public:
    void OnUserMessage(DPID from, std::uint32_t size) override
    {
        Say("msg " + std::to_string(from) + " " + std::string(reinterpret_cast<char*>(GetReceiveBuffer()), size));
        ClearUserMessageWaiting();
    }
    void OnCreatePlayerOrGroup(const void* message, std::uint32_t size) override
    {
        plat::net::PlayerMessage m;
        if (plat::net::DecodePlayerMessage(message, size, m))
            Say("create " + std::to_string(m.id) + " " + m.name);
    }
    void OnDestroyPlayerOrGroup(const void* message, std::uint32_t size) override
    {
        plat::net::PlayerMessage m;
        if (plat::net::DecodePlayerMessage(message, size, m))
            Say("destroy " + std::to_string(m.id));
    }
    void OnSessionLost(const void*, std::uint32_t) override { Say("lost"); }
    void OnSetSessionDesc(const void* message, std::uint32_t size) override
    {
        plat::net::SessionDesc d;
        if (plat::net::DecodeSessionDescMessage(message, size, d))
            Say("desc " + std::to_string(d.flags));
    }
};

std::string Code(const CDirectPlayException& e) { return std::to_string(e.GetCode()); }

// The session of that name in the session list of the last enumeration.
const CSessionInfo* Listed(PeerLayer& layer, const std::string& name)
{
    CList<CSessionInfo>* list = layer.GetSessionList();
    if (list->IsEmpty())
        return nullptr;
    CLSFIterator<CSessionInfo> it(list);
    for (it.First(); !it.IsAtEnd(); it.Next())
        if (name == it.GetElement()->GetName())
            return it.GetElement();
    return nullptr;
}

// Enumerates until a session of that name is listed (bounded), answering it.
const CSessionInfo* Find(PeerLayer& layer, const std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        layer.EnumSessions(nullptr, 0);
        if (const CSessionInfo* found = Listed(layer, name))
            return found;
    }
    return nullptr;
}

void Run(PeerLayer& layer, const std::vector<std::string>& w)
{
    const std::string& c = w[0];
    if (c == "app" && w.size() == 2) {
        GUID g = GuidOf(w[1]);
        layer.SetApplicationGuid(&g);
        Say("app ok");
    } else if (c == "host" && w.size() == 4) {
        CSessionInfo info;
        info.SetGuid(*layer.GetApplicationGuidAddress());
        info.SetName(w[1].c_str());
        info.SetMaxPlayers(static_cast<std::uint32_t>(std::stoul(w[2])));
        info.SetFlags(DPSESSION_KEEPALIVE);
        try {
            layer.CreateSession(&info, w[3].c_str());
            Say("host ok " + std::to_string(layer.GetLocalId()));
        } catch (const CDirectPlayException& e) {
            Say("host failed " + Code(e));
        }
    } else if (c == "find" && w.size() == 2) {
        const CSessionInfo* s = Find(layer, w[1]);
        if (s == nullptr)
            Say("find none");
        else
            Say("find ok " + std::string(s->GetName()) + " " + std::to_string(s->GetDesc().dwMaxPlayers) + " " +
                std::to_string(s->GetDesc().dwCurrentPlayers));
    } else if (c == "list") {
        layer.EnumSessions(nullptr, 0);
        std::string line;
        int n = 0;
        CList<CSessionInfo>* list = layer.GetSessionList();
        if (!list->IsEmpty()) {
            CLSFIterator<CSessionInfo> it(list);
            for (it.First(); !it.IsAtEnd(); it.Next(), ++n)
                line += std::string(" ") + it.GetElement()->GetName();
        }
        Say("list " + std::to_string(n) + line);
    } else if (c == "timeout" && w.size() == 2) {
        plat::net::SetPeerTimeout(static_cast<std::uint32_t>(std::stoul(w[1])));
        Say("timeout ok");
    } else if (c == "join" && (w.size() == 3 || w.size() == 4)) {
        const CSessionInfo* s = Listed(layer, w[1]);
        if (s == nullptr)
            s = Find(layer, w[1]);
        if (s == nullptr) {
            Say("join refused notfound");
            return;
        }
        CSessionInfo info(*s);
        if (w.size() == 4)
            info.GetDesc().guidApplication = GuidOf(w[3]);
        try {
            layer.JoinSession(&info, w[2].c_str());
            Say("join ok " + std::to_string(layer.GetLocalId()));
        } catch (const CDirectPlayException& e) {
            Say("join refused " + Code(e));
        }
    } else if (c == "send" && w.size() == 4) {
        try {
            int count = std::stoi(w[2]);
            for (int i = 0; i < count; ++i) {
                std::string text = w[3] + " " + std::to_string(i);
                layer.SendTo(static_cast<DPID>(std::stoul(w[1])), text.data(), static_cast<std::uint32_t>(text.size()));
            }
            Say("send ok");
        } catch (const CDirectPlayException& e) {
            Say("send failed " + Code(e));
        }
    } else if (c == "players") {
        std::string line = "players";
        try {
            layer.EnumPlayers(nullptr, 0);
            CList<CPlayerInfo>* list = layer.GetPlayerList();
            if (!list->IsEmpty()) {
                CLSFIterator<CPlayerInfo> it(list);
                for (it.First(); !it.IsAtEnd(); it.Next())
                    line += " " + std::to_string(it.GetElement()->GetId()) + ":" + it.GetElement()->GetName();
            }
        } catch (const CDirectPlayException& e) {
            line += " failed " + Code(e);
        }
        Say(line);
    } else if (c == "joinable" && w.size() == 2) {
        layer.SetSessionJoinable(w[1] == "1");
        Say("joinable ok");
    } else if (c == "close") {
        try {
            layer.CloseSession();
            Say("close ok");
        } catch (const CDirectPlayException& e) {
            Say("close failed " + Code(e));
        }
    } else {
        Say("unknown command");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        plat::net::SetPeerTimeout(static_cast<std::uint32_t>(std::atoi(argv[1])));
    PeerLayer layer;
    GUID application = GuidOf("test-app");
    layer.SetApplicationGuid(&application);
    layer.Initialize(&DPSPGUID_TCPIP, nullptr);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        if (words[0] == "quit")
            break;
        Run(layer, words);
    }
    try {
        layer.CloseSession();
    } catch (const CDirectPlayException&) {
    }
    return 0;
}
