#pragma once
// The build tasks of the sides: one class per unit or building of a side. A build task finds its
// factory, makes sure its prerequisite stands and orders one unit; whatever is missing it queues the
// task that builds it at 1.1 times its own weight, so chains unfold over the following steps.
//
// Main thread only.

#include "ai/Tasks.h"

class cAnyTask;

using task_maker_fn = cAnyTask* (*)(rts_layout_c* level, rts_species_c* side);

// What one build task needs and orders.
struct build_task_recipe_t {
    const char* name;            // the class name, also the task's name
    const char* required;        // R: a type that must stand, or null
    task_maker_fn required_task; // TR
    const char* factory;         // F
    task_maker_fn factory_task;  // TF, or null
    const char* object_class;    // K
    const char* unit;            // U
    bool pays;                   // false: orders even when the funds are below the Cost
    bool checks_state;           // the harvester task of the Stone side: fatal outside its states
};

class cBuildTask : public cAnyTask {
public:
    cBuildTask(const build_task_recipe_t& recipe, rts_object_c* object, rts_object_c* second, rts_layout_c* level,
               rts_species_c* side)
        : cAnyTask(object, second, level, side, recipe.name), recipe_(recipe)
    {}
    int32_t Do(rts_environment_c* environment) override;
    bool IsFinished() override;

    const CCountedString& GetUnitName() const { return unit_name_; }
    void SetUnitName(const char* name) { unit_name_ = name; }
    const build_task_recipe_t& GetRecipe() const { return recipe_; }

private:
    const build_task_recipe_t& recipe_;
    CCountedString unit_name_;
};

// Every build task of every side, in table order, and the maker of one by class name (null when none).
const build_task_recipe_t* const* build_task_recipes(int* count);
cAnyTask* make_build_task(const char* class_name, rts_layout_c* level, rts_species_c* side);

#define BRK_BUILD_TASK(Name)                                                                                           \
    class Name : public cBuildTask {                                                                                   \
    public:                                                                                                            \
        static const build_task_recipe_t recipe;                                                                       \
        Name(rts_object_c* object, rts_object_c* second, rts_layout_c* level, rts_species_c* side)                     \
            : cBuildTask(recipe, object, second, level, side)                                                          \
        {}                                                                                                             \
    }

BRK_BUILD_TASK(cTaskVav0BuildHV);
BRK_BUILD_TASK(cTaskVav0BuildS5);
BRK_BUILD_TASK(cTaskVav0BuildGabel);
BRK_BUILD_TASK(cTaskVav0BuildRocky);
BRK_BUILD_TASK(cTaskVav0BuildHiTech);
BRK_BUILD_TASK(cTaskVav0BuildTurret);
BRK_BUILD_TASK(cTaskVav0BuildS3);
BRK_BUILD_TASK(cTaskVav0BuildDubbler);
BRK_BUILD_TASK(cTaskVav0BuildReflector);
BRK_BUILD_TASK(cTaskVav0BuildFlat);
BRK_BUILD_TASK(cTaskVav0BuildTracer);
BRK_BUILD_TASK(cTaskVav0BuildArmyUnit);

BRK_BUILD_TASK(cTaskStone0BuildHV);
BRK_BUILD_TASK(cTaskStone0BuildCruncher);
BRK_BUILD_TASK(cTaskStone0BuildTytanus);
BRK_BUILD_TASK(cTaskStone0BuildMetro);
BRK_BUILD_TASK(cTaskStone0BuildEn);
BRK_BUILD_TASK(cTaskStone0BuildMitri);
BRK_BUILD_TASK(cTaskStone0BuildBuzzer);
BRK_BUILD_TASK(cTaskStone0BuildDrippin);
BRK_BUILD_TASK(cTaskStone0BuildDailin);
BRK_BUILD_TASK(cTaskStone0BuildWorm);
BRK_BUILD_TASK(cTaskStone0BuildCoulus);
BRK_BUILD_TASK(cTaskStone0BuildTyonfus);
BRK_BUILD_TASK(cTaskStone0BuildSconer);

BRK_BUILD_TASK(cTaskDavozad0BuildHV);
BRK_BUILD_TASK(cTaskDavozad0BuildSqueezer);
BRK_BUILD_TASK(cTaskDavozad0BuildVexe);
BRK_BUILD_TASK(cTaskDavozad0BuildCeylon);
BRK_BUILD_TASK(cTaskDavozad0BuildLab);

#undef BRK_BUILD_TASK
