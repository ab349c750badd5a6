/*
 * Keeps one environment's queue of computer-opponent tasks and runs the heaviest not-started task
 * once per pass, dropping tasks whose objects are gone or that have finished. AddTask owns each
 * pointer it is given and deletes a new task whose name is already queued. The repair task decides
 * from the repair mask whether to order a repair. The common build tasks use common_context_t to
 * check the build mask and limit of a unit type and queue that type's build task into the same
 * list with their own weight. Those build tasks then run in later passes.
 */
#include "ai/Tasks.h"

#include "ai/BuildTasks.h"
#include "ai/ComputerOpponent.h"
#include "ai/WeightedChoice.h"
#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/Species.h"

int32_t cAnyTask::Do(rts_environment_c* environment)
{
    (void)environment;
    // Every concrete task overrides Do, so reaching the base version is treated as a fatal error.
    ErrorLog::Fatal("virtual int cAnyTask::DO !!!!! ");
    return 0;
}

// ---- the task list

void cTaskList::AddTask(cAnyTask* task)
{
    // Null is handled first so that GetName is never called on it.
    if (task == nullptr) {
        tasks_.AddElement(task); // reports the null element
        return;
    }
    // A duplicate is deleted here, so callers must not touch the pointer after AddTask. Every
    // repair task has the same name, so one queued repair task blocks the others until it is
    // purged.
    if (FindByName(task->GetName().c_str()) != nullptr) {
        delete task;
        return;
    }
    tasks_.AddElement(task);
}

cAnyTask* cTaskList::FindByName(const char* name)
{
    // This walk moves the list's shared cursor, as GetBestTask and Purge also do.
    for (tasks_.First(); cAnyTask* t = tasks_.GetCurrent(); tasks_.Next())
        if (t->GetName() == name)
            return t;
    return nullptr;
}

cAnyTask* cTaskList::GetBestTask()
{
    cAnyTask* best = nullptr;
    for (tasks_.First(); cAnyTask* t = tasks_.GetCurrent(); tasks_.Next())
        if (t->GetState() == cAnyTask::NOT_STARTED && (best == nullptr || t->GetWeight() >= best->GetWeight()))
            best = t;
    return best;
}

namespace {
bool holds(const rts_environment_c* environment, const rts_object_c* object)
{
    // Matching is by pointer identity, so each check is a full walk of the environment's object
    // list.
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o == object)
            return true;
    return false;
}
} // namespace

void cTaskList::Purge()
{
    // A task whose object left the environment is dropped before anything dereferences that
    // pointer.
    auto object_gone = [this](cAnyTask* t) {
        return (t->GetObject() != nullptr && !holds(environment_, t->GetObject())) ||
               (t->GetSecondObject() != nullptr && !holds(environment_, t->GetSecondObject()));
    };
    for (tasks_.First(); cAnyTask* t = tasks_.GetCurrent();) {
        // The cursor advances only when nothing was removed, because removal restarts the walk
        // from the head.
        if (object_gone(t))
            tasks_.RemoveCurrent(); // back to the head
        else
            tasks_.Next();
    }
    // This runs as a separate second pass because the repair task's IsFinished reads its object,
    // which the first pass has already proven to exist.
    for (tasks_.First(); cAnyTask* t = tasks_.GetCurrent();) {
        if (t->IsFinished())
            tasks_.RemoveCurrent();
        else
            tasks_.Next();
    }
}

void cTaskList::RunPass()
{
    // Purging first ensures the chosen task's objects still exist. Purging afterwards removes a
    // task that finished in Do, while the build tasks it queued remain.
    Purge();
    if (!tasks_.IsEmpty())
        if (cAnyTask* best = GetBestTask())
            best->Do(environment_);
    Purge();
}

// ---- repair

int32_t cTaskCommon0Repair::Do(rts_environment_c* environment)
{
    // The object is already repairing, so the task only becomes running.
    if ((object_->state_flags & OBJECT_STATE_REPAIRING) != 0) {
        state_ = RUNNING;
        return 0;
    }
    // With no power supply, nothing is repaired and the task finishes.
    if (side_->get_power_supply() != 0.0f) {
        cAIOpponent* ai = computer_opponent::of(side_);
        const int32_t mask = ai->GetEnvData(environment)->params().SearchMask(AI_MASK_REPAIR, object_);
        const float energy = object_->get_energy();
        // Mask 1 always repairs, 2 repairs below 70% energy, 3 below 50% and 4 below 25%; any
        // other value never does. With mask 3 and energy 0.6, the task finishes without repairing.
        const bool repair =
            mask == 1 || (mask == 2 && energy < 0.7f) || (mask == 3 && energy < 0.5f) || (mask == 4 && energy < 0.25f);
        if (repair) {
            object_->repair(true);
            state_ = RUNNING;
            return 0;
        }
    }
    state_ = FINISHED;
    return 0;
}

bool cTaskCommon0Repair::IsFinished()
{
    // A running repair counts as finished once the object's repairing flag clears.
    return state_ == FINISHED || (state_ == RUNNING && (object_->state_flags & OBJECT_STATE_REPAIRING) == 0);
}

// ---- the common build tasks

namespace {

template <class T> cAnyTask* make_build_task(rts_layout_c* level, rts_species_c* side)
{
    // Build tasks start without objects and take their level and side from the task that creates
    // them.
    return new T(nullptr, nullptr, level, side);
}

// The side's build task of a unit type of the masks.
task_maker_fn maker_of(int type)
{
    // Only these 19 types have a build task here; every other type gives null.
    switch (type) {
    case AI_TURRET: return &make_build_task<cTaskVav0BuildTurret>;
    case AI_TRACER: return &make_build_task<cTaskVav0BuildTracer>;
    case AI_S5: return &make_build_task<cTaskVav0BuildS5>;
    case AI_S3: return &make_build_task<cTaskVav0BuildS3>;
    case AI_DUBBLER: return &make_build_task<cTaskVav0BuildDubbler>;
    case AI_ARMY_UNIT: return &make_build_task<cTaskVav0BuildArmyUnit>;
    case AI_GABEL: return &make_build_task<cTaskVav0BuildGabel>;
    case AI_BUZZER: return &make_build_task<cTaskStone0BuildBuzzer>;
    case AI_DRIPPIN: return &make_build_task<cTaskStone0BuildDrippin>;
    case AI_EN: return &make_build_task<cTaskStone0BuildEn>;
    case AI_MITRI: return &make_build_task<cTaskStone0BuildMitri>;
    case AI_COULUS: return &make_build_task<cTaskStone0BuildCoulus>;
    case AI_DAILIN: return &make_build_task<cTaskStone0BuildDailin>;
    case AI_SCONER: return &make_build_task<cTaskStone0BuildSconer>;
    case AI_WORM: return &make_build_task<cTaskStone0BuildWorm>;
    case AI_SQUEEZER: return &make_build_task<cTaskDavozad0BuildSqueezer>;
    case AI_VEXE: return &make_build_task<cTaskDavozad0BuildVexe>;
    case AI_CEYLON: return &make_build_task<cTaskDavozad0BuildCeylon>;
    case AI_LAB: return &make_build_task<cTaskDavozad0BuildLab>;
    default: return nullptr;
    }
}

// What the common tasks share: the opponent, the environment's parameters and queue.
class common_context_t {
public:
    // Looks up the opponent of the task's side and that opponent's data for this environment.
    common_context_t(cAnyTask& task, rts_environment_c* environment)
        : task_(task), environment_(environment), ai_(computer_opponent::of(task.GetSide())),
          data_(ai_->GetEnvData(environment))
    {}

    AISpecies side() const { return ai_->Iam(); }

    void queue(task_maker_fn maker)
    {
        cAnyTask* t = maker(task_.GetLevel(), task_.GetSide());
        // The queued build task inherits the common task's weight, for example 0.7 when the
        // reaction build queued it.
        t->SetWeight(task_.GetWeight());
        // AddTask destroys the build task if one of the same name is already queued, so repeated
        // wishes do not pile up.
        data_->tasks().AddTask(t);
    }

    // The mask allows the type and fewer than its limit stand.
    bool wanted(int type)
    {
        const cAIParams& p = data_->params();
        // Stock is counted by the type's name. With BuildMask 5, BuildLimit 3 and two Turrets
        // standing, 2 < 3, so the type is wanted.
        return p.BuildMask(type) != 0 && ai_->CountObjectsOfType(kAITypeNames[type], environment_) < p.BuildLimit(type);
    }

    void single(int type)
    {
        if (wanted(type))
            queue(maker_of(type));
    }

    void choose(int first, int second)
    {
        const int types[2] = {first, second};
        cWeightedChoice choice(task_.GetSide());
        for (int i = 0; i < 2; ++i)
            if (wanted(types[i]))
                choice.AddElement(i, static_cast<float>(data_->params().BuildMask(types[i])));
        const int32_t id = choice.Pick(static_cast<float>(data_->params().Setting(1)));
        // Only ids 0 and 1 queue a build; any other answer from Pick, such as when neither type
        // was wanted, queues nothing.
        if (id >= 0 && id < 2)
            queue(maker_of(types[id]));
        choice.Clear();
    }

private:
    cAnyTask& task_;
    rts_environment_c* environment_;
    cAIOpponent* ai_;
    cAIEnvData* data_;
};

} // namespace

int32_t cTaskCommonSellAllHV::Do(rts_environment_c* environment)
{
    for (rts_object_c* o = environment->get_head(); o != nullptr;) {
        // The next link is read before the object is sold, and the walk continues from it.
        rts_object_c* next = o->get_next();
        // Only the side's own objects whose class name equals "Harvester" (ignoring case) are
        // sold.
        if (o->side == side_ && StrCmpNoCase(o->get_class_name(), "Harvester") == 0)
            o->sell(true);
        o = next;
    }
    state_ = FINISHED;
    return 0;
}

int32_t cTaskCommonBuildPowerSource::Do(rts_environment_c* environment)
{
    common_context_t c(*this, environment);
    switch (c.side()) {
    case AI_SPECIES_VAV: c.queue(&make_build_task<cTaskVav0BuildFlat>); break;
    case AI_SPECIES_STONE: c.queue(&make_build_task<cTaskStone0BuildTytanus>); break;
    default: return 0; // the Davozad side has no power source: the task stays not started
    }
    state_ = FINISHED;
    return 0;
}

int32_t cTaskCommonBuildHV::Do(rts_environment_c* environment)
{
    common_context_t c(*this, environment);
    switch (c.side()) {
    case AI_SPECIES_VAV: c.queue(&make_build_task<cTaskVav0BuildHV>); break;
    case AI_SPECIES_STONE: c.queue(&make_build_task<cTaskStone0BuildHV>); break;
    // With no default case, any other side value queues nothing but still finishes.
    case AI_SPECIES_DAVOZAD: c.queue(&make_build_task<cTaskDavozad0BuildHV>); break;
    }
    state_ = FINISHED;
    return 0;
}

// The side cases follow each other: a VAV side also runs the Stone and the Davozad choices, a Stone side
// the Davozad one; a task for another side's unit finds no factory, so the masks decide what is built.
int32_t cTaskCommonBuildDefender::Do(rts_environment_c* environment)
{
    common_context_t c(*this, environment);
    const AISpecies side = c.side();
    if (side == AI_SPECIES_VAV)
        c.choose(AI_TURRET, AI_TRACER);
    if (side == AI_SPECIES_VAV || side == AI_SPECIES_STONE)
        c.choose(AI_BUZZER, AI_DRIPPIN);
    // Every side reaches this Squeezer or Vexe choice.
    c.choose(AI_SQUEEZER, AI_VEXE);
    state_ = FINISHED;
    return 0;
}

int32_t cTaskCommonBuildLightFighter::Do(rts_environment_c* environment)
{
    common_context_t c(*this, environment);
    const AISpecies side = c.side();
    if (side == AI_SPECIES_VAV)
        c.choose(AI_S5, AI_S3);
    if (side == AI_SPECIES_VAV || side == AI_SPECIES_STONE)
        c.choose(AI_EN, AI_MITRI);
    // The Ceylon check runs for every side.
    c.single(AI_CEYLON);
    state_ = FINISHED;
    return 0;
}

int32_t cTaskCommonBuildHeavyFighter::Do(rts_environment_c* environment)
{
    common_context_t c(*this, environment);
    // Only a Stone side queues anything here; other sides finish at once.
    if (c.side() == AI_SPECIES_STONE)
        c.single(AI_COULUS);
    state_ = FINISHED;
    return 0;
}

int32_t cTaskCommonBuildLightDestroyer::Do(rts_environment_c* environment)
{
    common_context_t c(*this, environment);
    switch (c.side()) {
    case AI_SPECIES_VAV: c.single(AI_DUBBLER); break;
    case AI_SPECIES_STONE: c.single(AI_DAILIN); break;
    case AI_SPECIES_DAVOZAD: c.single(AI_LAB); break;
    }
    state_ = FINISHED;
    return 0;
}

int32_t cTaskCommonBuildHeavyDestroyer::Do(rts_environment_c* environment)
{
    common_context_t c(*this, environment);
    switch (c.side()) {
    case AI_SPECIES_VAV: c.single(AI_ARMY_UNIT); break;
    case AI_SPECIES_STONE: c.single(AI_SCONER); break;
    // A Davozad side queues no heavy destroyer.
    case AI_SPECIES_DAVOZAD: break;
    }
    state_ = FINISHED;
    return 0;
}

int32_t cTaskCommonBuildHeavyKamikaze::Do(rts_environment_c* environment)
{
    common_context_t c(*this, environment);
    switch (c.side()) {
    case AI_SPECIES_VAV: c.single(AI_GABEL); break;
    case AI_SPECIES_STONE: c.single(AI_WORM); break;
    // A Davozad side queues no heavy kamikaze.
    case AI_SPECIES_DAVOZAD: break;
    }
    // The task finishes whether or not anything was queued.
    state_ = FINISHED;
    return 0;
}
