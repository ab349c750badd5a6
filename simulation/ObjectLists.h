#pragma once
// The typed lists of the world simulation and the value operations on object lists.
//
// The world keeps everything it works on in handle lists (base/containers): object lists
// (rts_object_list_t) hold non-owning handles of game objects, so emptying one never destroys an object;
// the records the world creates (groups, harvest and teleport records, ranked and tally entries) are
// held through owning handles and die with their last handle.
//
// The operators give object lists value semantics: every result is a new list of copied handles, the
// operands stay as they were, and once a result is gone the objects' counts are back where they were.
// Elements are compared by object pointer; an object may stand in a list more than once. Main thread
// only.

#include <cstdint>

#include "base/containers/CAbstractList.h"
#include "base/math/Vector3.h"

#include "world/objects/Object.h" // handles release whole objects, so the type must be complete

using rts_object_handle_t = R<rts_object_c>;
using rts_object_list_t = CList<R<rts_object_c>>;
using rts_object_node_t = CListNode<rts_object_c>;
using rts_object_iterator_t = CLSFIterator<R<rts_object_c>>;

// An object with the caller's ranking value; ranked lists keep their entries in ascending key order,
// equal keys in insertion order.
struct rts_ranked_object_c {
    R<rts_object_c> object;
    float key = 0.0f;

    bool operator>(const rts_ranked_object_c& other) const { return key > other.key; }
};

template <> struct CListKeyOrder<rts_ranked_object_c> {
    static constexpr bool kOrdered = true;
    static bool Greater(const rts_ranked_object_c& a, const rts_ranked_object_c& b) { return a > b; }
};

using rts_ranked_list_t = CList<R<rts_ranked_object_c>>;

// A tally entry of the same-objects test: an object and how often it was seen.
struct rts_object_count_c {
    R<rts_object_c> object;
    std::uint32_t counter = 0;
};

// A pair of objects (released second first, then first).
struct rts_object_pair_c {
    R<rts_object_c> first;
    R<rts_object_c> second;
    ~rts_object_pair_c()
    {
        second.Release();
        first.Release();
    }
};

// A route point of a steering goal.
struct rts_route_point_c {
    CVector3 position;
    float value = 0.0f;
};

// A list holding the one handle.
rts_object_list_t rts_make_object_list(const R<rts_object_c>& handle);
// Non-owning handles of the objects, in order.
rts_object_list_t rts_make_object_list(const rts_object_c* const* objects, std::size_t count);
// Whether the list holds the object (pointer identity).
bool rts_list_contains(const rts_object_list_t& list, const rts_object_c* object);

// A copy with the handle appended (no test: an object already there stands twice afterwards).
rts_object_list_t operator+(const rts_object_list_t& list, R<rts_object_c> handle);
rts_object_list_t& operator+=(rts_object_list_t& list, R<rts_object_c> handle);
// A copy without any element holding the handle's object.
rts_object_list_t operator-(const rts_object_list_t& list, R<rts_object_c> handle);
rts_object_list_t& operator-=(rts_object_list_t& list, R<rts_object_c> handle);
// A copy of the first list with every element of the second appended in order.
rts_object_list_t operator+(const rts_object_list_t& list, const rts_object_list_t& other);
rts_object_list_t& operator+=(rts_object_list_t& list, const rts_object_list_t& other);
// A copy of the first list without any object of the second.
rts_object_list_t operator-(const rts_object_list_t& list, const rts_object_list_t& other);
rts_object_list_t& operator-=(rts_object_list_t& list, const rts_object_list_t& other);
// The elements of the first list whose object stands in the second, in the first list's order
// (repeated objects of the first list each kept).
rts_object_list_t operator&(const rts_object_list_t& list, const rts_object_list_t& other);
// The same objects, each as often, in any order.
bool operator==(const rts_object_list_t& list, const rts_object_list_t& other);
inline bool operator!=(const rts_object_list_t& list, const rts_object_list_t& other) { return !(list == other); }
