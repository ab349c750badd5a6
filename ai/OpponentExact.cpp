// The computer opponent's plans word for word, for a savegame: its counters, each side's standing as it
// sees it, and per environment (by id) its tasks (by class name, with their objects, state, weight and
// the name a build gives its unit) and its groups (members, target, size limits, kind, state). The
// parameters and protection lists are the mission script's and come back with its globals and calls.

#include <cstring>
#include <string>

#include "ai/BuildTasks.h"
#include "ai/ComputerOpponent.h"
#include "ai/Group.h"
#include "ai/Params.h"
#include "ai/Tasks.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ExactState.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

namespace {

template <class T> cAnyTask* make_common(rts_layout_c* level, rts_species_c* side)
{
    return new T(nullptr, nullptr, level, side);
}

struct common_maker_t {
    const char* name;
    cAnyTask* (*make)(rts_layout_c*, rts_species_c*);
};

const common_maker_t kCommonTasks[] = {
    {"cTaskCommon0Repair", make_common<cTaskCommon0Repair>},
    {"cTaskCommonSellAllHV", make_common<cTaskCommonSellAllHV>},
    {"cTaskCommonBuildPowerSource", make_common<cTaskCommonBuildPowerSource>},
    {"cTaskCommonBuildHV", make_common<cTaskCommonBuildHV>},
    {"cTaskCommonBuildDefender", make_common<cTaskCommonBuildDefender>},
    {"cTaskCommonBuildLightFighter", make_common<cTaskCommonBuildLightFighter>},
    {"cTaskCommonBuildHeavyFighter", make_common<cTaskCommonBuildHeavyFighter>},
    {"cTaskCommonBuildLightDestroyer", make_common<cTaskCommonBuildLightDestroyer>},
    {"cTaskCommonBuildHeavyDestroyer", make_common<cTaskCommonBuildHeavyDestroyer>},
    {"cTaskCommonBuildHeavyKamikaze", make_common<cTaskCommonBuildHeavyKamikaze>},
};

cAnyTask* make_task(const std::string& name, rts_layout_c* level, rts_species_c* side)
{
    for (const common_maker_t& m : kCommonTasks)
        if (name == m.name)
            return m.make(level, side);
    return make_build_task(name.c_str(), level, side);
}

} // namespace

cAIGroup::cAIGroup(rts_layout_c* level, rts_species_c* side, rts_environment_c* environment, AIGroupKind kind)
    : level_(level), side_(side), environment_(environment), kind_(kind)
{}

void cAIGroup::WriteExact(rts_exact_writer_c& out) const
{
    out.i(kind_);
    out.u(static_cast<uint32_t>(members_.size()));
    for (const cAIGroupMember& m : members_) {
        out.ref(m.object);
        out.u(m.id);
    }
    out.ref(target_);
    out.i(minimum_);
    out.i(maximum_);
    out.i(state_);
}

void cAIGroup::ReadExact(rts_exact_reader_c& in)
{
    members_.clear();
    const uint32_t count = in.u();
    for (uint32_t i = 0; i < count && in.good(); ++i) {
        cAIGroupMember m;
        m.object = in.ref();
        m.id = in.u();
        if (m.object != nullptr)
            members_.push_back(m);
    }
    target_ = in.ref();
    minimum_ = in.i();
    maximum_ = in.i();
    state_ = in.i();
}

void cAIOpponent::WriteExact(rts_exact_writer_c& out) const
{
    out.u(counter_);
    out.u(refused_);
    out.u(steps_);
    out.f(last_time_);
    out.b(active_);
    out.u(static_cast<uint32_t>(species_.GetCount()));
    for (auto* n = species_.GetHead(); n != nullptr; n = n->next) {
        out.u(n->element->side != nullptr ? n->element->side->get_id() : 0u);
        out.f(n->element->priority);
        out.i(n->element->status);
    }
    out.u(static_cast<uint32_t>(env_data_.GetCount()));
    for (auto* n = env_data_.GetHead(); n != nullptr; n = n->next) {
        cAIEnvData& data = *n->element;
        out.u(data.GetEnvironment() != nullptr ? data.GetEnvironment()->get_id() : 0u);
        cList<cAnyTask>& tasks = data.tasks().tasks();
        out.u(static_cast<uint32_t>(tasks.GetCount()));
        for (auto* t = tasks.GetHead(); t != nullptr; t = t->next) {
            cAnyTask& task = *t->element;
            out.s(task.GetName().c_str());
            out.ref(task.GetObject());
            out.ref(task.GetSecondObject());
            out.i(task.GetState());
            out.f(task.GetWeight());
            const auto* build = dynamic_cast<const cBuildTask*>(&task);
            out.s(build != nullptr ? build->GetUnitName().c_str() : "");
        }
        cList<cAIGroup>& groups = data.groups();
        out.u(static_cast<uint32_t>(groups.GetCount()));
        for (auto* g = groups.GetHead(); g != nullptr; g = g->next)
            g->element->WriteExact(out);
    }
}

bool cAIOpponent::ReadExact(rts_exact_reader_c& in)
{
    counter_ = in.u();
    counter_read_ = true;
    refused_ = in.u();
    steps_ = in.u();
    last_time_ = in.f();
    active_ = in.b();
    const uint32_t sides = in.u();
    for (uint32_t i = 0; i < sides && in.good(); ++i) {
        const uint32_t id = in.u();
        const float priority = in.f();
        const int32_t status = in.i();
        for (auto* n = species_.GetHead(); n != nullptr; n = n->next)
            if (n->element->side != nullptr && n->element->side->get_id() == id) {
                n->element->priority = priority;
                n->element->status = status;
            }
    }
    const uint32_t environments = in.u();
    for (uint32_t e = 0; e < environments && in.good(); ++e) {
        const uint32_t id = in.u();
        cAIEnvData* data = nullptr;
        for (auto* n = env_data_.GetHead(); n != nullptr; n = n->next)
            if (n->element->GetEnvironment() != nullptr && n->element->GetEnvironment()->get_id() == id)
                data = n->element;
        cList<cAnyTask> scratch_tasks;
        cList<cAIGroup> scratch_groups;
        cList<cAnyTask>& tasks = data != nullptr ? data->tasks().tasks() : scratch_tasks;
        cList<cAIGroup>& groups = data != nullptr ? data->groups() : scratch_groups;
        tasks.RemoveAllElements();
        groups.RemoveAllElements();
        const uint32_t task_count = in.u();
        for (uint32_t i = 0; i < task_count && in.good(); ++i) {
            const std::string name = in.s();
            bool missing_object = false, missing_second = false;
            rts_object_c* object = in.ref(missing_object);
            rts_object_c* second = in.ref(missing_second);
            const int32_t state = in.i();
            const float weight = in.f();
            const std::string unit = in.s();
            // A task whose objects are gone (not saved) is left out: it could not go on.
            if (missing_object || missing_second)
                continue;
            cAnyTask* task = make_task(name, level_, side_);
            if (task == nullptr)
                continue;
            task->SetObjects(object, second);
            task->SetState(state);
            task->SetWeight(weight);
            if (auto* build = dynamic_cast<cBuildTask*>(task))
                build->SetUnitName(unit.c_str());
            tasks.AddElement(task);
        }
        const uint32_t group_count = in.u();
        for (uint32_t i = 0; i < group_count && in.good(); ++i) {
            const auto kind = static_cast<AIGroupKind>(in.i());
            auto* group = new cAIGroup(level_, side_, data != nullptr ? data->GetEnvironment() : nullptr, kind);
            group->ReadExact(in);
            groups.AddElement(group);
        }
    }
    return in.good() && in.done();
}
