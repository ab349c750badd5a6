// The opponent's parameter block, masks and protection lists; its task list and the common tasks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/BuildTasks.h"
#include "ai/Tasks.h"
#include "tests/ai/AiTestWorld.h"

using namespace brktest;

namespace {

using setter_fn = void (cAIOpponent::*)(const char*, const int32_t*);

// Fixture around the VAV2 opponent of a fresh AiTestWorld; params() reads the parameter block that
// this opponent keeps for one named environment, which is "Field" unless another is given.
class ParamsTest : public ::testing::Test {
protected:
    // The env data is made up front because the tests read GetEnvData for "Field", and the first
    // test also for "Moon", before any setter runs.
    ParamsTest() { ai()->CreateEnvData(); }
    cAIOpponent* ai() const { return world.ai("VAV2"); }
    cAIParams& params(const char* env = "Field") const { return ai()->GetEnvData(world.env(env))->params(); }
    AiTestWorld world;
};

// Each setter is called through a member pointer with values that encode their own place: value =
// 1000 * (offset + 1) + i. For settings (offset 245), word 245 holds 246000 and word 246 holds
// 246001. A value written to the wrong word, or a setter that touches a neighbouring block, shows
// up as a mismatch in the full scan below.
TEST_F(ParamsTest, EachSetterCopiesItsValuesInOrderIntoItsOwnBlockOfItsEnvironmentOnly)
{
    struct Case {
        const char* what;
        setter_fn set;
        int offset;
        int count;
    };
    // Offsets and counts of the blocks that the setters fill. No case writes words 196 to 244, so
    // those words must stay zero the whole time.
    const Case cases[] = {
        {"build mask", &cAIOpponent::SetBuildMask, 0, 49},
        {"build limit", &cAIOpponent::SetBuildLimitMask, 49, 49},
        {"repair mask", &cAIOpponent::SetRepairMask, 98, 49},
        {"sell mask", &cAIOpponent::SetSellMask, 147, 49},
        {"settings", &cAIOpponent::SetSettings, 245, 9},
        {"harvester settings", &cAIOpponent::SetHVSettings, 254, 5},
        {"build settings", &cAIOpponent::SetBuildSettings, 259, 6},
        {"defenders", &cAIOpponent::SetDefendersReactionBuildSettings, 265, 6},
        {"light fighters", &cAIOpponent::SetLightFightersReactionBuildSettings, 271, 6},
        {"heavy fighters", &cAIOpponent::SetHeavyFightersReactionBuildSettings, 277, 6},
        {"light destroyers", &cAIOpponent::SetLightDestroyersReactionBuildSettings, 283, 6},
        {"heavy destroyers", &cAIOpponent::SetHeavyDestroyersReactionBuildSettings, 289, 6},
        {"kamikaze", &cAIOpponent::SetKamikazeReactionBuildSettings, 295, 6},
    };
    for (int i = 0; i < cAIParams::kCount; ++i)
        ASSERT_EQ(params().at(i), 0) << "the block starts as zeros";
    // expected is carried from case to case, so each later setter is also checked to leave every
    // earlier block untouched.
    std::vector<int32_t> expected(cAIParams::kCount, 0);
    for (const Case& c : cases) {
        std::vector<int32_t> values(static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i)
            values[i] = 1000 * (c.offset + 1) + i;
        (ai()->*c.set)("field", values.data());
        for (int i = 0; i < c.count; ++i)
            expected[c.offset + i] = values[i];
        for (int i = 0; i < cAIParams::kCount; ++i) {
            ASSERT_EQ(params().at(i), expected[i]) << c.what << " word " << i;
            // The "Moon" block must stay all zeros, because a setter writes only to the
            // environment it names.
            ASSERT_EQ(params("Moon").at(i), 0) << c.what << " word " << i;
        }
    }
    // Setting and HVSetting count from 1. Setting(1) is word 245 + 0, which holds 1000 * 246.
    // HVSetting(5) is word 254 + 4.
    EXPECT_EQ(params().Setting(1), 1000 * 246);
    EXPECT_EQ(params().HVSetting(5), 1000 * 255 + 4);
    // BuildLimit reads the limit block at the type's index. The expected 1000 * 50 + 1 is word 49
    // + 1, which puts AI_TRACER at index 1.
    EXPECT_EQ(params().BuildLimit(AI_TRACER), 1000 * 50 + 1);

    const int32_t values[kAITypeCount] = {};
    // An environment name that the level lacks raises a fatal error instead of causing a write.
    EXPECT_FATAL(ai()->SetBuildMask("Mars", values), "RTS", "Could not find environment!");
}

// The build, repair and sell masks hold 100 + i, 200 + i and 300 + i, so each returned value shows
// both the mask and the type index. Tracer reads 101, 201 and 301 at index 1, and Tytanus reads
// 145 at index 45.
TEST_F(ParamsTest, SearchMaskFindsTheTypeIgnoringCase)
{
    int32_t build[kAITypeCount], repair[kAITypeCount], sell[kAITypeCount];
    for (int i = 0; i < kAITypeCount; ++i) {
        build[i] = 100 + i;
        repair[i] = 200 + i;
        sell[i] = 300 + i;
    }
    ai()->SetBuildMask("Field", build);
    ai()->SetRepairMask("Field", repair);
    ai()->SetSellMask("Field", sell);
    rts_object_c* tracer = world.place("VAV2", "Tracer");
    // The prototype name is rewritten in mixed case to show that SearchMask matches type names
    // while ignoring case. It is set back before the lookups that follow.
    tracer->prototype->name = "tRACER";
    EXPECT_EQ(params().SearchMask(AI_MASK_BUILD, tracer), 101);
    EXPECT_EQ(params().SearchMask(AI_MASK_REPAIR, tracer), 201);
    EXPECT_EQ(params().SearchMask(AI_MASK_SELL, tracer), 301);
    // Nothing sets the fifth mask block in this test, so it reads zero.
    EXPECT_EQ(params().SearchMask(AI_MASK_FIFTH, tracer), 0);
    tracer->prototype->name = "Tracer";
    EXPECT_EQ(params().SearchMask(AI_MASK_BUILD, world.place("VAV2", "Tytanus")), 145);
    EXPECT_EQ(params().SearchMask(AI_MASK_BUILD, world.place("VAV2", "Headquarters")), 0); // not in the index
    // Mask type 4 is outside the handled types and raises a fatal error whose message is the
    // method's signature.
    EXPECT_FATAL(params().SearchMask(static_cast<AIMaskType>(4), tracer), "",
                 "long cAIParams::SearchMask(AIMaskType MaskType, rts_object_c* ObjType) - Wrong Mask Type");
    // AITypeIndex maps a type name to its index. "litt" is index 48, the last word of each 49-word
    // mask block.
    EXPECT_EQ(AITypeIndex("litt"), 48);
    EXPECT_EQ(AITypeIndex("Angelus' Whale"), 9);
}

// Five setters each add one entry to Field's protection lists, and the first of them is given
// "field" in lower case. IsLeftAlone then matches an object by its name, its type or its class.
TEST_F(ParamsTest, ProtectionListsCollectNamesAndTellWhatIsLeftAlone)
{
    ai()->SetObjectsToDefendByName("field", "Keep");
    ai()->SetObjectsToDefendByType("Field", "Flat");
    ai()->SetLeaveAloneStatusByName("Field", "Holy");
    ai()->SetLeaveAloneStatusByType("Field", "s5");
    ai()->SetLeaveAloneStatusByClass("Field", "destroyer");
    cAIProtectionLists& lists = ai()->GetEnvData(world.env())->protection();
    EXPECT_EQ(lists.defend_by_name.GetCount(), 1);
    EXPECT_STREQ(lists.defend_by_type.GetHead()->element->c_str(), "Flat");

    rts_object_c* named = world.place("Enemy", "Tracer");
    // "HOLY" differs from the stored "Holy" only in case, just as "S5" differs from "s5".
    named->name = "HOLY";
    EXPECT_TRUE(lists.IsLeftAlone(named));
    EXPECT_TRUE(lists.IsLeftAlone(world.place("Enemy", "S5")));
    // Lab is in neither the name list nor the type list, so only the "destroyer" class entry can
    // make it left alone.
    EXPECT_TRUE(lists.IsLeftAlone(world.place("Enemy", "Lab")));
    EXPECT_FALSE(lists.IsLeftAlone(world.place("Enemy", "Tracer")));
    // Moon's lists were never filled, so the same object is not left alone there.
    EXPECT_FALSE(ai()->GetEnvData(world.env("Moon"))->protection().IsLeftAlone(named));

    // An environment without data is reported as the level's own lookup does.
    world.level->add_environment(
        new rts_environment_c("Late", world.level.get(), &world.renderer, &world.audio, &world.hook));
    // The optional holds a value only when the call raised a fatal error.
    auto fatal = brktest::CatchFatal([&] { ai()->SetLeaveAloneStatusByName("Late", "X"); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->module(), "RTS");
    EXPECT_STREQ(fatal->location(), "Late");
    EXPECT_STREQ(fatal->message(), "Could not find environment!");
}

// ---- tasks

// Logs its runs and finishes.
class LogTask : public cAnyTask {
public:
    // The task gets its name and weight here. The object is optional, and the other three base
    // arguments stay null.
    LogTask(const char* name, float weight, std::vector<std::string>* log, rts_object_c* object = nullptr)
        : cAnyTask(object, nullptr, nullptr, nullptr, name), log_(log)
    {
        SetWeight(weight);
    }
    // The destructor logs "~name", so the log shows when the list destroys a task as well as when
    // it runs one.
    ~LogTask() override
    {
        if (log_ != nullptr)
            log_->push_back(std::string("~") + name_.c_str());
    }
    int32_t Do(rts_environment_c*) override
    {
        log_->push_back(name_.c_str());
        // finish_ picks the state after each run: FINISHED by default, or RUNNING so that
        // IsFinished stays false.
        state_ = finish_ ? FINISHED : RUNNING;
        return 0;
    }
    bool IsFinished() override { return state_ == FINISHED; }
    bool finish_ = true;

private:
    // The log is not owned, so it must outlive every LogTask still held in a list.
    std::vector<std::string>* log_;
};

class TasksTest : public ParamsTest {
protected:
    // Returns the task list of the chosen side for the world's default environment.
    cTaskList& tasks(const char* side = "VAV2") const { return world.ai(side)->GetEnvData(world.env())->tasks(); }
};

TEST_F(TasksTest, TheListKeepsOneTaskPerNameAndRunsTheHeaviestLaterOneFirst)
{
    std::vector<std::string> log;
    cTaskList& list = tasks();
    // Names are compared while ignoring case, so "a" clashes with "A". The newcomer is destroyed
    // at once (log "~a"), and the first task keeps its weight of 1.
    list.AddTask(new LogTask("A", 1.0f, &log));
    list.AddTask(new LogTask("a", 9.0f, &log)); // the same name: destroyed, whatever its weight
    EXPECT_EQ(log, (std::vector<std::string>{"~a"}));
    EXPECT_EQ(list.tasks().GetCount(), 1);
    EXPECT_FLOAT_EQ(list.FindByName("A")->GetWeight(), 1.0f);
    // Emptying the list destroys "A" as well. The log is then cleared so the next checks start
    // fresh.
    list.tasks().RemoveAllElements();
    log.clear();

    EXPECT_EQ(list.GetBestTask(), nullptr);
    // Five tasks of equal weight 2 are added in the order 1 to 5.
    for (const char* name : {"1", "2", "3", "4", "5"})
        list.AddTask(new LogTask(name, 2.0f, &log));
    world.start("VAV2");
    // With equal weights the task added last runs first. Each finished task is destroyed right
    // after its run, so the log alternates name and "~name" from 5 down to 1.
    ai()->Update(0.0f); // five passes, one task each
    EXPECT_EQ(log, (std::vector<std::string>{"5", "~5", "4", "~4", "3", "~3", "2", "~2", "1", "~1"}));
    EXPECT_TRUE(list.tasks().IsEmpty());

    log.clear();
    auto* running = new LogTask("running", 5.0f, &log);
    running->finish_ = false;
    list.AddTask(running);
    list.AddTask(new LogTask("light", 1.0f, &log));
    list.AddTask(new LogTask("heavy", 3.0f, &log));
    // The three passes run running (weight 5), then heavy (3), then light (1). running never
    // finishes, so it stays in the list without being destroyed, yet it is not chosen again: after
    // these passes GetBestTask finds nothing.
    list.RunPass();
    list.RunPass();
    list.RunPass();
    EXPECT_EQ(list.GetBestTask(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"running", "heavy", "~heavy", "light", "~light"}));
    list.tasks().RemoveAllElements();

    // A bare cAnyTask with no name given is called "cAnyTask" and counts as finished, and calling
    // its Do raises a fatal error.
    cAnyTask base(nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(base.GetName().c_str(), "cAnyTask");
    EXPECT_TRUE(base.IsFinished());
    EXPECT_FATAL(base.Do(world.env()), "", "virtual int cAnyTask::DO !!!!! ");
}

// Purge destroys a task whose object has left the environment and a task that is already FINISHED.
// A task with no object and a task whose object is still present both stay, listed as "name weight
// state".
TEST_F(TasksTest, PurgingDropsTasksWhoseObjectLeftAndFinishedOnes)
{
    std::vector<std::string> log;
    rts_object_c* leaver = world.place("VAV2", "Turret");
    rts_object_c* stayer = world.place("VAV2", "Tracer");
    cTaskList& list = tasks();
    list.AddTask(new LogTask("leaver", 1.0f, &log, leaver));
    list.AddTask(new LogTask("stayer", 1.0f, &log, stayer));
    auto* done = new LogTask("done", 1.0f, &log);
    done->SetState(cAnyTask::FINISHED);
    list.AddTask(done);
    list.AddTask(new LogTask("waiting", 1.0f, &log));
    // Taking the object out of the environment before Purge is what marks leaver's task for
    // removal.
    world.env()->remove_object(leaver);
    list.Purge();
    EXPECT_EQ(log, (std::vector<std::string>{"~leaver", "~done"}));
    EXPECT_EQ(AiTestWorld::tasks_of(ai()->GetEnvData(world.env())),
              (std::vector<std::string>{"stayer 1 0", "waiting 1 0"}));
    leaver->release();
    // The list belongs to the fixture's world, which outlives log, and each remaining LogTask
    // writes to log when it is destroyed.
    list.tasks().RemoveAllElements(); // before the log goes
}

TEST_F(TasksTest, RepairFollowsTheMaskTheEnergyAndThePowerSupply)
{
    world.place("VAV2", "Flat");
    world.side("VAV2")->repair_ratio = 0.5f;
    // One update of the side works out its power supply from the placed Flat, and the assertion
    // requires that supply to be above zero before any repair is tried.
    world.side("VAV2")->update(0.0f, 0.05f); // the power supply
    ASSERT_GT(world.side("VAV2")->get_power_supply(), 0.0f);
    const float energies[] = {0.71f, 0.7f, 0.69f, 0.5f, 0.49f, 0.25f, 0.24f};
    for (int mask = 0; mask <= 5; ++mask) {
        int32_t repair[kAITypeCount] = {};
        repair[AI_TURRET] = mask;
        ai()->SetRepairMask("Field", repair);
        for (float energy : energies) {
            rts_object_c* turret = world.place("VAV2", "Turret");
            turret->set_energy(energy);
            // The hook log is cleared so that only this task's order is compared.
            world.hook.log.clear();
            cTaskCommon0Repair task(turret, nullptr, world.level.get(), world.side("VAV2"));
            task.Do(world.env());
            const bool expected = mask == 1 || (mask == 2 && energy < 0.7f) || (mask == 3 && energy < 0.5f) ||
                                  (mask == 4 && energy < 0.25f);
            EXPECT_EQ(task.GetState(), expected ? 1 : 2) << mask << " " << energy;
            EXPECT_EQ(world.hook.log, expected ? std::vector<std::string>{"repair Turret local"} : event_log_t{})
                << mask << " " << energy;
            if (expected) {
                EXPECT_FALSE(task.IsFinished()); // being repaired
                // IsFinished follows the repairing flag, so clearing the flag ends the task.
                turret->state_flags &= ~OBJECT_STATE_REPAIRING;
                EXPECT_TRUE(task.IsFinished());
            }
        }
    }

    // Already being repaired: running, no order.
    rts_object_c* turret = world.place("VAV2", "Turret");
    turret->state_flags |= OBJECT_STATE_REPAIRING;
    world.hook.log.clear();
    cTaskCommon0Repair busy(turret, nullptr, world.level.get(), world.side("VAV2"));
    busy.Do(world.env());
    EXPECT_EQ(busy.GetState(), 1);
    EXPECT_TRUE(world.hook.log.empty());

    // No power supply: nothing is repaired.
    int32_t always[kAITypeCount] = {};
    always[AI_TURRET] = 1;
    ai()->SetRepairMask("Field", always);
    // The task belongs to Stone, which has nothing placed here and is never updated. Its repair
    // mask is also set to 1, so the mask allows the repair, yet state 2 shows the repair was
    // turned down.
    cTaskCommon0Repair powerless(world.place("VAV2", "Turret"), nullptr, world.level.get(), world.side("Stone"));
    world.ai("Stone")->CreateEnvData();
    world.ai("Stone")->SetRepairMask("Field", always);
    powerless.Do(world.env());
    EXPECT_EQ(powerless.GetState(), 2);
}

// Only VAV2's own Hery and Drain are sold. The Tracer and the Enemy's Hery get no order. The task
// counts as unfinished until its Do has run.
TEST_F(TasksTest, SellingAllHarvestersSellsTheOwnOnes)
{
    world.side("VAV2")->retail_ratio = 0.5f;
    world.side("Enemy")->retail_ratio = 0.5f;
    world.place("VAV2", "Hery");
    world.place("Enemy", "Hery");
    world.place("VAV2", "Tracer");
    world.place("VAV2", "Drain");
    cTaskCommonSellAllHV task(nullptr, nullptr, world.level.get(), world.side("VAV2"));
    EXPECT_FALSE(task.IsFinished());
    task.Do(world.env());
    EXPECT_EQ(world.hook.log, (event_log_t{"sell Drain local", "sell Hery local"}));
    EXPECT_TRUE(task.IsFinished());
}

// What each common task queues, by side, masks and limits.
template <class T> cAnyTask* common(rts_layout_c* level, rts_species_c* side)
{
    // Builds a common task of type T with no object and a null second argument, for the given
    // level and side. The table stores it as a task_maker_fn.
    return new T(nullptr, nullptr, level, side);
}

// Each case runs in its own world. The build mask comes from masks, every type has a limit of 3,
// the listed own units are placed, and the random state is (0, 0). The common task, with weight 2,
// is added and run once. The lines queued after its own line are compared, and each queued build
// task carries the same weight 2 and state 0.
TEST_F(TasksTest, EachCommonTaskQueuesTheSidesBuildTasksAsOneTable)
{
    struct Case {
        const char* what;
        task_maker_fn task;
        const char* side;
        std::vector<std::pair<int, int>> masks; // type, build mask (limit 3)
        std::vector<const char*> standing;      // own units of the side
        std::vector<std::string> queued;        // "name weight state" after the common task's own line
        int state;
    };
    const std::pair<int, int> defenders[] = {{AI_TURRET, 1}, {AI_BUZZER, 1}, {AI_SQUEEZER, 1}};
    const std::vector<std::pair<int, int>> one_defender_each(std::begin(defenders), std::end(defenders));
    const std::vector<std::pair<int, int>> one_fighter_each = {{AI_S5, 1}, {AI_EN, 1}, {AI_CEYLON, 1}};
    const std::vector<std::pair<int, int>> every_single = {{AI_COULUS, 1}, {AI_DUBBLER, 1},   {AI_DAILIN, 1},
                                                           {AI_LAB, 1},    {AI_ARMY_UNIT, 1}, {AI_SCONER, 1},
                                                           {AI_GABEL, 1},  {AI_WORM, 1}};
    // In the "falls through" cases, a side's defender or light-fighter task queues its own type
    // and then those of the sides after it, in the order VAV, Stone, Davozad. Davozad's power task
    // queues nothing and keeps state 0. In the weighted case, turret 1 and tracer 3 give the
    // intervals [0, 0.25) and [0.25, 1), and the draw 0.856 picks the tracer. With three units
    // standing at a limit of 3, nothing is queued.
    const Case cases[] = {
        {"power VAV", &common<cTaskCommonBuildPowerSource>, "VAV2", {}, {}, {"cTaskVav0BuildFlat 2 0"}, 2},
        {"power Stone", &common<cTaskCommonBuildPowerSource>, "Stone", {}, {}, {"cTaskStone0BuildTytanus 2 0"}, 2},
        {"power Davozad", &common<cTaskCommonBuildPowerSource>, "Davozad", {}, {}, {}, 0},
        {"harvester VAV", &common<cTaskCommonBuildHV>, "VAV2", {}, {}, {"cTaskVav0BuildHV 2 0"}, 2},
        {"harvester Stone", &common<cTaskCommonBuildHV>, "Stone", {}, {}, {"cTaskStone0BuildHV 2 0"}, 2},
        {"harvester Davozad", &common<cTaskCommonBuildHV>, "Davozad", {}, {}, {"cTaskDavozad0BuildHV 2 0"}, 2},
        {"defender VAV falls through",
         &common<cTaskCommonBuildDefender>,
         "VAV2",
         one_defender_each,
         {},
         {"cTaskVav0BuildTurret 2 0", "cTaskStone0BuildBuzzer 2 0", "cTaskDavozad0BuildSqueezer 2 0"},
         2},
        {"defender Stone falls through",
         &common<cTaskCommonBuildDefender>,
         "Stone",
         one_defender_each,
         {},
         {"cTaskStone0BuildBuzzer 2 0", "cTaskDavozad0BuildSqueezer 2 0"},
         2},
        {"defender Davozad",
         &common<cTaskCommonBuildDefender>,
         "Davozad",
         one_defender_each,
         {},
         {"cTaskDavozad0BuildSqueezer 2 0"},
         2},
        {"defender drawn by weight (x = 0.856 of [0.25, 1))",
         &common<cTaskCommonBuildDefender>,
         "VAV2",
         {{AI_TURRET, 1}, {AI_TRACER, 3}},
         {},
         {"cTaskVav0BuildTracer 2 0"},
         2},
        {"defender at its limit",
         &common<cTaskCommonBuildDefender>,
         "VAV2",
         {{AI_TURRET, 1}},
         {"Turret", "Turret", "Turret"},
         {},
         2},
        {"defender under its limit",
         &common<cTaskCommonBuildDefender>,
         "VAV2",
         {{AI_TURRET, 1}},
         {"Turret", "Turret"},
         {"cTaskVav0BuildTurret 2 0"},
         2},
        {"defender with every mask 0", &common<cTaskCommonBuildDefender>, "VAV2", {}, {}, {}, 2},
        {"light fighter VAV falls through",
         &common<cTaskCommonBuildLightFighter>,
         "VAV2",
         one_fighter_each,
         {},
         {"cTaskVav0BuildS5 2 0", "cTaskStone0BuildEn 2 0", "cTaskDavozad0BuildCeylon 2 0"},
         2},
        {"light fighter Stone falls through",
         &common<cTaskCommonBuildLightFighter>,
         "Stone",
         one_fighter_each,
         {},
         {"cTaskStone0BuildEn 2 0", "cTaskDavozad0BuildCeylon 2 0"},
         2},
        {"light fighter Davozad",
         &common<cTaskCommonBuildLightFighter>,
         "Davozad",
         one_fighter_each,
         {},
         {"cTaskDavozad0BuildCeylon 2 0"},
         2},
        {"heavy fighter VAV", &common<cTaskCommonBuildHeavyFighter>, "VAV2", every_single, {}, {}, 2},
        {"heavy fighter Stone",
         &common<cTaskCommonBuildHeavyFighter>,
         "Stone",
         every_single,
         {},
         {"cTaskStone0BuildCoulus 2 0"},
         2},
        {"heavy fighter Stone at its limit",
         &common<cTaskCommonBuildHeavyFighter>,
         "Stone",
         every_single,
         {"Coulus", "Coulus", "Coulus"},
         {},
         2},
        {"light destroyer VAV",
         &common<cTaskCommonBuildLightDestroyer>,
         "VAV2",
         every_single,
         {},
         {"cTaskVav0BuildDubbler 2 0"},
         2},
        {"light destroyer Stone",
         &common<cTaskCommonBuildLightDestroyer>,
         "Stone",
         every_single,
         {},
         {"cTaskStone0BuildDailin 2 0"},
         2},
        {"light destroyer Davozad",
         &common<cTaskCommonBuildLightDestroyer>,
         "Davozad",
         every_single,
         {},
         {"cTaskDavozad0BuildLab 2 0"},
         2},
        {"light destroyer Davozad masked", &common<cTaskCommonBuildLightDestroyer>, "Davozad", {}, {}, {}, 2},
        {"heavy destroyer VAV",
         &common<cTaskCommonBuildHeavyDestroyer>,
         "VAV2",
         every_single,
         {},
         {"cTaskVav0BuildArmyUnit 2 0"},
         2},
        {"heavy destroyer Stone",
         &common<cTaskCommonBuildHeavyDestroyer>,
         "Stone",
         every_single,
         {},
         {"cTaskStone0BuildSconer 2 0"},
         2},
        {"heavy destroyer Davozad", &common<cTaskCommonBuildHeavyDestroyer>, "Davozad", every_single, {}, {}, 2},
        {"kamikaze VAV",
         &common<cTaskCommonBuildHeavyKamikaze>,
         "VAV2",
         every_single,
         {},
         {"cTaskVav0BuildGabel 2 0"},
         2},
        {"kamikaze Stone",
         &common<cTaskCommonBuildHeavyKamikaze>,
         "Stone",
         every_single,
         {},
         {"cTaskStone0BuildWorm 2 0"},
         2},
        {"kamikaze Davozad", &common<cTaskCommonBuildHeavyKamikaze>, "Davozad", every_single, {}, {}, 2},
    };
    // With every_single, some sides queue nothing at all: VAV for heavy fighters, and Davozad for
    // heavy destroyers and kamikaze. The other sides each queue one type from the set.
    for (const Case& c : cases) {
        AiTestWorld w;
        cAIOpponent* a = w.ai(c.side);
        a->CreateEnvData();
        int32_t build[kAITypeCount] = {}, limit[kAITypeCount] = {};
        for (int i = 0; i < kAITypeCount; ++i)
            limit[i] = 3;
        for (const auto& [type, weight] : c.masks)
            build[type] = weight;
        a->SetBuildMask("Field", build);
        a->SetBuildLimitMask("Field", limit);
        for (const char* type : c.standing)
            w.place(c.side, type);
        w.place("Enemy", "Turret"); // not own: never counted
        // The fixed state makes the weighted defender draw land on x = 0.856.
        a->SetRandomState(0, 0);
        cAnyTask* task = c.task(w.level.get(), w.side(c.side));
        task->SetWeight(2.0f);
        cAIEnvData* data = a->GetEnvData(w.env());
        // The task is added before it runs, so its own line comes first in tasks_of and is erased
        // below.
        data->tasks().AddTask(task);
        task->Do(w.env());
        std::vector<std::string> lines = AiTestWorld::tasks_of(data);
        ASSERT_FALSE(lines.empty()) << c.what;
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.queued) << c.what;
        EXPECT_EQ(task->GetState(), c.state) << c.what;
        // Only state 0 counts as unfinished.
        EXPECT_EQ(task->IsFinished(), c.state != 0) << c.what;
        EXPECT_TRUE(w.hook.log.empty()) << c.what; // queuing orders nothing
    }
}

// Davozad's power task queues nothing and stays unfinished through two updates. A second task with
// the same name is then refused, so one line remains, with weight 0 since none was set.
TEST_F(TasksTest, ADavozadPowerSourceTaskStaysAndBlocksAnotherOne)
{
    cAIOpponent* a = world.start("Davozad");
    cTaskList& list = a->GetEnvData(world.env())->tasks();
    list.AddTask(new cTaskCommonBuildPowerSource(nullptr, nullptr, world.level.get(), world.side("Davozad")));
    a->Update(0.0f);
    a->Update(1.0f);
    list.AddTask(new cTaskCommonBuildPowerSource(nullptr, nullptr, world.level.get(), world.side("Davozad")));
    EXPECT_EQ(AiTestWorld::tasks_of(a->GetEnvData(world.env())),
              (std::vector<std::string>{"cTaskCommonBuildPowerSource 0 0"}));
}

} // namespace
