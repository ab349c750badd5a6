// The computer opponent's plans word for word, for a savegame: its counters, each side's standing as it
// sees it, and per environment (by id) its tasks (by class name, with their objects, state, weight and
// the name a build gives its unit) and its groups (members, target, size limits, kind, state). The
// parameters and protection lists are the mission script's and come back with its globals and calls.
// What the opponent's next step drops before anything else reads it (a task, a group member or a chosen
// target whose object the environment no longer holds) is not written: a load could not name it.
//
// One list of fields (exchange_exact) serves both ways: a writer (opponent_exact_out) and a reader
// (opponent_exact_in) take each kind of field and list by the same name, the writer's form and the
// reader's side by side below. A task and a side go through their words (the reader makes the task from
// them, or finds the side); a group's kind comes first, as the reader makes the group of that kind.
//
// The plans are read once into scratch (counters of its own, tasks and groups in lists of its own, the
// sides' standing not given) and only when every word fits (none missing, none left over, every task of
// a class there is, every environment one the opponent keeps data for, every group of a kind there is)
// read again into the
// opponent: a line that does not fit leaves its plans as they were, as a text without the line does.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// A task's words: its class name, its two objects, state, weight and the name a build gives its unit.
struct task_words_t {
    std::string name;
    rts_object_c* object = nullptr;
    rts_object_c* second = nullptr;
    // Read: the object was named but is not there.
    bool missing_object = false;
    bool missing_second = false;
    int32_t state = 0;
    float weight = 0.0f;
    std::string unit;
};

// A side's standing as the opponent sees it: the side by its id, its priority and its status.
struct side_words_t {
    uint32_t id = 0;
    float priority = 0.0f;
    int32_t status = 0;
};

class opponent_exact_out {
public:
    explicit opponent_exact_out(rts_exact_writer_c& out) : out_(out) {}

    void word(uint32_t value) { out_.u(value); }
    void word(int32_t value) { out_.i(value); }
    void word(float value) { out_.f(value); }
    void word(bool value) { out_.b(value); }
    void name(const std::string& value) { out_.s(value); }
    void object(const rts_object_c* object) { out_.ref(object); }
    void object(const rts_object_c* object, bool /*missing*/) { out_.ref(object); }
    // A count and each side's words.
    template <class Fields> void sides(const cAISpeciesList& species, Fields&& fields)
    {
        out_.u(static_cast<uint32_t>(species.GetCount()));
        for (auto* n = species.GetHead(); n != nullptr; n = n->next) {
            side_words_t words{n->element->side != nullptr ? n->element->side->get_id() : 0u, n->element->priority,
                               n->element->status};
            fields(words);
        }
    }
    // A count and, for each environment by its id, its tasks and groups.
    template <class Fields> void environments(const cList<cAIEnvData>& list, Fields&& fields)
    {
        out_.u(static_cast<uint32_t>(list.GetCount()));
        for (auto* n = list.GetHead(); n != nullptr; n = n->next) {
            cAIEnvData& data = *n->element;
            out_.u(data.GetEnvironment() != nullptr ? data.GetEnvironment()->get_id() : 0u);
            held_ = cAIHeldObjects();
            if (data.GetEnvironment() != nullptr)
                held_.Refresh(data.GetEnvironment());
            fields(data.tasks().tasks(), data.groups(), data.GetEnvironment());
        }
    }
    // A count and each task's words. A task whose object the environment no longer holds is left out:
    // the opponent's next step drops it before anything else (cTaskList::Purge), and a load could not
    // name its object.
    template <class Fields> void tasks(cList<cAnyTask>& tasks, Fields&& fields)
    {
        const auto gone = [this](const rts_object_c* o) { return o != nullptr && !held_.Holds(o); };
        std::vector<cAnyTask*> kept;
        for (auto* t = tasks.GetHead(); t != nullptr; t = t->next)
            if (!gone(t->element->GetObject()) && !gone(t->element->GetSecondObject()))
                kept.push_back(t->element);
        out_.u(static_cast<uint32_t>(kept.size()));
        for (cAnyTask* each : kept) {
            cAnyTask& task = *each;
            task_words_t words;
            words.name = task.GetName().c_str();
            words.object = task.GetObject();
            words.second = task.GetSecondObject();
            words.state = task.GetState();
            words.weight = task.GetWeight();
            const auto* build = dynamic_cast<const cBuildTask*>(&task);
            words.unit = build != nullptr ? build->GetUnitName().c_str() : "";
            fields(words);
        }
    }
    // A count and each group: its kind, then its fields, as the opponent's next step finds it after its
    // first prune (members and a chosen target that the environment no longer holds gone): a load could
    // not name them.
    template <class Fields> void groups(cList<cAIGroup>& groups, rts_environment_c*, Fields&& fields)
    {
        out_.u(static_cast<uint32_t>(groups.GetCount()));
        for (auto* g = groups.GetHead(); g != nullptr; g = g->next) {
            cAIGroup pruned = *g->element;
            pruned.Prune(held_);
            out_.i(pruned.GetKind());
            fields(static_cast<const cAIGroup&>(pruned));
        }
    }
    // A count and each member.
    template <class Fields> void members(const std::vector<cAIGroupMember>& members, Fields&& fields)
    {
        out_.u(static_cast<uint32_t>(members.size()));
        for (const cAIGroupMember& m : members)
            fields(m);
    }

private:
    rts_exact_writer_c& out_;
    cAIHeldObjects held_; // the objects of the environment being written
};

// The counters of a reading into scratch, and the opponent's lists, which that reading only looks up.
struct opponent_scratch_t {
    uint32_t counter_ = 0;
    uint32_t refused_ = 0;
    uint32_t steps_ = 0;
    float last_time_ = 0.0f;
    bool active_ = false;
    cAISpeciesList& species_;
    cList<cAIEnvData>& env_data_;
};

class opponent_exact_in {
public:
    // `keeps`: the words go into the opponent's lists (false: into scratch).
    opponent_exact_in(rts_exact_reader_c& in, rts_layout_c* level, rts_species_c* side, bool keeps)
        : in_(in), level_(level), side_(side), keeps_(keeps)
    {}

    void word(uint32_t& value) { value = in_.u(); }
    void word(int32_t& value) { value = in_.i(); }
    void word(float& value) { value = in_.f(); }
    void word(bool& value) { value = in_.b(); }
    void name(std::string& value) { value = in_.s(); }
    void object(rts_object_c*& object) { object = in_.ref(); }
    void object(rts_object_c*& object, bool& missing) { object = in_.ref(missing); }
    // Each side's words go to every entry of that side.
    template <class Fields> void sides(cAISpeciesList& species, Fields&& fields)
    {
        const uint32_t count = in_.u();
        for (uint32_t i = 0; i < count && in_.good(); ++i) {
            side_words_t words;
            fields(words);
            if (!keeps_)
                continue;
            for (auto* n = species.GetHead(); n != nullptr; n = n->next)
                if (n->element->side != nullptr && n->element->side->get_id() == words.id) {
                    n->element->priority = words.priority;
                    n->element->status = words.status;
                }
        }
    }
    // Each environment's tasks and groups replace those of the environment of that id (the last one
    // listed); an environment the opponent keeps no data for (its script did not set it up again) makes
    // the words not fit: the plans are not read.
    template <class Fields> void environments(cList<cAIEnvData>& list, Fields&& fields)
    {
        const uint32_t count = in_.u();
        for (uint32_t e = 0; e < count && in_.good(); ++e) {
            const uint32_t id = in_.u();
            cAIEnvData* data = nullptr;
            for (auto* n = list.GetHead(); n != nullptr; n = n->next)
                if (n->element->GetEnvironment() != nullptr && n->element->GetEnvironment()->get_id() == id)
                    data = n->element;
            if (data == nullptr)
                in_.fail();
            cList<cAnyTask> scratch_tasks;
            cList<cAIGroup> scratch_groups;
            const bool into = keeps_ && data != nullptr;
            cList<cAnyTask>& tasks = into ? data->tasks().tasks() : scratch_tasks;
            cList<cAIGroup>& groups = into ? data->groups() : scratch_groups;
            tasks.RemoveAllElements();
            groups.RemoveAllElements();
            fields(tasks, groups, data != nullptr ? data->GetEnvironment() : nullptr);
        }
    }
    // Each task is made from its words; a task whose objects are gone (not saved) is left out: it could
    // not go on. A name of no task class does not fit.
    template <class Fields> void tasks(cList<cAnyTask>& tasks, Fields&& fields)
    {
        const uint32_t count = in_.u();
        for (uint32_t i = 0; i < count && in_.good(); ++i) {
            task_words_t words;
            fields(words);
            std::unique_ptr<cAnyTask> task(in_.good() ? make_task(words.name, level_, side_) : nullptr);
            if (task == nullptr)
                in_.fail();
            if (task == nullptr || words.missing_object || words.missing_second)
                continue;
            task->SetObjects(words.object, words.second);
            task->SetState(words.state);
            task->SetWeight(words.weight);
            if (auto* build = dynamic_cast<cBuildTask*>(task.get()))
                build->SetUnitName(words.unit.c_str());
            tasks.AddElement(task.release());
        }
    }
    template <class Fields> void groups(cList<cAIGroup>& groups, rts_environment_c* environment, Fields&& fields)
    {
        const uint32_t count = in_.u();
        for (uint32_t i = 0; i < count && in_.good(); ++i) {
            const int32_t word = in_.i();
            if (word < AI_GROUP_DEFENDERS || word > AI_GROUP_TYONFUS)
                in_.fail(); // no kind of group
            const auto kind = static_cast<AIGroupKind>(word);
            auto* group = new cAIGroup(level_, side_, environment, kind);
            fields(*group);
            groups.AddElement(group);
        }
    }
    // A member whose object is gone is left out.
    template <class Fields> void members(std::vector<cAIGroupMember>& members, Fields&& fields)
    {
        members.clear();
        const uint32_t count = in_.u();
        for (uint32_t i = 0; i < count && in_.good(); ++i) {
            cAIGroupMember m;
            fields(m);
            if (m.object != nullptr)
                members.push_back(m);
        }
    }

private:
    rts_exact_reader_c& in_;
    rts_layout_c* level_;
    rts_species_c* side_;
    bool keeps_;
};

} // namespace

cAIGroup::cAIGroup(rts_layout_c* level, rts_species_c* side, rts_environment_c* environment, AIGroupKind kind)
    : level_(level), side_(side), environment_(environment), kind_(kind)
{}

template <class Group, class Io> void cAIGroup::exchange_exact(Group& group, Io& io)
{
    io.members(group.members_, [&](auto& m) {
        io.object(m.object);
        io.word(m.id);
    });
    io.object(group.target_);
    io.word(group.minimum_);
    io.word(group.maximum_);
    io.word(group.state_);
}

template <class Opponent, class Io> void cAIOpponent::exchange_exact(Opponent& ai, Io& io)
{
    io.word(ai.counter_);
    io.word(ai.refused_);
    io.word(ai.steps_);
    io.word(ai.last_time_);
    io.word(ai.active_);
    io.sides(ai.species_, [&](side_words_t& side) {
        io.word(side.id);
        io.word(side.priority);
        io.word(side.status);
    });
    io.environments(ai.env_data_, [&](cList<cAnyTask>& tasks, cList<cAIGroup>& groups, rts_environment_c* environment) {
        io.tasks(tasks, [&](task_words_t& task) {
            io.name(task.name);
            io.object(task.object, task.missing_object);
            io.object(task.second, task.missing_second);
            io.word(task.state);
            io.word(task.weight);
            io.name(task.unit);
        });
        io.groups(groups, environment, [&](auto& group) { cAIGroup::exchange_exact(group, io); });
    });
}

void cAIOpponent::WriteExact(rts_exact_writer_c& out) const
{
    opponent_exact_out io(out);
    exchange_exact(*this, io);
}

bool cAIOpponent::FitsExact(rts_exact_reader_c& in)
{
    opponent_scratch_t scratch{.species_ = species_, .env_data_ = env_data_};
    opponent_exact_in into_scratch(in, level_, side_, false);
    exchange_exact(scratch, into_scratch);
    return in.good() && in.done();
}

bool cAIOpponent::ReadExact(rts_exact_reader_c& in)
{
    if (rts_exact_reader_c trial = in; !FitsExact(trial))
        return false;
    counter_read_ = true;
    opponent_exact_in io(in, level_, side_, true);
    exchange_exact(*this, io);
    return in.good() && in.done();
}
