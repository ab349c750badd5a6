/*
 * Builds object lists and gives them set-like operators on top of the handle list's add, find and
 * remove. Each operator builds a fresh list, and each compound form computes the plain result and
 * assigns it back, so operands are only read. Elements are matched by the object pointer their
 * handle holds, using linear scans. Duplicates stay unless an operator removes them. Equality goes
 * through per-object tallies, so it ignores order but not repetition.
 */
#include "simulation/ObjectLists.h"

#include "world/objects/Object.h"

namespace {

using tally_list_t = CList<R<rts_object_count_c>>;

// Counts every object of the list: one entry per distinct object with the number of its occurrences.
void tally(const rts_object_list_t& list, tally_list_t& out)
{
    // Walks the ring from the sentinel's successor back to the sentinel. For each object, a linear
    // search of the tallies so far finds its entry, so [A, B, A] yields A counted 2 and B counted
    // 1.
    const rts_object_node_t* end = list.GetSentinel();
    for (const rts_object_node_t* node = end->next; node != end; node = node->next) {
        CListNode<rts_object_count_c>* found = nullptr;
        for (CListNode<rts_object_count_c>* entry = out.GetHeadNode(); entry != out.GetSentinel(); entry = entry->next)
            if (entry->element->object.Get() == node->element.Get()) {
                found = entry;
                break;
            }
        if (found != nullptr) {
            ++found->element->counter;
        } else {
            // An object not yet tallied gets an owned entry that holds a handle of it and starts
            // at 1.
            auto* entry = new rts_object_count_c{node->element, 1};
            out.AddElement(R<rts_object_count_c>::Own(entry));
        }
    }
}

} // namespace

rts_object_list_t rts_make_object_list(const R<rts_object_c>& handle)
{
    rts_object_list_t list;
    list.AddElement(handle);
    return list;
}

rts_object_list_t rts_make_object_list(const rts_object_c* const* objects, std::size_t count)
{
    rts_object_list_t list;
    for (std::size_t i = 0; i < count; ++i)
        list.AddElement(R<rts_object_c>(const_cast<rts_object_c*>(objects[i])));
    return list;
}

bool rts_list_contains(const rts_object_list_t& list, const rts_object_c* object)
{
    return list.FindNode(object) != nullptr;
}

rts_object_list_t operator+(const rts_object_list_t& list, R<rts_object_c> handle)
{
    rts_object_list_t result(list);
    result.AddElement(std::move(handle));
    return result;
}

rts_object_list_t& operator+=(rts_object_list_t& list, R<rts_object_c> handle)
{
    rts_object_list_t result = list + std::move(handle);
    list = result;
    return list;
}

rts_object_list_t operator-(const rts_object_list_t& list, R<rts_object_c> handle)
{
    rts_object_list_t result;
    const rts_object_node_t* end = list.GetSentinel();
    // Every element holding the handle's object is skipped, not just the first: [A, B, A] minus A
    // gives [B], and an absent object gives an equal copy.
    for (const rts_object_node_t* node = end->next; node != end; node = node->next)
        if (node->element.Get() != handle.Get())
            result.AddElement(node->element);
    return result;
}

rts_object_list_t& operator-=(rts_object_list_t& list, R<rts_object_c> handle)
{
    rts_object_list_t result = list - std::move(handle);
    list = result;
    return list;
}

rts_object_list_t operator+(const rts_object_list_t& list, const rts_object_list_t& other)
{
    rts_object_list_t result(list);
    const rts_object_node_t* end = other.GetSentinel();
    for (const rts_object_node_t* node = end->next; node != end; node = node->next)
        result += node->element;
    return result;
}

rts_object_list_t& operator+=(rts_object_list_t& list, const rts_object_list_t& other)
{
    rts_object_list_t result = list + other;
    list = result;
    return list;
}

rts_object_list_t operator-(const rts_object_list_t& list, const rts_object_list_t& other)
{
    rts_object_list_t result(list);
    const rts_object_node_t* end = other.GetSentinel();
    // Each element of the second list strips every occurrence of its object, so [A, A, B] minus
    // [A] is [B].
    for (const rts_object_node_t* node = end->next; node != end; node = node->next)
        result -= node->element;
    return result;
}

rts_object_list_t& operator-=(rts_object_list_t& list, const rts_object_list_t& other)
{
    rts_object_list_t result = list - other;
    list = result;
    return list;
}

rts_object_list_t operator&(const rts_object_list_t& list, const rts_object_list_t& other)
{
    rts_object_list_t result;
    const rts_object_node_t* end = list.GetSentinel();
    for (const rts_object_node_t* node = end->next; node != end; node = node->next)
        if (other.FindNode(node->element.Get()) != nullptr)
            result += node->element;
    return result;
}

bool operator==(const rts_object_list_t& list, const rts_object_list_t& other)
{
    // The tallies count every occurrence, so lists with repeated objects compare by how often each
    // object stands in them.
    tally_list_t a;
    tally_list_t b;
    tally(list, a);
    tally(other, b);
    // Equal numbers of distinct objects, plus a match of object and count for each entry of the
    // first tally, pair the entries one to one. So [A, B, A] equals [B, A, A], but [A, B] differs
    // from [A, A] because their tallies have 2 and 1 entries.
    if (a.GetCount() != b.GetCount())
        return false;
    for (const CListNode<rts_object_count_c>* entry = a.GetHeadNode(); entry != a.GetSentinel(); entry = entry->next) {
        bool matched = false;
        for (const CListNode<rts_object_count_c>* other_entry = b.GetHeadNode(); other_entry != b.GetSentinel();
             other_entry = other_entry->next)
            if (other_entry->element->object.Get() == entry->element->object.Get() &&
                other_entry->element->counter == entry->element->counter) {
                matched = true;
                break;
            }
        if (!matched)
            return false;
    }
    return true;
}
