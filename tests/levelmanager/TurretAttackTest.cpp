// A turret (an armed object that cannot move) in an attack that lets it manoeuvre, whoever gave it: the
// player's click, a mission script, or its own guard search at tactics 2. While its target stands beyond
// its guns it answers an enemy that comes within them; once its target is gone its attack ends where it
// stands, beside another turret as well as alone, and it answers the next enemy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/Action.h"
#include "interface/Selection.h"
#include "tests/levelmanager/OrderLevel.h"
#include "tests/simulation/SimulationTestSupport.h"
#include "world/behaviour/Behaviour.h"

using lmtest::OrderLevel;

namespace {

constexpr float kTurretTick = 0.05f;
constexpr int kTurretTwentySeconds = 400;

// The HUD's order input with the pointed object set by the test.
class PointedAction : public rts_action_c {
public:
    using rts_action_c::rts_action_c;
    rts_object_c* hovered = nullptr;

protected:
    rts_object_c* pointed() const override { return hovered; }
};

// The order level with a class "Guns" of Red's: a turret (military, stationary, radius 2, sensor range 200)
// armed with a beam of range 30. Blue's haulers stand in for its attackers: armoured so that they last,
// each aiming at a turret.
struct TurretField {
    TurretField()
    {
        lv.files.Add("guns.cls", brktest::Crlf("OBJECT_CLASS\nPriority 3\nAddObject Turret turret.obj\n"));
        lv.files.Add("turret.obj", brktest::Crlf("OBJECT\nMilitary 1\nStationary 1\n"));
        rts_species_c* red = lv.level.find_species("Red");
        rts_species_c* blue = lv.level.find_species("Blue");
        EXPECT_TRUE(red->execute_command("AddObjectClass Guns guns.cls"));
        red->active = true; // the player's side: its units are selectable
        red->sensor_range = 100.0f;
        blue->sensor_range = 100.0f;
        rts_object_c* turret = red->find_object_class("Guns")->find_object("Turret");
        turret->set_bounding_box(brktest::cube_bounds(2.0f));
        brktest::arm_with_beam(turret, red, 30.0f);
        rts_object_c* hauler = blue->find_object_class("Fleet")->find_object("Hauler");
        hauler->set_bounding_box(brktest::cube_bounds(2.0f));
        hauler->armor = 100.0f;
        lv.level.find_species("Blue")->find_object_class("Base")->find_object("Station")->set_bounding_box(
            brktest::cube_bounds(2.0f));
    }

    rts_environment_c* field() { return lv.Env("Field"); }
    rts_object_c* turret(const char* name, const CVector3& at)
    {
        return lv.Place("Field", {"Red/Guns/Turret", name, at});
    }
    rts_object_c* target(const CVector3& at) { return lv.Place("Field", {"Blue/Base/Station", "Target", at}); }
    // An enemy at `at` that aims at `victim`.
    rts_object_c* attacker(const char* name, const CVector3& at, rts_object_c* victim)
    {
        rts_object_c* o = lv.Place("Field", {"Blue/Fleet/Hauler", name, at});
        o->get_behaviour()->set_target(R<rts_object_c>(victim));
        return o;
    }
    void remove(rts_object_c* o)
    {
        field()->remove_object(o);
        o->release();
    }
    void tick()
    {
        time += kTurretTick;
        field()->update(time, kTurretTick);
    }
    template <class Test> bool tick_until(Test test, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            tick();
            if (test())
                return true;
        }
        return false;
    }
    static const rts_group_c* group_of(const rts_object_c* o)
    {
        const rts_behaviour_c* b = o->get_behaviour();
        return b->in_group() ? b->get_group() : nullptr;
    }
    static bool attacking(const rts_object_c* o)
    {
        const rts_group_c* g = group_of(o);
        return g != nullptr && g->attacking;
    }

    OrderLevel lv;
    float time = 0.0f;
};

// Where the attack comes from; each sets the attack flag, so that the turret's group may manoeuvre.
struct source_t {
    const char* name;
    void (*attack)(TurretField& f, const std::vector<rts_object_c*>& turrets, rts_object_c* target);
};

const source_t kSources[] = {
    {"the player's click on the target",
     [](TurretField& f, const std::vector<rts_object_c*>& turrets, rts_object_c* target) {
         PointedAction action("Action", &f.lv.level, f.field(), nullptr, "", "", "", "", 2.0f, nullptr, false);
         for (rts_object_c* t : turrets)
             ASSERT_TRUE(hud_selection::select(t));
         action.hovered = target;
         EXPECT_FALSE(action.left_button_click());
         for (rts_object_c* t : turrets)
             hud_selection::unselect(t);
     }},
    {"a mission script's attack",
     [](TurretField& f, const std::vector<rts_object_c*>& turrets, rts_object_c*) {
         std::string body;
         for (rts_object_c* t : turrets)
             body += "Attack(\"" + std::string(t->name.c_str()) + "\", \"Target\"); ";
         f.lv.Call(body);
     }},
    {"its own guard search at tactics 2",
     [](TurretField& f, const std::vector<rts_object_c*>& turrets, rts_object_c*) {
         for (rts_object_c* t : turrets)
             t->tactics = 2;
         f.tick();
     }},
};

// Starts the attack from the source and checks that every turret is in it with the flag set.
void start_attack(TurretField& f, const source_t& source, const std::vector<rts_object_c*>& turrets,
                  rts_object_c* target)
{
    source.attack(f, turrets, target);
    for (int i = 0; i < 20; ++i)
        f.tick();
    for (rts_object_c* t : turrets) {
        const rts_group_c* g = TurretField::group_of(t);
        ASSERT_NE(g, nullptr) << t->name.c_str();
        EXPECT_TRUE(g->attacking) << t->name.c_str();
        EXPECT_TRUE(g->attack_flag) << t->name.c_str();
        EXPECT_EQ(brktest::names(g->targets.members), "[Target]") << t->name.c_str();
    }
}

TEST(TurretAttackTest, ATurretAimedBeyondItsGunsAnswersAnEnemyWithinThemAndKeepsItsTarget)
{
    for (const source_t& source : kSources) {
        SCOPED_TRACE(source.name);
        TurretField f;
        rts_object_c* turret = f.turret("Turret", CVector3());
        rts_object_c* target = f.target(CVector3(0, 0, 150)); // in sight, beyond the guns
        start_attack(f, source, {turret}, target);
        rts_object_c* near = f.attacker("Near", CVector3(20, 0, 0), turret);
        EXPECT_TRUE(f.tick_until([&] { return near->get_energy() < 1.0f; }, kTurretTwentySeconds))
            << "the turret never fired at the enemy within its guns";
        const rts_group_c* g = TurretField::group_of(turret);
        ASSERT_NE(g, nullptr);
        // The enemy within its guns first; the ordered target, still in sight, stays in the attack.
        EXPECT_EQ(brktest::names(g->targets.members), "[Near Target]");
    }
}

TEST(TurretAttackTest, TwoTurretsSideBySideEndTheirAttackWhenTheTargetIsGoneAndAnswerTheNextEnemy)
{
    for (const source_t& source : kSources) {
        SCOPED_TRACE(source.name);
        TurretField f;
        rts_object_c* left = f.turret("Left", CVector3());
        rts_object_c* right = f.turret("Right", CVector3(10, 0, 0));
        rts_object_c* target = f.target(CVector3(0, 0, 150));
        start_attack(f, source, {left, right}, target);
        f.remove(target);
        EXPECT_TRUE(f.tick_until([&] { return !f.attacking(left) && !f.attacking(right); }, 20))
            << "an attack without targets never ended";
        for (rts_object_c* t : {left, right}) {
            EXPECT_FALSE(t->is_busy()) << t->name.c_str();
            EXPECT_TRUE(t->get_body()->has_arrived()) << t->name.c_str() << " is sent to a place it never reaches";
        }
        rts_object_c* at_left = f.attacker("AtLeft", CVector3(-20, 0, 0), left);
        rts_object_c* at_right = f.attacker("AtRight", CVector3(30, 0, 0), right);
        EXPECT_TRUE(f.tick_until([&] { return at_left->get_energy() < 1.0f && at_right->get_energy() < 1.0f; },
                                 kTurretTwentySeconds))
            << "a turret never fired back";
    }
}

} // namespace
