#include "levelmanager/BuildHierarchy.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/strings/StrUtil.h"
#include "levelmanager/CallbackGroups.h"
#include "levelmanager/CallbackSupport.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "levelmanager/ScriptCallbacks.h"
#include "script/ScriptProcedure.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

// ---- the tree

CHierarchyTree::CHierarchyTree(const CHierarchyType& type, int32_t typeNumber) : type_(type), typeNumber_(typeNumber)
{
    auto root = std::make_unique<CHierarchyTreeNode>();
    root->data = std::make_unique<CHierarchyNodeData>();
    root->data->type = type;
    root->data->rootType = typeNumber;
    ids_[0] = {root.get(), 1};
    nodes_.push_back(std::move(root));
}

CHierarchyTreeNode* CHierarchyTree::AddNode(CHierarchyTreeNode* parent, std::unique_ptr<CHierarchyNodeData> data,
                                            uint8_t linkFlag)
{
    auto node = std::make_unique<CHierarchyTreeNode>();
    node->data = std::move(data);
    node->linkFlag = linkFlag;
    node->parent = parent;
    CHierarchyTreeNode* added = node.get();
    parent->children.push_back(added);
    nodes_.push_back(std::move(node));
    SIdEntry& entry = ids_[added->data->id];
    entry.node = added;
    ++entry.count;
    return added;
}

CHierarchyTreeNode* CHierarchyTree::FindNode(const CHierarchyTreeNode* from, uint32_t id) const
{
    const auto it = ids_.find(id);
    if (it == ids_.end())
        return nullptr;
    if (from == GetRoot() && it->second.count == 1)
        return it->second.node;
    // An id that occurs more than once (or a search below the root): the walk itself, a node before its
    // children, children in order.
    std::vector<const CHierarchyTreeNode*> stack{from};
    while (!stack.empty()) {
        const CHierarchyTreeNode* node = stack.back();
        stack.pop_back();
        if (node->data->id == id)
            return const_cast<CHierarchyTreeNode*>(node);
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(*child);
    }
    return nullptr;
}

// ---- reading the trees from the script

namespace {

// Runs one of the script's hierarchy procedures when the script declares it as the manager calls it;
// anything else is fatal with `failure`.
void RunHierarchyProcedure(CScriptHost& script, const char* name, const char* signature,
                           const std::vector<void*>& arguments, int32_t* result, const char* failure)
{
    const CScriptProcedure* procedure = script.GetProgram()->FindProcedure(name);
    if (procedure == nullptr || !ScriptDeclarationMatches(*procedure, signature) ||
        !script.CallProcedureArgs(CStr(name), arguments, result))
        ErrorLog::Fatal(failure);
}

// The names of the type with that number, through "findObjectTypeInternal"; false for an unknown type.
bool FindObjectType(CScriptHost& script, int32_t type, CHierarchyType& names, const char* failure)
{
    int32_t number = type;
    int32_t known = 0;
    RunHierarchyProcedure(script, "findObjectTypeInternal", "lSSS:l",
                          {&number, &names.side, &names.objectClass, &names.prototype}, &known, failure);
    return known != 0;
}

// A type's prototype by the level's lookups (each fatal when missing).
rts_object_c* Prototype(const rts_layout_c* level, const CHierarchyType& type)
{
    return level->find_species(type.side.c_str())
        ->find_object_class(type.objectClass.c_str())
        ->find_object(type.prototype.c_str());
}

// The prototype of a node from the given side, by class and prototype name (each fatal when missing).
rts_object_c* PrototypeOfSide(const rts_species_c* side, const CHierarchyType& type)
{
    return side->find_object_class(type.objectClass.c_str())->find_object(type.prototype.c_str());
}

// The side's prototype of that class and name, or null when the side has no such class or object.
rts_object_c* FindPrototypeOfSide(const rts_species_c* side, const CHierarchyType& type)
{
    for (const auto& objectClass : side->object_classes()) {
        if (StrCmpNoCase(objectClass->get_name().c_str(), type.objectClass.c_str()) != 0)
            continue;
        for (rts_object_c* o = objectClass->get_head(); o != nullptr; o = o->get_next())
            if (StrCmpNoCase(o->get_name().c_str(), type.prototype.c_str()) == 0)
                return o;
        return nullptr;
    }
    return nullptr;
}

// The products gathered for each builder over the trees (a builder that two trees reach, or two copies
// of a tree, offers what both give), rebuilt once all trees are walked. A tree's products never reach
// the builder of another root.
class BuilderProducts {
public:
    std::vector<rts_object_c*>& For(rts_object_c* builder)
    {
        for (auto& entry : entries_)
            if (entry.first == builder)
                return entry.second;
        entries_.emplace_back(builder, std::vector<rts_object_c*>());
        return entries_.back().second;
    }
    // The products calculated for one builder go to every object of its prototype in the environment.
    void ForEveryObjectOfType(rts_environment_c* environment, const rts_object_c* prototype,
                              const std::vector<rts_object_c*>& products)
    {
        for (rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
            if (o->prototype == prototype->prototype) {
                std::vector<rts_object_c*>& own = For(o);
                own.insert(own.end(), products.begin(), products.end());
            }
    }
    void Rebuild()
    {
        for (auto& entry : entries_)
            RebuildProducts(*entry.first, entry.second);
    }

private:
    std::vector<std::pair<rts_object_c*, std::vector<rts_object_c*>>> entries_;
};

// Runs its function when it goes out of scope (also when a fatal report unwinds).
template <class F> struct OnExit {
    F f;
    ~OnExit() { f(); }
};
// Spelled out for compilers without deduction for aggregates (clang 14).
template <class F> OnExit(F) -> OnExit<F>;

// Walks the subtree of `node`, a node before its children and children in order, as a recursion over
// the tree would, with a stack of its own: `prototype_of` gives each node's prototype; a flagged node
// is offered, and its children are reached only while `stands` says that an object of its prototype
// stands in the environment.
template <class PrototypeOf, class Stands>
void WalkSubtree(std::vector<rts_object_c*>& products, const CHierarchyTreeNode* node, PrototypeOf&& prototype_of,
                 Stands&& stands)
{
    std::vector<const CHierarchyTreeNode*> stack{node};
    while (!stack.empty()) {
        const CHierarchyTreeNode* n = stack.back();
        stack.pop_back();
        rts_object_c* prototype = prototype_of(*n);
        if (n->data->buildFlag != 0)
            products.push_back(prototype);
        if (n->children.empty() || !stands(prototype))
            continue;
        for (auto child = n->children.rbegin(); child != n->children.rend(); ++child)
            stack.push_back(*child);
    }
}

} // namespace

void CScriptLevelManager::_updateBuildHierarchyTree()
{
    for (int32_t t = 0;; ++t) {
        int32_t treeIndex = t;
        int32_t rootType = 0;
        int32_t more = 0;
        RunHierarchyProcedure(script_, "startObjectHierarchy", "lL:l", {&treeIndex, &rootType}, &more,
                              "CLevelManager::_updateBuildHierarchyTree(startObjectHierarchy) no exists in script");
        if (more == 0)
            return;
        CHierarchyType type;
        if (!FindObjectType(
                script_, rootType, type,
                "CLevelManager::_updateBuildHierarchyTree(findObjectTypeInternal) no exists in script. ERROR! "))
            ErrorLog::Fatal("CLevelManager::_updateBuildHierarchyTree not find object type. ERROR! ");
        hierarchyTrees_.push_back(std::make_unique<CHierarchyTree>(type, rootType));
        CHierarchyTree& tree = *hierarchyTrees_.back();
        for (int32_t e = 0;; ++e) {
            int32_t elementIndex = e;
            int32_t id = 0, parentId = 0, elementType = 0, flag = 0;
            int32_t present = 0;
            RunHierarchyProcedure(script_, "getHierarchyElement", "lLLLL:l",
                                  {&elementIndex, &id, &parentId, &elementType, &flag}, &present,
                                  "CLevelManager::_updateBuildHierarchyTree(getHierarchyElement) no exists in script");
            if (present == 0)
                break;
            _updateNode(tree, static_cast<uint32_t>(id), static_cast<uint32_t>(parentId), elementType, flag != 0);
        }
    }
}

void CScriptLevelManager::_updateNode(CHierarchyTree& tree, uint32_t id, uint32_t parentId, int32_t type, bool flag)
{
    CHierarchyTreeNode* parent = _findNode(tree, tree.GetRoot(), parentId);
    if (parent == nullptr)
        ErrorLog::Fatal("LevelManager::_updateNode() error!   node not found!");
    auto data = std::make_unique<CHierarchyNodeData>();
    data->buildFlag = flag ? 1 : 0;
    data->id = id;
    data->rootType = tree.GetTypeNumber();
    if (!FindObjectType(script_, type, data->type,
                        "CLevelManager::_updateNode(findObjectTypeInternal) no exists in script. ERROR! "))
        ErrorLog::Fatal("CLevelManager::_updateNode not find object type. ERROR! ");
    tree.AddNode(parent, std::move(data), 1);
}

CHierarchyTreeNode* CScriptLevelManager::_findNode(const CHierarchyTree& tree, const CHierarchyTreeNode* node,
                                                   uint32_t id) const
{
    return tree.FindNode(node, id);
}

// ---- applying the trees

void CScriptLevelManager::_calculateBuildHierarchy(rts_environment_c* environment)
{
    TakeStandingTypes(environment);
    const OnExit forget{[this] { standingFor_ = nullptr; }};
    BuilderProducts builders;
    for (const auto& tree : hierarchyTrees_) {
        rts_object_c* root = Prototype(level_, tree->GetType());
        if (environment->find_object_of_type(root) == nullptr)
            continue;
        products_.clear();
        _calculateTree(products_, *tree, environment);
        builders.ForEveryObjectOfType(environment, root, products_);
    }
    builders.Rebuild();
}

void CScriptLevelManager::TakeStandingTypes(const rts_environment_c* environment)
{
    standingTypes_.clear();
    for (const rts_object_c* o = environment->get_head(); o != nullptr; o = o->get_next())
        standingTypes_.push_back(o->get_prototype());
    std::sort(standingTypes_.begin(), standingTypes_.end());
    standingTypes_.erase(std::unique(standingTypes_.begin(), standingTypes_.end()), standingTypes_.end());
    standingFor_ = environment;
}

bool CScriptLevelManager::Stands(const rts_environment_c* environment, const rts_object_c* prototype) const
{
    if (environment == standingFor_)
        return std::binary_search(standingTypes_.begin(), standingTypes_.end(), prototype->get_prototype());
    return environment->find_object_of_type(prototype) != nullptr;
}

void CScriptLevelManager::_calculateTree(std::vector<rts_object_c*>& products, const CHierarchyTree& tree,
                                         rts_environment_c* environment)
{
    for (const CHierarchyTreeNode* child : tree.GetRoot()->children)
        _calculateNode(products, tree, child, environment);
}

void CScriptLevelManager::_calculateNode(std::vector<rts_object_c*>& products, const CHierarchyTree&,
                                         const CHierarchyTreeNode* node, rts_environment_c* environment)
{
    WalkSubtree(
        products, node, [this](const CHierarchyTreeNode& n) { return Prototype(level_, n.data->type); },
        [this, environment](const rts_object_c* prototype) { return Stands(environment, prototype); });
}

void CScriptLevelManager::_calculateBuildHierarchyMultiplayer(rts_layout_c* level, rts_environment_c* environment)
{
    TakeStandingTypes(environment);
    const OnExit forget{[this] { standingFor_ = nullptr; }};
    BuilderProducts builders;
    for (const auto& tree : hierarchyTrees_)
        for (const auto& side : level->species()) {
            rts_object_c* root = FindPrototypeOfSide(side.get(), tree->GetType());
            if (root == nullptr)
                continue;
            if (environment->find_object_of_type(root) == nullptr)
                continue;
            products_.clear();
            _calculateTreeMultiplayer(products_, *tree, side.get(), environment);
            builders.ForEveryObjectOfType(environment, root, products_);
        }
    builders.Rebuild();
}

void CScriptLevelManager::_calculateTreeMultiplayer(std::vector<rts_object_c*>& products, const CHierarchyTree& tree,
                                                    rts_species_c* side, rts_environment_c* environment)
{
    for (const CHierarchyTreeNode* child : tree.GetRoot()->children)
        _calculateNodeMultiplayer(products, tree, child, side, environment);
}

void CScriptLevelManager::_calculateNodeMultiplayer(std::vector<rts_object_c*>& products, const CHierarchyTree&,
                                                    const CHierarchyTreeNode* node, rts_species_c* side,
                                                    rts_environment_c* environment)
{
    WalkSubtree(
        products, node, [side](const CHierarchyTreeNode& n) { return PrototypeOfSide(side, n.data->type); },
        [this, environment](const rts_object_c* prototype) { return Stands(environment, prototype); });
}

// ---- the callbacks

namespace script_callbacks {

void UpdateBuildHierarchy(CScriptArgumentList&, void*, uintptr_t userWord)
{
    Manager(userWord)._updateBuildHierarchyTree();
}

void CalculateBuildHierarchy(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    CScriptLevelManager& manager = Manager(userWord);
    manager._calculateBuildHierarchy(manager.GetLevel()->find_environment(args.Str()));
}

void CalculateBuildHierarchyMultiplayer(CScriptArgumentList& list, void*, uintptr_t userWord)
{
    CArgs args(list);
    CScriptLevelManager& manager = Manager(userWord);
    manager._calculateBuildHierarchyMultiplayer(manager.GetLevel(), manager.GetLevel()->find_environment(args.Str()));
}

} // namespace script_callbacks
