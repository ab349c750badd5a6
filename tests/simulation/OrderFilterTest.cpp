// The environment's order filters on real sides and bodies, as a table: who may dock at a carrier,
// who can attack, who may harvest what (enemies, resource quality, fill, the bodies' motion limits) and
// who fits a portal. Each case gives one order and the world entry point it reaches, or none.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/world/WorldTestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

class Filters {
public:
    // The world pointer is read only after the environment is built, because every case checks the
    // orders' entries in the log of this world.
    Filters()
    {
        environment = std::make_unique<rts_environment_c>("E", nullptr, &renderer, nullptr, nullptr);
        world = RecordingWorld::last();
        red.collect_allies({}); // everybody else is an enemy
        // Red values ferrum, so the ferrum cases pass the valued-kind check, while the uranium
        // case is refused on kind alone: the same side-less ore with ferrum is accepted elsewhere.
        red.ferrum_quality = 1.0f;
    }
    // Objects are heap-allocated and owned by objects_, so the raw pointers the cases hand to the
    // environment stay valid for the whole case. The default radius of 2 fits both the dock radius
    // of 5 and the portal radius of 4 used below, and a null side gives an object with no side.
    rts_object_c* unit(const char* name, uint32_t flags = 0, rts_species_c* side = nullptr, float radius = 2.0f)
    {
        objects_.push_back(std::make_unique<rts_object_c>(name, nullptr, side));
        rts_object_c* o = objects_.back().get();
        o->class_flags = flags;
        o->radius = radius;
        return o;
    }
    // The attack cases need a gun on an object that is not a Kamikaze; without one the attacker is
    // filtered out.
    static void arm(rts_object_c* o)
    {
        o->get_behaviour()->add_gun("gun", "BULLET_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), 1.0f, 100.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, nullptr, o, 0.0f);
    }
    // The harvest filter compares all four limits of a harvester with its target's: targets at 2
    // and a harvester at 3 give exactly 1.5 times and pass, while a turning limit of 2.9 falls
    // short and the harvester is refused.
    static void limits(rts_object_c* o, float speed, float acceleration, float deceleration, float turning)
    {
        rts_physical_object_c* b = o->get_body();
        b->set_speed_limit(speed);
        b->set_acceleration(acceleration);
        b->set_deceleration(deceleration);
        b->set_turning_acceleration(turning);
    }

    // Members are destroyed in reverse order, so the scope is set up before the environment and
    // torn down after it, and the renderer, whose address the environment keeps, outlives the
    // environment too.
    RecordingWorldScope scope;
    rts_species_c red{"Red"};
    rts_species_c blue{"Blue"};
    RecordingRenderer renderer;
    std::unique_ptr<rts_environment_c> environment;
    RecordingWorld* world = nullptr;

private:
    std::vector<std::unique_ptr<rts_object_c>> objects_;
};

// Each order callback builds its own objects on the given fixture and issues exactly one order.
struct filter_case_t {
    const char* name;
    std::function<void(Filters&)> order;
    const char* reaches; // the world's log line, or "" for none
};

const filter_case_t kCases[] = {
    // ---- dock
    {"a harvester docks at a depot of its side",
     [](Filters& f) {
         auto* d = f.unit("d", OBJECT_DEPOT, &f.red);
         d->dock_radius = 5.0f;
         // A harvester radius equal to the dock radius (5 against 5) still fits; the next case's
         // 5.01 does not.
         f.environment->dock_object(d, {f.unit("h", OBJECT_HARVESTER, &f.red, 5.0f)}, true);
     },
     "dock_object h d"},
    {"one larger than the dock radius does not",
     [](Filters& f) {
         auto* d = f.unit("d", OBJECT_DEPOT, &f.red);
         d->dock_radius = 5.0f;
         f.environment->dock_object(d, {f.unit("h", OBJECT_HARVESTER, &f.red, 5.01f)}, true);
     },
     ""},
    {"nor one of another side",
     [](Filters& f) {
         auto* d = f.unit("d", OBJECT_DEPOT, &f.red);
         d->dock_radius = 5.0f;
         f.environment->dock_object(d, {f.unit("h", OBJECT_HARVESTER, &f.blue)}, true);
     },
     ""},
    {"nor a Single one",
     [](Filters& f) {
         auto* d = f.unit("d", OBJECT_TRANSPORTER, &f.red);
         d->dock_radius = 5.0f;
         // The carrier is a transporter, which takes any object of its side, so only the Single
         // flag refuses this one.
         f.environment->dock_object(d, {f.unit("s", OBJECT_SINGLE, &f.red)}, true);
     },
     ""},
    {"nor one being sold",
     [](Filters& f) {
         auto* d = f.unit("d", OBJECT_DEPOT, &f.red);
         d->dock_radius = 5.0f;
         auto* h = f.unit("h", OBJECT_HARVESTER, &f.red);
         h->state_flags |= OBJECT_STATE_SELLING;
         f.environment->dock_object(d, {h}, true);
     },
     ""},
    {"a depot takes only harvesters",
     [](Filters& f) {
         auto* d = f.unit("d", OBJECT_DEPOT, &f.red);
         d->dock_radius = 5.0f;
         // The same flagless object is refused by a depot here and accepted by a transporter in
         // the next case.
         f.environment->dock_object(d, {f.unit("p", 0, &f.red)}, true);
     },
     ""},
    {"a transporter takes anything of its side",
     [](Filters& f) {
         auto* t = f.unit("t", OBJECT_TRANSPORTER, &f.red);
         t->dock_radius = 5.0f;
         f.environment->dock_object(t, {f.unit("p", 0, &f.red)}, true);
     },
     "dock_object p t"},
    {"a destroyed carrier takes nobody",
     [](Filters& f) {
         auto* t = f.unit("t", OBJECT_TRANSPORTER, &f.red);
         t->dock_radius = 5.0f;
         t->state_flags |= OBJECT_STATE_DESTROYED;
         f.environment->dock_object(t, {f.unit("p", 0, &f.red)}, true);
     },
     ""},
    // ---- attack
    {"an object with a gun attacks",
     [](Filters& f) {
         auto* a = f.unit("a", 0, &f.red);
         Filters::arm(a);
         // The targets come first and the attackers second; the unarmed u, which is not a
         // Kamikaze, is dropped, so only a reaches the world.
         f.environment->attack_group_to_group({f.unit("x", 0, &f.blue)}, {a, f.unit("u", 0, &f.red)}, true, true);
     },
     "attack[a][x]1"},
    {"a Kamikaze attacks without guns",
     [](Filters& f) {
         f.environment->attack_group_to_group({f.unit("x", 0, &f.blue)}, {f.unit("k", OBJECT_KAMIKAZE, &f.red)}, false,
                                              true);
     },
     "attack[k][x]0"},
    {"unarmed attackers give nothing",
     [](Filters& f) { f.environment->attack_group_to_group({f.unit("x")}, {f.unit("u", 0, &f.red)}, false, true); },
     ""},
    {"no targets give nothing",
     [](Filters& f) { f.environment->attack_group_to_group({}, {f.unit("k", OBJECT_KAMIKAZE)}, false, true); }, ""},
    // ---- harvest
    {"an enemy's ore of a valued kind",
     [](Filters& f) {
         auto* ore = f.unit("ore", 0, &f.blue);
         ore->resource_kind = RESOURCE_FERRUM;
         // The ore is named twice, yet the expected log names it once.
         f.environment->harvest({ore, ore}, {f.unit("h", OBJECT_HARVESTER, &f.red)}, true);
     },
     "harvest[h][ore]"},
    {"not an ally's",
     [](Filters& f) {
         auto* ore = f.unit("ore", 0, &f.red);
         ore->resource_kind = RESOURCE_FERRUM;
         f.environment->harvest({ore}, {f.unit("h", OBJECT_HARVESTER, &f.red)}, true);
     },
     ""},
    {"not a kind the side does not value",
     [](Filters& f) {
         auto* ore = f.unit("ore");
         ore->resource_kind = RESOURCE_URANIUM;
         f.environment->harvest({ore}, {f.unit("h", OBJECT_HARVESTER, &f.red)}, true);
     },
     ""},
    {"no resource at all only for a parasite",
     [](Filters& f) {
         // The ordinary harvester is refused a rock with no resource kind, while the parasitic one
         // is kept.
         auto* rock = f.unit("rock", 0, &f.blue);
         f.environment->harvest(
             {rock}, {f.unit("h", OBJECT_HARVESTER, &f.red), f.unit("p", OBJECT_HARVESTER | OBJECT_PARASITIC, &f.red)},
             true);
     },
     "harvest[p][rock]"},
    {"not by a full harvester",
     [](Filters& f) {
         auto* ore = f.unit("ore");
         ore->resource_kind = RESOURCE_FERRUM;
         auto* h = f.unit("h", OBJECT_HARVESTER, &f.red);
         // A fill fraction of 1 counts as full.
         h->fill_fraction = 1.0f;
         f.environment->harvest({ore}, {h}, true);
     },
     ""},
    {"not by one without a side",
     [](Filters& f) {
         auto* ore = f.unit("ore");
         ore->resource_kind = RESOURCE_FERRUM;
         f.environment->harvest({ore}, {f.unit("h", OBJECT_HARVESTER)}, true);
     },
     ""},
    {"not a target still on its way",
     [](Filters& f) {
         auto* ore = f.unit("ore");
         ore->resource_kind = RESOURCE_FERRUM;
         // A goal point away from the ore's position makes it a target still moving, which is
         // refused.
         ore->get_body()->set_goal_point(CVector3(100, 0, 0));
         f.environment->harvest({ore}, {f.unit("h", OBJECT_HARVESTER, &f.red)}, true);
     },
     ""},
    {"a harvester at least 1.5 times as quick in all four limits",
     [](Filters& f) {
         auto* ore = f.unit("ore");
         ore->resource_kind = RESOURCE_FERRUM;
         Filters::limits(ore, 2.0f, 2.0f, 2.0f, 2.0f);
         auto* h = f.unit("h", OBJECT_HARVESTER, &f.red);
         Filters::limits(h, 3.0f, 3.0f, 3.0f, 3.0f);
         f.environment->harvest({ore}, {h}, true);
     },
     "harvest[h][ore]"},
    {"but not when one limit falls short",
     [](Filters& f) {
         auto* ore = f.unit("ore");
         ore->resource_kind = RESOURCE_FERRUM;
         Filters::limits(ore, 2.0f, 2.0f, 2.0f, 2.0f);
         auto* h = f.unit("h", OBJECT_HARVESTER, &f.red);
         Filters::limits(h, 3.0f, 3.0f, 3.0f, 2.9f);
         f.environment->harvest({ore}, {h}, true);
     },
     ""},
    // ---- teleport
    {"an object that fits the portal",
     [](Filters& f) {
         auto* p = f.unit("p", OBJECT_PORTAL);
         p->portal_radius = 4.0f;
         // A radius equal to the portal radius fits; b at 4.5 does not, so only a is teleported.
         f.environment->teleport_objects(p, {f.unit("a", 0, &f.red, 4.0f), f.unit("b", 0, &f.red, 4.5f)}, true);
     },
     "teleport[a] p"},
    {"not a Single one",
     [](Filters& f) {
         auto* p = f.unit("p", OBJECT_PORTAL);
         p->portal_radius = 4.0f;
         f.environment->teleport_objects(p, {f.unit("s", OBJECT_SINGLE)}, true);
     },
     ""},
    {"not through an object that is no portal",
     [](Filters& f) {
         // The portal radius alone is not enough: without the OBJECT_PORTAL flag nothing is sent.
         auto* p = f.unit("p");
         p->portal_radius = 4.0f;
         f.environment->teleport_objects(p, {f.unit("a")}, true);
     },
     ""},
};

TEST(OrderFilterTest, EachOrderReachesTheWorldWithTheObjectsThatMayTakePart)
{
    for (const filter_case_t& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case keeps objects, logs and recorded orders from carrying over
        // between rows.
        Filters f;
        c.order(f);
        // An empty reaches string means the world log must stay empty.
        const event_log_t want = *c.reaches ? event_log_t{c.reaches} : event_log_t{};
        EXPECT_EQ(f.world->log, want);
        EXPECT_EQ(f.environment->orders().get_count(), 1u); // recorded whatever ran
    }
}

} // namespace
