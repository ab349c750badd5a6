// The player command input (left clicks and command keys giving orders, the order lines) and the object
// selector (clicks and selection keys), over an environment whose world simulation records its orders.
#include <gtest/gtest.h>

#include <memory>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/objects/GeomObject.h"
#include "engine/objects/ObjectFlags.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "interface/Action.h"
#include "interface/ObjectSelector.h"
#include "interface/Selection.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

// Key codes sent to the action and selector; Shift, Control and Alt are held with key_down and let
// go with key_up, while Tab and Delete also stand in the hotkey table.
constexpr uint32_t kOrderShift = 16;
constexpr uint32_t kControl = 17;
constexpr uint32_t kOrderAlt = 18;
constexpr uint32_t kTab = 9;
constexpr uint32_t kDelete = 46;

// Builds the layout's hotkey table: each command owns three bytes and only the first of each is
// set, the rest stay zero. Commands 7 to 15 get the digits, so n = 2 lands at (6 + 2) x 3 = 24
// with '2', the team key the selector tests press; the others get the keys the tests use for
// selection, orders and destroy.
const uint8_t* command_keys()
{
    // Static, so the pointer given to each layout outlives every fixture; refilling it with the
    // same values on each call changes nothing.
    static uint8_t keys[rts_layout_c::kHotkeyTableSize] = {};
    for (int n = 1; n <= 9; ++n)
        keys[(6 + n) * 3] = static_cast<uint8_t>('0' + n);
    keys[16 * 3] = kTab;
    keys[17 * 3] = 'A';
    keys[18 * 3] = 'P';
    keys[19 * 3] = 'T';
    keys[20 * 3] = ',';
    keys[21 * 3] = '.';
    keys[22 * 3] = 'S';
    keys[23 * 3] = 'X';
    keys[24 * 3] = 'M';
    keys[30 * 3] = 'V';
    keys[32 * 3] = kDelete;
    return keys;
}

// The elements with the pointed object set by the test.
class TestAction : public rts_action_c {
public:
    using rts_action_c::rts_action_c;
    // The object the action treats as pointed at; nullptr stands for the ground, as in the move
    // cases.
    rts_object_c* hovered = nullptr;

protected:
    // Answers from hovered, so each test chooses the pointed object directly, without any camera.
    rts_object_c* pointed() const override { return hovered; }
};

class TestSelector : public rts_object_selector_c {
public:
    using rts_object_selector_c::rts_object_selector_c;
    // Same as TestAction::hovered, for the selector's clicks.
    rts_object_c* hovered = nullptr;

protected:
    rts_object_c* pointed() const override { return hovered; }
};

class OrderInputTest : public ::testing::Test {
protected:
    OrderInputTest()
    {
        own.active = true;
        environment = std::make_unique<rts_environment_c>("E", &level, &renderer, nullptr, nullptr);
        // Taken right after the environment is built, so this is the recording world made with it,
        // whose log the tests read.
        world = RecordingWorld::last();
        // The 2.0 is the tracing time: lines given at 5 are still traced at 6.9 and gone at 7.1.
        // The final true lets Delete destroy; DestroyKeyNeedsTweak builds one with false that does
        // not.
        action = std::make_unique<TestAction>("Action", &level, environment.get(), nullptr, "", "", "", "", 2.0f,
                                              nullptr, true);
        selector = std::make_unique<TestSelector>("Selector", &level, environment.get(), nullptr);
    }
    // The action and selector go before the environment they were built over.
    ~OrderInputTest() override
    {
        action.reset();
        selector.reset();
        // The objects belong to the test, not to the environment's pools.
        while (rts_object_c* o = environment->get_head())
            environment->remove_object(o);
        environment.reset();
    }

    // Objects are made first, then entered (enter) so that the list keeps the order of their making.
    rts_object_c* make(const char* name, uint32_t flags, rts_species_c* side, CVector3 at = {},
                       rts_object_c* prototype = nullptr)
    {
        objects.push_back(std::make_unique<rts_object_c>(name));
        rts_object_c* o = objects.back().get();
        o->class_flags = flags;
        o->side = side;
        o->position = at;
        // Only set when given; a and b made with proto count as one type for the selector's
        // same-type selection, which also takes proto itself.
        if (prototype != nullptr)
            o->prototype = prototype;
        return o;
    }
    // The environment links ordinary objects at the head: enter the last first.
    void enter()
    {
        // Linking at the head in reverse leaves the list in making order: for a then b, b enters
        // first, then a goes in front of it.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            environment->add_object(it->get());
    }
    void select(std::initializer_list<rts_object_c*> list)
    {
        // Each select must succeed; a failure is reported with the object's name.
        for (rts_object_c* o : list)
            ASSERT_TRUE(hud_selection::select(o)) << o->name.c_str();
    }
    std::string selected() const
    {
        std::string s;
        // Walks the environment's list rather than the objects vector, so names come in list
        // order, which enter makes the making order.
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (hud_selection::is_selected(o))
                s += std::string(s.empty() ? "" : " ") + o->name.c_str();
        return s;
    }
    // The orders given since the last call, as the environment's order queue holds them (every order
    // operation appends there, whatever the world makes of it).
    std::string orders()
    {
        // Indexed by the order type, so it must follow the order-type values from none to stop.
        static const char* const kTypes[] = {"none", "move", "dock", "attack", "harvest", "teleport", "stop"};
        std::string s;
        rts_order_queue_c& queue = environment->orders();
        // Each order becomes its type, its sources, then '>' and its targets if any, and a move's
        // destination; for example "attack m1 m2 > foe" or "move m1 m2 (0 0 0)", joined by "; ".
        for (uint32_t i = 0; i < queue.get_count(); ++i) {
            const rts_order_c& o = queue.get(i);
            s += std::string(s.empty() ? "" : "; ") + kTypes[o.type];
            for (rts_object_c* x : o.sources)
                s += std::string(" ") + x->name.c_str();
            if (!o.targets.empty()) {
                s += " >";
                for (rts_object_c* x : o.targets)
                    s += std::string(" ") + x->name.c_str();
            }
            if (o.type == ORDER_MOVE)
                s += " " + vec(o.destination);
            // Orders not marked as issued locally are flagged "(remote)".
            if ((o.flags & ORDER_ISSUED_LOCALLY) == 0)
                s += " (remote)";
        }
        // Emptying the queue and the world log means each call reports only what happened since
        // the previous one.
        queue.clear();
        world->log.clear();
        return s;
    }
    // True in last_answer means the action passed the key on; false means it took it.
    void hit(uint32_t code) { last_answer = action->key_hit(code); }

    RecordingWorldScope worlds;
    RecordingRenderer renderer;
    // The only layout argument set is the hotkey table, so the command keys above are live.
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, command_keys(), ""};
    rts_species_c own{"Own"};
    rts_species_c enemy{"Enemy"};
    std::vector<std::unique_ptr<rts_object_c>> objects;
    std::unique_ptr<rts_environment_c> environment;
    RecordingWorld* world = nullptr;
    std::unique_ptr<TestAction> action;
    std::unique_ptr<TestSelector> selector;
    bool last_answer = true;
};

} // namespace

// The click decision over the pointed object, the selection, whether the pointed object is selected and
// Alt: the answer and the order that reaches the world.
TEST_F(OrderInputTest, LeftClickDecisionTable)
{
    // m1 and m2 are own military, h1 an own harvester with depot to dock at, foe the enemy, ore a
    // resource without side, portal own, and rock has neither side nor resource, so a click on it
    // passes with no order.
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own, {1, 0, 0});
    rts_object_c* m2 = make("m2", OBJECT_MILITARY, &own, {3, 0, 0});
    rts_object_c* h1 = make("h1", OBJECT_HARVESTER, &own, {5, 0, 0});
    rts_object_c* depot = make("depot", OBJECT_DEPOT, &own, {10, 0, 0});
    rts_object_c* foe = make("foe", OBJECT_MILITARY, &enemy, {20, 0, 0});
    rts_object_c* ore = make("ore", 0, nullptr, {30, 0, 0});
    rts_object_c* portal = make("portal", OBJECT_PORTAL, &own, {50, 0, 0});
    rts_object_c* rock = make("rock", 0, nullptr, {60, 0, 0});
    ore->resource_kind = RESOURCE_FERRUM;
    enter();

    // pointed is the hovered object, selection is selected before the click, alt says whether Alt
    // stays held, passed is the click's answer (true when passed on) and orders is what the queue
    // then holds.
    struct case_t {
        const char* name;
        rts_object_c* pointed;
        std::vector<rts_object_c*> selection;
        bool alt;
        bool passed;
        const char* orders;
    } cases[] = {
        {"ground, nothing selected", nullptr, {}, false, false, ""},
        {"ground, moves the selection", nullptr, {m1, m2}, false, false, "move m1 m2 (0 0 0)"},
        {"own unit, nothing selected", m1, {}, false, true, ""},
        {"own unit, the only selected one", m1, {m1}, false, true, ""},
        {"own unit, Alt, nothing to do", m1, {m1}, true, true, ""},
        {"own harvester, Alt, home", h1, {h1}, true, false, "dock h1 > depot"},
        {"own harvester, Alt, nothing selected", h1, {}, true, false, "dock h1 > depot"},
        {"enemy, two selected", foe, {m1, m2}, false, false, "attack m1 m2 > foe"},
        {"enemy, one selected", foe, {m1}, false, false, "attack m1 > foe"},
        {"enemy, no military selected", foe, {h1}, false, false, ""},
        {"enemy, Alt", foe, {m1}, true, false, "attack m1 > foe"},
        {"resource", ore, {h1, m1}, false, false, "harvest h1 > ore"},
        {"portal", portal, {m1}, false, false, "teleport m1 > portal"},
        {"own depot, Alt: the harvester docks", depot, {m1, h1}, true, false, "dock h1 > depot"},
        {"own unit not selected, attacked", m2, {m1}, false, false, "attack m1 > m2"},
        {"no side, no resource", rock, {m1}, false, true, ""},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty selection.
        environment->unselect_all();
        for (rts_object_c* o : c.selection)
            hud_selection::select(o);
        action->hovered = c.pointed;
        // Alt is pressed and let go again when the case has none, so every case runs through the
        // same key path; it is released after the click.
        action->key_down(kOrderAlt);
        if (!c.alt)
            action->key_up(kOrderAlt);
        // Most clicks are taken (false), even when they give no order, as on the ground or on a
        // foe with no military selected; clicks on own units with nothing to do and on the bare
        // rock pass (true).
        EXPECT_EQ(action->left_button_click(), c.passed);
        EXPECT_EQ(orders(), c.orders);
        action->key_up(kOrderAlt);
    }
}

// A move click on the ground: what cannot move (a turret) takes no part, so it keeps its place and its
// guard; a selection of turrets only moves nothing.
TEST_F(OrderInputTest, AMoveClickLeavesOutWhatCannotMove)
{
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own, {1, 0, 0});
    // The turret is military but stationary.
    rts_object_c* turret = make("turret", OBJECT_MILITARY | OBJECT_STATIONARY, &own, {3, 0, 0});
    enter();
    struct case_t {
        const char* name;
        std::vector<rts_object_c*> selection;
        event_log_t world_log;
    } cases[] = {
        {"a unit and a turret", {m1, turret}, {"move_group[m1](0 0 0)00"}},
        {"a turret alone", {turret}, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        environment->unselect_all();
        for (rts_object_c* o : c.selection)
            hud_selection::select(o);
        action->hovered = nullptr;
        world->log.clear();
        // The click is taken either way; with the turret alone the world hears nothing.
        EXPECT_FALSE(action->left_button_click());
        // The world's own log, not the queue: it shows a group move with m1 only.
        EXPECT_EQ(world->log, c.world_log);
    }
}

TEST_F(OrderInputTest, AltOnGroundSetsRallyPointsOfProducersOnly)
{
    rts_object_c* factory = make("factory", OBJECT_FACTORY, &own, {4, 0, 0});
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own);
    enter();
    select({factory, m1});
    action->key_down(kOrderAlt);
    // The factory counts as a producer: Alt on the ground marks its rally point, leaves m1 alone
    // and queues no order.
    EXPECT_FALSE(action->left_button_click());
    EXPECT_NE(factory->state_flags & OBJECT_STATE_RALLY_POINT, 0u);
    EXPECT_EQ(m1->state_flags & OBJECT_STATE_RALLY_POINT, 0u);
    EXPECT_EQ(orders(), "");
    // One move line starts, from the factory, the only object given a rally point.
    EXPECT_EQ(action->line(rts_action_c::LINE_MOVE).starts.size(), 1u);
}

TEST_F(OrderInputTest, AltClickBlastsOnlyAtExactlyFullCharge)
{
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own);
    enter();
    action->hovered = m1;
    action->key_down(kOrderAlt);
    m1->charged = 0.999f;
    // Just under full charge the Alt click on m1 passes on and the charge stays.
    EXPECT_TRUE(action->left_button_click());
    EXPECT_FLOAT_EQ(m1->charged, 0.999f);
    m1->charged = 1.0f;
    // At exactly 1.0 the click is taken and the charge drops to 0.
    EXPECT_FALSE(action->left_button_click());
    EXPECT_EQ(m1->charged, 0.0f); // blasted
}

TEST_F(OrderInputTest, HarvestersGetTheClickedFieldAndTheNearestOthers)
{
    rts_object_c* h1 = make("h1", OBJECT_HARVESTER, &own);
    rts_object_c* h2 = make("h2", OBJECT_HARVESTER, &own);
    rts_object_c* h3 = make("h3", OBJECT_HARVESTER, &own);
    rts_object_c* far_ore = make("far", 0, nullptr, {100, 0, 0});
    rts_object_c* ore = make("ore", 0, nullptr, {30, 0, 0});
    rts_object_c* near_ore = make("near", 0, nullptr, {33, 0, 0});
    // Distances from ore at 30: near 3, tie 3, far 70; near was made before tie, so it comes
    // first.
    rts_object_c* tie = make("tie", 0, nullptr, {27, 0, 0});
    for (rts_object_c* o : {far_ore, ore, near_ore, tie})
        o->resource_kind = RESOURCE_HYDROGENIUM;
    enter();
    select({h1, h2, h3});
    action->hovered = ore;
    EXPECT_FALSE(action->left_button_click());
    // Of the two at distance 3 the earlier in list order wins.
    EXPECT_EQ(orders(), "harvest h1 h2 h3 > ore near tie");

    // One resource object only: the target list holds the clicked one.
    action->hovered = far_ore;
    // Taking the resource kind from the other three leaves far the only resource.
    ore->resource_kind = near_ore->resource_kind = tie->resource_kind = RESOURCE_NONE;
    action->left_button_click();
    EXPECT_EQ(orders(), "harvest h1 h2 h3 > far");
}

TEST_F(OrderInputTest, AltOnAnOwnUnitOfTheSameFormationEscortsIt)
{
    rts_object_c* leader = make("leader", OBJECT_MILITARY, &own, {9, 0, 0});
    rts_object_c* escort = make("escort", OBJECT_ESCORT, &own);
    rts_object_c* other = make("other", OBJECT_ESCORT, &own);
    // Formations match without regard to case: escort's WEDGE matches the leader's Wedge, other's
    // Line does not, so only escort moves to the leader's position (9 0 0).
    leader->formation = "Wedge";
    escort->formation = "WEDGE";
    other->formation = "Line";
    enter();
    select({escort, other});
    action->hovered = leader;
    action->key_down(kOrderAlt);
    EXPECT_FALSE(action->left_button_click());
    EXPECT_EQ(orders(), "move escort leader (9 0 0)");
    EXPECT_EQ(action->line(rts_action_c::LINE_MOVE).starts.size(), 1u);
}

TEST_F(OrderInputTest, CommandKeys)
{
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own, {0, 0, 0});
    rts_object_c* m2 = make("m2", OBJECT_MILITARY, &own, {4, 0, 0});
    rts_object_c* h1 = make("h1", OBJECT_HARVESTER, &own, {6, 0, 0});
    rts_object_c* depot = make("depot", OBJECT_DEPOT, &own, {10, 0, 0});
    enter();
    // With nothing selected the gather, stop and spread keys are taken and do nothing.
    for (uint32_t key : {'M', 'S', 'X'}) {
        hit(key);
        EXPECT_FALSE(last_answer);
    }
    EXPECT_EQ(orders(), "");

    select({m1, m2});
    hit('S');
    EXPECT_EQ(orders(), "stop m1 m2");
    // Spread about the centre 2 of m1 at 0 and m2 at 4: m1 goes to -2 and m2 to 6.
    hit('X');
    EXPECT_EQ(orders(), "move m1 (-2 0 0); move m2 (6 0 0)");
    // Gather: every priority is 0, so the first selectable unit of the unit array leads, selected or not;
    // the selected others go to it in unit-array order.
    ASSERT_EQ(environment->units().front(), depot);
    ASSERT_EQ(environment->units()[1], h1);
    // The depot leads and stands at 10, so the selected m2 and m1 move to (10 0 0); h1 is not
    // selected and stays.
    hit('M');
    EXPECT_FALSE(last_answer);
    EXPECT_EQ(orders(), "move m2 m1 (10 0 0)");
    // Harvesters home: every own harvester, selected or not.
    hit('V');
    EXPECT_EQ(orders(), "dock h1 > depot");
    // Destroy: not while anything is selected.
    action->hovered = depot;
    hit(kDelete);
    EXPECT_TRUE(last_answer);
    EXPECT_FALSE(depot->is_destroyed());
    environment->unselect_all();
    hit(kDelete);
    EXPECT_TRUE(depot->is_destroyed());
    // Another key passes.
    hit('Q');
    EXPECT_TRUE(last_answer);
}

TEST_F(OrderInputTest, TheGatherKeyWithOnlyTheLeaderSelectedIsTakenWithoutAnOrder)
{
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own);
    make("m2", OBJECT_MILITARY, &own);
    enter();
    // units().front() is the unit the gather key takes as leader, so selecting only it leaves
    // nobody to gather.
    rts_object_c* leader = environment->units().front();
    select({leader});
    hit('M');
    EXPECT_FALSE(last_answer);
    EXPECT_EQ(orders(), "");
    (void)m1;
}

TEST_F(OrderInputTest, DestroyKeyNeedsTweak)
{
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own);
    enter();
    // Built with the final flag false: Delete then destroys nothing even with m1 pointed at.
    TestAction plain("Plain", &level, environment.get(), nullptr, "", "", "", "", 2.0f, nullptr, false);
    plain.hovered = m1;
    plain.key_hit(kDelete);
    EXPECT_FALSE(m1->is_destroyed());
    // Shift with TWEAK destroys every object.
    action->key_down(kOrderShift);
    hit(kDelete);
    EXPECT_TRUE(m1->is_destroyed());
}

TEST_F(OrderInputTest, OrderLinesShowForTheTracingTime)
{
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own, {1, 0, 0});
    rts_object_c* m2 = make("m2", OBJECT_MILITARY, &own, {3, 0, 0});
    rts_object_c* foe = make("foe", OBJECT_MILITARY, &enemy, {20, 0, 0});
    enter();
    EXPECT_FALSE(action->is_tracing(rts_action_c::LINE_ATTACK)); // hidden until the first order
    // Sets the action's clock to 5, which the order below takes as its start time.
    action->update(5.0f, 0.0f);
    select({m1, m2});
    action->hovered = foe;
    action->left_button_click();
    const rts_action_c::line_record_t& r = action->line(rts_action_c::LINE_ATTACK);
    EXPECT_EQ(r.start_time, 5.0f);
    EXPECT_EQ(vec(r.destination), "(20 0 0)");
    ASSERT_EQ(r.starts.size(), 2u);
    // One start per selected unit, at m1's and m2's positions.
    EXPECT_EQ(vec(r.starts[0]) + vec(r.starts[1]), "(1 0 0)(3 0 0)");
    action->update(6.9f, 0.0f);
    EXPECT_TRUE(action->is_tracing(rts_action_c::LINE_ATTACK));
    // Only an attack was given, so the move line stays untraced.
    EXPECT_FALSE(action->is_tracing(rts_action_c::LINE_MOVE));
    action->update(7.1f, 0.0f);
    EXPECT_FALSE(action->is_tracing(rts_action_c::LINE_ATTACK));
}

TEST_F(OrderInputTest, OrderLinesAreSolidWhenGivenAndFadeOverTheTracingTime)
{
    // The lined action loads its four line models from the in-memory file below, which holds only
    // the ASE header, so the model readers are registered first.
    startup::register_all(); // the model readers
    CMemoryFileProvider files;
    files.Add("line.ase", "*3DSMAX_ASCIIEXPORT\t200\n");
    FileShell::SetCurrentDirectory("\\");
    auto* scene = new scene_c("S", &renderer);
    scene->far_clip_plane = 200.0f;
    scene->add_camera(new camera_c("C"));
    environment->set_scene(scene);
    TestAction lined("Lined", &level, environment.get(), nullptr, "line.ase", "line.ase", "line.ase", "line.ase", 2.0f,
                     nullptr, true);
    rts_object_c* m1 = make("m1", OBJECT_MILITARY, &own, {1, 0, 0});
    rts_object_c* m2 = make("m2", OBJECT_MILITARY, &own, {3, 0, 0});
    rts_object_c* foe = make("foe", OBJECT_MILITARY, &enemy, {20, 0, 0});
    enter();
    lined.update(5.0f, 0.0f);
    select({m1, m2});
    lined.hovered = foe;
    lined.left_button_click();
    const rts_action_c::line_record_t& r = lined.line(rts_action_c::LINE_ATTACK);
    // The blend is a transparency (0 solid): 1 - cos(t x pi/2) over the share t of the tracing time.
    const struct {
        float time, dissolve;
    } rows[] = {{5.0f, 0.0f}, {5.5f, 0.07612047f}, {6.0f, 0.29289322f}, {6.5f, 0.61731657f}, {6.99f, 0.9921461f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        lined.update(row.time, 0.0f);
        // Two lines, one per selected attacker.
        ASSERT_EQ(r.lines.size(), 2u);
        for (const geom_object_c* line : r.lines) {
            EXPECT_NE(line->flags & OBJECT_SHOWN, 0u);
            EXPECT_NEAR(line->dissolve, row.dissolve, 1e-5f);
        }
    }
    lined.update(7.1f, 0.0f); // the tracing time is over: hidden
    for (const geom_object_c* line : r.lines)
        EXPECT_EQ(line->flags & OBJECT_SHOWN, 0u);
}

TEST_F(OrderInputTest, CheatChordsOnlyWithoutANetworkSession)
{
    // The cheats act on the active species' fund and on the level's outcome.
    level.set_active_species(&own);
    own.set_fund(100.0);
    // Holding G, L and D takes the fund from 100 to 200.
    for (uint32_t k : {'G', 'L', 'D'})
        action->key_down(k);
    EXPECT_EQ(own.get_fund(), 200.0);
    for (uint32_t k : {'W', 'I', 'N'})
        action->key_down(k);
    EXPECT_EQ(level.get_outcome(), 1);

    // A separate level with a host hook: the same chord leaves its outcome at 0, and using another
    // level keeps the first one's 1 out of the check.
    rts_layout_c other{"M", &renderer, nullptr, nullptr, nullptr, command_keys(), ""};
    RecordingHook hook(hook_mode_e::host);
    TestAction networked("Net", &other, environment.get(), &hook, "", "", "", "", 2.0f, nullptr, true);
    for (uint32_t k : {'W', 'I', 'N'})
        networked.key_down(k);
    EXPECT_EQ(other.get_outcome(), 0);
}

TEST_F(OrderInputTest, SelectorClicks)
{
    // a and b share the prototype proto, so the same-type selection takes proto, a and b; c and
    // foe are made without one.
    rts_object_c* proto = make("proto", OBJECT_MILITARY, &own);
    rts_object_c* a = make("a", OBJECT_MILITARY, &own, {}, proto);
    make("b", OBJECT_MILITARY, &own, {}, proto);
    rts_object_c* c = make("c", OBJECT_HARVESTER, &own);
    rts_object_c* foe = make("foe", OBJECT_MILITARY, &enemy);
    enter();
    // Nothing pointed, an enemy, or Alt held: passed on.
    EXPECT_TRUE(selector->left_button_click());
    selector->hovered = foe;
    EXPECT_TRUE(selector->left_button_click());
    selector->hovered = a;
    selector->key_down(kOrderAlt);
    EXPECT_TRUE(selector->left_button_click());
    selector->key_up(kOrderAlt);
    // Not selected: only it. Selected without a team: its whole type. With a team: the team.
    select({c});
    // a is pointed at and not selected, so the click selects a alone, dropping c.
    EXPECT_FALSE(selector->left_button_click());
    EXPECT_EQ(selected(), "a");
    EXPECT_FALSE(selector->left_button_click());
    EXPECT_EQ(selected(), "proto a b");
    a->team = 3;
    c->team = 3;
    // With a and c both in team 3, clicking the selected a selects that team.
    EXPECT_FALSE(selector->left_button_click());
    EXPECT_EQ(selected(), "a c");
    // Shift toggles.
    selector->key_down(kOrderShift);
    selector->left_button_click();
    EXPECT_EQ(selected(), "c");
    selector->left_button_click();
    EXPECT_EQ(selected(), "a c");
    selector->key_up(kOrderShift);
    // A right click drops the selection unless an arrow key is held; with nothing selected it passes.
    selector->key_down(38);
    EXPECT_TRUE(selector->right_button_click());
    selector->key_up(38);
    // No arrow held: the click is taken and clears the selection; a further one finds nothing and
    // passes.
    EXPECT_FALSE(selector->right_button_click());
    EXPECT_EQ(selected(), "");
    EXPECT_TRUE(selector->right_button_click());
}

TEST_F(OrderInputTest, SelectorTeamKeys)
{
    rts_object_c* a = make("a", OBJECT_MILITARY, &own);
    rts_object_c* b = make("b", OBJECT_MILITARY, &own);
    rts_object_c* c = make("c", 0, &own);
    enter();
    // Control with a team key on an empty selection only clears that team.
    c->team = 2;
    selector->key_down(kControl);
    EXPECT_FALSE(selector->key_hit('2'));
    EXPECT_EQ(c->team, 0u);
    select({a, b});
    // Control with '2' on a and b puts both in team 2, so the sum is 2 + 2 = 4.
    EXPECT_FALSE(selector->key_hit('2'));
    selector->key_up(kControl);
    EXPECT_EQ(a->team + b->team, 4u);
    environment->unselect_all();
    // First press consumes, a second passes on.
    EXPECT_FALSE(selector->key_hit('2'));
    // The first press after clearing selects team 2 and takes the key; a second press passes it
    // on.
    EXPECT_EQ(selected(), "a b");
    EXPECT_TRUE(selector->key_hit('2'));
    // Team 0 is never selected by a team key; Alt passes on.
    environment->unselect_all();
    select({c});
    selector->key_down(kOrderAlt);
    EXPECT_TRUE(selector->key_hit('2'));
    selector->key_up(kOrderAlt);
    // After it, team 2 alone is selected: c, now in team 0, is dropped.
    EXPECT_EQ(selected(), "a b");
    // Shift adds the team to the selection.
    environment->unselect_all();
    select({c});
    selector->key_down(kOrderShift);
    selector->key_hit('2');
    selector->key_up(kOrderShift);
    // Shift keeps c and adds a and b.
    EXPECT_EQ(selected(), "a b c");
}

TEST_F(OrderInputTest, SelectorTabAllMilitaryAndSameType)
{
    rts_object_c* proto = make("proto", 0, &own);
    rts_object_c* a = make("a", OBJECT_MILITARY, &own, {}, proto);
    make("b", 0, &own, {}, proto);
    rts_object_c* c = make("c", 0, &own);
    rts_object_c* foe = make("foe", OBJECT_MILITARY, &enemy);
    enter();
    // Only a and c are in teams, 2 and 5, so Tab alternates between them.
    a->team = 2;
    c->team = 5;
    // Tab from team 5 wraps to 2, then on to 5; it passes the key on.
    select({c});
    EXPECT_TRUE(selector->key_hit(kTab));
    EXPECT_EQ(selected(), "a");
    selector->key_hit(kTab);
    EXPECT_EQ(selected(), "c");
    // 'P' selects a, the only own military unit; 'T' then takes a's whole type, proto included;
    // 'A' takes every own object, never the enemy foe.
    EXPECT_FALSE(selector->key_hit('P'));
    EXPECT_EQ(selected(), "a");
    EXPECT_FALSE(selector->key_hit('T'));
    EXPECT_EQ(selected(), "proto a b");
    EXPECT_FALSE(selector->key_hit('A'));
    EXPECT_EQ(selected(), "proto a b c");
    (void)foe;
}

TEST_F(OrderInputTest, SelectorPreviousAndNextSkipAndWrap)
{
    rts_object_c* a = make("a", 0, &own);
    rts_object_c* foe = make("foe", 0, &enemy);
    rts_object_c* b = make("b", 0, &own);
    rts_object_c* tail = make("tail", 0, nullptr);
    enter();
    // Nothing selected: next starts from the head, previous from the tail.
    EXPECT_TRUE(selector->key_hit('.'));
    EXPECT_EQ(selected(), "a");
    selector->key_hit('.');
    EXPECT_EQ(selected(), "b");
    selector->key_hit('.');
    EXPECT_EQ(selected(), "a");
    selector->key_hit(',');
    EXPECT_EQ(selected(), "b");
    environment->unselect_all();
    // ',' with nothing selected starts from the tail, skips tail, which has no side, and lands on
    // b.
    selector->key_hit(',');
    EXPECT_EQ(selected(), "b");
    // No selectable object: nothing.
    environment->unselect_all();
    a->side = b->side = nullptr;
    // With a and b sideless too, nothing can be selected, and the key is passed on.
    EXPECT_TRUE(selector->key_hit('.'));
    EXPECT_EQ(selected(), "");
    (void)foe;
    (void)tail;
}
