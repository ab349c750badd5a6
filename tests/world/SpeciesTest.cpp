// Sides and what their SPECIES files define: every keyword of the side, object class, character,
// invention class and invention files; research, refunds and the power factor; inventions applied to
// prototypes and living objects; the computer opponent's rhythm; the level's "AddSpecies" and
// "AddObject"; and the refusal to remove what is still in use.
#include <gtest/gtest.h>

#include <string>

#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/objects/GeomObject.h"
#include "script/loader/ScriptParameters.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/behaviour/Behaviour.h"
#include "world/environment/Environment.h"
#include "world/hooks/GameHooks.h"
#include "world/level/CutScene.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

using namespace brktest;

namespace {

// Each scalar keyword gets its own value so the first test can tell the fields apart, e.g.
// ResearchEfficiency 10 pays 10 per second against Plates' Cost 30. Every list adds a Spare and
// then removes it in another letter case ("spare", "SPARE"), which leaves one character, one
// object class and two invention classes.
const char* kSpecies =
    "SPECIES\n"
    "Color {0.1 0.2 0.3}\n"
    "Pointer shape.ase\nCursor shape.ase\nSelection shape.ase\nHighlight shape.ase\n"
    "DistanceAttackWeight 0.5\nPriorityAttackWeight 0.6\nMassDensity 1000\n"
    "HydrogeniumQuality 1\nFerrumQuality 2\nUraniumQuality 3\nPlumbumQuality 4\n"
    "HarvestEfficiency 5\nProductionEfficiency 6\nResearchEfficiency 10\nRepairEfficiency 8\n"
    "ShockWaveRange 9\nSensorRange 12\n"
    "MissileShieldFactor 0.5\nLaserShieldFactor 0.25\nRandomShieldFactor 2\nRandomShieldProbability 3\n"
    "StaticForceFactor 0.7\nKineticForceFactor 0.8\nRandomForceFactor 1.5\nRandomForceProbability 2\n"
    "RefundRatio 0.1\nRetailRatio 0.2\nRepairRatio 0.3\nPowerSavingEfficiency 0.4\n"
    "AddCharacter Captain captain.chr\n"
    "AddCharacter Spare captain.chr\n"
    "RemoveCharacter spare\n"
    "AddObjectClass Tanks tanks.cls\n"
    "AddObjectClass Spare tanks.cls\n"
    "RemoveObjectClass SPARE\n"
    "AddInventionClass Armour armour.icl\n"
    "AddInventionClass Engines engines.icl\n"
    "AddInventionClass Spare engines.icl\n"
    "RemoveInventionClass spare\n";

// Priority 2 is the value class.cmd raises to 5 and class_back.cmd brings back. Objects, requests
// and acknowledges each add and remove a Spare, so one of each remains.
const char* kClass = "OBJECT_CLASS\n"
                     "Priority 2\n"
                     "AddObject Tank tank.obj\n"
                     "AddObject Spare tank.obj\n"
                     "RemoveObject spare\n"
                     "AddRequest Ready ready.wav\n"
                     "AddRequest Spare ready.wav\n"
                     "RemoveRequest spare\n"
                     "AddAcknowledge Yes yes.wav\n"
                     "AddAcknowledge Spare yes.wav\n"
                     "RemoveAcknowledge spare\n";

// Hello's text is thirty characters, so its duration is 1 + 30 / 15 = 3. Long takes its length
// from the four characters of TIME instead of from "x". The Spare speech is removed, leaving two.
// Both characters of kSpecies load this file, so hello.ogg is opened twice.
const char* kCharacter = "CHARACTER\n"
                         "Nickname \"The captain\"\n"
                         "Icon shape.ase\n"
                         "AddSpeech Hello \"Thirty characters of speech ok\" AUDIO=hello.ogg\n"
                         "AddSpeech Long \"x\" TIME=\"abcd\"\n"
                         "AddSpeech Spare \"y\"\n"
                         "RemoveSpeech spare\n";

// Plates and Heavy stay in one class, which the research test uses to show that once Plates is
// researched, applying Heavy changes nothing.
const char* kArmourClass = "INVENTION_CLASS\n"
                           "AddInvention Plates plates.inv\n"
                           "AddInvention Heavy heavy.inv\n"
                           "AddInvention Spare plates.inv\n"
                           "RemoveInvention spare\n";

// Each script has a RESTORE partner that undoes it: MassDensity 1000→3000, Priority 2→5, Armor
// 1→9. CLASS= is kept as written in each script: "tanks" becomes the class filter and "Tanks" the
// object class filter. CLONE=1 makes the object script reach living clones as well as the
// prototype.
const char* kPlates = "INVENTION\n"
                      "Nickname \"Armour plates\"\n"
                      "Description \"Thicker hulls\"\n"
                      "SpeciesScript species.cmd RESTORE=species_back.cmd\n"
                      "ObjectClassScript class.cmd RESTORE=class_back.cmd CLASS=tanks\n"
                      "ObjectScript object.cmd RESTORE=object_back.cmd CLASS=Tanks TYPE=tank CLONE=1\n"
                      "Icon shape.ase\n"
                      "Cost 30\n";

// Builds an in-memory file tree with two sides, Red under "red\" and Blue under "blue\", plus a
// level that adds both, the side-less Rock and the environment Field; each test loads from these
// files, never from disk.
class SpeciesTest : public ::testing::Test {
protected:
    SpeciesTest()
    {
        startup::register_all();
        files.Add("red\\red.spc", kSpecies);
        // A bare ASE header is enough for a shape to load; the four side cursors and both icons
        // share it.
        files.Add("red\\shape.ase", "*3DSMAX_ASCIIEXPORT\t200\n");
        files.Add("red\\captain.chr", kCharacter);
        files.Add("red\\tanks.cls", kClass);
        // PowerConsumption 10 is the demand each placed Red tank brings to the power test.
        files.Add("red\\tank.obj", "OBJECT\nArmor 1\nCost 100\nPowerConsumption 10\n");
        files.Add("red\\armour.icl", kArmourClass);
        // Turbo (Cost 50, empty script) finishes after five one-second steps at efficiency 10 and
        // changes nothing when applied.
        files.Add("red\\engines.icl", "INVENTION_CLASS\nAddInvention Turbo turbo.inv\n");
        files.Add("red\\plates.inv", kPlates);
        files.Add("red\\heavy.inv", "INVENTION\nCost 20\nSpeciesScript species.cmd\n");
        files.Add("red\\turbo.inv", "INVENTION\nCost 50\nObjectScript empty.cmd\n");
        files.Add("red\\empty.cmd", "");
        files.Add("red\\species.cmd", "MassDensity 3000\n");
        files.Add("red\\species_back.cmd", "MassDensity 1000\n");
        files.Add("red\\class.cmd", "Priority 5\n");
        files.Add("red\\class_back.cmd", "Priority 2\n");
        files.Add("red\\object.cmd", "Armor 9\n");
        files.Add("red\\object_back.cmd", "Armor 1\n");
        // Blue's class sets no Priority, so it reads 0; the clone test uses that to show Red's
        // class script leaves Blue alone.
        files.Add("blue\\blue.spc", "SPECIES\nAddObjectClass Tanks tanks.cls\n");
        files.Add("blue\\tanks.cls", "OBJECT_CLASS\nAddObject Tank tank.obj\n");
        files.Add("blue\\tank.obj", "OBJECT\nArmor 1\n");
        files.Add("rock.obj", "OBJECT\nResource FERRUM\n");
        files.Add("level.lay",
                  "LAYOUT\nSfxVolume 0\nSpeechVolume 0\nAddSpecies Red red\\red.spc\nAddSpecies Blue blue\\blue.spc\n"
                  "AddObject Rock rock.obj\nAddEnvironment Field field.env\n");
        files.Add("field.env", "ENVIRONMENT\n");
        // "Colour" is not the keyword "Color", and "AddTank" is no class keyword; both files exist
        // only to raise "Unknown command!".
        files.Add("bad.spc", "SPECIES\nColour {1 1 1}\n");
        files.Add("bad.cls", "OBJECT_CLASS\nAddTank T tank.obj\n");
    }
    // The current directory and the AI maker are process-wide, so both go back to the root and to
    // null before the next test.
    ~SpeciesTest() override
    {
        FileShell::SetCurrentDirectory("\\");
        world_hooks::register_ai_maker(nullptr);
    }

    void load_level() { level.load("level.lay"); }
    rts_species_c* red() const { return level.find_species("Red"); }
    rts_species_c* blue() const { return level.find_species("Blue"); }
    rts_environment_c* field() const { return level.find_environment("Field"); }
    // Returns the prototype held by the class, not a living object; place() makes living ones.
    rts_object_c* red_tank() const { return red()->find_object_class("Tanks")->find_object("Tank"); }

    // A living clone of a prototype in the field.
    rts_object_c* place(rts_object_c* prototype)
    {
        // The clone lives in Field until removed; the last test removes and releases both clones
        // before species and objects can go.
        rts_object_c* o = prototype->clone();
        field()->add_object(o);
        return o;
    }

    CMemoryFileProvider files;
    // Collects warning text; the last test reads it after each removal command.
    ErrorCapture warnings;
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    // The level draws and plays through the recording fakes; the null hooks leave it unconnected
    // to any network role.
    rts_layout_c level{"L", &renderer, &audio, nullptr, nullptr, nullptr, ""};
};

// Counts the steps it is given.
class CountingAI : public cAI {
public:
    // Records the time value passed to each step, which the opponent test checks against multiples
    // of 1/3.
    void Update(float time) override { times().push_back(time); }
    static std::vector<float>& times()
    {
        // Shared by every instance and every test, so the opponent test clears it first.
        static std::vector<float> t;
        return t;
    }
    // Matches the signature register_ai_maker takes; it builds a fresh CountingAI for each call.
    static cAI* make(rts_layout_c*, rts_species_c*) { return new CountingAI(); }
};

} // namespace

TEST_F(SpeciesTest, ASpeciesFileLoadsWithEveryKeywordAndItsClassCharacterAndInventionFiles)
{
    load_level();
    rts_species_c* side = red();
    EXPECT_EQ(side->color, CVector3(0.1f, 0.2f, 0.3f));
    EXPECT_NE(side->get_pointer_shape(), nullptr);
    EXPECT_NE(side->get_cursor_shape(), nullptr);
    EXPECT_NE(side->get_selection_shape(), nullptr);
    EXPECT_NE(side->get_highlight_shape(), nullptr);
    // Same order as the keywords in kSpecies; the index in the failure text points to the
    // mismatched field.
    const float expected[] = {0.5f, 0.6f,  1000, 1, 2,    3,    4,    5, 6,    10,   8,    9,   12,
                              0.5f, 0.25f, 2,    3, 0.7f, 0.8f, 1.5f, 2, 0.1f, 0.2f, 0.3f, 0.4f};
    const float actual[] = {side->distance_attack_weight,
                            side->priority_attack_weight,
                            side->mass_density,
                            side->hydrogenium_quality,
                            side->ferrum_quality,
                            side->uranium_quality,
                            side->plumbum_quality,
                            side->harvest_efficiency,
                            side->production_efficiency,
                            side->research_efficiency,
                            side->repair_efficiency,
                            side->shock_wave_range,
                            side->sensor_range,
                            side->missile_shield_factor,
                            side->laser_shield_factor,
                            side->random_shield_factor,
                            side->random_shield_probability,
                            side->static_force_factor,
                            side->kinetic_force_factor,
                            side->random_force_factor,
                            side->random_force_probability,
                            side->refund_ratio,
                            side->retail_ratio,
                            side->repair_ratio,
                            side->power_saving_efficiency};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "value " << i;

    // Lists, with the removed members gone.
    ASSERT_EQ(side->characters().size(), 1u);
    // The Spare class is gone, leaving only Tanks.
    ASSERT_EQ(side->object_classes().size(), 1u);
    ASSERT_EQ(side->invention_classes().size(), 2u);
    // "CAPTAIN" finds "Captain": name lookups ignore case.
    rts_character_c* captain = side->find_character("CAPTAIN");
    EXPECT_STREQ(captain->nickname.c_str(), "The captain");
    EXPECT_NE(captain->get_icon(), nullptr);
    ASSERT_EQ(captain->speeches().get_count(), 2u);
    EXPECT_FLOAT_EQ(captain->speeches().find("Hello")->get_duration(), 3.0f);                  // 1 + 30 / 15
    EXPECT_FLOAT_EQ(captain->speeches().find("Long")->get_duration(), 1.0f + 4 * 0.06666667f); // TIME's text
    // Each blank-line break adds a second.
    EXPECT_FLOAT_EQ(rts_speech_duration("ab\n\ncd\n\ne"), 3.0f + 9 * 0.06666667f);
    EXPECT_EQ(audio.log.count("CreateOggStream(\"hello.ogg\""), 2); // Captain and the removed Spare

    // Lowercase "tanks" finds the class added as "Tanks"; get_class_name below still returns the
    // spelling from AddObjectClass.
    rts_object_class_c* tanks = side->find_object_class("tanks");
    EXPECT_FLOAT_EQ(tanks->priority, 2.0f);
    EXPECT_EQ(tanks->get_object_count(), 1u);
    EXPECT_EQ(tanks->requests().get_count(), 1u);
    EXPECT_EQ(tanks->acknowledges().get_count(), 1u);
    rts_object_c* tank = red_tank();
    EXPECT_EQ(tank->get_species(), side);
    EXPECT_EQ(tank->get_object_class(), tanks);
    EXPECT_STREQ(tank->get_class_name(), "Tanks");
    EXPECT_STREQ(tank->get_species_name(), "Red");
    // The object reports its class's priority, 2.
    EXPECT_FLOAT_EQ(tank->get_priority(), 2.0f);

    rts_invention_class_c* armour = side->find_invention_class("Armour");
    ASSERT_EQ(armour->inventions().size(), 2u);
    rts_invention_c* plates = armour->find_invention("plates");
    EXPECT_STREQ(plates->get_name(), "Armour plates");
    EXPECT_STREQ(plates->description.c_str(), "Thicker hulls");
    EXPECT_FLOAT_EQ(plates->cost, 30.0f);
    EXPECT_STREQ(plates->get_class_filter().c_str(), "tanks");
    EXPECT_STREQ(plates->get_object_class_filter().c_str(), "Tanks");
    EXPECT_STREQ(plates->get_type_filter().c_str(), "tank");
    EXPECT_TRUE(plates->get_clone());
    EXPECT_NE(plates->get_icon(), nullptr);
    // A side-level find_invention searches every invention class, here finding Turbo in Engines.
    EXPECT_EQ(side->find_invention("Turbo")->get_invention_class(), side->find_invention_class("Engines"));
    EXPECT_EQ(side->find_invention_by_id(plates->get_id()), plates);

    // The level's own prototypes and lookups.
    EXPECT_EQ(level.find_object("rock")->resource_kind, RESOURCE_FERRUM);
    // With no side, the species name reads "(None)" and the distance attack weight falls back to
    // 1.
    EXPECT_EQ(level.find_object("rock")->get_species(), nullptr);
    EXPECT_STREQ(level.find_object("rock")->get_species_name(), "(None)");
    EXPECT_FLOAT_EQ(level.find_object("rock")->get_distance_attack_weight(), 1.0f);
}

TEST_F(SpeciesTest, UnknownKeywordsAndMissingNamesAreFatal)
{
    load_level();
    rts_species_c* side = red();
    // Loading a bad file into a side that is already built is still fatal; EXPECT_FATAL checks the
    // channel "RTS" and the message.
    EXPECT_FATAL(side->load_block("bad.spc"), "RTS", "Unknown command!");
    EXPECT_FATAL(side->find_object_class("Boats"), "RTS", "Could not find object class!");
    EXPECT_FATAL(side->find_character("Cook"), "RTS", "Could not find character!");
    EXPECT_FATAL(side->find_invention_class("Magic"), "RTS", "Could not find invention class!");
    EXPECT_FATAL(side->find_invention_class("Armour")->find_invention("Magic"), "RTS", "Could not find invention!");
    EXPECT_FATAL(side->find_object_class("Tanks")->load_block("bad.cls"), "RTS", "Unknown command!");
    EXPECT_FATAL(side->find_object_class("Tanks")->find_object("Boat"), "RTS", "Could not find object!");
    // The other files of a side go through the same loop.
    files.Add("bad.chr", "CHARACTER\nName X\n");
    files.Add("bad.icl", "INVENTION_CLASS\nAddIdea X x.inv\n");
    files.Add("bad.inv", "INVENTION\nPrice 3\n");
    EXPECT_FATAL(side->find_character("Captain")->load_block("bad.chr"), "RTS", "Unknown command!");
    EXPECT_FATAL(side->find_invention_class("Armour")->load_block("bad.icl"), "RTS", "Unknown command!");
    EXPECT_FATAL(side->find_invention("Plates")->load_block("bad.inv"), "RTS", "Unknown command!");
    EXPECT_FATAL(side->find_character("Captain")->speeches().find("Nobody"), "RTS", "Could not find speech!");
}

TEST_F(SpeciesTest, OnlyTheHeadOfTheResearchQueueAdvancesAndTerminatingRefundsWhatWasPaid)
{
    load_level();
    rts_species_c* side = red();
    rts_invention_c* plates = side->find_invention("Plates");
    rts_invention_c* turbo = side->find_invention("Turbo");
    rts_invention_c* heavy = side->find_invention("Heavy");
    side->set_fund(1000.0);

    // The options list is still empty, so starting is ignored and the queue stays empty.
    side->start_research(plates, true); // not among the options: nothing
    EXPECT_EQ(side->get_research_count(), 0u);
    // The null entry adds nothing; the two classes yield two options.
    side->collect_research_options(
        {side->find_invention_class("Armour"), side->find_invention_class("Engines"), nullptr});
    ASSERT_EQ(side->research_options().size(), 2u);
    side->start_research(plates, true);
    // Starting an invention already queued is ignored, so the count stays 2.
    side->start_research(plates, true); // once only
    side->start_research(turbo, true);
    ASSERT_EQ(side->get_research_count(), 2u);

    // With a one-second step at efficiency 10, the head entry gets 10 and the second entry
    // nothing; the fund drops 1000→990 and Plates stands at 10/30.
    side->update(0.0f, 1.0f); // research efficiency 10 per second
    EXPECT_DOUBLE_EQ(side->research_spent()[0], 10.0);
    EXPECT_DOUBLE_EQ(side->research_spent()[1], 0.0);
    EXPECT_DOUBLE_EQ(side->get_fund(), 990.0);
    EXPECT_FLOAT_EQ(side->get_research_progress(plates), 10.0f / 30.0f);
    // Without an argument, progress is that of the queue's head.
    EXPECT_FLOAT_EQ(side->get_research_progress(), 10.0f / 30.0f);

    // Terminating refunds exactly what was paid for the entry.
    side->terminate_research(plates, true);
    EXPECT_DOUBLE_EQ(side->get_fund(), 1000.0);
    ASSERT_EQ(side->get_research_count(), 1u);
    EXPECT_EQ(side->research_queue()[0], turbo);

    // Too little money: nothing paid this tick.
    side->set_fund(5.0);
    side->update(0.05f, 1.0f);
    EXPECT_DOUBLE_EQ(side->research_spent()[0], 0.0);
    side->set_fund(1000.0);
    // Five one-second steps pay 5 × 10 = 50, Turbo's cost, so the fund ends at 1000 − 50 = 950.
    for (int i = 0; i < 5; ++i)
        side->update(0.1f, 1.0f);
    EXPECT_TRUE(turbo->is_researched()); // its script is empty: applying changes nothing
    EXPECT_EQ(side->get_research_count(), 0u);
    EXPECT_DOUBLE_EQ(side->get_fund(), 950.0);

    // Applying a second invention of a researched class does nothing.
    side->start_research(plates, true);
    side->set_fund(1000.0);
    // Three one-second steps pay 30, Plates' cost, which also runs species.cmd and sets
    // MassDensity to 3000.
    for (int i = 0; i < 3; ++i)
        side->update(0.2f, 1.0f);
    EXPECT_TRUE(plates->is_researched());
    const float density = side->mass_density;
    // Heavy shares Plates' class, so apply neither marks it researched nor runs its script;
    // mass_density stays 3000.
    heavy->apply();
    EXPECT_FALSE(heavy->is_researched());
    EXPECT_FLOAT_EQ(side->mass_density, density);

    // The fund stays within its bounds.
    side->set_fund(-5.0);
    EXPECT_DOUBLE_EQ(side->get_fund(), 0.0);
    side->set_fund(2e9);
    EXPECT_DOUBLE_EQ(side->get_fund(), 1e9);
}

TEST_F(SpeciesTest, ResearchCommandsRunAndAreSentAsTheHookSays)
{
    // A client-mode hook records what would be sent instead of sending it.
    RecordingHook client(hook_mode_e::client);
    // A side built directly, with no level file loaded, still takes commands through
    // execute_command.
    rts_species_c side("Green", &level, &renderer, &audio, &client);
    files.Add("green.icl", "INVENTION_CLASS\nAddInvention Idea idea.inv\n");
    files.Add("idea.inv", "INVENTION\nCost 10\n");
    ASSERT_TRUE(side.execute_command("AddInventionClass Ideas green.icl"));
    rts_invention_c* idea = side.find_invention("Idea");
    side.collect_research_options({idea->get_invention_class()});
    // The true flag asks for the command to be sent; as a client the side does not queue it
    // locally.
    side.start_research(idea, true); // a client only sends
    EXPECT_EQ(side.get_research_count(), 0u);
    // The false flag stands for the returning message, which is run and queues the entry.
    side.start_research(idea, false); // the message back runs
    EXPECT_EQ(side.get_research_count(), 1u);
}

TEST_F(SpeciesTest, SupplyBelowConsumptionScalesEveryEfficiency)
{
    load_level();
    rts_species_c* side = red();
    // With no saving, the full 10 of consumption counts.
    side->power_saving_efficiency = 0.0f;
    rts_object_c* consumer = place(red_tank()); // PowerConsumption 10
    rts_object_c* generator = place(red_tank());
    // A positive power value makes this clone a supplier of 5 instead of a consumer.
    generator->power = 5.0f;
    place(level.find_object("Rock"))->power = 100.0f; // no side: counts for nobody
    // One update gathers supply and consumption over the side's living objects; Rock's 100 belongs
    // to no side and is left out.
    side->update(0.0f, 0.05f);
    EXPECT_FLOAT_EQ(side->get_power_supply(), 5.0f);
    EXPECT_FLOAT_EQ(side->get_power_consumption(), 10.0f);
    EXPECT_FLOAT_EQ(side->get_power_balance(), -5.0f);
    // Factor = supply / consumption = 5 / 10 = 0.5. Every efficiency is its file value times the
    // factor: 5→2.5, 6→3, 10→5, 8→4, and a sensor range of 12→6.
    EXPECT_FLOAT_EQ(side->get_power_factor(), 0.5f);
    EXPECT_FLOAT_EQ(side->get_harvest_efficiency(), 2.5f);
    EXPECT_FLOAT_EQ(side->get_production_efficiency(), 3.0f);
    EXPECT_FLOAT_EQ(side->get_research_efficiency(), 5.0f);
    EXPECT_FLOAT_EQ(side->get_repair_efficiency(), 4.0f);
    EXPECT_FLOAT_EQ(side->get_sensor_range(), 6.0f);
    // Power saving lowers the consumption that counts.
    side->power_saving_efficiency = 0.5f;
    // Saving halves the counted consumption to 5, so 5 / 5 gives 1; the factor is read again
    // without another update.
    EXPECT_FLOAT_EQ(side->get_power_factor(), 1.0f);
    consumer->power = -10.0f;
}

TEST_F(SpeciesTest, CloneChangesTheOwnSidesLivingObjectsOnlyAndRestoreTakesItBack)
{
    load_level();
    rts_species_c* side = red();
    rts_object_c* own = place(red_tank());
    rts_object_c* other = place(blue()->find_object_class("Tanks")->find_object("Tank"));
    rts_invention_c* plates = side->find_invention("Plates");
    // Apply runs all three scripts: the side's density, the class's priority, the prototype's
    // armor and, because of CLONE=1, the armor of Red's living clone.
    plates->apply();
    EXPECT_TRUE(plates->is_researched());
    EXPECT_FLOAT_EQ(side->mass_density, 3000.0f);
    EXPECT_FLOAT_EQ(side->find_object_class("Tanks")->priority, 5.0f);
    EXPECT_FLOAT_EQ(red_tank()->armor, 9.0f);
    EXPECT_FLOAT_EQ(own->armor, 9.0f);
    // Blue's clone keeps Armor 1 and Blue's class keeps priority 0: the scripts stay inside the
    // side that owns the invention.
    EXPECT_FLOAT_EQ(other->armor, 1.0f);
    EXPECT_FLOAT_EQ(blue()->find_object_class("Tanks")->priority, 0.0f);

    // Revoke runs the RESTORE scripts, taking every value back to 1000, 2 and 1.
    plates->revoke();
    EXPECT_FALSE(plates->is_researched());
    EXPECT_FLOAT_EQ(side->mass_density, 1000.0f);
    EXPECT_FLOAT_EQ(side->find_object_class("Tanks")->priority, 2.0f);
    EXPECT_FLOAT_EQ(own->armor, 1.0f);
    // The stored script runs again.
    plates->apply();
    EXPECT_FLOAT_EQ(own->armor, 9.0f);
}

// An invention whose script files are absent reads them as empty: it loads, applies and revokes without
// a report and without changing anything.
TEST_F(SpeciesTest, AnInventionNamingAbsentScriptsLoadsAndAppliesWithoutChange)
{
    files.Add("ghost.inv", "INVENTION\nCost 5\nObjectScript nowhere.cmd RESTORE=gone.cmd CLONE=1\n"
                           "ObjectClassScript missing.cmd\nSpeciesScript absent.cmd\n");
    files.Add("ghosts.icl", "INVENTION_CLASS\nAddInvention Ghost ghost.inv\n");
    load_level();
    rts_species_c* side = red();
    // An invention class can still be added by command after the level has loaded.
    ASSERT_TRUE(side->execute_command("AddInventionClass Ghosts ghosts.icl"));
    rts_object_c* own = place(red_tank());
    const float priority = side->find_object_class("Tanks")->priority;
    const float mass_density = side->mass_density;
    rts_invention_c* ghost = side->find_invention("Ghost");
    ASSERT_NE(ghost, nullptr);
    ghost->apply();
    EXPECT_TRUE(ghost->is_researched());
    EXPECT_FLOAT_EQ(red_tank()->armor, 1.0f);
    EXPECT_FLOAT_EQ(own->armor, 1.0f);
    EXPECT_FLOAT_EQ(side->find_object_class("Tanks")->priority, priority);
    EXPECT_FLOAT_EQ(side->mass_density, mass_density);
    ghost->revoke();
    EXPECT_FALSE(ghost->is_researched());
    EXPECT_FLOAT_EQ(own->armor, 1.0f);
}

TEST_F(SpeciesTest, AOneSecondFrameRunsTheOpponentThreeTimesAndNoneDuringACutScene)
{
    CountingAI::times().clear();
    // The maker must be registered before the side is built, so that the side gets a CountingAI.
    world_hooks::register_ai_maker(&CountingAI::make);
    LevelManagerScope managers;
    rts_species_c* side = new rts_species_c("Solo", &level);
    level.add_species(side);
    // Opponent ticks are 1/3 s apart. This frame gives the tick at 0 only.
    level.update(0.0f, 0.5f); // the tick at 0; a frame's step counts from the next frame on
    EXPECT_EQ(CountingAI::times(), (std::vector<float>{0.0f}));
    // Up to 0.5 only the tick at 1/3 fits, giving two steps.
    level.update(0.5f, 1.0f); // ticks up to 0.5
    EXPECT_EQ(CountingAI::times().size(), 2u);
    // The ticks after 0.5 up to 1.5 are 2/3, 1 and 4/3, so three more steps make five.
    level.update(1.5f, 1.0f); // a one-second frame: ticks after 0.5 up to 1.5
    ASSERT_EQ(CountingAI::times().size(), 5u);
    EXPECT_FLOAT_EQ(CountingAI::times()[1], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(CountingAI::times()[2], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(CountingAI::times()[4], 4.0f / 3.0f);

    // The opponent's own time stands still during a cut scene.
    level.execute_command("AddCutScene Intro intro.sss");
    level.set_active_cut_scene(level.find_cut_scene("Intro"));
    // While a cut scene is active, no step runs and the opponent's own time does not advance.
    side->update(3.0f, 0.05f);
    EXPECT_EQ(CountingAI::times().size(), 5u);
    level.set_active_cut_scene(nullptr);
    // Once the cut scene ends, only one step runs, at 5/3, the next one after 4/3.
    side->update(3.4f, 0.05f);
    ASSERT_EQ(CountingAI::times().size(), 6u);
    EXPECT_FLOAT_EQ(CountingAI::times().back(), 5.0f / 3.0f);
}

TEST_F(SpeciesTest, WhatIsStillInUseIsNotRemoved)
{
    load_level();
    rts_object_c* tank = place(red_tank());
    rts_object_c* rock = place(level.find_object("Rock"));

    struct case_t {
        const char* line;
        const char* location;
    };
    // Each command still returns true, but because living clones remain it only warns and names
    // the item it kept.
    const case_t cases[] = {{"RemoveObject Rock", "Rock"}, {"RemoveSpecies Red", "Red"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        warnings.Clear();
        ASSERT_TRUE(level.execute_command(c.line));
        EXPECT_NE(warnings.Text().find("still in use, not removed!"), std::string::npos);
        EXPECT_NE(warnings.Text().find(c.location), std::string::npos);
    }
    EXPECT_NE(level.find_object("Rock"), nullptr);
    EXPECT_EQ(level.species().size(), 2u);

    warnings.Clear();
    // The living tank holds its class, so Tanks stays and only the warning appears.
    ASSERT_TRUE(red()->execute_command("RemoveObjectClass Tanks"));
    EXPECT_NE(warnings.Text().find("Tanks"), std::string::npos);
    EXPECT_EQ(red()->object_classes().size(), 1u);

    // A research entry holds its invention and class.
    red()->collect_research_options({red()->find_invention_class("Armour")});
    // The queued Heavy holds Armour, so removing that class warns and leaves both invention
    // classes.
    red()->start_research(red()->find_invention("Heavy"), true);
    warnings.Clear();
    ASSERT_TRUE(red()->execute_command("RemoveInventionClass Armour"));
    EXPECT_NE(warnings.Text().find("Armour"), std::string::npos);
    EXPECT_EQ(red()->invention_classes().size(), 2u);

    // A character or speech in the level's announcement queue.
    rts_character_c* captain = red()->find_character("Captain");
    // The announcement holds both the character and the speech. Each removal warns, so Captain and
    // Hello stay until the queue is cleared.
    level.add_announcement(captain, captain->speeches().find("Hello"));
    warnings.Clear();
    ASSERT_TRUE(red()->execute_command("RemoveCharacter Captain"));
    ASSERT_TRUE(captain->execute_command("RemoveSpeech Hello"));
    EXPECT_NE(warnings.Text().find("Captain"), std::string::npos);
    EXPECT_NE(warnings.Text().find("Hello"), std::string::npos);
    EXPECT_EQ(red()->characters().size(), 1u);
    EXPECT_EQ(captain->speeches().get_count(), 2u);
    level.clear_announcements();
    ASSERT_TRUE(captain->execute_command("RemoveSpeech Hello"));
    EXPECT_EQ(captain->speeches().get_count(), 1u);

    // A request an environment is about to say.
    rts_object_class_c* tanks = red()->find_object_class("Tanks");
    level.set_active_environment(field());
    // A request queued in the active environment's speech queue holds it. The removal goes through
    // CScriptParameters and execute, warns, and leaves one request.
    field()->play_speech(tanks->requests().find("Ready"));
    ASSERT_EQ(field()->speech_queue().size(), 1u);
    CScriptParameters remove_request;
    remove_request.ParseCommand("RemoveRequest Ready");
    warnings.Clear();
    ASSERT_TRUE(tanks->execute(remove_request));
    EXPECT_NE(warnings.Text().find("Ready"), std::string::npos);
    EXPECT_EQ(tanks->requests().get_count(), 1u);
    level.set_active_environment(nullptr);

    // A portal link into an environment holds it.
    auto* second = new rts_environment_c("Far", &level, &renderer, nullptr, nullptr);
    level.add_environment(second);
    // The tank's portal link into Far holds that environment. Once the link is cleared, Far goes
    // and Field stays.
    tank->get_behaviour()->set_portal_link(nullptr, second);
    warnings.Clear();
    ASSERT_TRUE(level.execute_command("RemoveEnvironment Far"));
    EXPECT_NE(warnings.Text().find("Far"), std::string::npos);
    EXPECT_EQ(level.environments().size(), 2u);
    tank->get_behaviour()->set_portal_link(nullptr, nullptr);
    ASSERT_TRUE(level.execute_command("RemoveEnvironment Far"));
    EXPECT_EQ(level.environments().size(), 1u);

    // Once the objects are gone, everything goes.
    field()->remove_object(tank);
    tank->release();
    field()->remove_object(rock);
    rock->release();
    warnings.Clear();
    ASSERT_TRUE(level.execute_command("RemoveObject Rock"));
    ASSERT_TRUE(level.execute_command("RemoveSpecies Red"));
    EXPECT_EQ(warnings.Text(), "");
    EXPECT_EQ(level.species().size(), 1u);
}
