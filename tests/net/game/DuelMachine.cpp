/*
 * Runs one machine of the two-process network game test and keeps the state the two machines
 * compare. The constructor routes world-simulation creation through the logging world maker and
 * hands the dispatcher a command set that logs each received command before running it. Load must
 * come before any other level call: it reads every fixture file into memory, waits for the host's
 * world seed, then builds and activates the level, funds and equips each side, and assigns the
 * seats' sides under the session lock. Each tick, GiveInputs issues that side's scripted orders
 * and Frame steps and renders the level. Digest writes the state as ordered "key=value" words with
 * exact bit patterns, and FirstDifference compares two digests.
 */
#include "tests/net/game/DuelMachine.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "net/DirectPlayTypes.h"
#include "net/GameMessages.h"
#include "net/GameWorldCommands.h"
#include "net/MultiplayerGame.h"
#include "net/SessionInfo.h"
#include "simulation/World.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/net/game/TwoPlayerSession.h"
#include "tests/net/game/WorldLog.h"
#include "world/environment/Environment.h"
#include "world/environment/OrderQueue.h"
#include "world/environment/WorldSimulation.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"

namespace duel {

namespace {

using namespace brktest::world_log;

// ---- the world operations' log

// The game object of this process (one machine each).
const CMultiplayerGame* g_game = nullptr;

// A command as it runs: marked "local" when it is one of this machine's own orders. One issued locally
// does not run where it is issued (it runs when the host runs it).
void Received(const std::string& line, bool issuedLocally)
{
    // Commands issued here are left out, so only commands arriving from elsewhere are logged; the
    // flag given with each is whether the game object is running this machine's own orders at that
    // moment, and false once g_game is cleared.
    if (!issuedLocally)
        Add(line, g_game != nullptr && g_game->RunningOwnOrders());
}

// The received commands to objects and sides, logged as they run. One that runs as this machine's own
// command (the host builds a client's product so) is logged by the game object's sender instead.
class LoggingCommands final : public CGameWorldCommands {
public:
    // Each override logs one line (the operation's name and its ids) and then calls the base, so
    // the world sees the same command whether or not it is logged, and the log follows the order
    // in which commands arrive.
    void SetTactics(rts_object_c* o, std::uint32_t tactics, bool local) override
    {
        Received("tactics " + Id(o) + " " + std::to_string(tactics), local);
        CGameWorldCommands::SetTactics(o, tactics, local);
    }
    void Command(rts_object_c* o, ObjectCommand command, bool local) override
    {
        Received("command " + std::to_string(static_cast<int>(command)) + " " + Id(o), local);
        CGameWorldCommands::Command(o, command, local);
    }
    void SetRallyPoint(rts_object_c* o, const CVector3& point, bool local) override
    {
        Received("rally " + Id(o), local);
        CGameWorldCommands::SetRallyPoint(o, point, local);
    }
    void BuildObject(rts_object_c* factory, rts_object_c* prototype, std::uint32_t id, bool local,
                     const char* name) override
    {
        Received("build " + Id(factory) + " " + Id(prototype), local);
        CGameWorldCommands::BuildObject(factory, prototype, id, local, name);
    }
    std::uint32_t CancelBuild(rts_object_c* factory, rts_object_c* prototype, bool local) override
    {
        Received("cancel " + Id(factory) + " " + Id(prototype), local);
        // The base's answer is passed back unchanged, so cancelling behaves as it would without
        // logging.
        return CGameWorldCommands::CancelBuild(factory, prototype, local);
    }
    void StartResearch(rts_species_c* side, rts_invention_c* invention, bool local) override
    {
        // Sides are logged by their numeric id and inventions by InventionId, so both machines
        // write the same line for the same research.
        Received("research " + std::to_string(side->id) + " " + std::to_string(InventionId(invention)), local);
        CGameWorldCommands::StartResearch(side, invention, local);
    }
    void TerminateResearch(rts_species_c* side, rts_invention_c* invention, bool local) override
    {
        Received("terminate " + std::to_string(side->id) + " " + std::to_string(InventionId(invention)), local);
        CGameWorldCommands::TerminateResearch(side, invention, local);
    }
};

// The game object, with its logged commands.
class DuelGame final : public brktest::world_log::LoggingGame {
public:
    // The constructor gives the dispatcher this member's address, so it stays in use for as long
    // as the game object lives.
    LoggingCommands commands;
};

// The cast holds because the constructor always fills game_ with a DuelGame.
DuelGame& Game(const std::unique_ptr<CMultiplayerGame>& game) { return static_cast<DuelGame&>(*game); }

// Both levels' files are listed, so either layout needs the whole set: Load stops at the first
// name missing from the folder.
constexpr const char* kFiles[] = {
    "duel.layout", "duel.env", "duel.scene", "duel.sss", "red.spc", "blue.spc", "green.spc", "units.cls", "tank.obj",
    "bolt.obj", "fort.obj", "factory.obj", "ideas.icl", "idea.inv",
    // The battle level's own.
    "battle.layout", "battle.sss", "army.spc", "army.cls", "armed.obj", "guard.obj", "shell.obj", "depot.obj",
    "harvester.obj", "stone.obj", "block.ase", "hull.ase", "pellet.ase"};

// Writes the float's raw bit pattern as eight hex digits, so digests match only when the bits do
// (1.0f gives 3f800000), and 0 and -0 stay apart.
std::string Hex(float v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08x", std::bit_cast<std::uint32_t>(v));
    return b;
}
// Three components joined by colons, for example "3f800000:00000000:00000000".
std::string Hex(const CVector3& v) { return Hex(v.x) + ":" + Hex(v.y) + ":" + Hex(v.z); }

} // namespace

// The base is seated with the session name and "red" and "blue"; the game object is built before
// the dispatcher is configured, and g_game is set so Received can ask it whether own orders are
// running.
Machine::Machine(bool host) : brktest::TwoPlayerMachine(host, kSessionName, "red", "blue")
{
    // The log is shared within the process, so it is cleared here to keep anything a previous
    // machine logged out of this one's log.
    Log().clear();
    startup::register_all();
    world_simulation::register_world_maker(&MakeLoggingWorld);
    game_ = std::make_unique<DuelGame>();
    g_game = game_.get();
    // The dispatcher's trace goes into a string stream that nothing here reads.
    game_->GetDispatcher()->SetTraceStream(std::make_unique<std::ostringstream>());
    game_->GetDispatcher()->SetWorldCommands(&Game(game_).commands);
    renderer_ = std::make_unique<brktest::RecordingRenderer>();
}

// The session is closed before the files and the world maker go, and g_game is cleared last, after
// which Received logs every line with a false flag.
Machine::~Machine()
{
    Close();
    files_.reset();
    world_simulation::register_world_maker(nullptr);
    g_game = nullptr;
}

bool Machine::Load(const std::string& folder, std::string& error, const std::string& layout)
{
    // The battle level is chosen by exact name match with kBattleLayout; any other layout name is
    // run as the duel.
    battle_ = layout == kBattleLayout;
    files_ = std::make_unique<CMemoryFileProvider>();
    for (const char* name : kFiles) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        if (!in) {
            error = "missing " + folder + "/" + name;
            return false;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files_->Add(name, bytes.str());
    }
    // The level starts from the host's world seed on both machines.
    if (!ShareWorldSeed(60.0)) {
        error = "the host's world seed did not come";
        return false;
    }
    level_ = std::make_unique<rts_layout_c>("Duel", renderer_.get(), nullptr, game_.get(), nullptr, nullptr, "");
    level_->load(layout.c_str());
    // The level is activated here because its script places the objects that the loop below
    // equips.
    level_->activate(); // its script places the objects
    for (const auto& side : level_->species()) {
        // The large fund keeps payments from ever failing, and the research options come from the
        // "Ideas" class on every side.
        side->set_fund(1000000.0);
        side->collect_research_options({side->find_invention_class("Ideas")});
        // The factories build tanks, the depots harvesters.
        rts_object_class_c* units = side->find_object_class("Units");
        for (const auto& environment : level_->environments())
            for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
                // Objects of other sides get an empty kind, so they match neither branch and are
                // equipped only in their own side's pass.
                const char* kind = o->side == side.get() ? o->get_prototype()->name.c_str() : "";
                if (std::strcmp(kind, "Factory") == 0)
                    o->product_templates().push_back(units->find_object("Tank"));
                else if (std::strcmp(kind, "Depot") == 0)
                    o->product_templates().push_back(units->find_object("Harvester"));
            }
    }
    std::uint32_t hostId = 0, clientId = 0;
    // SeatIds fills in both players' ids or sets error; nothing is assigned to a seat before that
    // succeeds.
    if (!SeatIds(hostId, clientId, error))
        return false;
    {
        // The level and both seat sides are set while the session's execution lock is held, so
        // incoming messages are never handled against a level that has no seats assigned.
        CSemaphoreHold hold(game_->GetSession()->ExecutionLock());
        game_->GetDispatcher()->SetLevel(level_.get());
        // The level has no game-setup record: the host's player orders Red, the client's Blue.
        game_->GetDispatcher()->AssignSeatSide(hostId, level_->find_species("Red")->id);
        game_->GetDispatcher()->AssignSeatSide(clientId, level_->find_species("Blue")->id);
    }
    return true;
}

bool Machine::RunStartProtocol(double seconds)
{
    // Activation is skipped when Load already activated the level, so the script's placement does
    // not run twice.
    if (!level_->is_active())
        level_->activate();
    return TwoPlayerMachine::RunStartProtocol(seconds);
}

// With OpenFrame allowing it, tick 20 runs at time 1.0 with dt 0.05; tick 0 runs with dt 0 so the
// first update advances nothing.
bool Machine::Frame(int tick)
{
    if (!OpenFrame(tick))
        return false;
    const float time = static_cast<float>(tick) * kFrameTime;
    const float dt = tick == 0 ? 0.0f : kFrameTime;
    // A false update, which the header gives as the level having ended, ends the frame before its
    // render.
    if (!level_->update(time, dt))
        return false;
    level_->render(time, dt, 0.0f);
    return true;
}

// Uses the same tick-to-time scale as Frame, so tick 20 synchronises at 1.0.
void Machine::Synchronize(int tick) { game_->SynchronizeWorld(static_cast<float>(tick) * kFrameTime); }

// Linear search over every environment's object list; answers the first object with that exact
// name, or nullptr when none has it.
rts_object_c* Machine::Find(const char* name) const
{
    for (const auto& environment : level_->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (std::strcmp(o->name.c_str(), name) == 0)
                return o;
    return nullptr;
}

// Tick 17 is the client's last scripted order (the host's is at 16); both switches below must be
// kept in step with this.
int Machine::LastOrderTick() { return 17; }

// Counts live objects of the named side; a null kind counts every prototype, otherwise the
// prototype name must match exactly, and objects without a side are never counted.
int Machine::Standing(const char* side, const char* kind) const
{
    int n = 0;
    for (const auto& environment : level_->environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->side != nullptr && !o->is_destroyed() && std::strcmp(o->side->get_name().c_str(), side) == 0 &&
                (kind == nullptr ||
                 (o->get_prototype() != nullptr && std::strcmp(o->get_prototype()->name.c_str(), kind) == 0)))
                ++n;
    return n;
}

// Like Standing but with the kind required and only objects whose is_engaged answers true.
int Machine::Engaged(const char* side, const char* kind) const
{
    int n = 0;
    for (const auto& environment : level_->environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->side != nullptr && !o->is_destroyed() && o->is_engaged() && o->get_prototype() != nullptr &&
                std::strcmp(o->side->get_name().c_str(), side) == 0 &&
                std::strcmp(o->get_prototype()->name.c_str(), kind) == 0)
                ++n;
    return n;
}

// The side is looked up by name, so the name must exist in the level.
double Machine::Fund(const char* side) const { return level_->find_species(side)->get_fund(); }

// Orders go to the first environment only; the host plays Red and the client Blue, and the answer
// is the number of orders given this tick (0 or 1).
int Machine::GiveInputs(int tick)
{
    rts_environment_c* plain = level_->environments().front().get();
    rts_species_c* side = level_->find_species(host_ ? "Red" : "Blue");
    rts_object_c* tank = side->find_object_class("Units")->find_object("Tank");
    rts_object_c* factory = Find(host_ ? "Red factory" : "Blue factory");
    auto objects = [&](std::initializer_list<const char*> names) {
        rts_object_array_t out;
        for (const char* n : names)
            if (rts_object_c* o = Find(n))
                out.push_back(o);
        return out;
    };
    // This check runs before the battle and scripted cases, so in the battle level tick 2 always
    // builds the harvester and nothing else.
    if (battle_ && tick == kHarvesterTick) {
        // Each depot builds a harvester, which goes for the stone by itself.
        Find(host_ ? "Red depot" : "Blue depot")
            ->build_object(side->find_object_class("Units")->find_object("Harvester"), nullptr, 0, true);
        return 1;
    }
    // The battle tick applies to both levels; attack_group_to_group takes the targets first and
    // the attackers second, as at the scripted tick 8 where Red 3 attacks the Blue fort.
    if (tick == kBattleTick) {
        // Every tank of this side attacks every tank (and in the battle level every guard) of the other;
        // the guns and the guard searches do the rest.
        rts_object_array_t own, enemy;
        for (rts_object_c* o = plain->get_head(); o != nullptr; o = o->get_next()) {
            if (o->get_prototype() == nullptr || o->side == nullptr || o->is_destroyed())
                continue;
            const char* kind = o->get_prototype()->name.c_str();
            if (std::strcmp(kind, "Tank") == 0)
                (o->side == side ? own : enemy).push_back(o);
            else if (battle_ && o->side != side && std::strcmp(kind, "Guard") == 0)
                enemy.push_back(o);
        }
        // With no tank of its own or nothing to attack, no order is given and 0 is answered.
        if (own.empty() || enemy.empty())
            return 0;
        plain->attack_group_to_group(enemy, own, false, true);
        return 1;
    }
    // Ticks without a case set given to 0; in the duel the host's ticks 4 and 5 each queue a tank,
    // and tick 7 cancels one of them.
    int given = 1;
    if (battle_) {
        given = 0; // the battle level's only orders are the two above
    } else if (host_) {
        switch (tick) {
        case 2: plain->move_group(objects({"Red 1", "Red 2"}), CVector3(-10.0f, 0.0f, 50.0f), false, true); break;
        case 4:
        case 5: factory->build_object(tank, nullptr, 0, true); break;
        case 7: factory->cancel_build(tank, true); break;
        case 8: plain->attack_group_to_group(objects({"Blue fort"}), objects({"Red 3"}), false, true); break;
        case 10: plain->stop(objects({"Red 1"}), true); break;
        case 12: side->start_research(side->find_invention_class("Ideas")->find_invention("Optics"), true); break;
        case 14: factory->set_rally_point(CVector3(40.0f, 0.0f, 10.0f), true); break;
        case 16: Find("Red 2")->set_tactics(1, true); break;
        default: given = 0;
        }
    } else {
        switch (tick) {
        case 2: plain->move_group(objects({"Blue 3"}), CVector3(20.0f, 0.0f, 90.0f), false, true); break;
        case 4: factory->build_object(tank, nullptr, 0, true); break;
        case 6: side->start_research(side->find_invention_class("Ideas")->find_invention("Plating"), true); break;
        case 8: Find("Blue 1")->set_tactics(2, true); break;
        case 10: factory->set_rally_point(CVector3(40.0f, 0.0f, 130.0f), true); break;
        case 12: Find("Blue 2")->sell(true); break;
        case 14: plain->attack_group_to_group(objects({"Red fort"}), objects({"Blue 1"}), false, true); break;
        case 17: plain->stop(objects({"Blue 3"}), true); break;
        default: given = 0;
        }
    }
    return given;
}

// The words come in a fixed order (per environment its order queue, then each object; then each
// side; then the last object id), and FirstDifference depends on that order when it compares them
// word by word.
std::vector<std::string> Machine::Digest() const
{
    std::vector<std::string> words;
    // A scratch command set, used only to read each object's state block.
    CGameWorldCommands state;
    for (const auto& environment : level_->environments()) {
        const std::string e = "e" + std::to_string(environment->get_id());
        std::string orders;
        const rts_order_queue_c& queue = environment->orders();
        for (std::uint32_t i = 0; i < queue.get_count(); ++i) {
            const rts_order_c& o = queue.get(i);
            orders += std::to_string(o.type) + Ids(o.sources, ",") + Ids(o.targets, ",") + ";";
        }
        words.push_back(e + ".orders=" + orders);
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            const std::string k = "o" + std::to_string(o->id) + ".";
            words.push_back(k + "prototype=" + Id(o->get_prototype()));
            words.push_back(k + "side=" + std::to_string(o->side != nullptr ? o->side->id : 0));
            words.push_back(k + "energy=" + Hex(o->energy));
            CObjectStateBlock b;
            // Objects whose FillState answers false have no motion words, so both machines must
            // agree on which objects have a state block.
            if (state.FillState(o, b)) {
                char word[16];
                std::snprintf(word, sizeof word, "%08x", b.motionWord);
                words.push_back(k + "motion=" + word);
                words.push_back(k + "destination=" + Hex(b.destination));
                words.push_back(k + "copy=" + Hex(b.positionCopy));
                words.push_back(k + "speed=" + Hex(b.speed));
                words.push_back(k + "angles=" + Hex(b.heading) + ":" + Hex(b.pitch));
                words.push_back(k + "roll=" + Hex(b.motion1) + ":" + Hex(b.motion2));
                words.push_back(k + "position=" + Hex(b.position));
                words.push_back(k + "velocity=" + Hex(b.velocityX) + ":" + Hex(b.velocityY));
                words.push_back(k + "goal=" + Hex(b.goalDestination));
                words.push_back(k + "heading=" + Hex(b.headingPoint));
                words.push_back(k + "fill=" + Hex(b.fillAmount));
                words.push_back(k + "flags=" + std::to_string(b.flags));
            }
            std::string production;
            for (std::size_t i = 0; i < o->get_queue_ids().size(); ++i)
                production += std::to_string(o->get_queue_ids()[i]) + ":" + Id(o->get_queue_prototypes()[i]) + ",";
            words.push_back(k + "production=" + production);
        }
    }
    for (const auto& side : level_->species()) {
        const std::string k = "s" + std::to_string(side->id) + ".";
        char fund[40];
        // %.17g round-trips a double, so FirstDifference can parse the exact fund back from the
        // word.
        std::snprintf(fund, sizeof fund, "%.17g", side->get_fund());
        words.push_back(k + "fund=" + fund);
        std::string research;
        for (std::size_t i = 0; i < side->research_queue().size(); ++i) {
            char spent[40];
            // %a writes the exact bits of the spent amount in hex; a queue entry with no spent
            // amount yet is written as 0.
            std::snprintf(spent, sizeof spent, "%a",
                          i < side->research_spent().size() ? side->research_spent()[i] : 0.0);
            research += std::to_string(side->research_queue()[i]->get_id()) + ":" + spent + ",";
        }
        words.push_back(k + "research=" + research);
    }
    // Equal last ids mean both machines have handed out the same number of object ids.
    words.push_back("ids=" + std::to_string(rts_last_object_id()));
    return words;
}

const std::vector<std::string>& Machine::WorldLog() const { return Log(); }

// Runs on the client: a scratch dispatcher packs the packets so the game's own outgoing queue is
// never touched, and each one is sent raw through the session to the host, seven in all.
int Machine::SendMalformedPackets()
{
    CNetSession& session = *game_->GetSession();
    const DPID host = PeerId();
    CGameMessageDispatcher scratch;
    std::vector<std::uint8_t> packet;
    CPacketHeader header;
    header.sender = LocalId();
    int sent = 0;
    // One packet of the messages, as the client's session would pack them but unchecked.
    auto send = [&](std::initializer_list<CGameMessage*> messages) {
        for (CGameMessage* m : messages)
            scratch.Enqueue(m, host, false);
        scratch.BuildPacket(packet, host, header);
        scratch.ClearOutgoing();
        session.SendTo(host, packet.data(), static_cast<std::uint32_t>(packet.size()));
        ++sent;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Both helpers name the host's own objects, so the host must also reject the order for its
    // ownership of the target.
    auto move = [&](float y) {
        auto* m = static_cast<CMoveGroupMessage*>(scratch.CreatePrototypeCopy(kMsgMoveGroup));
        m->AddObjectId(Find("Red 1")->id);
        m->SetDestination(0.0f, y, 0.0f);
        return m;
    };
    auto rally = [&](float x) {
        auto* m = static_cast<CSetRallyPointMessage*>(scratch.CreatePrototypeCopy(kMsgSetRallyPoint));
        m->SetObjectId(Find("Red factory")->id);
        m->SetPoint(CVector3(x, 0.0f, 0.0f));
        return m;
    };
    // A move of a host's tank to a point that is not a number, and one to infinity.
    send({move(nan)});
    send({move(inf)});
    // A rally point of infinity for the host's factory.
    send({rally(inf)});
    // A sound move followed by a rally point that is not a number: the packet goes whole.
    send({move(5.0f), rally(nan)});
    // The host's side's fund as not a number.
    auto* fund = static_cast<CSynchronizeGlobalDataMessage*>(scratch.CreatePrototypeCopy(kMsgSynchronizeGlobalData));
    fund->Fill(level_->find_species("Red")->id, std::numeric_limits<double>::quiet_NaN());
    send({fund});
    // A readyToGame and a seat change in the host's name.
    auto* ready = static_cast<CReadyToGameMessage*>(scratch.CreatePrototypeCopy(kMsgReadyToGame));
    // The host's id is put where the sender's own id belongs, so the message claims to come from
    // the host.
    ready->SetObjectId(host);
    send({ready});
    auto* seat = static_cast<CLobbySlotMessage*>(scratch.CreatePrototypeCopy(kMsgLobbySlot));
    seat->Set(host, 1, 0, 3);
    send({seat});
    return sent;
}

// Sends twelve messages, one packet each, with the same packing as SendMalformedPackets; each kind
// is recorded as its name, or as "kind N" when it has none, in the order sent.
std::vector<std::string> Machine::SendHostileMessages()
{
    CNetSession& session = *game_->GetSession();
    const DPID host = PeerId();
    CGameMessageDispatcher scratch;
    std::vector<std::uint8_t> packet;
    CPacketHeader header;
    header.sender = LocalId();
    std::vector<std::string> kinds;
    auto send = [&](CGameMessage* m) {
        kinds.push_back(m->GetKindName() != nullptr ? m->GetKindName() : "kind " + std::to_string(m->GetId()));
        scratch.Enqueue(m, host, false);
        scratch.BuildPacket(packet, host, header);
        scratch.ClearOutgoing();
        session.SendTo(host, packet.data(), static_cast<std::uint32_t>(packet.size()));
    };
    auto make = [&](std::uint16_t kind) { return scratch.CreatePrototypeCopy(kind); };
    auto move = [&](std::initializer_list<const char*> names) {
        auto* m = static_cast<CMoveGroupMessage*>(make(kMsgMoveGroup));
        for (const char* n : names)
            m->AddObjectId(Find(n)->id);
        m->SetDestination(0.0f, 0.0f, 60.0f);
        return m;
    };
    const std::uint32_t red = level_->find_species("Red")->id;
    send(move({"Red 1"}));           // the host's unit
    send(move({"Green 1"}));         // a third side's unit
    send(move({"Blue 1", "Red 2"})); // a mixed group
    auto* research = static_cast<CStartResearchMessage*>(make(kMsgStartResearch));
    rts_invention_c* optics = level_->find_species("Red")->find_invention_class("Ideas")->find_invention("Optics");
    // InventionId comes from a temporary command set, the same numbering the logging uses.
    research->SetResearch(red, CGameWorldCommands().InventionId(optics));
    send(research);
    auto* tactics = static_cast<CSetTacticsMessage*>(make(kMsgSetTactics));
    tactics->SetObjectId(Find("Red 3")->id);
    tactics->SetTactics(2);
    send(tactics);
    // The kinds only the host builds, each as the host would fill it.
    auto* start = static_cast<CStartGameMessage*>(make(kMsgStartGame));
    // A start naming only this machine as player, with its own seed.
    start->SetValues({LocalId()});
    start->SetSeed(99);
    send(start);
    auto* hostId = static_cast<CSetHostIdMessage*>(make(kMsgSetHostId));
    hostId->SetObjectId(LocalId());
    send(hostId);
    auto* ping = static_cast<CPingInfoMessage*>(make(kMsgPingInfo));
    ping->AddEntry(LocalId(), 30.0f);
    send(ping);
    send(make(kMsgTimeSync));
    auto* sync = static_cast<CSynchronizeObjectMessage*>(make(kMsgSynchronizeObject));
    // The block starts from Red 1's real state, so only the moved position differs from the truth.
    CGameWorldCommands().FillState(Find("Red 1"), sync->Block());
    sync->SetObjectId(Find("Red 1")->id);
    sync->Block().position = CVector3(500.0f, 0.0f, 500.0f);
    send(sync);
    auto* fund = static_cast<CSynchronizeGlobalDataMessage*>(make(kMsgSynchronizeGlobalData));
    // The fund claimed is well above the 1000000 that Load gives each side.
    fund->Fill(red, 1e9);
    send(fund);
    auto* track = static_cast<CSetTrackObjMessage*>(make(kMsgSetTrackObj));
    CMotionRecord record;
    record.destination = CVector3(400.0f, 0.0f, 400.0f);
    record.goalPoint = record.destination;
    record.speed = 5.0f;
    track->Fill(Find("Red 2")->id, record);
    send(track);
    return kinds;
}

// Compares word by word; a ".fund" word whose key ends the same on both sides may differ by up to
// one float step above the host's value rounded to float: for a host fund of 1000000 the step is
// 0.0625, so 1000000.05 passes and 1000000.1 is reported.
std::string FirstDifference(const std::vector<std::string>& host, const std::vector<std::string>& client)
{
    const std::size_t n = std::min(host.size(), client.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (host[i] == client[i])
            continue;
        const auto hk = host[i].substr(0, host[i].find('='));
        const auto ck = client[i].substr(0, client[i].find('='));
        // The key must be longer than ".fund" itself, as in "s1.fund"; the number is parsed from
        // just after the '='.
        if (hk == ck && hk.size() > 5 && hk.compare(hk.size() - 5, 5, ".fund") == 0) {
            const double h = std::strtod(host[i].c_str() + hk.size() + 1, nullptr);
            const double c = std::strtod(client[i].c_str() + ck.size() + 1, nullptr);
            const float hf = static_cast<float>(h);
            const double step = std::nextafter(hf, std::numeric_limits<float>::infinity()) - hf;
            if (std::fabs(c - h) <= step)
                continue;
        }
        return "host " + host[i] + " client " + client[i];
    }
    // Reached only when the shared prefix agrees; a length mismatch reports both counts and the
    // first extra word, and "" means the digests agree.
    if (host.size() != client.size())
        return "host has " + std::to_string(host.size()) + " words, client " + std::to_string(client.size()) +
               (n < host.size() ? ", first extra host " + host[n] : ", first extra client " + client[n]);
    return "";
}

} // namespace duel
