// Received game commands on the world model's own objects, through the dispatcher's world table: each
// object command's effect, research and funds by id, the client's build under the host's id with the id
// counter raised past it, the cancel of a queued product or of a live object, the synchronisation's
// state block applied onto another body, and the motion record; then the build and its cancel between
// a host and a client, the product queued under the id the host drew on both machines.

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Scene.h"
#include "net/GameMessageDispatcher.h"
#include "net/GameMessages.h"
#include "net/GameWorldCommands.h"
#include "net/MultiplayerGame.h"
#include "simulation/Group.h"
#include "simulation/World.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/net/GameTestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/ObjectId.h"
#include "world/objects/Species.h"

namespace {

// The object and invention files of the two sides.
void AddFiles(CMemoryFileProvider& files)
{
    // The tests rely on these flags: Tank is military, sellable and repairable at cost 100,
    // Factory builds, Depot holds cargo with capacity 40, and Truck sets none of them.
    files.Add("units.cls", "OBJECT_CLASS\n"
                           "AddObject Tank tank.obj\n"
                           "AddObject Factory factory.obj\n"
                           "AddObject Depot depot.obj\n"
                           "AddObject Truck truck.obj\n");
    files.Add("tank.obj", "OBJECT\nMilitary 1\nSellable 1\nRepairable 1\nCost 100\n");
    files.Add("factory.obj", "OBJECT\nFactory 1\nCost 500\n");
    files.Add("depot.obj", "OBJECT\nDepot 1\nCapacity 40\nCost 50\n");
    files.Add("truck.obj", "OBJECT\nCost 20\n");
    // Both inventions read the same idea.inv, so they differ only in their names and in the ids
    // they are given.
    files.Add("ideas.icl", "INVENTION_CLASS\nAddInvention Idea idea.inv\nAddInvention Other idea.inv\n");
    files.Add("idea.inv", "INVENTION\nCost 10\n");
}

// A level of one environment "Field" and two sides "Red" and "Blue", each with the class "Units" and
// the invention class "Ideas"; every part holds `hook`. The id counter starts at 0, so two such
// levels give their parts the same ids.
class RealLevel {
public:
    // The hook is passed to the level, the environment and each side. The single-machine fixture
    // passes nullptr; WorldPair passes each machine's game, so a factory's own orders go through
    // that game.
    explicit RealLevel(CNetCommandFront* hook)
    {
        // Resetting the counter here makes two levels built one after the other agree on their
        // ids. WorldPair's SetUp asserts this for the two factories.
        rts_reset_object_ids();
        level = std::make_unique<rts_layout_c>("L", &renderer, nullptr, hook, nullptr, nullptr, "");
        field = new rts_environment_c("Field", level.get(), &renderer, nullptr, hook);
        auto* scene = new scene_c("S", &renderer);
        scene->far_clip_plane = 2000.0f;
        field->set_scene(scene);
        level->add_environment(field);
        for (const char* name : {"Red", "Blue"}) {
            auto* side = new rts_species_c(name, level.get(), &renderer, nullptr, hook);
            EXPECT_TRUE(side->execute_command("AddObjectClass Units units.cls"));
            EXPECT_TRUE(side->execute_command("AddInventionClass Ideas ideas.icl"));
            // Each side gets its own invention objects from Ideas, so Red's Idea and Blue's Idea
            // carry different ids. The research test depends on this.
            side->collect_research_options({side->find_invention_class("Ideas")});
            // These numbers feed the destroy case: a tank of cost 100 destroyed with refund_ratio
            // 0.5 leaves 1000 + 0.5 × 100 = 1050.
            side->set_fund(1000.0);
            side->refund_ratio = 0.5f;
            side->retail_ratio = 0.25f;
            side->repair_ratio = 0.1f;
            level->add_species(side);
        }
    }

    // Sides are indexed in the order the constructor added them, so 0 is Red and 1 is Blue.
    rts_species_c* red() const { return level->species()[0].get(); }
    rts_species_c* blue() const { return level->species()[1].get(); }
    // By default this returns Red's prototype. Passing a side returns that side's own copy, which
    // has an id of its own.
    rts_object_c* prototype(const char* name, rts_species_c* side = nullptr) const
    {
        return (side ? side : red())->find_object_class("Units")->find_object(name);
    }
    // A living instance of the side's prototype in the field.
    rts_object_c* place(const char* name, rts_species_c* side = nullptr)
    {
        // The clone enters the field's list, which lets the dispatcher, holding this level, find
        // it by id. Tests also walk that list from get_head().
        rts_object_c* o = prototype(name, side)->clone();
        field->add_object(o);
        return o;
    }

    brktest::RecordingRenderer renderer;
    std::unique_ptr<rts_layout_c> level;
    rts_environment_c* field = nullptr;
};

class WorldCommands : public ::testing::Test {
protected:
    // Every message executed by this fixture reaches this level through the dispatcher's world
    // table.
    WorldCommands() { dispatcher.SetLevel(world.level.get()); }
    // The level is cleared in the destructor body, before any member is destroyed, so the
    // dispatcher never outlives its pointer into world.
    ~WorldCommands() override { dispatcher.SetLevel(nullptr); }

    // CreatePrototypeCopy returns a fresh message for the kind id, and the unique_ptr owns it. The
    // static_cast assumes the kind's prototype really is a Kind.
    template <class Kind> std::unique_ptr<Kind> Make(std::uint16_t id)
    {
        return std::unique_ptr<Kind>(static_cast<Kind*>(dispatcher.CreatePrototypeCopy(id)));
    }
    // Makes a message of the kind, aims it at the object's id and runs it the way a received
    // command would run.
    template <class Kind> void ExecuteObjectMessage(std::uint16_t id, const rts_object_c* object)
    {
        auto m = Make<Kind>(id);
        m->SetObjectId(object->id);
        m->Execute(dispatcher);
    }
    // The id the counter gives next (drawn, so the counter moves on).
    static std::uint32_t NextId() { return rts_next_object_id(); }

    // Members are initialised in declaration order, so the provider is filled before world is
    // built. The files are therefore present when RealLevel's constructor runs AddObjectClass.
    struct ObjectFiles {
        ObjectFiles() { AddFiles(provider); }
        CMemoryFileProvider provider;
    } files;
    RealLevel world{nullptr};
    CGameMessageDispatcher dispatcher; // no session: a client's executions
};

} // namespace

TEST_F(WorldCommands, EachObjectCommandActsOnTheObjectOfTheId)
{
    struct Case {
        const char* name;
        std::uint16_t kind;
        const char* prototype;
        std::function<void(rts_object_c*)> prepare;
        std::function<void(const rts_object_c*)> expect;
    };
    // Asserting the cost keeps the destroy case's expected 1050 tied to tank.obj.
    const float tankCost = world.prototype("Tank")->cost;
    ASSERT_EQ(tankCost, 100.0f);
    const Case cases[] = {
        {"destroy: destroyed, the refund credited", kMsgDestroyObject, "Tank", nullptr,
         [&](const rts_object_c* o) {
             EXPECT_TRUE(o->is_destroyed());
             EXPECT_DOUBLE_EQ(world.red()->get_fund(), 1000.0 + 0.5 * 100.0);
         }},
        {"sell: selling from now", kMsgSellObject, "Tank", nullptr,
         [](const rts_object_c* o) {
             EXPECT_TRUE(o->is_selling());
             // A sale starts at the object's current time.
             EXPECT_EQ(o->decomposition_start, o->time);
         }},
        {"repair: repairing while damaged", kMsgRepairObject, "Tank", [](rts_object_c* o) { o->energy = 0.5f; },
         [](const rts_object_c* o) { EXPECT_NE(o->state_flags & OBJECT_STATE_REPAIRING, 0u); }},
        {"stop_repair: no longer repairing", kMsgDisrepairObject, "Tank",
         [](rts_object_c* o) { o->state_flags |= OBJECT_STATE_REPAIRING; },
         [](const rts_object_c* o) { EXPECT_EQ(o->state_flags & OBJECT_STATE_REPAIRING, 0u); }},
        {"blast: the charge spent", kMsgBlast, "Tank", [](rts_object_c* o) { o->charged = 1.0f; },
         [](const rts_object_c* o) { EXPECT_EQ(o->charged, 0.0f); }},
        {"unload: a depot with cargo unloads", kMsgUnload, "Depot",
         [&](rts_object_c* o) {
             // Cargo is added by a round trip through the saved state: a Truck clone is pushed
             // into the saved cargo list and restored. This gives the depot something to unload.
             rts_object_state_t saved;
             o->save_state(saved);
             saved.cargo.push_back(world.prototype("Truck")->clone());
             o->restore_state(saved);
         },
         [](const rts_object_c* o) { EXPECT_NE(o->state_flags & OBJECT_STATE_UNLOADING, 0u); }},
    };
    // The fund is reset in every case, because the destroy case credits a refund.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.red()->set_fund(1000.0);
        rts_object_c* object = world.place(c.prototype);
        // The bystander is an identical object prepared in the same way. Its flags show that only
        // the object with the message's id changed.
        rts_object_c* bystander = world.place(c.prototype);
        if (c.prepare) {
            c.prepare(object);
            c.prepare(bystander);
        }
        const std::uint32_t bystanderState = bystander->state_flags;
        auto m = Make<CObjectMessage>(c.kind);
        m->SetObjectId(object->id);
        m->Execute(dispatcher);
        c.expect(object);
        EXPECT_EQ(bystander->state_flags, bystanderState) << "another object changed";
    }
}

TEST_F(WorldCommands, TacticsAndTheRallyPointAreSetOnTheObject)
{
    rts_object_c* tank = world.place("Tank");
    // The same tactics value is sent to both objects; only the tank takes it.
    rts_object_c* depot = world.place("Depot"); // not military: keeps its tactics
    for (rts_object_c* o : {tank, depot}) {
        auto m = Make<CSetTacticsMessage>(kMsgSetTactics);
        m->SetObjectId(o->id);
        m->SetTactics(3);
        m->Execute(dispatcher);
    }
    EXPECT_EQ(tank->tactics, 3u);
    EXPECT_EQ(depot->tactics, 0u);

    // The point and the rally flag are expected to be set together.
    auto rally = Make<CSetRallyPointMessage>(kMsgSetRallyPoint);
    rally->SetObjectId(depot->id);
    rally->SetPoint(CVector3(1.0f, 2.0f, 3.0f));
    rally->Execute(dispatcher);
    EXPECT_EQ(depot->rally_point, CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_NE(depot->state_flags & OBJECT_STATE_RALLY_POINT, 0u);
}

TEST_F(WorldCommands, ResearchFindsTheSideAndItsInventionByIdAndTheFundArrivesAsAFloat)
{
    rts_invention_c* idea = world.blue()->find_invention("Idea");
    rts_invention_c* other = world.blue()->find_invention("Other");
    ASSERT_NE(idea->get_id(), 0u);
    // Start and terminate messages share CResearchMessageBase. A dynamic_cast on a reference
    // throws std::bad_cast if a kind's message does not derive from it.
    auto research = [&](std::uint16_t kind, std::uint32_t side, std::uint32_t invention) {
        std::unique_ptr<CGameMessage> m(dispatcher.CreatePrototypeCopy(kind));
        dynamic_cast<CResearchMessageBase&>(*m).SetResearch(side, invention);
        m->Execute(dispatcher);
    };
    research(kMsgStartResearch, world.red()->id, idea->get_id()); // Red has no invention of that id
    EXPECT_EQ(world.red()->get_research_count(), 0u);
    EXPECT_EQ(world.blue()->get_research_count(), 0u);
    research(kMsgStartResearch, world.blue()->id, idea->get_id());
    research(kMsgStartResearch, world.blue()->id, other->get_id());
    // The queue keeps the order in which the inventions were started.
    ASSERT_EQ(world.blue()->research_queue(), (std::vector<rts_invention_c*>{idea, other}));
    // Terminating removes only that invention and leaves Other queued.
    research(kMsgTerminateResearch, world.blue()->id, idea->get_id());
    EXPECT_EQ(world.blue()->research_queue(), (std::vector<rts_invention_c*>{other}));
    research(kMsgStartResearch, 9999, idea->get_id()); // no such side
    EXPECT_EQ(world.blue()->get_research_count(), 1u);

    auto fund = Make<CSynchronizeGlobalDataMessage>(kMsgSynchronizeGlobalData);
    // The fund is filled from a double but expected as static_cast<double>(1234.567f). The value
    // travels as a float, so it arrives rounded to float precision rather than as exactly
    // 1234.567.
    fund->Fill(world.blue()->id, 1234.567);
    fund->Execute(dispatcher);
    EXPECT_EQ(world.blue()->get_fund(), static_cast<double>(1234.567f));
    // Only the side named by the id changes.
    EXPECT_EQ(world.red()->get_fund(), 1000.0);
}

TEST_F(WorldCommands, AClientBuildsUnderTheHostsIdAndItsCounterIsRaisedPastIt)
{
    rts_object_c* factory = world.place("Factory");
    rts_object_c* tank = world.prototype("Tank");
    // The factory builds only tanks, which is what sets apart the Truck case below.
    factory->product_templates().push_back(tank);
    struct Case {
        const char* name;
        std::uint32_t id;
        std::uint32_t prototypeId;
        std::uint32_t queued; // the queue's length after it
        std::uint32_t next;   // the next id drawn here afterwards (0: not looked at)
    };
    // NextId draws base itself, so the counter would next give base + 1.
    const std::uint32_t base = NextId();
    // Case 1 raises the counter past base + 100, so its check draws base + 101. Case 2's base + 50
    // is lower, so the check draws base + 102. Case 3 queues nothing and does not raise the
    // counter, giving base + 103. Case 4 queues nothing but still raises the counter, giving base
    // + 601.
    const Case cases[] = {
        {"the host's id, with the queue bit", (base + 100) | OBJECT_ID_QUEUED, tank->id, 1, base + 101},
        {"a lower id leaves the counter where it is", base + 50, tank->id, 2, base + 102},
        {"an unknown prototype builds nothing and leaves the counter", base + 500, 77777, 2, base + 103},
        // The host built it, so its counter stands there too.
        {"a prototype the factory does not build: the counter still follows the host's", base + 600,
         world.prototype("Truck")->id, 2, base + 601},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = Make<CBuildObjectMessage>(kMsgBuildObject);
        m->Set(c.id, c.prototypeId, factory->id);
        m->Execute(dispatcher);
        EXPECT_EQ(factory->get_queue_prototypes().size(), c.queued);
        // Each check draws an id, so even a counter that was not raised moves on by one per case.
        EXPECT_EQ(NextId(), c.next);
    }
    // Queued ids are stored as sent, with the queue bit kept on the first one.
    EXPECT_EQ(factory->get_queue_ids(), (std::vector<std::uint32_t>{(base + 100) | OBJECT_ID_QUEUED, base + 50}));
}

TEST_F(WorldCommands, ACancelRemovesTheLastQueuedEntryOrReleasesTheLiveObjectOfTheCancelledId)
{
    rts_object_c* factory = world.place("Factory");
    rts_object_c* tank = world.prototype("Tank");
    rts_object_c* depot = world.prototype("Depot");
    factory->product_templates() = {tank, depot};
    // The queue ends up as tank 501, depot 502 and tank 503.
    for (std::uint32_t id : {501u, 502u, 503u}) {
        auto m = Make<CBuildObjectMessage>(kMsgBuildObject);
        m->Set(id, id == 502u ? depot->id : tank->id, factory->id);
        m->Execute(dispatcher);
    }
    ASSERT_EQ(factory->get_queue_ids(), (std::vector<std::uint32_t>{501, 502, 503}));
    // Arguments go in this order: the factory's id, the prototype's id, then the id being
    // cancelled.
    auto cancel = [&](std::uint32_t prototypeId, std::uint32_t cancelledId) {
        auto m = Make<CCancelBuildObjectMessage>(kMsgCancelBuildObject);
        m->Set(factory->id, prototypeId, cancelledId);
        m->Execute(dispatcher);
    };
    // A cancelled id that names no object: the factory cancels its last entry of the prototype.
    cancel(tank->id, 503);
    EXPECT_EQ(factory->get_queue_ids(), (std::vector<std::uint32_t>{501, 502}));
    // With 503 gone, the last Tank entry is 501. A cancel with 0 removes it and leaves only the
    // Depot entry 502.
    cancel(tank->id, 0);
    EXPECT_EQ(factory->get_queue_ids(), (std::vector<std::uint32_t>{502}));

    // The product already lives here: it leaves the field for its prototype's pool, the queue stays.
    rts_object_c* product = world.place("Depot");
    // The pool count belongs to the prototype, so the released product is counted on depot, not on
    // the factory.
    const std::uint32_t pooled = depot->get_pool_count();
    cancel(depot->id, product->id);
    EXPECT_EQ(depot->get_pool_count(), pooled + 1);
    // Walks the whole field list to show the product is no longer linked into it.
    for (rts_object_c* o = world.field->get_head(); o != nullptr; o = o->get_next())
        EXPECT_NE(o, product);
    EXPECT_EQ(factory->get_queue_ids(), (std::vector<std::uint32_t>{502}));

    // The host's table answers the id of the entry it cancelled, 0 when none was queued.
    CGameWorldCommands table;
    // Each call removes the last Depot entry: the first answers 502 and the second finds none.
    EXPECT_EQ(table.CancelBuild(factory, depot, false), 502u);
    EXPECT_EQ(table.CancelBuild(factory, depot, false), 0u);
    EXPECT_EQ(table.FindPrototype(world.red(), depot->id), depot);
    EXPECT_EQ(table.FindPrototype(world.blue(), depot->id), nullptr); // Blue has its own prototypes
}

TEST_F(WorldCommands, TheStateBlockCarriesABodysMotionOntoAnotherBody)
{
    struct Case {
        const char* name;
        bool turning;
        bool selling;
    };
    // The second case covers both the turn branch and the sale branch at once.
    const Case cases[] = {{"moving freely", false, false}, {"turning on the spot, being sold", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rts_object_c* from = world.place("Depot");
        rts_object_c* to = world.place("Depot");
        rts_physical_object_c& body = *from->get_body();
        body.set_goal_point(CVector3(100.0f, 0.0f, 50.0f));
        body.set_position(CVector3(1.5f, 2.5f, 3.5f));
        body.set_speed(7.25f);
        body.set_speed_limit(9.0f);
        body.set_velocity(CVector3(0.125f, -0.25f, 0.5f));
        rts_motion_controller_c& fc = body.get_controller();
        fc.angles = CVector3(1.0f, 0.5f, 0.25f);
        fc.roll = 0.3f;
        fc.roll_rate = -0.2f;
        fc.arrived_flag = 1;
        // turn_to gives the case a target orientation, which is compared further down only when
        // turning.
        if (c.turning)
            body.turn_to(CVector3(0.0f, 0.0f, -1.0f));
        from->energy = 0.75f;
        from->fill_fraction = 0.5f;
        // The selling flag is set on both objects. In the non-selling case fillAmount stays 0, so
        // to->fill_fraction stays 0 as well.
        if (c.selling) {
            from->state_flags |= OBJECT_STATE_SELLING;
            to->state_flags |= OBJECT_STATE_SELLING;
        }

        CGameWorldCommands table;
        auto m = Make<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
        ASSERT_TRUE(table.FillState(from, m->Block()));
        // Bit 2 is expected in both cases, and bit 1 only when the body is turning.
        EXPECT_EQ(m->Block().flags, (c.turning ? 1u : 0u) | 2u);
        // 20 is fill_fraction 0.5 of the depot's capacity 40. The amount is filled only while
        // selling.
        EXPECT_EQ(m->Block().fillAmount, c.selling ? 20.0f : 0.0f);
        m->SetObjectId(to->id);
        m->Execute(dispatcher);

        const rts_motion_controller_c& tc = to->get_body()->get_controller();
        EXPECT_EQ(tc.mode, fc.mode);
        // Comparing the bit patterns demands an exact copy of speed_limit, not merely a value that
        // compares equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(tc.speed_limit), std::bit_cast<std::uint32_t>(fc.speed_limit));
        EXPECT_EQ(tc.goal_point_copy, fc.goal_point_copy);
        EXPECT_EQ(to->get_body()->get_goal_point(), from->get_body()->get_goal_point());
        EXPECT_EQ(tc.position, fc.position);
        EXPECT_EQ(tc.speed, c.turning ? 0.0f : fc.speed); // a turn on the spot rests
        EXPECT_EQ(tc.angles.x, fc.angles.x);
        EXPECT_EQ(tc.angles.y, fc.angles.y);
        EXPECT_EQ(tc.velocity.x, fc.velocity.x);
        EXPECT_EQ(tc.velocity.y, fc.velocity.y);
        EXPECT_EQ(tc.roll, fc.roll);
        EXPECT_EQ(tc.roll_rate, fc.roll_rate);
        // The arrived flag set on the source body comes through unchanged.
        EXPECT_EQ(tc.arrived_flag, 1);
        if (c.turning) {
            EXPECT_EQ(tc.target_angles, fc.target_angles);
        }
        EXPECT_EQ(to->energy, 0.75f);
        EXPECT_EQ(to->fill_fraction, c.selling ? 0.5f : 0.0f);
    }

    // An energy of 0 is not applied (it would destroy the object).
    rts_object_c* kept = world.place("Depot");
    // This block is never filled by FillState, so its energy stays 0. The depot is expected to
    // keep its full energy of 1.0 and to live.
    auto zero = Make<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
    zero->SetObjectId(kept->id);
    zero->Execute(dispatcher);
    EXPECT_EQ(kept->energy, 1.0f);
    EXPECT_FALSE(kept->is_destroyed());
}

TEST_F(WorldCommands, TheStateBlockCarriesTheSteeringGoalTheGroupsHeadingAndItsLeader)
{
    // Two formation groups of two tanks each, one per machine, every tank with its reserved destination.
    rts_goal_list_t goals;
    // Places two tanks and gives each a waypoint owned by goals. It then groups them as Delta,
    // with the first tank as leader.
    auto make = [&](rts_group_c*& group, rts_object_c*(&tanks)[2]) {
        rts_object_list_t members;
        for (rts_object_c*& t : tanks) {
            t = world.place("Tank");
            members.AddElement(R<rts_object_c>(t));
            t->get_behaviour()->set_waypoint(goals.AddElement(R<rts_goal_c>::Own(new rts_goal_c{CVector3(), 5.0f})));
        }
        group = new rts_group_c("Delta", members, world.field);
        group->set_membership(true);
        group->set_leader(R<rts_object_c>(tanks[0]));
    };
    // Returns a reference to the waypoint goal's position, so assigning through it moves the
    // reserved destination.
    auto goalOf = [](const rts_object_c* o) -> CVector3& {
        return static_cast<CListNode<rts_goal_c>*>(o->get_behaviour()->get_waypoint())->element->position;
    };
    rts_group_c* hostGroup = nullptr;
    rts_group_c* clientGroup = nullptr;
    rts_object_c* host[2];
    rts_object_c* client[2];
    make(hostGroup, host);
    make(clientGroup, client);
    // Only the host's goals move; the client's stay where make put them, so the copy below is
    // visible.
    goalOf(host[0]) = CVector3(40.0f, 0.0f, 12.5f);
    goalOf(host[1]) = CVector3(52.0f, 0.0f, 12.5f);
    hostGroup->set_destination(CVector3(45.0f, 0.0f, 10.0f));
    // The host's leader is its second tank: the client's group learns it from the flag.
    hostGroup->set_leader(R<rts_object_c>(host[1]));

    CGameWorldCommands table;
    // Each host tank's block is applied to the client tank of the same index.
    for (int k : {0, 1}) {
        SCOPED_TRACE(k);
        auto m = Make<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
        ASSERT_TRUE(table.FillState(host[k], m->Block()));
        EXPECT_EQ(m->Block().goalDestination, goalOf(host[k]));
        EXPECT_EQ(m->Block().headingPoint, CVector3(45.0f, 0.0f, 10.0f));
        EXPECT_EQ(m->Block().flags & CObjectStateBlock::kFlagGroupLeader, k == 1 ? 4u : 0u);
        m->SetObjectId(client[k]->id);
        m->Execute(dispatcher);
        EXPECT_EQ(goalOf(client[k]), goalOf(host[k]));
        EXPECT_EQ(clientGroup->destination, CVector3(45.0f, 0.0f, 10.0f));
        // Host[0]'s block has no leader flag, so the client's leader stays client[0]. Host[1]'s
        // block carries the flag and makes client[1] the leader.
        EXPECT_EQ(clientGroup->leader.Get(), k == 0 ? client[0] : client[1]);
    }

    // Outside a group and without a reserved destination both stay 0, and applying them touches nothing.
    rts_object_c* alone = world.place("Tank");
    rts_object_c* other = world.place("Tank");
    auto m = Make<CSynchronizeObjectMessage>(kMsgSynchronizeObject);
    // The heading is preset so the test can see that FillState leaves it alone outside a group.
    m->Block().headingPoint = CVector3(9.0f, 9.0f, 9.0f); // left as it was
    ASSERT_TRUE(table.FillState(alone, m->Block()));
    EXPECT_EQ(m->Block().goalDestination, CVector3());
    EXPECT_EQ(m->Block().headingPoint, CVector3(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(m->Block().flags & CObjectStateBlock::kFlagGroupLeader, 0u);
    // The leader flag is forced on to show that applying it to a lone tank makes no group.
    m->Block().flags |= CObjectStateBlock::kFlagGroupLeader;
    m->SetObjectId(other->id);
    m->Execute(dispatcher);
    EXPECT_EQ(other->get_behaviour()->get_waypoint(), nullptr);
    EXPECT_FALSE(other->get_behaviour()->in_group());

    // The groups are deleted and the waypoints cleared, so no tank keeps a pointer into goals,
    // which is destroyed when the test returns.
    delete hostGroup;
    delete clientGroup;
    for (rts_object_c* o : {host[0], host[1], client[0], client[1]})
        o->get_behaviour()->set_waypoint(nullptr);
}

TEST_F(WorldCommands, TheMotionRecordMovesTheBodyAndTheLastSynchronisationIsKeptById)
{
    rts_object_c* truck = world.place("Truck");
    CMotionRecord r;
    r.destination = CVector3(10.0f, 20.0f, 30.0f);
    r.goalPoint = CVector3(1.0f, 2.0f, 3.0f);
    r.speed = 4.0f;
    r.heading = 0.5f;
    r.pitch = 0.25f;
    r.velocityX = 0.1f;
    r.velocityY = 0.2f;
    r.motion1 = 0.7f;
    r.motion2 = 0.8f;
    auto m = Make<CSetTrackObjMessage>(kMsgSetTrackObj);
    m->Fill(truck->id, r);
    m->Execute(dispatcher);
    const rts_physical_object_c& body = *truck->get_body();
    // The record's goalPoint becomes the position and destination becomes the goal. Heading and
    // pitch become the angles, velocityX and velocityY the angular velocity, and motion1 and
    // motion2 the roll and roll rate.
    EXPECT_EQ(body.get_position(), r.goalPoint);
    EXPECT_EQ(body.get_goal_point(), r.destination); // mode 0
    EXPECT_EQ(body.get_speed(), 4.0f);
    EXPECT_EQ(body.get_angles(), CVector3(0.5f, 0.25f, 0.0f));
    EXPECT_EQ(body.get_angular_velocity(), CVector3(0.1f, 0.2f, 0.0f));
    EXPECT_EQ(body.get_roll(), 0.7f);
    EXPECT_EQ(body.get_roll_rate(), 0.8f);

    CGameWorldCommands table;
    float time = 0.0f;
    // Nothing is stored for an id until SetLastSync records a time for it.
    EXPECT_FALSE(table.LastSync(truck->id, time));
    table.SetLastSync(truck, 2.5f);
    ASSERT_TRUE(table.LastSync(truck->id, time));
    EXPECT_EQ(time, 2.5f);
}

// ---- between a host and a client

namespace {

class WorldPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pair is connected before any level exists, so both games have a session when they
        // become hooks.
        ASSERT_TRUE(pair_.Connect());
        AddFiles(files_);
        // Each level made and given its factory from a counter at 0: the same ids on both.
        for (CMultiplayerGame* game : {&pair_.host, &pair_.client}) {
            auto& world = game == &pair_.host ? hostWorld_ : clientWorld_;
            // Each game is its level's hook, which is why a factory's build or cancel is sent
            // before it runs.
            world = std::make_unique<RealLevel>(game);
            world->place("Factory")->product_templates().push_back(world->prototype("Tank"));
        }
        // The factory is the only placed object, so it is the head of each field.
        hostFactory_ = hostWorld_->field->get_head();
        clientFactory_ = clientWorld_->field->get_head();
        ASSERT_EQ(hostFactory_->id, clientFactory_->id);
        pair_.host.GetDispatcher()->SetLevel(hostWorld_->level.get());
        pair_.client.GetDispatcher()->SetLevel(clientWorld_->level.get());
    }
    void TearDown() override
    {
        // Both dispatchers drop their levels before the fixture destroys the worlds.
        pair_.host.GetDispatcher()->SetLevel(nullptr);
        pair_.client.GetDispatcher()->SetLevel(nullptr);
    }
    // Sends what `from` queued and executes it on `to` once `done` holds.
    bool Deliver(CMultiplayerGame& from, CMultiplayerGame& to, const std::function<bool()>& done)
    {
        return pair_.Deliver(from, to, done);
    }

    CMemoryFileProvider files_;
    nettest::GamePair pair_;
    std::unique_ptr<RealLevel> hostWorld_;
    std::unique_ptr<RealLevel> clientWorld_;
    rts_object_c* hostFactory_ = nullptr;
    rts_object_c* clientFactory_ = nullptr;
};

} // namespace

TEST_F(WorldPair, ABuildIsQueuedUnderTheIdTheHostDrewOnBothMachinesAndItsCancelRemovesThatEntry)
{
    using ids_t = std::vector<std::uint32_t>;
    // The client's own build is only sent; it runs when the host's copy comes back.
    clientFactory_->build_object(clientWorld_->prototype("Tank"), nullptr, 0, true);
    EXPECT_TRUE(clientFactory_->get_queue_ids().empty());
    // The host runs the client's build and draws the id.
    ASSERT_TRUE(Deliver(pair_.client, pair_.host, [&] { return !hostFactory_->get_queue_ids().empty(); }));
    const std::uint32_t drawn = hostFactory_->get_queue_ids().front();
    EXPECT_NE(drawn & OBJECT_ID_QUEUED, 0u);
    // The host's copy comes back and queues the product on the client under the same id.
    ASSERT_TRUE(Deliver(pair_.host, pair_.client, [&] { return !clientFactory_->get_queue_ids().empty(); }));
    EXPECT_EQ(clientFactory_->get_queue_ids(), (ids_t{drawn}));

    // The host's own build: the same, at the host's next frame.
    hostFactory_->build_object(hostWorld_->prototype("Tank"), nullptr, 0, true);
    // The host's own order waits for its next frame; ProcessReceived runs it.
    EXPECT_EQ(hostFactory_->get_queue_ids().size(), 1u);
    pair_.host.ProcessReceived();
    ASSERT_EQ(hostFactory_->get_queue_ids().size(), 2u);
    const std::uint32_t second = hostFactory_->get_queue_ids().back();
    // The second id reaches the client in order, after drawn.
    ASSERT_TRUE(Deliver(pair_.host, pair_.client, [&] { return clientFactory_->get_queue_ids().size() == 2; }));
    EXPECT_EQ(clientFactory_->get_queue_ids(), (ids_t{drawn, second}));

    // The client's cancel: the host cancels its last entry and relays its id; the client removes it.
    clientFactory_->cancel_build(clientWorld_->prototype("Tank"), true);
    // The client's queue is unchanged until the host answers.
    EXPECT_EQ(clientFactory_->get_queue_ids().size(), 2u);
    ASSERT_TRUE(Deliver(pair_.client, pair_.host, [&] { return hostFactory_->get_queue_ids().size() == 1; }));
    // The host removes its last entry, the second build.
    EXPECT_EQ(hostFactory_->get_queue_ids(), (ids_t{drawn}));
    // The cancel the host queued to send carries the id it removed.
    auto relayed = nettest::Queued(pair_.host, 0);
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(static_cast<const CCancelBuildObjectMessage*>(relayed[0])->GetCancelledId(), second);
    ASSERT_TRUE(Deliver(pair_.host, pair_.client, [&] { return clientFactory_->get_queue_ids().size() == 1; }));
    // The client removes exactly the relayed id, leaving drawn on both machines.
    EXPECT_EQ(clientFactory_->get_queue_ids(), (ids_t{drawn}));
}
