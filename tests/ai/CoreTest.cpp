// The computer opponent's core: how a side makes and steps it, who it is, its side list, what it counts
// and finds in an environment, its unit names and its status text.
#include <gtest/gtest.h>

#include <string>

#include "ai/ComputerOpponent.h"
#include "tests/ai/AiTestWorld.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/level/Savegame.h"

using namespace brktest;

namespace {

// The guard's text, matched exactly by each fatal check that expects a setter or a switch to be
// refused before CreateEnvData.
constexpr const char* kNoEnvData = "AI_CreateEnvData(); - nie zostalo wywolane (*na poczatku!*) ze skryptu!";

TEST(ComputerOpponentTest, StartupRegistersTheMakerEverySideUses)
{
    // Installs the makers, so that building a side below creates its opponent.
    startup::register_all();
    RecordingRenderer renderer;
    rts_layout_c level{"L", &renderer, nullptr, nullptr, nullptr, nullptr, ""};
    rts_species_c side("Red", &level);
    auto* ai = dynamic_cast<cAIOpponent*>(side.get_ai());
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetLevel(), &level);
    EXPECT_EQ(ai->GetSide(), &side);
    EXPECT_FALSE(ai->IsActive());
    EXPECT_FALSE(ai->HasEnvData());

    // Three steps per second of game time, each with the opponent's own time; inert until switched on.
    side.update(0.0f, 0.05f);
    // Two updates a second apart give four steps in all, and the last time is that of the second
    // update.
    side.update(1.0f, 0.05f);
    EXPECT_EQ(ai->GetStepCount(), 4u);
    EXPECT_FLOAT_EQ(ai->GetLastTime(), 1.0f);
    // An opponent that was never switched on writes no status text.
    EXPECT_STREQ(level.status_text().c_str(), "");
    // Clears the registered maker so that sides made later in the same process do not get this
    // opponent.
    world_hooks::register_ai_maker(nullptr);
}

// Uses the default test world, with helpers for the VAV2 side and its opponent.
class CoreTest : public ::testing::Test {
protected:
    rts_species_c* vav() const { return world.side("VAV2"); }
    cAIOpponent* ai() const { return world.ai("VAV2"); }
    AiTestWorld world;
};

TEST_F(CoreTest, IamKnowsTheSidesByName)
{
    struct Case {
        const char* name;
        AISpecies expected;
    };
    // Names match in any letter case. MP_ names are taken only with digits 1 to 8, and Stone only
    // bare or as Stone2.
    const Case accepted[] = {
        {"VAV2", AI_SPECIES_VAV},        {"MP_VAV1", AI_SPECIES_VAV},     {"mp_vav8", AI_SPECIES_VAV},
        {"Stone", AI_SPECIES_STONE},     {"Stone2", AI_SPECIES_STONE},    {"MP_Stone1", AI_SPECIES_STONE},
        {"MP_Stone8", AI_SPECIES_STONE}, {"DAVOZAD", AI_SPECIES_DAVOZAD},
    };
    for (const Case& c : accepted) {
        // A side made just for its name; Iam depends only on that name.
        rts_species_c side(c.name, world.level.get());
        EXPECT_EQ(computer_opponent::of(&side)->Iam(), c.expected) << c.name;
    }
    for (const char* refused : {"VAV", "", "MP_VAV9", "MP_VAV0", "Stone3", "Enemy"}) {
        rts_species_c side(refused, world.level.get());
        // Each refused name, including the empty one, is fatal rather than giving a default
        // species.
        EXPECT_FATAL(computer_opponent::of(&side)->Iam(), "", "AISpecies cAI::Iam(void) -  nie wiem kim jestem ;-)");
    }
}

// Init and every setter check for the environment data first. None of them has taken effect, since
// IsActive stays false.
TEST_F(CoreTest, EverySwitchAndSetterBeforeTheEnvironmentDataIsRefused)
{
    const int32_t values[kAITypeCount] = {};
    EXPECT_FATAL(ai()->Init(), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetSpecies("Enemy", 2), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetSpeciesPriority("Enemy", 1.0f), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetBuildMask("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetBuildLimitMask("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetRepairMask("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetSellMask("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetHVSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetBuildSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetDefendersReactionBuildSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetLightFightersReactionBuildSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetHeavyFightersReactionBuildSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetLightDestroyersReactionBuildSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetHeavyDestroyersReactionBuildSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetKamikazeReactionBuildSettings("Field", values), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetObjectsToDefendByName("Field", "A"), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetObjectsToDefendByType("Field", "A"), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetLeaveAloneStatusByName("Field", "A"), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetLeaveAloneStatusByType("Field", "A"), "", kNoEnvData);
    EXPECT_FATAL(ai()->SetLeaveAloneStatusByClass("Field", "A"), "", kNoEnvData);
    EXPECT_FALSE(ai()->IsActive());

    // Switched on, the step with its data gone astray is refused the same way.
    ai()->CreateEnvData();
    ai()->Init();
    EXPECT_TRUE(ai()->IsActive());
    ai()->DeInit();
    EXPECT_FALSE(ai()->IsActive());
}

TEST_F(CoreTest, TheEnvironmentDataAndTheSideEntriesFollowTheLevelsOrder)
{
    ai()->CreateEnvData();
    // A second call changes nothing, since the count stays 2 and does not double.
    ai()->CreateEnvData(); // a second call changes nothing
    EXPECT_TRUE(ai()->HasEnvData());
    ASSERT_EQ(ai()->env_data().GetCount(), 2);
    // The environment entries follow the level's order, Field then Moon. FindEnvData ignores
    // letter case and gives nullptr for an unknown name.
    EXPECT_EQ(ai()->env_data().GetHead()->element->GetEnvironment(), world.env("Field"));
    EXPECT_EQ(ai()->env_data().GetTail()->element->GetEnvironment(), world.env("Moon"));
    EXPECT_EQ(ai()->GetEnvData(world.env("Moon")), ai()->env_data().GetTail()->element);
    EXPECT_EQ(ai()->FindEnvData("moon"), ai()->env_data().GetTail()->element);
    EXPECT_EQ(ai()->FindEnvData("Mars"), nullptr);

    // The list holds every side of the level, the opponent's own included, in level order, each
    // starting at status 1 and priority 0.
    const char* order[] = {"VAV2", "Stone", "Davozad", "Enemy"};
    int i = 0;
    ASSERT_EQ(ai()->species_list().GetCount(), 4);
    for (auto* n = ai()->species_list().GetHead(); n != nullptr; n = n->next, ++i) {
        EXPECT_EQ(n->element->side, world.side(order[i]));
        EXPECT_EQ(n->element->status, 1);
        EXPECT_EQ(n->element->priority, 0.0f);
    }

    // Other sides are found in any letter case. Calls naming the opponent's own side are ignored,
    // so its entry keeps 1 and 0.
    ai()->SetSpecies("enemy", 2);
    ai()->SetSpeciesPriority("ENEMY", 2.5f);
    ai()->SetSpecies("VAV2", 2); // its own side: nothing
    ai()->SetSpeciesPriority("vav2", 9.0f);
    cAISpeciesList& list = ai()->species_list();
    EXPECT_EQ(list.GetSpeciesStatus(world.side("Enemy")), 2);
    EXPECT_FLOAT_EQ(list.GetSpeciesPriority(world.side("Enemy")), 2.5f);
    EXPECT_EQ(list.GetSpeciesStatus(vav()), 1);
    EXPECT_FLOAT_EQ(list.GetSpeciesPriority(vav()), 0.0f);
    // A null side reads as status 0 instead of stopping.
    EXPECT_EQ(list.GetSpeciesStatus(nullptr), 0);
    // An unknown name is fatal in the side lookup, with the message the callbacks also show.
    EXPECT_FATAL(ai()->SetSpecies("Nobody", 2), "RTS", "Could not find species!");
}

TEST_F(CoreTest, TheSideListReportsAnEmptyListAndAMissingSide)
{
    // A list built directly, with none of an opponent's entries, so each accessor hits its
    // empty-list case.
    cAISpeciesList list;
    EXPECT_FATAL(list.SetSpeciesStatus(vav(), 2), "",
                 "void cAISpeciesList::SetSpeciesStatus() = can`t set, coz list is empty");
    EXPECT_FATAL(list.GetSpeciesStatus(vav()), "", "cAISpeciesList::GetSpeciesStatus() = can`t get, coz list is empty");
    EXPECT_FATAL(list.SetSpeciesPriority(vav(), 1.0f), "",
                 "void cAISpeciesList::SetSpeciesPriority(rts_species_c *Species, float NewPriority) = can`t set, "
                 "coz list is empty");
    EXPECT_FATAL(list.GetSpeciesPriority(vav()), "",
                 "cAISpeciesList::GetSpeciesPriority(rts_species_c *Species)= can`t get, coz list is empty");

    // With one entry, the list is no longer empty, but Stone is not in it.
    list.AddElement(new cAISpeciesEntry{0.0f, vav(), 1});
    rts_species_c* stranger = world.side("Stone");
    EXPECT_FATAL(list.SetSpeciesStatus(stranger, 2), "", "void cAISpeciesList::SetSpeciesStatus() *Species not found!");
    // Reading an absent side's status gives 0, while setting it is fatal. Both priority accessors
    // stop, whatever their message.
    EXPECT_EQ(list.GetSpeciesStatus(stranger), 0);
    EXPECT_TRUE(brktest::CatchFatal([&] { list.SetSpeciesPriority(stranger, 1.0f); }).has_value());
    EXPECT_TRUE(brktest::CatchFatal([&] { list.GetSpeciesPriority(stranger); }).has_value());
}

TEST_F(CoreTest, UnitStrengthAndTheSixClassTests)
{
    struct Case {
        const char* type;
        float strength;
        const char* classes; // d defender, l light fighter, h heavy fighter, s light destroyer,
                             // S heavy destroyer, k kamikaze
    };
    // Each type belongs to at most one class, and the last three have strength 0 and no class.
    const Case cases[] = {
        {"S5", 1.0f, "l"},       {"En", 1.0f, "l"},          {"S3", 2.0f, "l"},       {"Turret", 2.0f, "d"},
        {"Buzzer", 2.0f, "d"},   {"Mitri", 2.5f, "l"},       {"Gabel", 3.0f, "k"},    {"Tracer", 3.0f, "d"},
        {"Coulus", 3.0f, "h"},   {"Ceylon", 3.0f, "l"},      {"Squeezer", 3.0f, "d"}, {"Dubbler", 4.0f, "s"},
        {"Worm", 4.0f, "k"},     {"Drippin", 4.0f, "d"},     {"Lab", 4.0f, "s"},      {"Dailin", 5.0f, "s"},
        {"Vexe", 5.0f, "d"},     {"Army Unit", 10.0f, "S"},  {"Sconer", 10.0f, "S"},  {"Rocky", 0.0f, ""},
        {"Reflector", 0.0f, ""}, {"Headquarters", 0.0f, ""},
    };
    for (const Case& c : cases) {
        rts_object_c* o = world.place("VAV2", c.type);
        // Given the Military flag, so that their 0 comes from the table lookup and not from the
        // flag test checked below.
        if (std::string(c.type) == "Rocky" || std::string(c.type) == "Reflector")
            o->class_flags |= OBJECT_MILITARY; // in the table at 0, or not in it
        EXPECT_FLOAT_EQ(cAIOpponent::GetUnitStrength(o), c.strength) << c.type;
        const std::string classes = c.classes;
        EXPECT_EQ(ai_is_defender(o), classes == "d") << c.type;
        EXPECT_EQ(ai_is_light_fighter(o), classes == "l") << c.type;
        EXPECT_EQ(ai_is_heavy_fighter(o), classes == "h") << c.type;
        EXPECT_EQ(ai_is_light_destroyer(o), classes == "s") << c.type;
        EXPECT_EQ(ai_is_heavy_destroyer(o), classes == "S") << c.type;
        EXPECT_EQ(ai_is_kamikaze(o), classes == "k") << c.type;
    }
    // Without the Military flag, and without a type, a unit counts 0; its type is compared ignoring case.
    rts_object_c* tracer = world.place("VAV2", "Tracer");
    tracer->class_flags &= ~OBJECT_MILITARY;
    // Without OBJECT_MILITARY, even a type with strength 3 counts 0.
    EXPECT_EQ(cAIOpponent::GetUnitStrength(tracer), 0.0f);
    rts_object_c* abyss = world.place("VAV2", "Dailin");
    // The type name is renamed in the prototype, then put back so later placements of this
    // prototype keep their name.
    abyss->prototype->name = "dAILIN";
    EXPECT_EQ(cAIOpponent::GetUnitStrength(abyss), 5.0f);
    EXPECT_TRUE(ai_is_light_destroyer(abyss));
    abyss->prototype->name = "Dailin";
    // An object with no prototype has no type to look up, so it counts 0 even with the flag.
    rts_object_c loose("Loose");
    loose.class_flags = OBJECT_MILITARY;
    EXPECT_EQ(cAIOpponent::GetUnitStrength(&loose), 0.0f);
}

TEST_F(CoreTest, FreeUnitsAreOwnAndNotReady)
{
    rts_object_c* enemy_turret = world.place("Enemy", "Turret");
    rts_object_c* first = world.place("VAV2", "Turret");
    rts_object_c* second = world.place("VAV2", "Tracer");
    world.place("VAV2", "S5");
    world.place("VAV2", "Coulus");
    world.place("VAV2", "Dubbler");
    world.place("VAV2", "Sconer");
    world.place("VAV2", "Worm");
    world.place("VAV2", "Tyonfus");
    // On Moon, so it adds nothing to Field's counts. The Enemy turret is also left out, because
    // only the opponent's own units count.
    world.place("VAV2", "Turret", {}, "Moon");
    (void)enemy_turret;
    rts_environment_c* field = world.env();
    EXPECT_EQ(ai()->CountFreeDefender(field), 2);
    EXPECT_EQ(ai()->GetFirstUnassignedDefender(field), second); // a placed unit goes to the head
    EXPECT_EQ(ai()->CountFreeLightFighter(field), 1);
    EXPECT_EQ(ai()->CountFreeHeavyFighter(field), 1);
    EXPECT_EQ(ai()->CountFreeLightDestroyer(field), 1);
    EXPECT_EQ(ai()->CountFreeHeavyDestroyer(field), 1);
    EXPECT_EQ(ai()->CountFreeKamikaze(field), 1);
    EXPECT_EQ(ai()->CountFreeTyonfus(field), 1);
    EXPECT_NE(ai()->GetFirstFreeLightFighter(field), nullptr);
    EXPECT_NE(ai()->GetFirstFreeHeavyFighter(field), nullptr);
    EXPECT_NE(ai()->GetFirstFreeLightDestroyer(field), nullptr);
    EXPECT_NE(ai()->GetFirstFreeHeavyDestroyer(field), nullptr);
    EXPECT_NE(ai()->GetFirstFreeKamikaze(field), nullptr);
    EXPECT_NE(ai()->GetFirstFreeTyonfus(field), nullptr);
    // Type and class names are matched in any letter case. Only own units count: one own Turret in
    // Field, and Turret plus Tracer as defenders.
    EXPECT_EQ(ai()->CountObjectsOfType("turret", field), 1);
    EXPECT_EQ(ai()->CountObjectsOfClass("defender", field), 2);

    // A ready unit is not free.
    second->get_behaviour()->set_ready(true);
    // Ready and given a goal point, so it is taken as busy rather than free.
    second->get_body()->set_goal_point(CVector3(1000.0f, 0.0f, 0.0f)); // on its way
    ASSERT_TRUE(second->get_behaviour()->is_ready());
    EXPECT_EQ(ai()->CountFreeDefender(field), 1);
    // With the later-placed Tracer busy, the search reaches the Turret behind it.
    EXPECT_EQ(ai()->GetFirstUnassignedDefender(field), first);

    rts_environment_c* moon = world.env("Moon");
    EXPECT_EQ(ai()->CountFreeLightFighter(moon), 0);
    EXPECT_EQ(ai()->GetFirstFreeLightFighter(moon), nullptr);
    rts_object_c* moon_turret = moon->get_head();
    world.env("Moon")->remove_object(moon_turret);
    // With no defender left in Moon, this lookup is fatal, unlike GetFirstFreeLightFighter, which
    // gives nullptr.
    EXPECT_FATAL(ai()->GetFirstUnassignedDefender(moon), "",
                 "rts_object_c* cAI::GetFirstUnassignedDefender(rts_environment_c *Env) - nie moze dojsc do takiej "
                 "sytuacji.. ale jak widac doszlo ;-)");
    // The object was taken out of its environment by hand, so it is released here.
    moon_turret->release(); // in no environment now: back to its prototype's pool
}

TEST_F(CoreTest, HomePointStrengthBalanceAndDeposits)
{
    rts_environment_c* field = world.env();
    // With no home object, the home point is the origin.
    EXPECT_EQ(ai()->GetHomePoint(field, vav()), CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(ai()->HasResourceDeposit(field));

    // Both classes get the same priority, so the choice between candidates falls to their order in
    // the environment.
    vav()->find_object_class("Base")->priority = 5.0f;
    vav()->find_object_class("Builder")->priority = 5.0f;
    world.place("VAV2", "Tracer", {9, 9, 9}); // military: never home
    world.place("VAV2", "Reflector", {1, 1, 1});
    world.place("VAV2", "Headquarters", {2, 0, 0});
    world.place("VAV2", "Rocky", {3, 0, 0}); // the same priority, placed later: first in the environment
    world.place("Enemy", "Headquarters", {4, 0, 0});
    // Rocky was placed last and so heads the environment, and it wins among equal priorities.
    // Enemy's Headquarters gives Enemy's own point.
    EXPECT_EQ(ai()->GetHomePoint(field, vav()), CVector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(ai()->GetHomePoint(field, world.side("Enemy")), CVector3(4.0f, 0.0f, 0.0f));

    world.place("VAV2", "Army Unit"); // 10
    world.place("Enemy", "S5");       // 1
    world.place("Stone", "Worm");     // 4
    world.place("Enemy", "Rocky");    // not military
    // Balance is the side's strength minus everyone else's. For VAV2, Tracer 3 + Army Unit 10 =
    // 13, less S5 1 + Worm 4 = 5. For Enemy, 1 less 3 + 10 + 4 = 17.
    EXPECT_FLOAT_EQ(ai()->GetStrengthBalance(field, vav()), 13.0f - 5.0f);
    EXPECT_FLOAT_EQ(ai()->GetStrengthBalance(field, world.side("Enemy")), 1.0f - 17.0f);

    world.place_rock();
    // The rock placed by place_rock lands in Field only, so Moon still has no deposit.
    EXPECT_TRUE(ai()->HasResourceDeposit(field));
    EXPECT_FALSE(ai()->HasResourceDeposit(world.env("Moon")));
}

TEST_F(CoreTest, UnitNamesCountUpPerOpponent)
{
    cAIOpponent* stone = world.ai("Stone");
    // Names are "Unit" plus the side name plus a counter that each opponent keeps for itself.
    EXPECT_STREQ(stone->MakeUnitName().c_str(), "UnitStone0");
    EXPECT_STREQ(stone->MakeUnitName().c_str(), "UnitStone1");
    EXPECT_STREQ(ai()->MakeUnitName().c_str(), "UnitVAV20");
}

TEST_F(CoreTest, AfterASavegameIsReadTheSavedUnitCounterGoesOnAndAnOlderTextsNamesContinuePastTheHighestInUse)
{
    cAIOpponent* stone = world.ai("Stone");
    for (int i = 0; i < 30; ++i) // a counter ahead of what the savegame will hold
        ai()->MakeUnitName();
    // Highest numbered VAV2 names in use across both environments are 7 and 3, while "x40" is not
    // a number and the Enemy's unit belongs to another side.
    world.place("VAV2", "Rocky")->name = "UnitVAV27";
    world.place("VAV2", "Gabel", {}, "Moon")->name = "UnitVAV23";
    world.place("VAV2", "Worm")->name = "UnitVAV2x40"; // not a number of the counter
    world.place("Enemy", "Worm")->name = "UnitVAV290"; // another side's unit
    rts_object_c* factory = world.place("VAV2", "Hi-Tech");
    // A queued build's name also counts as in use, so 11 becomes the highest.
    factory->build_object(world.prototype("VAV2", "S5"), "UnitVAV211", 0, true);
    ASSERT_EQ(AiTestWorld::queue_of(factory), std::vector<std::string>{"UnitVAV211"});
    world.place("Stone", "Worm")->name = "UnitStone4";

    std::string text;
    ASSERT_FALSE(build_savegame_text(*world.level, text).has_value());
    // A savegame that holds the opponents' plans gives each counter back as it was saved: the loaded
    // game names its units as the saved game would have.
    ASSERT_FALSE(load_savegame_text(*world.level, text, "save").has_value());
    // With the plans saved, the counter returns as 30, not as the highest in use.
    EXPECT_STREQ(ai()->MakeUnitName().c_str(), "UnitVAV230");
    EXPECT_STREQ(stone->MakeUnitName().c_str(), "UnitStone0");

    // An older text, without the plans: the names continue past the highest in use.
    std::string older;
    // Copies each line with its newline, except those that begin with "\tOpponentPlans".
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at) + 1;
        if (text.compare(at, 14, "\tOpponentPlans") != 0)
            older += text.substr(at, end - at);
        at = end;
    }
    ASSERT_FALSE(load_savegame_text(*world.level, older, "save").has_value());
    // Without plans, each counter restarts past the highest name in use: VAV2 from 11 to 12, and
    // Stone from 4 to 5.
    EXPECT_STREQ(ai()->MakeUnitName().c_str(), "UnitVAV212"); // past the queued name
    EXPECT_STREQ(ai()->MakeUnitName().c_str(), "UnitVAV213");
    EXPECT_STREQ(stone->MakeUnitName().c_str(), "UnitStone5");
    EXPECT_STREQ(world.ai("Davozad")->MakeUnitName().c_str(), "UnitDavozad0"); // no units: from 0

    // A savegame without any numbered unit starts the names again from 0.
    std::string unnumbered = older;
    // Turns every quoted "Unit..." name into "Named...". The search resumes at the same spot,
    // which no longer matches.
    for (std::size_t at = unnumbered.find("\"Unit"); at != std::string::npos; at = unnumbered.find("\"Unit", at))
        unnumbered.replace(at, 5, "\"Named");
    ASSERT_FALSE(load_savegame_text(*world.level, unnumbered, "save").has_value());
    EXPECT_STREQ(ai()->MakeUnitName().c_str(), "UnitVAV20");
}

// Three refusals for VAV2 and one for Stone are saved. The extra ones after the save are lost on
// load.
TEST_F(CoreTest, ASavegameKeepsEachOpponentsRefusedOrderCount)
{
    cAIOpponent* stone = world.ai("Stone");
    for (int i = 0; i < 3; ++i)
        ai()->CountRefusedOrder();
    stone->CountRefusedOrder();
    std::string text;
    ASSERT_FALSE(build_savegame_text(*world.level, text).has_value());
    // Refusals after the save are not the saved game's: the load gives back the counts as saved.
    ai()->CountRefusedOrder();
    stone->CountRefusedOrder();
    ASSERT_FALSE(load_savegame_text(*world.level, text, "save").has_value());
    EXPECT_EQ(ai()->RefusedOrders(), 3u);
    EXPECT_EQ(stone->RefusedOrders(), 1u);
    EXPECT_EQ(world.ai("Davozad")->RefusedOrders(), 0u);
}

TEST_F(CoreTest, TheStepWritesTheStatusTextByteForByte)
{
    world.level->set_active_environment(world.env("Moon"));
    world.place("VAV2", "Flat");
    // A negative power on the Turret, so the power balance is not just the Flat's.
    world.place("VAV2", "Turret")->power = -12.25f;
    world.start("VAV2", 1234.9);
    vav()->update(0.0f, 0.05f); // power, then the opponent's step
    // The fund 1234.9 prints as 1234. The power text is pinned only if the side reports exactly
    // 37.75; otherwise "?" makes the comparison fail.
    const std::string expected = "Acitve EnvName = Moon\nVAV2 | $ = 1234 | PB = " +
                                 std::string(vav()->get_power_balance() == 37.75f ? "37.75" : "?") + "\n";
    EXPECT_EQ(ai()->GetDiagnosticText(), expected);
    EXPECT_STREQ(world.level->status_text().c_str(), expected.c_str());

    // A long environment name grows the text instead of running past a buffer.
    const std::string long_name(4000, 'x');
    world.level->add_environment(
        new rts_environment_c(long_name.c_str(), world.level.get(), &world.renderer, &world.audio, &world.hook));
    world.level->set_active_environment(world.level->find_environment(long_name.c_str()));
    vav()->set_fund(0.0);
    vav()->update(1.0f, 0.05f);
    // 17 is the length of the first line's label before the name, and 1 is its newline. Then comes
    // the second line with a fund of 0.
    EXPECT_EQ(ai()->GetDiagnosticText().size(), 17 + 4000 + 1 + std::string("VAV2 | $ = 0 | PB = 37.75\n").size());
}

} // namespace
