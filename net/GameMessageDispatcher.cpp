#include "net/GameMessageDispatcher.h"

#include "net/NetSession.h"
#include "net/GameWorldCommands.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"

CGameMessageDispatcher::CGameMessageDispatcher()
    : ownCommands_(std::make_unique<CGameWorldCommands>()), commands_(ownCommands_.get())
{
    RegisterGameMessages(*this);
}

CGameMessageDispatcher::~CGameMessageDispatcher() = default;

void CGameMessageDispatcher::SetGameObject(CMultiplayerGame* game, CNetStartState* state)
{
    game_ = game;
    state_ = state != nullptr ? state : &ownState_;
}

void CGameMessageDispatcher::SetWorldCommands(CNetWorldCommands* commands)
{
    commands_ = commands != nullptr ? commands : ownCommands_.get();
}

double CGameMessageDispatcher::Clock() const { return session_ != nullptr ? session_->ClockSeconds() : -1.0; }

rts_environment_c* FindObjectById(const rts_layout_c* level, std::uint32_t id, rts_object_c*& object)
{
    object = nullptr;
    if (level == nullptr)
        return nullptr;
    for (const auto& environment : level->environments()) {
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next()) {
            if (o->id == id) {
                object = o;
                return environment.get();
            }
        }
    }
    return nullptr;
}

std::uint32_t CGameMessageDispatcher::CollectObjects(rts_object_array_t& objects, const CIdList& ids,
                                                     rts_environment_c*& environment) const
{
    environment = nullptr;
    if (level_ == nullptr)
        return static_cast<std::uint32_t>(objects.size());
    for (std::uint32_t id : ids) {
        rts_object_c* object = nullptr;
        rts_environment_c* holder = FindObjectById(level_, id, object);
        if (holder != nullptr) {
            objects.push_back(object);
            environment = holder;
        }
    }
    return static_cast<std::uint32_t>(objects.size());
}
