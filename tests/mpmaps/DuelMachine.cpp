/*
 * Runs one player's machine in a two-player duel. It opens the archive, builds a level over a
 * multiplayer game record whose seats follow the lobby's row order, and steps and draws that level
 * once per tick. It then reports digests, object lists and standings so the caller can compare
 * them with the other machine's. Load must succeed before Frame, Synchronize or any query runs,
 * since they all use level_. Once the level has ended, Frame stops stepping it and Synchronize
 * syncs only on the recorded end tick.
 */
#include "tests/mpmaps/DuelMachine.h"

#include <cstdio>
#include <sstream>

#include "ai/ComputerOpponent.h"
#include "app/WorldDigest.h"
#include "app/startup/Startup.h"
#include "base/archive/ArchivePair.h"
#include "base/math/Random.h"
#include "net/DirectPlayTypes.h"
#include "net/MultiplayerGame.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/net/game/TwoPlayerSession.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameSetup.h"
#include "world/level/Layout.h"
#include "world/level/LevelSeed.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace duel {

namespace {

// The game object, counting the orders this machine sends as its player's.
class DuelGame final : public CMultiplayerGame {
public:
    void event__Attack(const rts_object_array_t& attackers, const rts_object_array_t& targets, bool attackOnly) override
    {
        // Counts each attack order before passing it on unchanged; SentOrders reads this tally.
        ++orders;
        CMultiplayerGame::event__Attack(attackers, targets, attackOnly);
    }
    void event__buildObject(rts_object_c* prototype, rts_object_c* object, uint32_t id, const char* name) override
    {
        // Builds are counted as orders as well, so SentOrders adds both kinds.
        ++orders;
        CMultiplayerGame::event__buildObject(prototype, object, id, name);
    }

    int orders = 0;
};

} // namespace

Machine::Machine(bool host, const std::string& archive) : brktest::TwoPlayerMachine(host, kSessionName, "vav", "stone")
{
    startup::register_all();
    // The host's and the client's Machine both seed the world with 1, so the two start from the
    // same random state.
    set_world_seed(1u);
    archives_ = std::make_unique<CArchivePair>(archive.c_str(), nullptr);
    auto game = std::make_unique<DuelGame>();
    game->GetDispatcher()->SetTraceStream(std::make_unique<std::ostringstream>());
    game_ = std::move(game);
    renderer_ = std::make_unique<brktest::RecordingRenderer>();
    audio_ = std::make_unique<brktest::RecordingAudioDevice>();
}

Machine::~Machine()
{
    Close();
    archives_.reset();
}

bool Machine::Load(const std::string& layout, std::string& error)
{
    // A missing layout fails with a message and leaves level_ unset, so Frame and the queries must
    // not be called after this failure.
    if (!archives_->Exists((layout + ".layout").c_str())) {
        error = "the archive holds no " + layout + ".layout";
        return false;
    }
    std::uint32_t hostId = 0;
    std::uint32_t clientId = 0;
    if (!SeatIds(hostId, clientId, error))
        return false;
    // As the lobby fills the record when a death match of two players starts: the seats in row order.
    setup_ = std::make_unique<CSavegameCatalogue>();
    setup_->kind = GAME_KIND_MULTIPLAYER;
    setup_->multiplayer_game.name = "Duel";
    setup_->multiplayer_game.seats = {brktest::HumanSeat(hostId, "vav", 0, 0, 1),
                                      brktest::HumanSeat(clientId, "stone", 1, 1, 0)};
    setup_->game_options.game_type = 0;
    setup_->local_player_id = static_cast<std::int32_t>(LocalId());
    setup_->side = host_ ? 0 : 1; // 1: the second side (Stone)

    level_ = std::make_unique<rts_layout_c>(layout.c_str(), renderer_.get(), audio_.get(), game_.get(), setup_.get(),
                                            nullptr, "");
    level_->load((layout + ".layout").c_str());
    level_->activate();
    {
        // The dispatcher's level is set only while the session's execution lock is held.
        CSemaphoreHold hold(game_->GetSession()->ExecutionLock());
        game_->GetDispatcher()->SetLevel(level_.get());
    }
    return true;
}

bool Machine::Frame(int tick)
{
    if (!OpenFrame(tick))
        return false;
    // After the end tick is recorded, later frames still open but step nothing, so the world stays
    // as it was when the level ended.
    if (endTick_ >= 0)
        return true;
    const float time = static_cast<float>(tick) * kTick;
    // Time is tick times kTick, and tick 0 takes a step of zero, so the level's first update
    // advances no time.
    const float dt = tick == 0 ? 0.0f : kTick;
    // A frame is drawn only when the update reports that the level goes on.
    if (level_->update(time, dt))
        level_->render(time, dt, 0.0f);
    if (level_->has_ended() && endTick_ < 0)
        endTick_ = tick;
    return true;
}

void Machine::Synchronize(int tick)
{
    // Example: if the level ends at tick 500, the world is synchronized at 500 and at no tick
    // after it.
    if (endTick_ < 0 || endTick_ == tick)
        game_->SynchronizeWorld(static_cast<float>(tick) * kTick);
}

bool Machine::Ended() const { return level_->has_ended(); }

std::int32_t Machine::Outcome() const { return level_->get_outcome(); }

int Machine::SentOrders() const { return static_cast<const DuelGame&>(*game_).orders; }

std::uint64_t Machine::Digest() const { return ComputeWorldDigest(*level_).hash; }

std::string Machine::Objects(bool detail) const
{
    // Builds entries of the form id:name:side; with "-" for an object without a side. Detail
    // prepends the random word and adds energy, position and busy.
    std::string text;
    char extra[160];
    if (detail)
        text += "streams " + std::to_string(GetRandomWord()) + ";";
    for (const auto& environment : level_->environments())
        for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            text += std::to_string(o->id) + ":" + o->get_name().c_str() + ":" +
                    (o->side != nullptr ? o->side->get_name().c_str() : "-");
            if (detail) {
                // %.9g prints each float with enough digits to round-trip, so even tiny
                // divergences between the machines show in the text.
                std::snprintf(extra, sizeof extra, ":%.9g:%.9g,%.9g,%.9g:%d", o->energy, o->position.x,
                              o->position.y, o->position.z, o->is_busy() ? 1 : 0);
                text += extra;
            }
            text += ";";
        }
    return text;
}

std::string Machine::Standing() const
{
    std::string text;
    // Joins name=count for each side with objects, comma-separated. For example, A with 3 objects
    // and B with none gives "A=3".
    for (const SideDigest& side : ComputeWorldDigest(*level_).sides)
        if (side.objects > 0)
            text += (text.empty() ? "" : ",") + side.name + "=" + std::to_string(side.objects);
    return text;
}

} // namespace duel
