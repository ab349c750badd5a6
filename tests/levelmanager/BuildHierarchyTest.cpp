// The build hierarchy: trees read from the script's procedures, their failures, a very long chain, and
// the builders' options calculated from what stands in an environment, for one side and per side.

#include <string>
#include <vector>

#include "levelmanager/BuildHierarchy.h"
#include "tests/levelmanager/SidesLevel.h"

using lmtest::SidesLevel;

namespace {

// The declarations every hierarchy script starts with: the three externals the tests call, and the
// globals trees, rootType and chain that kStart and kChain read and the fixture or test assigns
// after the script is given.
const char* kHierarchyDeclarations = "external void UpdateBuildHierarchy();\n"
                                     "external void CalculateBuildHierarchy(string env);\n"
                                     "external void CalculateBuildHierarchyMultiplayer(string env);\n"
                                     "long trees; long rootType; long chain;\n";

// Answers tree t with the root type held in rootType while t is below trees, and 0 past that, so
// trees = 0 gives no tree at index 0 and trees = 1 gives exactly one tree.
const char* kStart = "long startObjectHierarchy(long t, long& root){\n"
                     "  if(t >= trees){ return 0; }\n"
                     "  root = rootType; return 1;\n}\n";

// Type numbers: 1 Crane, 2 Works, 3 Lancer, 4 s5, 5 Tower (all Green's), 6 a Crane of a side that
// does not exist; anything else is unknown.
const char* kTypes = "long findObjectTypeInternal(long type, string& side, string& cls, string& proto){\n"
                     "  side = \"Green\";\n"
                     "  if(type == 1){ cls = \"Base\"; proto = \"Crane\"; return 1; }\n"
                     "  if(type == 2){ cls = \"base\"; proto = \"Works\"; return 1; }\n"
                     "  if(type == 3){ cls = \"Destroyer\"; proto = \"LANCER\"; return 1; }\n"
                     "  if(type == 4){ cls = \"Fighter\"; proto = \"s5\"; return 1; }\n"
                     "  if(type == 5){ cls = \"Base\"; proto = \"Tower\"; return 1; }\n"
                     "  if(type == 6){ side = \"Nobody\"; cls = \"Base\"; proto = \"Crane\"; return 1; }\n"
                     "  return 0;\n}\n";

// A chain: element e is node e + 1 under node e (the root for e = 0), of type Works, flagged.
const char* kChain = "long getHierarchyElement(long e, long& id, long& parent, long& type, long& flag){\n"
                     "  if(e >= chain){ return 0; }\n"
                     "  id = e + 1; parent = e; type = 2; flag = 1; return 1;\n}\n";

// One answer of getHierarchyElement: the new node's id, the id of the node it goes under (0 is the
// root), a type number from kTypes, and the build flag.
struct Element {
    int id, parent, type, flag;
};

// "getHierarchyElement" answering the rows in order.
std::string Elements(const std::vector<Element>& rows)
{
    // Opens the procedure text; each row below becomes one branch of it.
    std::string text = "long getHierarchyElement(long e, long& id, long& parent, long& type, long& flag){\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Element& r = rows[i];
        // Row i answers element e == i, so rows are read in vector order; e.g. {1, 0, 2, 1} at
        // index 0 gives "if(e == 0){ id = 1; parent = 0; type = 2; flag = 1; return 1; }".
        text += "  if(e == " + std::to_string(i) + "){ id = " + std::to_string(r.id) +
                "; parent = " + std::to_string(r.parent) + "; type = " + std::to_string(r.type) +
                "; flag = " + std::to_string(r.flag) + "; return 1; }\n";
    }
    // Any e past the last row answers 0, which is what ends the reading of a tree.
    return text + "  return 0;\n}\n";
}

// Drives a SidesLevel whose script holds the hierarchy procedures, then reads the manager's trees
// and the product templates of placed objects.
class BuildHierarchyTest : public ::testing::Test {
protected:
    // The level's script with the hierarchy procedures given and "run" doing `body`; `trees` trees of
    // root type `root`.
    void Script(const std::string& procedures, const std::string& body, int trees = 1, int root = 1)
    {
        // The globals are assigned after lv.Script, on the program it has just loaded; assigning
        // them first would set values in a script that is replaced.
        lv.Script(std::string(kHierarchyDeclarations) + procedures, body);
        lv.Global("trees")->L() = trees;
        lv.Global("rootType")->L() = root;
    }
    std::vector<rts_object_c*> Products(const char* environment, const char* name)
    {
        return lv.Object(environment, name)->product_templates();
    }
    // Green's prototype of that class and type, the value the products are compared against.
    rts_object_c* Green(const char* objectClass, const char* type) { return lv.Prototype("Green", objectClass, type); }
    // Reads one tree of the given root type and returns the fatal message, or "no fatal error"
    // when the run ends normally, so a table row can compare plain strings.
    std::string Fatal(const std::string& procedures, int root = 1)
    {
        // The body reads trees only and calculates nothing, so each row's failure comes from
        // reading alone.
        Script(procedures, "UpdateBuildHierarchy();", 1, root);
        const auto fatal = brktest::CatchFatal([&] { lv.Run(); });
        return fatal ? fatal->message() : "no fatal error";
    }

    SidesLevel lv;
};

// The last argument, 0, makes startObjectHierarchy refuse index 0: no tree is read, and the Crane
// keeps the Tower it was given by hand, so calculating without trees leaves options as they are.
TEST_F(BuildHierarchyTest, NoTreeAtIndexZeroLeavesEveryBuilderAlone)
{
    lv.Populate("Field", {{"Green/Base/Crane", "C"}});
    lv.Object("Field", "C")->product_templates() = {Green("Base", "Tower")};
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 3, 1}}),
           "UpdateBuildHierarchy(); CalculateBuildHierarchy(\"Field\");", 0);
    lv.Run();
    EXPECT_TRUE(lv.Manager().HierarchyTrees().empty());
    EXPECT_EQ(Products("Field", "C"), (std::vector<rts_object_c*>{Green("Base", "Tower")}));
}

// Rows: 10 and 12 under the root, 11 under 10, 13 under 11, 14 under 12. Every parent is read
// before its child, so all five attach, giving 6 nodes with the root. The root gets id 0 and both
// flags 0, the class "base" is kept as the script spelled it, and children keep reading order.
TEST_F(BuildHierarchyTest, ElementsAttachUnderTheNodesOfEarlierElements)
{
    Script(std::string(kStart) + kTypes +
               Elements({{10, 0, 2, 0}, {11, 10, 3, 1}, {12, 0, 5, 1}, {13, 11, 4, 1}, {14, 12, 2, 0}}),
           "UpdateBuildHierarchy();");
    lv.Run();
    ASSERT_EQ(lv.Manager().HierarchyTrees().size(), 1u);
    const CHierarchyTree& tree = *lv.Manager().HierarchyTrees()[0];
    EXPECT_EQ(tree.GetNodeCount(), 6u);
    EXPECT_EQ(tree.GetTypeNumber(), 1);
    EXPECT_STREQ(tree.GetType().prototype.c_str(), "Crane");
    const CHierarchyTreeNode* root = tree.GetRoot();
    EXPECT_EQ(root->data->id, 0u);
    EXPECT_EQ(root->data->buildFlag, 0);
    EXPECT_EQ(root->linkFlag, 0);
    EXPECT_EQ(root->parent, nullptr);
    ASSERT_EQ(root->children.size(), 2u);
    const CHierarchyTreeNode* works = root->children[0];
    const CHierarchyTreeNode* tower = root->children[1];
    EXPECT_EQ(works->data->id, 10u);
    EXPECT_EQ(works->data->buildFlag, 0);
    EXPECT_EQ(works->linkFlag, 1);
    EXPECT_EQ(works->data->rootType, 1);
    EXPECT_STREQ(works->data->type.objectClass.c_str(), "base");
    EXPECT_EQ(tower->data->id, 12u);
    ASSERT_EQ(works->children.size(), 1u);
    const CHierarchyTreeNode* lancer = works->children[0];
    EXPECT_EQ(lancer->parent, works);
    EXPECT_EQ(lancer->data->buildFlag, 1);
    EXPECT_STREQ(lancer->data->type.prototype.c_str(), "LANCER");
    ASSERT_EQ(lancer->children.size(), 1u);
    EXPECT_EQ(lancer->children[0]->data->id, 13u);
    ASSERT_EQ(tower->children.size(), 1u);
    EXPECT_EQ(tower->children[0]->data->id, 14u);
}

// Rows in order: 4 under the root, a 5 under 4, a second 5 under the root, 6 and 0 under "5", 7
// under "0". A depth-first walk from the root meets 4's child 5 before the root's second child, so
// 6 and 0 go under the first 5, and the root itself is met before the new node 0, so 7 goes under
// the root.
TEST_F(BuildHierarchyTest, AnIdThatOccursTwiceNamesTheNodeTheDepthFirstWalkMeetsFirst)
{
    // Two nodes 5 (the second under the first's sibling 4), and an element naming the root's id 0.
    Script(std::string(kStart) + kTypes +
               Elements({{4, 0, 2, 1}, {5, 4, 2, 1}, {5, 0, 2, 1}, {6, 5, 3, 1}, {0, 5, 5, 1}, {7, 0, 4, 1}}),
           "UpdateBuildHierarchy();");
    lv.Run();
    const CHierarchyTree& tree = *lv.Manager().HierarchyTrees()[0];
    const CHierarchyTreeNode* root = tree.GetRoot();
    ASSERT_EQ(root->children.size(), 3u); // 4, the second 5, and 7 under the root (the root is met first)
    const CHierarchyTreeNode* firstFive = root->children[0]->children[0];
    EXPECT_EQ(firstFive->data->id, 5u);
    ASSERT_EQ(firstFive->children.size(), 2u);
    EXPECT_EQ(firstFive->children[0]->data->id, 6u);
    EXPECT_EQ(firstFive->children[1]->data->id, 0u);
    EXPECT_TRUE(root->children[1]->children.empty());
    EXPECT_EQ(root->children[2]->data->id, 7u);
    // Searches below the root walk that subtree only.
    EXPECT_EQ(tree.FindNode(root->children[1], 6), nullptr);
    EXPECT_EQ(tree.FindNode(root->children[0], 6), firstFive->children[0]);
    EXPECT_EQ(tree.FindNode(root, 99), nullptr);
}

// Rows: no startObjectHierarchy; one whose root is passed by value, which counts as absent; no
// findObjectTypeInternal; no getHierarchyElement; root type 9, which kTypes does not know; an
// element whose parent 3 is read only after it; and an element of type 9.
TEST_F(BuildHierarchyTest, EveryFailureWhileReadingIsFatalWithItsMessage)
{
    const std::string elements = Elements({{1, 0, 2, 1}});
    const std::string unknownParent = Elements({{1, 0, 2, 1}, {2, 3, 2, 1}, {3, 0, 2, 1}});
    const std::string unknownType = Elements({{1, 0, 2, 1}, {2, 1, 9, 1}});
    const std::string badStart = "long startObjectHierarchy(long t, long root){ return 1; }\n";
    const struct {
        std::string procedures;
        int root;
        const char* message;
    } table[] = {
        {std::string(kTypes) + elements, 1,
         "CLevelManager::_updateBuildHierarchyTree(startObjectHierarchy) no exists in script"},
        {badStart + kTypes + elements, 1,
         "CLevelManager::_updateBuildHierarchyTree(startObjectHierarchy) no exists in script"},
        {std::string(kStart) + elements, 1,
         "CLevelManager::_updateBuildHierarchyTree(findObjectTypeInternal) no exists in script. ERROR! "},
        {std::string(kStart) + kTypes, 1,
         "CLevelManager::_updateBuildHierarchyTree(getHierarchyElement) no exists in script"},
        {std::string(kStart) + kTypes + elements, 9,
         "CLevelManager::_updateBuildHierarchyTree not find object type. ERROR! "},
        {std::string(kStart) + kTypes + unknownParent, 1, "LevelManager::_updateNode() error!   node not found!"},
        {std::string(kStart) + kTypes + unknownType, 1, "CLevelManager::_updateNode not find object type. ERROR! "},
    };
    // Each message is compared whole, trailing spaces included.
    for (const auto& row : table)
        EXPECT_EQ(Fatal(row.procedures, row.root), row.message);
}

TEST_F(BuildHierarchyTest, AChainOfAHundredThousandElementsIsReadAndWalkedWithoutRecursion)
{
    // 100000 elements, each one level below the last; a recursive walk this deep would risk the
    // stack, so reading, finding, calculating and destroying all run on it.
    constexpr int kLength = 100000;
    lv.Populate("Field", {{"Green/Base/Crane", "C"}, {"Green/Base/Works", "W"}});
    Script(std::string(kStart) + kTypes + kChain, "UpdateBuildHierarchy(); CalculateBuildHierarchy(\"Field\");");
    lv.Global("chain")->L() = kLength;
    lv.Run();
    ASSERT_EQ(lv.Manager().HierarchyTrees().size(), 1u);
    const CHierarchyTree& tree = *lv.Manager().HierarchyTrees()[0];
    // The root plus one node per element.
    EXPECT_EQ(tree.GetNodeCount(), static_cast<uint32_t>(kLength + 1));
    const CHierarchyTreeNode* deepest = tree.FindNode(tree.GetRoot(), kLength);
    ASSERT_NE(deepest, nullptr);
    EXPECT_TRUE(deepest->children.empty());
    // Element e is id e + 1 under e, so the deepest id 100000 hangs under 99999.
    EXPECT_EQ(deepest->parent->data->id, static_cast<uint32_t>(kLength - 1));
    // Every node is a flagged Works under a standing Works: the whole chain is offered.
    const std::vector<rts_object_c*> products = Products("Field", "C");
    ASSERT_EQ(products.size(), static_cast<std::size_t>(kLength));
    EXPECT_EQ(products.front(), Green("Base", "Works"));
    EXPECT_EQ(products.back(), Green("Base", "Works"));
    // The manager, and with it the chain, goes without recursion too.
    ASSERT_TRUE(lv.level.execute_command("LevelManager sides.sss"));
}

// Works is unflagged with the flagged Lancer under it, and Tower is flagged under the root. The
// environment is named "field", so the lookup ignores case.
TEST_F(BuildHierarchyTest, AFlaggedChildIsOfferedOnlyWhileItsParentsTypeStands)
{
    // Crane: Works (not flagged) with Lancer below it (flagged), and Tower (flagged).
    lv.Populate("Field", {{"Green/Base/Crane", "C"}, {"Green/Base/Tower", "T"}});
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 2, 0}, {2, 1, 3, 1}, {3, 0, 5, 1}}),
           "UpdateBuildHierarchy(); CalculateBuildHierarchy(\"field\");");
    lv.Run();
    // Only C stands, not a Works, so Lancer is held back while Tower, under the standing Crane
    // root, is offered.
    EXPECT_EQ(Products("Field", "C"), (std::vector<rts_object_c*>{Green("Base", "Tower")}));

    // With a Works placed, the tree is read again by hand, because this body only calculates.
    lv.Place("Field", {"Green/Base/Works", "W"});
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 2, 0}, {2, 1, 3, 1}, {3, 0, 5, 1}}),
           "CalculateBuildHierarchy(\"Field\");");
    lv.Manager()._updateBuildHierarchyTree();
    lv.Run();
    // Options follow tree order, Lancer before Tower; "LANCER" from kTypes matches the Lancer
    // prototype.
    EXPECT_EQ(Products("Field", "C"),
              (std::vector<rts_object_c*>{Green("Destroyer", "Lancer"), Green("Base", "Tower")}));

    // Read twice: each builder's options come from both copies.
    lv.Manager()._updateBuildHierarchyTree();
    lv.Run();
    EXPECT_EQ(Products("Field", "C"),
              (std::vector<rts_object_c*>{Green("Destroyer", "Lancer"), Green("Base", "Tower"),
                                          Green("Destroyer", "Lancer"), Green("Base", "Tower")}));
    // Another builder's tree gives only its own builder anything.
    EXPECT_TRUE(Products("Field", "W").empty());
}

// Every object of the root's type gets the options, for one side and per side; objects of another type
// or in another environment keep theirs.
TEST_F(BuildHierarchyTest, EveryObjectOfTheRootsTypeGetsTheOptions)
{
    // Two Green Cranes, a Green Works and two Amber Cranes in Field, and one Green Crane in Yard,
    // to show that options follow the root's type and environment only.
    lv.Populate("Field", {{"Green/Base/Crane", "C1"},
                          {"Green/Base/Works", "W"},
                          {"Green/Base/Crane", "C2"},
                          {"Amber/Base/Crane", "A1"},
                          {"Amber/Base/Crane", "A2"}});
    lv.Populate("Yard", {{"Green/Base/Crane", "Far"}});
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 3, 1}, {2, 0, 5, 1}}),
           "UpdateBuildHierarchy(); CalculateBuildHierarchy(\"Field\");");
    lv.Run();
    // Element order: Lancer then Tower.
    const std::vector<rts_object_c*> both = {Green("Destroyer", "Lancer"), Green("Base", "Tower")};
    EXPECT_EQ(Products("Field", "C1"), both);
    EXPECT_EQ(Products("Field", "C2"), both);
    EXPECT_TRUE(Products("Field", "W").empty());
    EXPECT_TRUE(Products("Yard", "Far").empty());

    // Root type 6, a Crane of the side "Nobody", per side: only class Base and prototype Crane
    // count, so both Green and both Amber Cranes match, each given its own side's Lancer.
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 3, 1}}), "CalculateBuildHierarchyMultiplayer(\"Field\");", 1,
           6);
    // The body only calculates, so the new tree is read by hand first.
    lv.Manager()._updateBuildHierarchyTree();
    lv.Run();
    for (const char* green : {"C1", "C2"})
        EXPECT_EQ(Products("Field", green), (std::vector<rts_object_c*>{Green("Destroyer", "Lancer")})) << green;
    for (const char* amber : {"A1", "A2"})
        EXPECT_EQ(Products("Field", amber), (std::vector<rts_object_c*>{lv.Prototype("Amber", "Destroyer", "Lancer")}))
            << amber;
}

// Yard holds no Crane, so calculating there leaves W with its hand-set Tower.
TEST_F(BuildHierarchyTest, WithoutTheRootsObjectNothingChangesAndAnUnknownEnvironmentIsFatal)
{
    lv.Populate("Yard", {{"Green/Base/Works", "W"}});
    lv.Object("Yard", "W")->product_templates() = {Green("Base", "Tower")};
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 3, 1}}),
           "UpdateBuildHierarchy(); CalculateBuildHierarchy(\"Yard\");");
    lv.Run();
    EXPECT_EQ(Products("Yard", "W"), (std::vector<rts_object_c*>{Green("Base", "Tower")}));

    // An unknown environment name is fatal even though the body reads no tree.
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 3, 1}}), "CalculateBuildHierarchy(\"Nowhere\");");
    auto fatal = brktest::CatchFatal([&] { lv.Run(); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Could not find environment!");

    // A tree whose root names a side that does not exist.
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 3, 1}}),
           "UpdateBuildHierarchy(); CalculateBuildHierarchy(\"Yard\");", 1, 6);
    // For one side, root type 6 names the side "Nobody", which does not exist, so the calculation
    // is fatal.
    fatal = brktest::CatchFatal([&] { lv.Run(); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Could not find species!");
}

// Field holds Cranes of two sides and an unrelated Plain hull; only the two Cranes are compared
// afterwards.
TEST_F(BuildHierarchyTest, TheMultiplayerRootIsFoundPerSideByItsClassAndPrototypeNames)
{
    // The tree's root names a side that does not exist: only its class and prototype count.
    lv.Populate("Field", {{"Green/Base/Crane", "GC"}, {"Amber/Base/Crane", "AC"}, {"Plain/Hulls/Hull", "P"}});
    // Tower's flag is 0 here, so each side's Crane gets only that side's Lancer.
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 3, 1}, {2, 0, 5, 0}}),
           "UpdateBuildHierarchy(); CalculateBuildHierarchyMultiplayer(\"Field\");", 1, 6);
    lv.Run();
    EXPECT_EQ(Products("Field", "GC"), (std::vector<rts_object_c*>{Green("Destroyer", "Lancer")}));
    EXPECT_EQ(Products("Field", "AC"), (std::vector<rts_object_c*>{lv.Prototype("Amber", "Destroyer", "Lancer")}));

    // Grey has the root but not the class of a node: fatal.
    lv.Populate("Yard", {{"Grey/Base/Crane", "GreyC"}});
    // Grey has a Crane but no Destroyer class, which the tree's Lancer needs.
    Script(std::string(kStart) + kTypes + Elements({{1, 0, 3, 1}}), "CalculateBuildHierarchyMultiplayer(\"Yard\");", 1,
           6);
    lv.Manager()._updateBuildHierarchyTree();
    const auto fatal = brktest::CatchFatal([&] { lv.Run(); });
    ASSERT_TRUE(fatal.has_value());
    EXPECT_STREQ(fatal->message(), "Could not find object class!");
    // The fatal report's location names the class that was not found.
    EXPECT_STREQ(fatal->location(), "Destroyer");
}

} // namespace
