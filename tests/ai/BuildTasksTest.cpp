// The sides' build tasks through Do on the recording world, the chain that they unfold from a lone
// headquarters, and the determinism of the opponent's orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/BuildTasks.h"
#include "tests/ai/AiTestWorld.h"

using namespace brktest;

namespace {

// One build task's row: its side, the unit it orders, the factory type that must build it, and the
// tasks that run() expects it to queue after itself when the required type or the factory is
// missing.
struct Row {
    const char* task;
    const char* side;
    // When set, the side must already have this type standing; with it absent, the task queues
    // required_task at 1.1 times its own weight.
    const char* required; // R, or null
    const char* required_task;
    const char* factory;      // F
    // A null factory_task means a task whose factory is missing queues nothing, so its list holds
    // only itself.
    const char* factory_task; // TF, or null
    const char* unit;         // U
};

// The chains of the three sides as the game's rules give them.
const Row kRows[] = {
    {"cTaskVav0BuildHV", "VAV2", nullptr, nullptr, "Headquarters", nullptr, "Hery"},
    {"cTaskVav0BuildS5", "VAV2", nullptr, nullptr, "Headquarters", nullptr, "S5"},
    {"cTaskVav0BuildGabel", "VAV2", nullptr, nullptr, "Headquarters", nullptr, "Gabel"},
    {"cTaskVav0BuildRocky", "VAV2", nullptr, nullptr, "Headquarters", nullptr, "Rocky"},
    {"cTaskVav0BuildHiTech", "VAV2", nullptr, nullptr, "Rocky", "cTaskVav0BuildRocky", "Hi-Tech"},
    {"cTaskVav0BuildTurret", "VAV2", nullptr, nullptr, "Hi-Tech", "cTaskVav0BuildHiTech", "Turret"},
    {"cTaskVav0BuildS3", "VAV2", nullptr, nullptr, "Hi-Tech", "cTaskVav0BuildHiTech", "S3"},
    {"cTaskVav0BuildDubbler", "VAV2", nullptr, nullptr, "Hi-Tech", "cTaskVav0BuildHiTech", "Dubbler"},
    {"cTaskVav0BuildReflector", "VAV2", "Hi-Tech", "cTaskVav0BuildHiTech", "Rocky", "cTaskVav0BuildRocky", "Reflector"},
    {"cTaskVav0BuildFlat", "VAV2", "Hi-Tech", "cTaskVav0BuildHiTech", "Headquarters", "cTaskVav0BuildRocky", "Flat"},
    {"cTaskVav0BuildTracer", "VAV2", "Reflector", "cTaskVav0BuildReflector", "Hi-Tech", "cTaskVav0BuildHiTech",
     "Tracer"},
    {"cTaskVav0BuildArmyUnit", "VAV2", "Reflector", "cTaskVav0BuildReflector", "Rocky", "cTaskVav0BuildRocky",
     "Army Unit"},
    {"cTaskStone0BuildHV", "Stone", nullptr, nullptr, "Factor", nullptr, "Drain"},
    {"cTaskStone0BuildCruncher", "Stone", nullptr, nullptr, "Factor", nullptr, "Cruncher"},
    {"cTaskStone0BuildTytanus", "Stone", nullptr, nullptr, "Cruncher", "cTaskStone0BuildCruncher", "Tytanus"},
    {"cTaskStone0BuildMetro", "Stone", nullptr, nullptr, "Cruncher", "cTaskStone0BuildCruncher", "Metro"},
    {"cTaskStone0BuildEn", "Stone", nullptr, nullptr, "Metro", "cTaskStone0BuildMetro", "En"},
    {"cTaskStone0BuildMitri", "Stone", nullptr, nullptr, "Metro", "cTaskStone0BuildMetro", "Mitri"},
    {"cTaskStone0BuildBuzzer", "Stone", nullptr, nullptr, "Metro", "cTaskStone0BuildMetro", "Buzzer"},
    {"cTaskStone0BuildDrippin", "Stone", nullptr, nullptr, "Metro", "cTaskStone0BuildMetro", "Drippin"},
    {"cTaskStone0BuildDailin", "Stone", nullptr, nullptr, "Metro", "cTaskStone0BuildMetro", "Dailin"},
    {"cTaskStone0BuildWorm", "Stone", "Tytanus", "cTaskStone0BuildTytanus", "Metro", "cTaskStone0BuildMetro", "Worm"},
    {"cTaskStone0BuildCoulus", "Stone", "Tytanus", "cTaskStone0BuildTytanus", "Metro", "cTaskStone0BuildMetro",
     "Coulus"},
    {"cTaskStone0BuildTyonfus", "Stone", nullptr, nullptr, "Cruncher", "cTaskStone0BuildCruncher", "Tyonfus"},
    {"cTaskStone0BuildSconer", "Stone", "Coulus", "cTaskStone0BuildCoulus", "Cruncher", "cTaskStone0BuildCruncher",
     "Sconer"},
    {"cTaskDavozad0BuildHV", "Davozad", nullptr, nullptr, "Collapsar", nullptr, "Hoover"},
    {"cTaskDavozad0BuildSqueezer", "Davozad", nullptr, nullptr, "Collapsar", nullptr, "Squeezer"},
    {"cTaskDavozad0BuildVexe", "Davozad", nullptr, nullptr, "Collapsar", nullptr, "Vexe"},
    {"cTaskDavozad0BuildCeylon", "Davozad", nullptr, nullptr, "Collapsar", nullptr, "Ceylon"},
    {"cTaskDavozad0BuildLab", "Davozad", nullptr, nullptr, "Collapsar", nullptr, "Lab"},
};

// Each value is one fresh-world setup that run() builds before a single Do; ordered is the one
// with funds, factory, free queue and option all in place.
enum class Situation { missing_required, missing_factory, poor, busy, no_option, ordered };

// What one Do leaves behind; orders holds only the commands that Do issued, since the hook's log
// is cleared just before it.
struct Outcome {
    std::vector<std::string> tasks; // the list after Do, the task itself first
    event_log_t orders;
    cAnyTask* task = nullptr;
    rts_object_c* factory = nullptr;
};

// One build task run once in a fresh world set up for the situation.
Outcome run(AiTestWorld& w, const Row& row, Situation situation)
{
    // Every unit of the test world costs 100, so 50 affords no unit while 1000 affords any one
    // order.
    cAIOpponent* a = w.start(row.side, situation == Situation::poor ? 50.0 : 1000.0);
    w.place("Enemy", row.factory); // another side's factory is never used
    if (row.required != nullptr && situation != Situation::missing_required)
        w.place(row.side, row.required);
    Outcome out;
    if (situation != Situation::missing_factory)
        out.factory = w.place(row.side, row.factory);
    // The order goes in before the log is cleared, so it never appears in orders, and the busy
    // case expects the queue to hold exactly this one "Busy".
    if (situation == Situation::busy)
        out.factory->build_object(w.prototype(row.side, row.unit), "Busy", 0, false);
    if (situation == Situation::no_option) // the factory builds everything of the side but the unit
        std::erase(out.factory->product_templates(), w.prototype(row.side, row.unit));
    // Placing units and queuing the busy order are logged too; clearing here keeps them out of
    // out.orders.
    w.hook.log.clear();
    out.task = make_build_task(row.task, w.level.get(), w.side(row.side));
    EXPECT_NE(out.task, nullptr) << row.task;
    // Weight 2 makes each queued prerequisite come out at 2.2 (2 × 1.1) in the "name weight state"
    // lines the test expects.
    out.task->SetWeight(2.0f);
    cAIEnvData* data = a->GetEnvData(w.env());
    // The task goes into the environment's list before it runs, so tasks_of shows it first and
    // whatever Do queued after it.
    data->tasks().AddTask(out.task);
    out.task->Do(w.env());
    out.tasks = AiTestWorld::tasks_of(data);
    out.orders = w.hook.log;
    return out;
}

// Each row gets a fresh AiTestWorld per situation, so no unit, name counter or refusal count leaks
// between cases; state 2 appears with finished tasks and state 1 with one waiting on its factory.
TEST(BuildTasksTest, EveryBuildTaskAsATableRowThroughDo)
{
    int count = 0;
    // The recipe count must equal the table's size, so a build task made without a matching row
    // fails here.
    build_task_recipes(&count);
    EXPECT_EQ(count, static_cast<int>(std::size(kRows)));
    for (const Row& row : kRows) {
        const std::string self = row.task;
        // The side's first unit name, e.g. "UnitVAV20" for VAV2; a successful order takes it and
        // moves the counter to "UnitVAV21".
        const std::string first_name = std::string("Unit") + row.side + "0";
        // Only rows with a required type can lack it; the others skip this case.
        if (row.required != nullptr) {
            AiTestWorld w;
            Outcome o = run(w, row, Situation::missing_required);
            EXPECT_EQ(o.tasks, (std::vector<std::string>{self + " 2 2", std::string(row.required_task) + " 2.2 0"}))
                << self;
            EXPECT_TRUE(o.orders.empty()) << self;
        }
        {
            AiTestWorld w;
            Outcome o = run(w, row, Situation::missing_factory);
            std::vector<std::string> expected = {self + " 2 2"};
            // A missing factory with a known building task queues that task at 2.2; a null
            // factory_task leaves the list as just the task itself.
            if (row.factory_task != nullptr)
                expected.push_back(std::string(row.factory_task) + " 2.2 0");
            EXPECT_EQ(o.tasks, expected) << self;
            EXPECT_TRUE(o.orders.empty()) << self;
            EXPECT_TRUE(o.task->IsFinished()) << self;
        }
        {
            AiTestWorld w;
            Outcome o = run(w, row, Situation::poor);
            // Tytanus is the one row whose task orders even at 50 funds, so it is left in state 1
            // rather than finished at state 2.
            if (self == "cTaskStone0BuildTytanus") { // orders whatever the funds
                EXPECT_EQ(o.orders,
                          (event_log_t{std::string("build Tytanus at Cruncher as ") + first_name + " id 0 local"}));
                EXPECT_EQ(o.task->GetState(), 1);
            } else {
                EXPECT_TRUE(o.orders.empty()) << self;
                EXPECT_EQ(o.tasks, (std::vector<std::string>{self + " 2 2"})) << self;
            }
        }
        {
            AiTestWorld w;
            Outcome o = run(w, row, Situation::busy);
            EXPECT_TRUE(o.orders.empty()) << self;
            EXPECT_EQ(o.tasks, (std::vector<std::string>{self + " 2 2"})) << self;
            // The queue still holds only the earlier "Busy" order, so Do added nothing to it.
            EXPECT_EQ(AiTestWorld::queue_of(o.factory), (std::vector<std::string>{"Busy"})) << self;
        }
        {
            // A factory without the unit among its options refuses the order: the task is done with it,
            // takes no name (the next order still gets the first) and the side counts the refusal.
            AiTestWorld w;
            Outcome o = run(w, row, Situation::no_option);
            EXPECT_TRUE(o.orders.empty()) << self;
            EXPECT_EQ(o.tasks, (std::vector<std::string>{self + " 2 2"})) << self;
            EXPECT_TRUE(o.task->IsFinished()) << self;
            EXPECT_TRUE(AiTestWorld::queue_of(o.factory).empty()) << self;
            // The cast assumes every row's task is a cBuildTask; the empty name shows that no unit
            // name was taken.
            EXPECT_STREQ(dynamic_cast<cBuildTask*>(o.task)->GetUnitName().c_str(), "") << self;
            EXPECT_EQ(w.ai(row.side)->RefusedOrders(), 1u) << self;
            EXPECT_STREQ(w.ai(row.side)->NextUnitName().c_str(), first_name.c_str()) << self;
        }
        {
            AiTestWorld w;
            Outcome o = run(w, row, Situation::ordered);
            EXPECT_EQ(o.orders, (event_log_t{std::string("build ") + row.unit + " at " + row.factory + " as " +
                                             first_name + " id 0 local"}))
                << self;
            EXPECT_EQ(o.tasks, (std::vector<std::string>{self + " 2 1"})) << self;
            // The chosen factory is the side's own, not the Enemy factory of the same type placed
            // earlier.
            EXPECT_EQ(o.task->GetObject(), o.factory) << self;
            auto* build = dynamic_cast<cBuildTask*>(o.task);
            ASSERT_NE(build, nullptr);
            EXPECT_STREQ(build->GetUnitName().c_str(), first_name.c_str());
            EXPECT_EQ(AiTestWorld::queue_of(o.factory), (std::vector<std::string>{first_name})) << self;
            EXPECT_FALSE(o.task->IsFinished()) << self; // the factory still holds the order
            EXPECT_EQ(w.ai(row.side)->RefusedOrders(), 0u) << self;
            EXPECT_STREQ(w.ai(row.side)->NextUnitName().c_str(), (std::string("Unit") + row.side + "1").c_str())
                << self;
            // The queued unit stands up under first_name, which ends the task and brings the
            // side's count of that type to one.
            w.finish_production();
            EXPECT_TRUE(o.task->IsFinished()) << self;
            EXPECT_EQ(w.ai(row.side)->CountObjectsOfType(row.unit, w.env()), 1) << self;
        }
    }
}

// The Stone harvester task treats a state other than 0 on Do, and state 7 on IsFinished, as fatal,
// while the Stone Cruncher task reads state 7 as finished and 0 as not.
TEST(BuildTasksTest, TheStoneHarvesterTaskChecksItsStates)
{
    AiTestWorld w;
    w.start("Stone");
    cTaskStone0BuildHV task(nullptr, nullptr, w.level.get(), w.side("Stone"));
    task.SetState(1);
    EXPECT_FATAL(task.Do(w.env()), "",
                 "void cTaskStone0BuildHV::Do(rts_environment_c *lpEnvironment) - inny niz notstarted!");
    task.SetState(7);
    EXPECT_FATAL(task.IsFinished(), "", "bool cTaskStone0BuildHV::IsFinished(void) - exit error ;-)");
    cTaskStone0BuildCruncher other(nullptr, nullptr, w.level.get(), w.side("Stone"));
    other.SetState(7);
    EXPECT_TRUE(other.IsFinished());
    other.SetState(0);
    EXPECT_FALSE(other.IsFinished());

    // A destroyed build task releases its unit name through the base.
    cAnyTask* as_base = new cTaskVav0BuildHV(nullptr, nullptr, w.level.get(), w.side("VAV2"));
    delete as_base;
}

TEST(BuildTasksTest, AMissingChainIsQueuedAtGrowingWeightsWithinOneStep)
{
    AiTestWorld w;
    cAIOpponent* a = w.start("VAV2", 100000.0);
    w.place("VAV2", "Headquarters");
    cAIEnvData* data = a->GetEnvData(w.env());
    auto* tracer = new cTaskVav0BuildTracer(nullptr, nullptr, w.level.get(), w.side("VAV2"));
    tracer->SetWeight(1.0f);
    data->tasks().AddTask(tracer);
    // Two passes unfold the Tracer and Reflector links; the check below expects only the Hi-Tech
    // task to remain in the list, still unstarted at 1 × 1.1 × 1.1 = 1.21.
    data->tasks().RunPass();
    data->tasks().RunPass();
    EXPECT_EQ(AiTestWorld::tasks_of(data), (std::vector<std::string>{"cTaskVav0BuildHiTech 1.21 0"}));
    // One opponent step runs the Hi-Tech task, which queues Rocky at 1.21 × 1.1 = 1.331; that task
    // orders within the same step.
    a->Update(0.0f);
    // Tracer -> Reflector (1.1) -> Hi-Tech (1.21) -> Rocky (1.331), which orders; the others are purged.
    EXPECT_EQ(AiTestWorld::tasks_of(data), (std::vector<std::string>{"cTaskVav0BuildRocky 1.331 1"}));
    EXPECT_EQ(w.hook.log, (event_log_t{"build Rocky at Headquarters as UnitVAV20 id 0 local"}));
}

TEST(BuildTasksTest, QueuingATracerEveryStepFromALoneHeadquartersEndsWithATracer)
{
    AiTestWorld w;
    cAIOpponent* a = w.start("VAV2", 100000.0);
    w.place("VAV2", "Headquarters");
    cAIEnvData* data = a->GetEnvData(w.env());
    int steps = 0;
    // A fresh Tracer task is queued each step, since the earlier one has finished after queuing
    // its prerequisite; the cap of 10 ends the loop if no Tracer ever stands.
    for (; steps < 10 && a->CountObjectsOfType("Tracer", w.env()) == 0; ++steps) {
        data->tasks().AddTask(new cTaskVav0BuildTracer(nullptr, nullptr, w.level.get(), w.side("VAV2")));
        w.side("VAV2")->update(static_cast<float>(steps), 0.05f); // one opponent step at each whole second
        // Each ordered link stands up at once, so the next step finds it and the chain moves up by
        // one link per step.
        w.finish_production();
    }
    // Four steps, one per link: Rocky, Hi-Tech, Reflector, then Tracer.
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(w.hook.log,
              (event_log_t{"build Rocky at Headquarters as UnitVAV20 id 0 local",
                           "build Hi-Tech at UnitVAV20 as UnitVAV21 id 0 local",
                           "build Reflector at UnitVAV20 as UnitVAV22 id 0 local",
                           "build Tracer at UnitVAV21 as UnitVAV23 id 0 local"})); // the units carry their names
    // Exactly one of each, so no step ordered a second copy of a link that was already standing.
    for (const char* type : {"Rocky", "Hi-Tech", "Reflector", "Tracer", "Headquarters"})
        EXPECT_EQ(a->CountObjectsOfType(type, w.env()), 1) << type;
    // The Tracer stands under the name its order gave it, UnitVAV23.
    EXPECT_EQ(w.env()->find_object("UnitVAV23")->prototype->name, "Tracer");
}

// The build orders of twelve steps that each ask for a defender of two equally weighted kinds (the think
// step's own orders, which group the defenders, left out).
event_log_t defender_orders(uint32_t s1, uint32_t s2)
{
    AiTestWorld w;
    cAIOpponent* a = w.start("VAV2", 100000.0);
    // Hi-Tech builds Turret, and Reflector is what Tracer requires, so with these standing both
    // defender kinds can be ordered.
    for (const char* type : {"Headquarters", "Hi-Tech", "Reflector"})
        w.place("VAV2", type);
    // Only Turret and Tracer are allowed, with limits of 100 so that twelve steps never reach a
    // limit.
    int32_t build[kAITypeCount] = {}, limit[kAITypeCount] = {};
    build[AI_TURRET] = 1;
    build[AI_TRACER] = 1;
    limit[AI_TURRET] = limit[AI_TRACER] = 100;
    a->SetBuildMask("Field", build);
    a->SetBuildLimitMask("Field", limit);
    // Seeds the opponent's random words; the choice between the two equally weighted kinds follows
    // from them.
    a->SetRandomState(s1, s2);
    cAIEnvData* data = a->GetEnvData(w.env());
    for (int step = 0; step < 12; ++step) {
        auto* task = new cTaskCommonBuildDefender(nullptr, nullptr, w.level.get(), w.side("VAV2"));
        task->SetWeight(1.0f);
        data->tasks().AddTask(task);
        a->Update(static_cast<float>(step));
        w.finish_production();
    }
    event_log_t builds;
    // Keeps only lines starting with "build ", leaving out the grouping commands the think step
    // logs.
    for (const std::string& line : w.hook.log)
        if (line.rfind("build ", 0) == 0)
            builds.push_back(line);
    return builds;
}

// One build per step is expected; the same pair of words repeats the same orders, changing the
// first word changes them, and the Tracer count between 1 and 11 shows that both kinds get chosen.
TEST(BuildTasksTest, TheSameRandomWordsGiveTheSameOrders)
{
    const event_log_t first = defender_orders(123, 456);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(defender_orders(123, 456), first);
    const event_log_t other = defender_orders(124, 456);
    ASSERT_EQ(other.size(), 12u);
    EXPECT_NE(other, first);
    int tracers = 0;
    for (const std::string& line : first)
        tracers += line.rfind("build Tracer", 0) == 0;
    EXPECT_GT(tracers, 0);
    EXPECT_LT(tracers, 12);
}

} // namespace
