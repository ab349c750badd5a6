#pragma once
// Shared by the game-object and execution tests: a host and a client game object connected over
// 127.0.0.1 in this process, a world simulation and a table of world commands that log what reaches
// them, and a small level of two environments whose objects carry known ids.
//
// The workers of both sessions are stopped once connected: the tests look at the outgoing queues and
// flush them with SendNow themselves.

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "net/GameMessageDispatcher.h"
#include "net/GameMessages.h"
#include "net/MultiplayerGame.h"
#include "net/NetWorldCommands.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/net/NetTestSupport.h"
#include "world/environment/Environment.h"
#include "world/environment/WorldSimulation.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace nettest {

using log_t = std::vector<std::string>;

inline std::string Ids(const rts_object_array_t& objects)
{
    std::string s = "[";
    for (std::size_t i = 0; i < objects.size(); ++i)
        s += (i ? " " : "") + std::to_string(objects[i]->id);
    return s + "]";
}

inline std::string Num(double v)
{
    char b[48];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// Every line any logging fake writes, in order; `probe` (when set) is appended to each world line, so a
// test sees what had been queued when the order ran.
struct WorldLog {
    static log_t& lines()
    {
        static log_t l;
        return l;
    }
    static std::function<std::string()>& probe()
    {
        static std::function<std::string()> p;
        return p;
    }
    static void add(const std::string& line) { lines().push_back(probe() ? line + " " + probe()() : line); }
};

class LoggingWorld : public rts_world_c {
public:
    void move_group(const rts_object_array_t& o, const CVector3& d, rts_environment_c* e, int, bool) override
    {
        WorldLog::add(Env(e) + "move" + Ids(o) + "(" + Num(d.x) + " " + Num(d.y) + " " + Num(d.z) + ")");
    }
    void dock_object(rts_object_c* o, rts_object_c* t, rts_environment_c* e) override
    {
        WorldLog::add(Env(e) + "dock " + std::to_string(o->id) + " at " + std::to_string(t->id));
    }
    void attack_group_to_group(const rts_object_array_t& a, const rts_object_array_t& t, rts_environment_c* e,
                               bool only) override
    {
        WorldLog::add(Env(e) + "attack" + Ids(a) + Ids(t) + (only ? " only" : ""));
    }
    void harvest(const rts_object_array_t& h, const rts_object_array_t& t, rts_environment_c* e) override
    {
        WorldLog::add(Env(e) + "harvest" + Ids(h) + Ids(t));
    }
    void teleport_objects(const rts_object_array_t& o, rts_object_c* p, rts_environment_c* e) override
    {
        WorldLog::add(Env(e) + "teleport" + Ids(o) + " by " + std::to_string(p->id));
    }
    void stop_command(const rts_object_array_t& o, rts_environment_c* e) override
    {
        WorldLog::add(Env(e) + "stop" + Ids(o));
    }
    void remove_object(rts_object_c* o) override { WorldLog::add("world remove " + std::to_string(o->id)); }
    void update(rts_environment_c*, float, float) override {}

    static rts_world_c* make(rts_environment_c*) { return new LoggingWorld; }

private:
    static std::string Env(rts_environment_c* e) { return std::string(e->get_name().c_str()) + " "; }
};

struct LoggingWorldScope {
    LoggingWorldScope()
    {
        WorldLog::lines().clear();
        WorldLog::probe() = nullptr;
        world_simulation::register_world_maker(&LoggingWorld::make);
    }
    ~LoggingWorldScope()
    {
        world_simulation::register_world_maker(nullptr);
        WorldLog::probe() = nullptr;
    }
};

// An object that logs its release to its pool.
class PoolObject : public rts_object_c {
public:
    explicit PoolObject(const char* name) : rts_object_c(name) {}
    void release() override { WorldLog::add("release " + std::to_string(id)); }
};

// The world commands as a log. Prototypes and inventions are found by id from the maps.
class LoggingCommands : public CNetWorldCommands {
public:
    void SetTactics(rts_object_c* o, std::uint32_t t, bool local) override
    {
        WorldLog::add("tactics " + std::to_string(o->id) + " " + std::to_string(t) + Flag(local));
    }
    void Command(rts_object_c* o, ObjectCommand c, bool local) override
    {
        static const char* names[] = {"destroy", "sell", "repair", "stop_repair", "blast", "unload"};
        WorldLog::add(std::string(names[static_cast<int>(c)]) + " " + std::to_string(o->id) + Flag(local));
    }
    void SetRallyPoint(rts_object_c* o, const CVector3& p, bool local) override
    {
        WorldLog::add("rally " + std::to_string(o->id) + " (" + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + ")" +
                      Flag(local));
    }
    rts_object_c* FindPrototype(rts_species_c*, std::uint32_t id) override
    {
        auto it = prototypes.find(id);
        return it == prototypes.end() ? nullptr : it->second;
    }
    void BuildObject(rts_object_c* f, rts_object_c* p, std::uint32_t id, bool local, const char* name) override
    {
        WorldLog::add("build " + std::to_string(p->id) + " in " + std::to_string(f->id) + " id " + std::to_string(id) +
                      (name != nullptr && *name ? std::string(" as ") + name : std::string()) + Flag(local));
    }
    std::uint32_t CancelBuild(rts_object_c* f, rts_object_c* p, bool local) override
    {
        WorldLog::add("cancel_build " + std::to_string(p->id) + " in " + std::to_string(f->id) + Flag(local));
        return cancelAnswer;
    }
    void RaiseObjectIds(std::uint32_t n) override { WorldLog::add("raise ids " + std::to_string(n)); }
    std::uint32_t InventionId(rts_invention_c* i) override { return i ? inventionId : 0; }
    rts_invention_c* FindInvention(rts_species_c*, std::uint32_t id) override
    {
        return id == inventionId ? reinterpret_cast<rts_invention_c*>(&inventionId) : nullptr;
    }
    void StartResearch(rts_species_c* s, rts_invention_c*, bool local) override
    {
        WorldLog::add("start_research " + std::to_string(s->id) + Flag(local));
    }
    void TerminateResearch(rts_species_c* s, rts_invention_c*, bool local) override
    {
        WorldLog::add("terminate_research " + std::to_string(s->id) + Flag(local));
    }
    double GetFund(rts_species_c* s) override { return funds[s->id]; }
    void SetFund(rts_species_c* s, double f) override { WorldLog::add("fund " + std::to_string(s->id) + " " + Num(f)); }
    bool FillState(rts_object_c* o, CObjectStateBlock& b) override
    {
        b.position = o->position;
        b.energy = 1.0f;
        return true;
    }
    void ApplyState(rts_object_c* o, const CObjectStateBlock& b) override
    {
        WorldLog::add("apply " + std::to_string(o->id) + " x " + Num(b.position.x));
    }
    void SetLastSync(rts_object_c* o, float t) override { lastSync[o->id] = t; }
    void SetTrack(rts_object_c* o, const CMotionRecord& r) override
    {
        WorldLog::add("track " + std::to_string(o->id) + " speed " + Num(r.speed));
    }

    std::map<std::uint32_t, rts_object_c*> prototypes;
    std::uint32_t inventionId = 70;
    std::uint32_t cancelAnswer = 0;
    std::map<std::uint32_t, double> funds;
    std::map<std::uint32_t, float> lastSync;

private:
    static std::string Flag(bool local) { return local ? " local" : ""; }
};

// A level of two environments "E1" and "E2" (after the prefix), two sides (ids 2 and 3), objects added
// by id.
class TestLevel {
public:
    explicit TestLevel(CNetCommandFront* hook, const std::string& prefix = "")
        : level(new rts_layout_c("L", &renderer, nullptr, hook, nullptr, nullptr, ""))
    {
        for (const char* name : {"E1", "E2"}) {
            auto* e = new rts_environment_c((prefix + name).c_str(), level.get(), &renderer, nullptr, hook);
            auto* scene = new scene_c("S", &renderer);
            scene->far_clip_plane = 2000.0f; // radius 1000
            e->set_scene(scene);
            level->add_environment(e);
        }
        for (std::uint32_t id : {2u, 3u}) {
            auto* side = new rts_species_c(id == 2 ? "Red" : "Blue");
            side->id = id;
            level->add_species(side);
        }
    }
    ~TestLevel() { level.reset(); }

    rts_environment_c* env(int i) const { return level->environments()[i].get(); }
    rts_species_c* side(int i) const { return level->species()[i].get(); }
    // A new object with that id in environment `e` (0 or 1), of side 0 (Red).
    rts_object_c* add(int e, std::uint32_t id, std::uint32_t flags = 0)
    {
        objects.push_back(std::make_unique<PoolObject>(("o" + std::to_string(id)).c_str()));
        rts_object_c* o = objects.back().get();
        o->id = id;
        o->class_flags = flags;
        o->side = side(0);
        env(e)->add_object(o);
        return o;
    }

    std::vector<std::unique_ptr<rts_object_c>> objects; // outlive the level
    brktest::RecordingRenderer renderer;
    std::unique_ptr<rts_layout_c> level;
};

// A host and a client game object in session "arena" on 127.0.0.1, workers stopped.
class GamePair {
public:
    GamePair()
    {
        for (CMultiplayerGame* g : {&host, &client}) {
            auto stream = std::make_unique<std::ostringstream>();
            (g == &host ? hostTrace : clientTrace) = stream.get();
            g->GetDispatcher()->SetTraceStream(std::move(stream));
        }
    }
    ~GamePair()
    {
        for (CMultiplayerGame* g : {&client, &host}) {
            try {
                g->GetSession()->CloseSession();
            } catch (const CDirectPlayException&) {
            }
        }
    }

    // False when the client could not join within the limit.
    bool Connect()
    {
        UseFreshPort();
        static const std::uint8_t kVersion[16] = {'A', 'B', 'C', 'F', 'A', 'B', 'S', ' ', '5', '.', '2', '.', '8'};
        GUID application;
        std::memcpy(application.bytes, kVersion, 16);
        for (CMultiplayerGame* g : {&host, &client}) {
            g->GetSession()->Initialize(&DPSPGUID_TCPIP, nullptr);
            g->GetSession()->SetApplicationGuid(&application);
        }
        CSessionInfo info;
        info.SetGuid(application);
        info.SetName("arena");
        info.SetFlags(DPSESSION_KEEPALIVE);
        host.GetSession()->CreateSession(&info, "hal");
        const CSessionInfo* found = nullptr;
        for (int attempt = 0; attempt < 200 && found == nullptr; ++attempt) {
            client.GetSession()->EnumSessions(nullptr, 0);
            CList<CSessionInfo>* list = client.GetSession()->GetSessionList();
            if (!list->IsEmpty())
                found = list->GetHeadElement();
        }
        if (found == nullptr)
            return false;
        client.GetSession()->JoinSession(found, "cid");
        const bool joined = WaitUntil([&] {
            client.ProcessReceived();
            return host.GetSession()->PlayerCount() == 2 && client.GetSession()->GetHostId() != 0;
        });
        // The host's setHostID: sent, and executed by the client when it arrives (the transport may lose
        // one that arrives while the client's player is being made, so this wait is short and may end
        // without it).
        WaitUntil(
            [&] {
                CSemaphoreHold hold(host.GetSession()->MessageLock());
                return host.GetDispatcher()->GetOutgoingCount() == 0;
            },
            std::chrono::seconds(5));
        WaitUntil(
            [&] {
                client.ProcessReceived();
                return clientTrace->str().find("end execute message - setHostID") != std::string::npos;
            },
            std::chrono::seconds(2));
        host.GetSession()->StopWorker();
        client.GetSession()->StopWorker();
        host.ProcessReceived(); // the join notice
        return joined && client.GetSession()->GetHostId() == host.GetSession()->GetLocalId();
    }

    // Sends what `from` queued and runs `to`'s ProcessReceived until `done` holds.
    bool Deliver(CMultiplayerGame& from, CMultiplayerGame& to, const std::function<bool()>& done)
    {
        from.GetSession()->SendNow();
        return WaitUntil([&] {
            to.ProcessReceived();
            return done();
        });
    }

    CMultiplayerGame host;
    CMultiplayerGame client;
    std::ostringstream* hostTrace = nullptr;
    std::ostringstream* clientTrace = nullptr;
};

// The messages queued for `destination` in the game's outgoing queue.
inline std::vector<const CGameMessage*> Queued(CMultiplayerGame& game, DPID destination)
{
    std::vector<const CGameMessage*> out;
    game.GetDispatcher()->SelectByDestination(out, destination);
    return out;
}

} // namespace nettest
