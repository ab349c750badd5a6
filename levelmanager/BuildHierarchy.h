#pragma once
// The build hierarchy: trees of object types that a level script describes, which decide what a builder
// or factory may build from what its side already has standing in an environment. The level manager
// reads the trees from the script ("startObjectHierarchy", "getHierarchyElement",
// "findObjectTypeInternal") and owns them; applying a tree to an environment rebuilds the build options
// of the environment's first object of the tree's root type.
//
// A tree may be a long chain (one node per level, as deep as the script makes it): nothing here
// recurses over the tree, so no depth can exhaust the stack.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/strings/CStr.h"

// A type as "findObjectTypeInternal" names it: one prototype of the layout by its side, its side's
// object class and the class's object.
struct CHierarchyType {
    CStr side;
    CStr objectClass;
    CStr prototype;
};

// What a node stands for.
struct CHierarchyNodeData {
    CHierarchyType type;
    int32_t rootType = 0;  // the type number of the tree's root
    uint8_t buildFlag = 0; // the type is offered once its path stands
    uint32_t id = 0;       // the script's id; 0 for the root
};

struct CHierarchyTreeNode {
    std::unique_ptr<CHierarchyNodeData> data;
    uint8_t linkFlag = 0;                      // 1 for a node added under a parent, 0 for the root
    CHierarchyTreeNode* parent = nullptr;      // null for the root
    std::vector<CHierarchyTreeNode*> children; // in the order they were added; owned by the tree
};

class CHierarchyTree {
public:
    // The root node: the type's names, the type number, build flag 0, id 0.
    CHierarchyTree(const CHierarchyType& type, int32_t typeNumber);
    CHierarchyTree(const CHierarchyTree&) = delete;
    CHierarchyTree& operator=(const CHierarchyTree&) = delete;

    // A new node under `parent` (a node of this tree), appended to its children and counted.
    CHierarchyTreeNode* AddNode(CHierarchyTreeNode* parent, std::unique_ptr<CHierarchyNodeData> data, uint8_t linkFlag);

    // The first node of `from`'s subtree whose id equals `id` in a depth-first walk (a node before its
    // children, children in order); null when none. From the root, an id that occurs once in the tree
    // is answered from an index.
    CHierarchyTreeNode* FindNode(const CHierarchyTreeNode* from, uint32_t id) const;

    CHierarchyTreeNode* GetRoot() const { return nodes_.front().get(); }
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(nodes_.size()); }
    const CHierarchyType& GetType() const { return type_; }
    int32_t GetTypeNumber() const { return typeNumber_; }

private:
    struct SIdEntry {
        CHierarchyTreeNode* node = nullptr; // the only node of that id while count is 1
        uint32_t count = 0;
    };

    CHierarchyType type_;
    int32_t typeNumber_;
    std::vector<std::unique_ptr<CHierarchyTreeNode>> nodes_; // every node, the root first
    std::unordered_map<uint32_t, SIdEntry> ids_;
};
