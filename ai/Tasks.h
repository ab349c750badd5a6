#pragma once
// Tasks of the computer opponent: small jobs with a name, a weight and a state that queue in the task
// list of one environment and run heaviest first until they finish. The common tasks turn the think
// step's wishes (repair this, build a defender) into the side's own build tasks (ai/BuildTasks.h).
//
// Main thread only.

#include <cstdint>

#include "ai/List.h"
#include "base/strings/CCountedString.h"

class rts_environment_c;
class rts_layout_c;
class rts_object_c;
class rts_species_c;

class cAnyTask {
public:
    enum State : int32_t { NOT_STARTED = 0, RUNNING = 1, FINISHED = 2 };

    cAnyTask(rts_object_c* object, rts_object_c* second, rts_layout_c* level, rts_species_c* side,
             const char* name = "cAnyTask")
        : name_(name), object_(object), second_(second), level_(level), side_(side)
    {}
    virtual ~cAnyTask() = default;
    cAnyTask(const cAnyTask&) = delete;
    cAnyTask& operator=(const cAnyTask&) = delete;

    // Runs the task once in the environment. The base has nothing to run: fatal.
    virtual int32_t Do(rts_environment_c* environment);
    virtual bool IsFinished() { return true; }
    virtual void SetWeight(float weight) { weight_ = weight; }
    virtual float GetWeight() { return weight_; }

    const CCountedString& GetName() const { return name_; }
    rts_object_c* GetObject() const { return object_; }
    rts_object_c* GetSecondObject() const { return second_; }
    rts_layout_c* GetLevel() const { return level_; }
    rts_species_c* GetSide() const { return side_; }
    int32_t GetState() const { return state_; }
    void SetState(int32_t state) { state_ = state; }
    // A task restored from a savegame.
    void SetObjects(rts_object_c* object, rts_object_c* second)
    {
        object_ = object;
        second_ = second;
    }

protected:
    CCountedString name_;
    rts_object_c* object_;
    rts_object_c* second_;
    rts_layout_c* level_;
    rts_species_c* side_;
    int32_t state_ = NOT_STARTED;
    float weight_ = 0.0f;
};

// The tasks of one environment.
class cTaskList {
public:
    explicit cTaskList(rts_environment_c* environment) : environment_(environment) {}

    // Appends the task, or destroys it when a task of the same name (ignoring case) is queued.
    void AddTask(cAnyTask* task);
    cAnyTask* FindByName(const char* name);
    // The not-started task of greatest weight, the later one of equal weights; null when none.
    cAnyTask* GetBestTask();
    // Removes the tasks whose object (or second object) the environment no longer holds, then the
    // finished ones.
    void Purge();
    // One task pass: purge, run the best task, purge.
    void RunPass();

    cList<cAnyTask>& tasks() { return tasks_; }
    rts_environment_c* GetEnvironment() const { return environment_; }

private:
    cList<cAnyTask> tasks_;
    rts_environment_c* environment_;
};

// ---- the common tasks that the think step queues

// Repairs its object when the repair mask of the object's type says so.
class cTaskCommon0Repair : public cAnyTask {
public:
    cTaskCommon0Repair(rts_object_c* object, rts_object_c* second, rts_layout_c* level, rts_species_c* side)
        : cAnyTask(object, second, level, side, "cTaskCommon0Repair")
    {}
    int32_t Do(rts_environment_c* environment) override;
    bool IsFinished() override;
};

// The common tasks that finish as soon as they ran.
class cCommonTask : public cAnyTask {
public:
    using cAnyTask::cAnyTask;
    bool IsFinished() override { return state_ != NOT_STARTED; }
};

#define BRK_COMMON_TASK(Name)                                                                                          \
    class Name : public cCommonTask {                                                                                  \
    public:                                                                                                            \
        Name(rts_object_c* object, rts_object_c* second, rts_layout_c* level, rts_species_c* side)                     \
            : cCommonTask(object, second, level, side, #Name)                                                          \
        {}                                                                                                             \
        int32_t Do(rts_environment_c* environment) override;                                                           \
    }

BRK_COMMON_TASK(cTaskCommonSellAllHV);
BRK_COMMON_TASK(cTaskCommonBuildPowerSource);
BRK_COMMON_TASK(cTaskCommonBuildHV);
BRK_COMMON_TASK(cTaskCommonBuildDefender);
BRK_COMMON_TASK(cTaskCommonBuildLightFighter);
BRK_COMMON_TASK(cTaskCommonBuildHeavyFighter);
BRK_COMMON_TASK(cTaskCommonBuildLightDestroyer);
BRK_COMMON_TASK(cTaskCommonBuildHeavyDestroyer);
BRK_COMMON_TASK(cTaskCommonBuildHeavyKamikaze);

#undef BRK_COMMON_TASK
