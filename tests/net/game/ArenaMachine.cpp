/*
 * Runs one machine of a two-player arena test. The constructor registers the startup pieces and a
 * logging world maker, and makes a game whose dispatcher runs tactics through LoggingCommands.
 * Load reads the level files into memory, fills the multiplayer record with both seats, waits for
 * the host's world seed, then builds and activates the level before handing it to the dispatcher
 * under the session's execution lock. Frame updates and renders the level on each tick, while
 * State and ScriptView turn objects, teams, allies and two script globals into words that can be
 * compared between machines.
 */
#include "tests/net/game/ArenaMachine.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "levelmanager/LevelManager.h"
#include "net/DirectPlayTypes.h"
#include "net/GameWorldCommands.h"
#include "net/MultiplayerGame.h"
#include "net/SessionInfo.h"
#include "script/ScriptCompound.h"
#include "simulation/World.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/net/game/TwoPlayerSession.h"
#include "tests/net/game/WorldLog.h"
#include "world/environment/Environment.h"
#include "world/environment/WorldSimulation.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace arena {

namespace {

using namespace brktest::world_log;

// The game object of this process (one machine each).
const CMultiplayerGame* g_game = nullptr;

// A tactics command, logged as it runs ("local" when it is one of this machine's own orders, which the
// host runs at its next frame).
class LoggingCommands final : public CGameWorldCommands {
public:
    // Only commands that did not come from this machine's own orders are logged, each tagged with
    // whether the game was running its own orders. Every command still reaches the base class.
    void SetTactics(rts_object_c* o, std::uint32_t tactics, bool local) override
    {
        if (!local)
            Add("tactics " + Id(o) + " " + std::to_string(tactics), g_game != nullptr && g_game->RunningOwnOrders());
        CGameWorldCommands::SetTactics(o, tactics, local);
    }
};

// The game object, with its logged tactics commands.
class ArenaGame final : public brktest::world_log::LoggingGame {
public:
    LoggingCommands commands;
};

constexpr const char* kFiles[] = {"arena.layout", "arena.env", "arena.scene", "arena.sss", "vav.spc",
                                  "stone.spc",    "units.cls", "tank.obj",    "pit.obj"};

} // namespace

Machine::Machine(bool host) : brktest::TwoPlayerMachine(host, kSessionName, "vav", "stone")
{
    Log().clear();
    startup::register_all();
    world_simulation::register_world_maker(&MakeLoggingWorld);
    auto game = std::make_unique<ArenaGame>();
    game->GetDispatcher()->SetTraceStream(std::make_unique<std::ostringstream>());
    // The commands object is a member of the game, so it lives exactly as long as game_.
    game->GetDispatcher()->SetWorldCommands(&game->commands);
    game_ = std::move(game);
    // The global is cleared in the destructor, after Close, so logging never reads a freed game.
    g_game = game_.get();
    renderer_ = std::make_unique<brktest::RecordingRenderer>();
}

Machine::~Machine()
{
    // The level is closed before the in-memory files are released and the world maker is
    // unregistered.
    Close();
    files_.reset();
    world_simulation::register_world_maker(nullptr);
    g_game = nullptr;
}

bool Machine::Load(const std::string& folder, std::string& error)
{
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
    // As the lobby fills the record when the game starts: the seats in row order, the local player.
    std::uint32_t hostId = 0;
    std::uint32_t clientId = 0;
    // Load fails, with the error set, if the seat ids cannot be found.
    if (!SeatIds(hostId, clientId, error))
        return false;
    setup_ = std::make_unique<CSavegameCatalogue>();
    setup_->kind = GAME_KIND_MULTIPLAYER;
    setup_->multiplayer_game.name = "Arena";
    setup_->multiplayer_game.seats = {brktest::HumanSeat(hostId, "vav", 0, 0, 1),
                                      brktest::HumanSeat(clientId, "stone", 1, 1, 0)};
    // Both machines get the same two seats; only the local player id and the side differ.
    setup_->local_player_id = static_cast<std::int32_t>(LocalId());
    setup_->side = host_ ? 0 : 1;

    // The level starts from the host's world seed on both machines.
    if (!ShareWorldSeed(60.0)) {
        error = "the host's world seed did not come";
        return false;
    }
    level_ = std::make_unique<rts_layout_c>("Arena", renderer_.get(), nullptr, game_.get(), setup_.get(), nullptr, "");
    level_->load("arena.layout");
    level_->activate(); // its script's Init sets the teams and places the objects
    {
        // The dispatcher receives the level only after activate has placed the objects, and only
        // while the session's execution lock is held.
        CSemaphoreHold hold(game_->GetSession()->ExecutionLock());
        game_->GetDispatcher()->SetLevel(level_.get());
    }
    return true;
}

bool Machine::Frame(int tick)
{
    if (!OpenFrame(tick))
        return false;
    const float time = static_cast<float>(tick) * kFrameTime;
    // The first tick passes a step of 0, and every later tick passes kFrameTime.
    const float dt = tick == 0 ? 0.0f : kFrameTime;
    if (level_->update(time, dt))
        level_->render(time, dt, 0.0f);
    // endTick_ keeps the first tick at which the level was seen ended.
    if (level_->has_ended() && endTick_ < 0)
        endTick_ = tick;
    return true;
}

void Machine::Synchronize(int tick) { game_->SynchronizeWorld(static_cast<float>(tick) * kFrameTime); }

bool Machine::Ended() const { return level_->has_ended(); }

std::int32_t Machine::Outcome() const { return level_->get_outcome(); }

std::vector<std::string> Machine::State() const
{
    std::vector<std::string> words;
    for (const auto& environment : level_->environments())
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            std::string word = "o" + Id(o) + "=" + o->get_name().c_str() + ":" + o->get_species_name() + ":" +
                               o->get_prototype()->get_name().c_str();
            for (char& c : word)
                c = c == ' ' ? '_' : c; // one word
            words.push_back(word);
        }
    for (const auto& side : level_->species()) {
        std::string allies;
        // Allies are listed by name, comma-separated, without the side itself.
        for (const auto& other : level_->species())
            if (other != side && side->is_ally(other.get()))
                allies += std::string(allies.empty() ? "" : ",") + other->get_name().c_str();
        const std::string k = side->get_name().c_str();
        words.push_back(k + ".team=" + std::to_string(side->team));
        words.push_back(k + ".allies=" + allies);
    }
    return words;
}

std::vector<std::string> Machine::ScriptView() const
{
    // The cast assumes the arena level is run by a script level manager that defines the globals
    // isHost and me.
    auto* manager = dynamic_cast<CScriptLevelManager*>(level_->get_level_manager());
    CScriptProgram* program = manager->GetScript().GetProgram();
    return {"host=" + std::to_string(program->FindGlobal("isHost")->L()),
            "me=" + std::to_string(static_cast<std::uint32_t>(program->FindGlobal("me")->L()))};
}

const std::vector<std::string>& Machine::WorldLog() const { return Log(); }

} // namespace arena
