/*
 * Gives every build task class its recipe, keeps one table that turns a class name into a new
 * task, and runs the step all these tasks share. cBuildTask::Do reads the recipe in a fixed order.
 * A missing prerequisite or a missing factory ends the task after queuing the task that supplies
 * it, and too little money or a busy factory ends it at once. Only when every check passes is one
 * unit ordered, under a name from the side's opponent. The task then stays RUNNING until the
 * factory no longer holds that name.
 */
#include "ai/BuildTasks.h"

#include <iterator>

#include "ai/ComputerOpponent.h"
#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace {

// A task made here starts with no object and no second object; only the level and the side are
// filled in. The recipes use these instances as their required and factory task makers.
template <class T> cAnyTask* make(rts_layout_c* level, rts_species_c* side)
{
    return new T(nullptr, nullptr, level, side);
}

// Returns the first object in the environment's list that belongs to the side and whose prototype
// name matches type without regard to case, or null when the side has none; among several matches,
// list order decides.
rts_object_c* first_own(rts_environment_c* environment, const rts_species_c* side, const char* type)
{
    for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        if (o->side == side && ai_is_type(o, type))
            return o;
    return nullptr;
}

} // namespace

// clang-format off
#define SPEC(Class, R, TR, F, TF, K, U, PAYS, CHECKS) \
    const build_task_recipe_t Class::recipe = {#Class, R, TR, F, TF, K, U, PAYS, CHECKS};

// VAV side
SPEC(cTaskVav0BuildHV,        nullptr,     nullptr,                        "Headquarters", nullptr,                       "Harvester",     "Hery",      true, false)
SPEC(cTaskVav0BuildS5,        nullptr,     nullptr,                        "Headquarters", nullptr,                       "Fighter",       "S5",        true, false)
SPEC(cTaskVav0BuildGabel,     nullptr,     nullptr,                        "Headquarters", nullptr,                       "Fighter",       "Gabel",     true, false)
SPEC(cTaskVav0BuildRocky,     nullptr,     nullptr,                        "Headquarters", nullptr,                       "Builder",       "Rocky",     true, false)
SPEC(cTaskVav0BuildHiTech,    nullptr,     nullptr,                        "Rocky",        &make<cTaskVav0BuildRocky>,    "Factory",       "Hi-Tech",   true, false)
SPEC(cTaskVav0BuildTurret,    nullptr,     nullptr,                        "Hi-Tech",      &make<cTaskVav0BuildHiTech>,   "Defender",      "Turret",    true, false)
SPEC(cTaskVav0BuildS3,        nullptr,     nullptr,                        "Hi-Tech",      &make<cTaskVav0BuildHiTech>,   "Fighter",       "S3",        true, false)
SPEC(cTaskVav0BuildDubbler,   nullptr,     nullptr,                        "Hi-Tech",      &make<cTaskVav0BuildHiTech>,   "Destroyer",     "Dubbler",   true, false)
SPEC(cTaskVav0BuildReflector, "Hi-Tech",   &make<cTaskVav0BuildHiTech>,    "Rocky",        &make<cTaskVav0BuildRocky>,    "Laboratory",    "Reflector", true, false)
SPEC(cTaskVav0BuildFlat,      "Hi-Tech",   &make<cTaskVav0BuildHiTech>,    "Headquarters", &make<cTaskVav0BuildRocky>,    "Power Station", "Flat",      true, false)
SPEC(cTaskVav0BuildTracer,    "Reflector", &make<cTaskVav0BuildReflector>, "Hi-Tech",      &make<cTaskVav0BuildHiTech>,   "Defender",      "Tracer",    true, false)
SPEC(cTaskVav0BuildArmyUnit,  "Reflector", &make<cTaskVav0BuildReflector>, "Rocky",        &make<cTaskVav0BuildRocky>,    "Destroyer",     "Army Unit", true, false)
// Stone side
SPEC(cTaskStone0BuildHV,       nullptr,   nullptr,                        "Factor",   nullptr,                          "Harvester",     "Drain",    true,  true)
SPEC(cTaskStone0BuildCruncher, nullptr,   nullptr,                        "Factor",   nullptr,                          "Builder",       "Cruncher", true,  false)
SPEC(cTaskStone0BuildTytanus,  nullptr,   nullptr,                        "Cruncher", &make<cTaskStone0BuildCruncher>,  "Power Station", "Tytanus",  false, false)
SPEC(cTaskStone0BuildMetro,    nullptr,   nullptr,                        "Cruncher", &make<cTaskStone0BuildCruncher>,  "Factory",       "Metro",    true,  false)
SPEC(cTaskStone0BuildEn,       nullptr,   nullptr,                        "Metro",    &make<cTaskStone0BuildMetro>,     "Fighter",       "En",       true,  false)
SPEC(cTaskStone0BuildMitri,    nullptr,   nullptr,                        "Metro",    &make<cTaskStone0BuildMetro>,     "Fighter",       "Mitri",    true,  false)
SPEC(cTaskStone0BuildBuzzer,   nullptr,   nullptr,                        "Metro",    &make<cTaskStone0BuildMetro>,     "Defender",      "Buzzer",   true,  false)
SPEC(cTaskStone0BuildDrippin,  nullptr,   nullptr,                        "Metro",    &make<cTaskStone0BuildMetro>,     "Defender",      "Drippin",  true,  false)
SPEC(cTaskStone0BuildDailin,   nullptr,   nullptr,                        "Metro",    &make<cTaskStone0BuildMetro>,     "Destroyer",     "Dailin",   true,  false)
SPEC(cTaskStone0BuildWorm,     "Tytanus", &make<cTaskStone0BuildTytanus>, "Metro",    &make<cTaskStone0BuildMetro>,     "Fighter",       "Worm",     true,  false)
SPEC(cTaskStone0BuildCoulus,   "Tytanus", &make<cTaskStone0BuildTytanus>, "Metro",    &make<cTaskStone0BuildMetro>,     "Fighter",       "Coulus",   true,  false)
SPEC(cTaskStone0BuildTyonfus,  nullptr,   nullptr,                        "Cruncher", &make<cTaskStone0BuildCruncher>,  "Transporter",   "Tyonfus",  true,  false)
SPEC(cTaskStone0BuildSconer,   "Coulus",  &make<cTaskStone0BuildCoulus>,  "Cruncher", &make<cTaskStone0BuildCruncher>,  "Destroyer",     "Sconer",   true,  false)
// Davozad side
SPEC(cTaskDavozad0BuildHV,       nullptr, nullptr, "Collapsar", nullptr, "Harvester", "Hoover",   true, false)
SPEC(cTaskDavozad0BuildSqueezer, nullptr, nullptr, "Collapsar", nullptr, "Defender",  "Squeezer", true, false)
SPEC(cTaskDavozad0BuildVexe,     nullptr, nullptr, "Collapsar", nullptr, "Defender",  "Vexe",     true, false)
SPEC(cTaskDavozad0BuildCeylon,   nullptr, nullptr, "Collapsar", nullptr, "Fighter",   "Ceylon",   true, false)
SPEC(cTaskDavozad0BuildLab,      nullptr, nullptr, "Collapsar", nullptr, "Destroyer", "Lab",      true, false)
#undef SPEC
// clang-format on

namespace {

// Pairs a recipe with the maker of its own class, so a name matched in the recipe yields a task of
// that same class.
struct maker_entry_t {
    const build_task_recipe_t* recipe;
    task_maker_fn make;
};

// A class left out of this table still has its recipe, but build_task_recipes cannot list it and
// make_build_task cannot make it. Callers of build_task_recipes see the recipes in this order.
const maker_entry_t kMakers[] = {
#define ENTRY(Class)                                                                                                   \
    {                                                                                                                  \
        &Class::recipe, &make<Class>                                                                                   \
    }
    ENTRY(cTaskVav0BuildHV),       ENTRY(cTaskVav0BuildS5),         ENTRY(cTaskVav0BuildGabel),
    ENTRY(cTaskVav0BuildRocky),    ENTRY(cTaskVav0BuildHiTech),     ENTRY(cTaskVav0BuildTurret),
    ENTRY(cTaskVav0BuildS3),       ENTRY(cTaskVav0BuildDubbler),    ENTRY(cTaskVav0BuildReflector),
    ENTRY(cTaskVav0BuildFlat),     ENTRY(cTaskVav0BuildTracer),     ENTRY(cTaskVav0BuildArmyUnit),
    ENTRY(cTaskStone0BuildHV),     ENTRY(cTaskStone0BuildCruncher), ENTRY(cTaskStone0BuildTytanus),
    ENTRY(cTaskStone0BuildMetro),  ENTRY(cTaskStone0BuildEn),       ENTRY(cTaskStone0BuildMitri),
    ENTRY(cTaskStone0BuildBuzzer), ENTRY(cTaskStone0BuildDrippin),  ENTRY(cTaskStone0BuildDailin),
    ENTRY(cTaskStone0BuildWorm),   ENTRY(cTaskStone0BuildCoulus),   ENTRY(cTaskStone0BuildTyonfus),
    ENTRY(cTaskStone0BuildSconer), ENTRY(cTaskDavozad0BuildHV),     ENTRY(cTaskDavozad0BuildSqueezer),
    ENTRY(cTaskDavozad0BuildVexe), ENTRY(cTaskDavozad0BuildCeylon), ENTRY(cTaskDavozad0BuildLab),
#undef ENTRY
};

} // namespace

// Refills a static array with the recipe pointers on every call and writes the table size, 30
// here, through count, which must point to writable storage; the array and the recipes are both
// static, so the returned pointers stay valid.
const build_task_recipe_t* const* build_task_recipes(int* count)
{
    static const build_task_recipe_t* recipes[std::size(kMakers)];
    for (std::size_t i = 0; i < std::size(kMakers); ++i)
        recipes[i] = kMakers[i].recipe;
    *count = static_cast<int>(std::size(kMakers));
    return recipes;
}

// Names are compared without regard to case, so "ctaskvav0buildhv" makes a cTaskVav0BuildHV; an
// unknown name gives null and allocates nothing.
cAnyTask* make_build_task(const char* class_name, rts_layout_c* level, rts_species_c* side)
{
    for (const maker_entry_t& m : kMakers)
        if (StrCmpNoCase(m.recipe->name, class_name) == 0)
            return m.make(level, side);
    return nullptr;
}

int32_t cBuildTask::Do(rts_environment_c* environment)
{
    // Only cTaskStone0BuildHV sets checks_state, so only for it is a Do after the task has left
    // NOT_STARTED fatal; every other build task runs all its checks again.
    if (recipe_.checks_state && state_ != NOT_STARTED) {
        ErrorLog::Fatal("void cTaskStone0BuildHV::Do(rts_environment_c *lpEnvironment) - inny niz notstarted!");
        return 0;
    }
    // Do expects side_ to be driven by a cAIOpponent, which supplies the task list, the budget and
    // the unit names used below.
    cAIOpponent* ai = computer_opponent::of(side_);
    // Each queued task weighs 1.1 times this one (weight 10 gives 11) and goes into the task list
    // of the environment this Do runs for.
    auto queue = [&](task_maker_fn maker) {
        cAnyTask* t = maker(level_, side_);
        t->SetWeight(weight_ * 1.1f);
        ai->GetEnvData(environment)->tasks().AddTask(t);
    };
    // When the prerequisite type stands nowhere in this environment for the side, the task ends
    // without an order and queues its maker instead. For example, cTaskVav0BuildTracer with no
    // Reflector queues cTaskVav0BuildReflector.
    if (recipe_.required != nullptr && first_own(environment, side_, recipe_.required) == nullptr) {
        queue(recipe_.required_task);
        state_ = FINISHED;
        return 0;
    }
    rts_object_c* factory = first_own(environment, side_, recipe_.factory);
    // Recipes with no factory task, such as cTaskVav0BuildRocky, simply end here. The factory task
    // need not build the named factory: cTaskVav0BuildFlat with no Headquarters queues
    // cTaskVav0BuildRocky.
    if (factory == nullptr) {
        if (recipe_.factory_task != nullptr)
            queue(recipe_.factory_task);
        state_ = FINISHED;
        return 0;
    }
    rts_object_c* prototype = side_->find_object_class(recipe_.object_class)->find_object(recipe_.unit);
    // Only recipes with pays set compare funds with cost. For example, funds of 400 against a cost
    // of 500 end the task, while cTaskStone0BuildTytanus orders even when short. The funds are
    // those read at the start of the opponent's step.
    if (recipe_.pays && ai->GetBudget()->GetFunds() < prototype->get_cost()) {
        state_ = FINISHED;
        return 0;
    }
    // A factory with anything in its prototype queue takes no order from this task, so no unit is
    // stacked behind another.
    if (!factory->get_queue_prototypes().empty()) {
        state_ = FINISHED;
        return 0;
    }
    // A factory without the prototype among its options refuses the order: the task ends there, the
    // name stays free, and the side counts it (re-issuing it would change nothing).
    if (!factory->build_object(prototype, ai->NextUnitName().c_str(), 0, true)) {
        ai->CountRefusedOrder();
        state_ = FINISHED;
        return 0;
    }
    // NextUnitName gave the name used in the order without using it up; MakeUnitName returns that
    // same name and advances the counter, so a refused order consumes no number.
    unit_name_ = ai->MakeUnitName();
    // object_ keeps the factory so IsFinished can watch its queue for unit_name_.
    object_ = factory;
    state_ = RUNNING;
    return 0;
}

bool cBuildTask::IsFinished()
{
    switch (state_) {
    case NOT_STARTED: return false;
    // A running task ends once ai_count_queued of the factory for the ordered name drops to zero.
    case RUNNING: return ai_count_queued(object_, unit_name_.c_str()) == 0;
    case FINISHED: return true;
    // Any other state value counts as finished; it is fatal only for recipes with checks_state.
    default:
        if (recipe_.checks_state)
            ErrorLog::Fatal("bool cTaskStone0BuildHV::IsFinished(void) - exit error ;-)");
        return true;
    }
}
