// The callbacks that look at what the player sees and does: the highlight value, the selection and
// counts of the active environment, the objective, the sell and repair switches, the camera and the
// cursor, the player's uses of the HUD; and their neutral answers before anything is active.

#include <cmath>
#include <string>
#include <vector>

#include "tests/levelmanager/SidesLevel.h"
#include "world/body/PhysicalBody.h"
#include "world/level/Savegame.h"

using lmtest::SidesLevel;

namespace {

const char* kInterfaceDeclarations =
    "external void HiglightOff();\n"
    "external void ErrorLog(string text);\n"
    "external void GetCameraDirection(float& x, float& y, float& z);\n"
    "external void GetTargetPosition(float& x, float& y, float& z);\n"
    "external void GetFirstS3Postion(float& x, float& y, float& z);\n"
    "external void UnselectAll();\n"
    "external long IsHiglight();\n"
    "external long IsAnyInv();\n"
    "external long IsS5Tema1();\n"
    "external long CountMovingUnitType(string type);\n"
    "external long CountSelectedUnitsByType(string type);\n"
    "external void SelectObjective(long objective);\n"
    "external void BlockSell();\n"
    "external void BlockRepair();\n"
    "external long GetSelectedUnitsNo();\n"
    "external float GetCursorDistance();\n"
    "external void GetCameraPosition(float& x, float& y, float& z);\n"
    "external string GetObjectUnderCursorName();\n"
    "external void MulIvCamMatrix(float x, float y, float z, float& rx, float& ry, float& rz);\n"
    "external float GetObjDistanceFromCammera(string name);\n"
    "external long CountInterfaceUses(string what);\n"
    "long n; long m; long k; float d; float e; string s; float x; float y; float z; long objective;\n"
    "float px; float py; float pz;\n";

class InterfaceCallbackTest : public ::testing::Test {
protected:
    // Runs the body once, after the outs x, y and z are set to 7.
    void Call(const std::string& body)
    {
        lv.Script(kInterfaceDeclarations, body);
        Preset();
        lv.Run();
    }
    void Preset()
    {
        for (const char* name : {"x", "y", "z"})
            lv.Global(name)->F() = 7.0f;
    }
    CVector3 Xyz() { return CVector3(lv.Float("x"), lv.Float("y"), lv.Float("z")); }
    void Activate()
    {
        lv.level.set_active_environment(lv.Env("Field"));
        lv.level.set_active_species(lv.Side("Green"));
    }

    SidesLevel lv;
};

void ExpectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(InterfaceCallbackTest, TheHighlightIsOnOnlyAtOneAndTheLogTextIsDropped)
{
    const struct {
        uint8_t value;
        int32_t answer;
    } table[] = {{0, 0}, {1, 1}, {2, 0}, {255, 0}};
    for (const auto& row : table) {
        Call("ErrorLog(\"whatever the script says\"); n = IsHiglight(); HiglightOff(); m = IsHiglight();");
        lv.level.set_highlight_value(row.value);
        lv.Run();
        EXPECT_EQ(lv.Long("n"), row.answer) << int(row.value);
        EXPECT_EQ(lv.Long("m"), 0) << int(row.value);
        EXPECT_EQ(lv.level.get_highlight_value(), 0) << int(row.value);
    }
}

// What the HUD's elements note of the player's actions reaches the script by name, in any letter case;
// a name it does not know answers 0.
TEST_F(InterfaceCallbackTest, TheInterfaceUsesAreCountedByName)
{
    lv.level.note_interface_use(rts_layout_c::INTERFACE_USE_PAUSE);
    lv.level.note_interface_use(rts_layout_c::INTERFACE_USE_PAUSE);
    lv.level.note_interface_use(rts_layout_c::INTERFACE_USE_RALLY);
    const struct {
        const char* name;
        int32_t count;
    } table[] = {{"Pause", 2},  {"pause", 2}, {"Rally", 1}, {"Toolbar", 0}, {"Radar", 0},
                 {"Places", 0}, {"Leave", 0}, {"Stop", 0},  {"Ralley", 0},  {"", 0}};
    for (const auto& row : table) {
        Call(std::string("n = CountInterfaceUses(\"") + row.name + "\");");
        EXPECT_EQ(lv.Long("n"), row.count) << row.name;
    }
}

TEST_F(InterfaceCallbackTest, BeforeAnythingIsActiveTheAnswersAreNeutralAndNoOutIsWritten)
{
    ASSERT_EQ(lv.level.get_active_environment(), nullptr);
    ASSERT_EQ(lv.level.get_active_species(), nullptr);
    lv.Populate("Field", {{"Green/Fighter/s5", "A"}});
    lv.Object("Field", "A")->state_flags |= OBJECT_STATE_SELECTED;
    const char* outs[] = {"GetCameraDirection(x, y, z);", "GetTargetPosition(x, y, z);", "GetFirstS3Postion(x, y, z);",
                          "GetCameraPosition(x, y, z);", "MulIvCamMatrix(1.0, 2.0, 3.0, x, y, z);"};
    for (const char* call : outs) {
        Call(call);
        EXPECT_EQ(Xyz(), CVector3(7.0f, 7.0f, 7.0f)) << call;
    }
    Call("UnselectAll(); n = GetSelectedUnitsNo() + CountSelectedUnitsByType(\"s5\") + CountMovingUnitType(\"s5\") + "
         "IsS5Tema1() + IsAnyInv() + 5; d = GetCursorDistance() + 1.0; s = GetObjectUnderCursorName(); "
         "e = GetObjDistanceFromCammera(\"A\");");
    EXPECT_EQ(lv.Long("n"), 5);
    EXPECT_EQ(lv.Float("d"), 1.0f);
    EXPECT_EQ(lv.Str("s"), "Null");
    EXPECT_EQ(lv.Float("e"), 1000000.0f);
    EXPECT_NE(lv.Object("Field", "A")->state_flags & OBJECT_STATE_SELECTED, 0u); // no environment to clear
}

TEST_F(InterfaceCallbackTest, TheSelectionIsCountedByTypeAndCleared)
{
    lv.Populate("Field", {{"Green/Fighter/s5", "A"},
                          {"Green/Fighter/s5", "B"},
                          {"Amber/Fighter/s5", "C"},
                          {"Green/Fighter/Dart", "D"},
                          {"Rock", "R"}});
    lv.Populate("Yard", {{"Green/Fighter/s5", "Y"}});
    for (const char* name : {"A", "C", "D", "R"})
        lv.Object("Field", name)->state_flags |= OBJECT_STATE_SELECTED;
    lv.Object("Yard", "Y")->state_flags |= OBJECT_STATE_SELECTED;
    Activate();
    Call("n = GetSelectedUnitsNo(); m = CountSelectedUnitsByType(\"S5\"); k = CountSelectedUnitsByType(\"rock\"); "
         "UnselectAll(); objective = GetSelectedUnitsNo();");
    EXPECT_EQ(lv.Long("n"), 4);         // every selected object of the active environment, the rock too
    EXPECT_EQ(lv.Long("m"), 2);         // A and C: the prototype's name in any case, any side
    EXPECT_EQ(lv.Long("k"), 0);         // the unit array holds only a side's objects
    EXPECT_EQ(lv.Long("objective"), 0); // cleared
    EXPECT_NE(lv.Object("Yard", "Y")->state_flags & OBJECT_STATE_SELECTED, 0u); // another environment's stays
}

TEST_F(InterfaceCallbackTest, MovingUnitsAndTeamOneS5UnitsAreCounted)
{
    rts_object_c* moving = lv.Place("Field", {"Green/Fighter/s5", "M1"}, CVector3(0.0f, 0.0f, 10.0f));
    lv.Place("Field", {"Amber/Fighter/S5", "M2"}, CVector3(3.0f, 0.0f, 0.0f));
    lv.Place("Field", {"Green/Fighter/Dart", "M3"}, CVector3(3.0f, 0.0f, 0.0f));
    rts_object_c* idle = lv.Place("Field", {"Green/Fighter/s5", "I1"});
    lv.Place("Yard", {"Green/Fighter/s5", "Y1"}, CVector3(3.0f, 0.0f, 0.0f));
    moving->team = 1;
    idle->team = 1;
    lv.Object("Field", "M2")->team = 2;
    lv.Object("Field", "M3")->team = 1;
    Activate();
    Call("n = CountMovingUnitType(\"s5\"); m = IsS5Tema1();");
    EXPECT_EQ(lv.Long("n"), 2); // M1 and M2; the idle one has arrived, Y1 is in another environment
    EXPECT_EQ(lv.Long("m"), 2); // M1 and I1
}

TEST_F(InterfaceCallbackTest, TheFirstS5ThatIsNotDestroyedGivesItsDestination)
{
    lv.Populate("Field", {{"Green/Fighter/Dart", "S3"}, {"Green/Fighter/s5", "Gone"}, {"Amber/Fighter/s5", "Next"}});
    lv.Object("Field", "S3")->get_body()->set_goal_point(CVector3(9.0f, 9.0f, 9.0f));
    lv.Object("Field", "Gone")->get_body()->set_goal_point(CVector3(8.0f, 8.0f, 8.0f));
    lv.Object("Field", "Gone")->state_flags |= OBJECT_STATE_DESTROYED;
    lv.Object("Field", "Next")->get_body()->set_goal_point(CVector3(1.0f, 2.0f, 3.0f));
    Activate();
    Call("GetFirstS3Postion(x, y, z);");
    EXPECT_EQ(Xyz(), CVector3(1.0f, 2.0f, 3.0f));

    // All destroyed, or none at all: the outs keep their values.
    lv.Object("Field", "Next")->state_flags |= OBJECT_STATE_DESTROYED;
    Preset();
    lv.Run();
    EXPECT_EQ(Xyz(), CVector3(7.0f, 7.0f, 7.0f));
    lv.level.set_active_environment(lv.Env("Yard"));
    lv.Run();
    EXPECT_EQ(Xyz(), CVector3(7.0f, 7.0f, 7.0f));
}

TEST_F(InterfaceCallbackTest, TheActiveSidesResearchedInventionClassesAreCounted)
{
    Activate();
    Call("n = IsAnyInv();");
    EXPECT_EQ(lv.Long("n"), 0);
    for (const char* name : {"Power", "Outburst"})
        lv.Side("Green")->find_invention_class(name)->find_invention("Idea")->set_researched(true);
    lv.Side("Amber")->find_invention_class("Shock")->find_invention("Idea")->set_researched(true);
    lv.Run();
    EXPECT_EQ(lv.Long("n"), 2);
    lv.level.set_active_species(lv.Side("Amber"));
    lv.Run();
    EXPECT_EQ(lv.Long("n"), 1);
}

TEST_F(InterfaceCallbackTest, SelectObjectiveSetsTheObjectiveTheLevelShowsAndSaves)
{
    lv.level.set_objectives(
        {CCountedString("Hold the gate"), CCountedString("Find the rock"), CCountedString("Go home")});
    lv.Script(kInterfaceDeclarations, "SelectObjective(objective);");
    const struct {
        int32_t objective;
        const char* text;
    } table[] = {{1, "Find the rock"}, {-1, "Go home"}, {-3, "Hold the gate"}, {3, ""}, {-4, ""}, {0, "Hold the gate"}};
    for (const auto& row : table) {
        lv.Global("objective")->L() = row.objective;
        lv.Run();
        EXPECT_EQ(lv.level.get_objective_index(), row.objective);
        EXPECT_STREQ(lv.level.get_current_objective().c_str(), row.text) << row.objective;
        std::string saved;
        ASSERT_FALSE(build_savegame_text(lv.level, saved).has_value());
        EXPECT_NE(saved.find("\r\nCurrentObjective " + std::to_string(row.objective) + "\r\n"), std::string::npos)
            << row.objective;
    }
}

TEST_F(InterfaceCallbackTest, BlockedSellingAndRepairingStayOffForEverySideAndEveryCommand)
{
    rts_object_c* works = lv.Place("Field", {"Green/Base/Works", "W"});
    rts_object_c* other = lv.Place("Field", {"Grey/Base/Works", "V"});
    works->set_energy(0.5f);
    ASSERT_TRUE(works->can_be_sold());
    ASSERT_TRUE(works->can_repair());

    Call("BlockRepair();");
    for (const auto& side : lv.level.species()) {
        EXPECT_TRUE(side->sell_allowed) << side->get_name().c_str();
        EXPECT_FALSE(side->repair_allowed) << side->get_name().c_str();
    }
    EXPECT_FALSE(works->can_repair());
    works->repair(true);  // the player's or the opponent's command
    works->repair(false); // a received one
    EXPECT_EQ(works->state_flags & OBJECT_STATE_REPAIRING, 0u);
    EXPECT_TRUE(works->can_be_sold());

    Call("BlockSell();");
    for (const auto& side : lv.level.species())
        EXPECT_FALSE(side->sell_allowed) << side->get_name().c_str();
    EXPECT_FALSE(works->can_be_sold());
    EXPECT_FALSE(other->can_be_sold());
    works->sell(true);
    other->sell(false);
    EXPECT_FALSE(works->is_selling());
    EXPECT_FALSE(other->is_selling());
    EXPECT_TRUE(lv.hook.log.empty()) << lv.hook.log.size(); // nothing was sent either

    // A new script, its start and a second block leave them off: nothing switches them on.
    lv.Script(std::string(kInterfaceDeclarations) + "void Init(){ }\n", "BlockSell(); BlockRepair();");
    Preset();
    lv.Run();
    lv.Manager().Init();
    for (const auto& side : lv.level.species()) {
        EXPECT_FALSE(side->sell_allowed);
        EXPECT_FALSE(side->repair_allowed);
    }
}

TEST_F(InterfaceCallbackTest, TheCameraGivesItsPositionFocusDirectionAndInverseMatrix)
{
    Activate();
    rts_environment_c* field = lv.Env("Field");
    const CVector3 position(1.0f, 2.0f, 3.0f);
    const float a = 0.5f, b = 0.25f;
    field->update_camera(position, CVector3(a, b, 0.0f), 0.0f);
    const CVector3 direction(std::sin(a) * std::cos(b), -std::sin(b), std::cos(a) * std::cos(b));

    Call("GetCameraPosition(x, y, z);");
    ExpectNear(Xyz(), position);
    Call("GetCameraDirection(x, y, z);");
    ExpectNear(Xyz(), direction);
    // Outside focus mode the focus point is the camera and the cursor distance 0.
    Call("GetTargetPosition(x, y, z); d = GetCursorDistance();");
    ExpectNear(Xyz(), position);
    EXPECT_EQ(lv.Float("d"), 0.0f);

    // In focus mode, the point under the cursor (the centre) at the zoom distance.
    field->set_pointer_in_scene(true);
    field->set_focus_distance(50.0f);
    field->mouse_move(0.5f, 0.5f, 0.0f, 0.0f);
    Call("GetTargetPosition(x, y, z); d = GetCursorDistance();");
    // (The view normalises the focus direction with the fast reciprocal square root.)
    ExpectNear(Xyz(), position + direction * 50.0f, 0.05f);
    EXPECT_EQ(lv.Float("d"), 50.0f);

    // The inverse camera matrix takes world points into the camera's space: the camera to the origin,
    // a point ahead of it onto +z.
    lv.Script(kInterfaceDeclarations, "MulIvCamMatrix(px, py, pz, x, y, z);");
    const CVector3 points[][2] = {{position, CVector3()}, {position + direction * 5.0f, CVector3(0.0f, 0.0f, 5.0f)}};
    for (const auto& p : points) {
        lv.Global("px")->F() = p[0].x;
        lv.Global("py")->F() = p[0].y;
        lv.Global("pz")->F() = p[0].z;
        lv.Run();
        ExpectNear(Xyz(), p[1], 1e-3f);
    }
}

TEST_F(InterfaceCallbackTest, DistancesAndThePointedNameComeFromTheActiveEnvironmentOnly)
{
    lv.Populate("Field", {{"Green/Base/Tower", "Spire", CVector3(0.0f, 0.0f, 20.0f)}});
    lv.Populate("Yard", {{"Green/Base/Tower", "Far", CVector3(0.0f, 0.0f, 5.0f)}});
    Activate();
    rts_environment_c* field = lv.Env("Field");
    field->update_camera(CVector3(1.0f, 2.0f, 3.0f), CVector3(), 0.0f);
    Call("d = GetObjDistanceFromCammera(\"SPIRE\"); e = GetObjDistanceFromCammera(\"Far\"); "
         "s = GetObjectUnderCursorName();");
    EXPECT_FLOAT_EQ(lv.Float("d"), std::sqrt(1.0f + 4.0f + 17.0f * 17.0f));
    EXPECT_EQ(lv.Float("e"), 1000000.0f); // only in another environment
    EXPECT_EQ(lv.Str("s"), "Null");       // nothing under the cursor: four letters, not empty

    // The pointer over the tower.
    field->update_camera(CVector3(), CVector3(), 0.0f);
    field->set_pointer_in_scene(true);
    field->set_focus_distance(50.0f);
    field->mouse_move(0.5f, 0.5f, 0.0f, 0.0f);
    field->render(0.0f, 0.0f, 0.0f);
    ASSERT_NE(field->get_hovered_object(), nullptr);
    lv.Run();
    EXPECT_EQ(lv.Str("s"), "Spire");
}

} // namespace
