#pragma once
// CScriptLevelManager: the level manager that runs one mission script (the level's own, made by the
// LAYOUT command "LevelManager", or a cut scene's). It owns the compiled script, binds the script's
// callbacks into it right after compiling, and is the context of every callback: they act on the level
// through it. The level calls Init on activation, Idle every 0.2 s of its script clock, Done on
// deactivation, and Save/Load around savegames.
//
// A script error raised while any of these runs is fatal, reported as a load error is: module "RTS",
// the script's path as location, the error's position first (the fatal record keeps 256 bytes).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/strings/CStr.h"
#include "levelmanager/BuildHierarchy.h"
#include "script/ScriptHost.h"
#include "world/hooks/GameHooks.h"

class rts_environment_c;
class rts_object_c;
class rts_species_c;

// What a callback created, as the script named it: read later to learn whether it was destroyed.
struct CScriptObjectRecord {
    CStr name;
    CStr side;
    CStr type;
    CStr objectClass;
};

class CScriptLevelManager final : public CLevelManager {
public:
    // The number of level parameters moved by Save and Load.
    static constexpr int kParameterCount = 20;
    // Words 0 to 7 are floats, the rest raw 32-bit words.
    static constexpr int kFloatParameters = 8;

    // Loads and compiles the script and binds its callbacks; a script error is fatal (module "RTS",
    // the script path as location, the error's full text). net and setup may be null.
    CScriptLevelManager(rts_layout_c* level, const char* script_path, CNetCommandFront* net, CSavegameCatalogue* setup);
    ~CScriptLevelManager() override;

    void Init() override;
    void Done() override;
    int32_t Idle(float time, float step) override;
    // Replaces the values with the script's 20 words: 0 to 7 as floats, 8 to 19 as raw words carried in
    // the float's bit pattern.
    void Save(std::vector<float>& values) override;
    // Hands the script exactly 20 words: the first 20 values (their bit patterns), missing ones 0.
    void Load(const std::vector<float>& values) override;
    bool GetRandomState(uint32_t (&words)[2]) const override
    {
        words[0] = randomState[0];
        words[1] = randomState[1];
        return true;
    }
    void SetRandomState(const uint32_t (&words)[2]) override
    {
        randomState[0] = words[0];
        randomState[1] = words[1];
    }

    void SaveGlobals(rts_exact_writer_c& out) const override;
    bool LoadGlobals(rts_exact_reader_c& in) override;
    bool GlobalsFit(const std::vector<std::string>& words) const override;

    rts_layout_c* GetLevel() const { return level_; }
    CNetCommandFront* GetNet() const { return net_; }
    CSavegameCatalogue* GetSetup() const { return setup_; }
    CScriptHost& GetScript() { return script_; }
    const CStr& GetScriptPath() const { return scriptPath_; }
    std::vector<CScriptObjectRecord>& CreatedObjects() { return createdObjects_; }
    const std::vector<CScriptObjectRecord>& CreatedObjects() const { return createdObjects_; }
    // The state of the script's "Random", placed by the level's seed when the manager is made (both
    // words 0 for seed 0).
    uint32_t randomState[2] = {0, 0};

    // ---- the build hierarchy (every failure is fatal, with the messages of each step)
    // Reads the script's trees ("startObjectHierarchy" from tree 0 on, each tree's elements through
    // "getHierarchyElement", the types through "findObjectTypeInternal") and appends them to the trees
    // already read.
    void _updateBuildHierarchyTree();
    // Adds the element under the node of `parentId` (none: fatal).
    void _updateNode(CHierarchyTree& tree, uint32_t id, uint32_t parentId, int32_t type, bool flag);
    // The first node of `node`'s subtree with that id, depth first; null when none.
    CHierarchyTreeNode* _findNode(const CHierarchyTree& tree, const CHierarchyTreeNode* node, uint32_t id) const;
    // Every tree, in order, gathers the products of the environment's first object of its root prototype
    // (the tree's side, class and prototype), whose build options are then rebuilt from what its trees
    // gave: two trees of one root (or a tree read twice) give their products twice. A tree whose root
    // has no object there changes nothing.
    void _calculateBuildHierarchy(rts_environment_c* environment);
    void _calculateTree(std::vector<rts_object_c*>& products, const CHierarchyTree& tree,
                        rts_environment_c* environment);
    // The node's subtree: a flagged node is offered; its children are reached only while an object of
    // its prototype stands in the environment.
    void _calculateNode(std::vector<rts_object_c*>& products, const CHierarchyTree& tree,
                        const CHierarchyTreeNode* node, rts_environment_c* environment);
    // As _calculateBuildHierarchy for every side of the level that has the tree's class and prototype
    // by name (the tree's side name is not used); the nodes' prototypes come from that side.
    void _calculateBuildHierarchyMultiplayer(rts_layout_c* level, rts_environment_c* environment);
    void _calculateTreeMultiplayer(std::vector<rts_object_c*>& products, const CHierarchyTree& tree,
                                   rts_species_c* side, rts_environment_c* environment);
    void _calculateNodeMultiplayer(std::vector<rts_object_c*>& products, const CHierarchyTree& tree,
                                   const CHierarchyTreeNode* node, rts_species_c* side, rts_environment_c* environment);
    const std::vector<std::unique_ptr<CHierarchyTree>>& HierarchyTrees() const { return hierarchyTrees_; }

private:
    // Binds the callback table and the math functions; a declaration that does not match its
    // callback is fatal.
    void RegisterScriptCallbacks();
    // The prototypes of the environment's objects, taken once per calculation: while a calculation
    // runs, whether a node's type stands is a search in them rather than a walk of the object list.
    void TakeStandingTypes(const rts_environment_c* environment);
    bool Stands(const rts_environment_c* environment, const rts_object_c* prototype) const;
    // The file that holds the error's place: an included file by its include record, else the script.
    const char* FileOf(const CScriptException& error) const;
    // Reports a script error raised by a call into the script and ends the program.
    void ReportScriptError(const CScriptException& error) const;

    rts_layout_c* level_;
    CNetCommandFront* net_;
    CSavegameCatalogue* setup_;
    CScriptHost script_;
    CStr scriptPath_;
    std::vector<CScriptObjectRecord> createdObjects_;
    std::vector<std::unique_ptr<CHierarchyTree>> hierarchyTrees_;
    std::vector<const rts_object_c*> standingTypes_; // sorted
    const rts_environment_c* standingFor_ = nullptr; // the environment they were taken of, while calculating
    std::vector<rts_object_c*> products_;            // one tree's products while calculating (kept grown)
};

// The first environment of that name (any case), or null.
rts_environment_c* FindEnvironment(const rts_layout_c* level, const char* name);
// The environment of the first object of that name (any case), walking the environments and their
// objects in list order; stores the object. Null, leaving `object` untouched, when none has it.
rts_environment_c* FindObject(const rts_layout_c* level, const char* name, rts_object_c*& object);

namespace level_manager {

// Registers the maker of the level manager into the world's table (made once at start-up).
void register_maker();

} // namespace level_manager
