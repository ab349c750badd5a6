#pragma once
// The walks over the world simulation's handle lists that its files share: a walk over the nodes, a
// walk over a copy of a list that its steps may change, and the unlinking of collected nodes.
// Main thread only.

#include <cstddef>
#include <vector>

#include "base/containers/CAbstractList.h"

namespace simulation {

template <class T, class F> void for_each_node(CList<R<T>>& list, F&& f)
{
    for (CListNode<T>* node = list.GetHeadNode(); node != list.GetSentinel(); node = node->next)
        f(node);
}

// A copy of a world list, walked while the steps change the list itself. The copies of one element type
// share a stack that grows to the deepest nesting of such walks and is then reused, so that taking one
// allocates nothing; each step gets its own handle, since a nested walk may move the stack. The handles
// are released in list order when the walk ends, as a copied list would release them.
template <class T, class F> void for_each_in_snapshot(const CList<R<T>>& list, F&& f)
{
    static std::vector<R<T>>& stack = *new std::vector<R<T>>; // never destroyed: walks may run at exit
    struct scope_t {
        std::size_t base;
        ~scope_t() { stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end()); }
    } scope{stack.size()};
    for (const CListNode<T>* node = list.GetHeadNode(); node != list.GetSentinel(); node = node->next)
        stack.push_back(node->element);
    const std::size_t end = stack.size();
    for (std::size_t i = scope.base; i < end; ++i) {
        const R<T> element = stack[i];
        f(element);
    }
}

template <class T> void unlink_nodes(CList<R<T>>& list, std::vector<CListNode<T>*>& nodes)
{
    for (CListNode<T>* node : nodes)
        list.RemoveElement(node);
    nodes.clear();
}

} // namespace simulation
