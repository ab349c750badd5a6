/*
 * Tests the pointer lists CList and the sorted CSList, whose nodes hold raw element pointers with
 * an owns flag, together with their iterators and indexed cursors. Here misuse writes one
 * diagnostic line to standard error and the call answers null or does nothing, so tests capture
 * the stream with StderrOf and compare it exactly. Tracked logs its name on destruction and
 * appends a quote mark when copied, telling deleted originals from copies made by CopyFrom.
 * Elements collects a list's pointers from head to tail.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/containers/CList.h"
#include "base/strings/CStr.h"

namespace {

// An element that records its destruction in a shared log.
struct Tracked {
    Tracked(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    // Copies are named with a trailing quote mark, so "a'" in a list proves the element was
    // copied, not shared; the log pointer is shared.
    Tracked(const Tracked& other) : name(other.name + "'"), log(other.log) {}
    ~Tracked()
    {
        // A null log turns logging off.
        if (log)
            log->push_back(name);
    }
    std::string name;
    std::vector<std::string>* log;
};

// Runs `f` and answers what it wrote to the standard error stream.
std::string StderrOf(const std::function<void()>& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

template <class T> std::vector<T*> Elements(CList<T>& list)
{
    std::vector<T*> out;
    // Built without positioning; First places the iterator on the head, or at the end for an empty
    // list.
    CLSFIterator<T> it(&list);
    for (it.First(); !it.IsAtEnd(); it.Next())
        out.push_back(it.GetElement());
    return out;
}

TEST(CList, AddsAtTheTailAndRemovesByIdentity)
{
    int a = 1, b = 2, c = 3;
    CList<int> list;
    EXPECT_EQ(list.GetCount(), 0);
    // false means the list does not own the element and never deletes it; each add appends at the
    // tail.
    list.AddElement(&a, false);
    list.AddElement(&b, false);
    list.AddElement(&c, false);
    EXPECT_EQ(list.GetHeadElement(), &a);
    EXPECT_EQ(list.GetTailElement(), &c);
    list.RemoveElement(&b);
    EXPECT_EQ(Elements(list), (std::vector<int*>{&a, &c}));
    // Removing an absent element writes the diagnostic and leaves the list as it was; the process
    // goes on.
    const std::string err = StderrOf([&] { list.RemoveElement(&b); });
    EXPECT_EQ(err, "CList::RemoveElement( T * const ) - There is no given element in list!\n");
    EXPECT_EQ(Elements(list), (std::vector<int*>{&a, &c}));
    // Duplicates and null elements are accepted; removal takes the first match.
    list.AddElement(&a, false);
    list.AddElement(nullptr, false);
    EXPECT_EQ(list.GetCount(), 4);
    // From a, c, a, nullptr, removal takes the first a, leaving c, a, nullptr; FindElement now
    // answers the second node, and nullptr for an element no node holds.
    list.RemoveElement(&a);
    EXPECT_EQ(Elements(list), (std::vector<int*>{&c, &a, nullptr}));
    EXPECT_EQ(list.FindElement(&a), list.GetHeadNode()->next);
    EXPECT_EQ(list.FindElement(&b), nullptr);
}

TEST(CList, EveryMisuseWritesItsDiagnosticAndAnswersNothing)
{
    int x = 0;
    // Each lambda builds its own list, so every case starts empty and its captured stream holds
    // only its own diagnostic.
    const struct {
        const char* expected;
        std::function<void()> misuse;
    } cases[] = {
        {"CList::GetHeadElement() - Could not get head element from empty list!\n",
         [] {
             CList<int> l;
             EXPECT_EQ(l.GetHeadElement(), nullptr);
         }},
        {"CList::GetTailElement() - Could not get tail element from empty list!\n",
         [] {
             CList<int> l;
             EXPECT_EQ(l.GetTailElement(), nullptr);
         }},
        {"CList::RemoveLastElement() - Could not remove element from empty list!\n",
         [] {
             CList<int> l;
             l.RemoveLastElement();
             EXPECT_EQ(l.GetCount(), 0);
         }},
        {"CList::RemoveElement( TListNode * const ) - Could not remove element from empty list!\n",
         [] {
             CList<int> l;
             l.RemoveElement(l.GetSentinel());
             EXPECT_EQ(l.GetCount(), 0);
         }},
        {"CList::RemoveElement( T * const ) - There is no given element in list!\n",
         [&] {
             CList<int> l;
             l.RemoveElement(&x);
         }},
        {"CSList::GetHeadElement() const - Could not get head element from empty list!\n",
         [] {
             const CSList<int> l;
             EXPECT_EQ(l.GetHeadElement(), nullptr);
         }},
        {"CSList::GetTailElement() const - Could not get tail element from empty list!\n",
         [] {
             const CSList<int> l;
             EXPECT_EQ(l.GetTailElement(), nullptr);
         }},
        {"CSList::RemoveLastElement() - Could not remove element from empty list!\n",
         [] {
             CSList<int> l;
             l.RemoveLastElement();
         }},
        {"CSList::RemoveElement( T * const ) - There is no given element in list!\n",
         [&] {
             CSList<int> l;
             l.RemoveElement(&x);
         }},
        {"CSList::RemoveElement( TListNode * const ) - Could not remove element from empty list!\n",
         [] {
             CSList<int> l;
             l.RemoveElement(l.GetSentinel());
         }},
        {"CLSFIterator::First() - Could not position itself in empty list!\n",
         [] {
             CList<int> l;
             CLSFIterator<int> it(&l);
             EXPECT_EQ(it.First(), nullptr);
             EXPECT_TRUE(it.IsAtEnd());
         }},
        {"CLSBIterator::First() - Could not position itself in empty list!\n",
         [] {
             CList<int> l;
             CLSBIterator<int> it(&l);
             EXPECT_EQ(it.First(), nullptr);
         }},
        {"CLSFIterator::Next() - Could not position itself out of the last list element!\n",
         [&] {
             CList<int> l;
             l.AddElement(&x, false);
             CLSFIterator<int> it(&l);
             it.First();
             // The first Next leaves the only element silently and the iterator is at its end;
             // only the second Next writes the diagnostic, answers null and stays there.
             it.Next();
             EXPECT_TRUE(it.IsAtEnd());
             EXPECT_EQ(it.Next(), nullptr);
             EXPECT_TRUE(it.IsAtEnd());
         }},
        {"CLSFIterator::Previous() - Could not position itself out of the last list element!\n",
         [&] {
             CList<int> l;
             l.AddElement(&x, false);
             CLSFIterator<int> it(&l);
             it.First();
             // Previous from the head answers the sentinel without complaint; the next Previous
             // writes the diagnostic, answers null and leaves the iterator on the sentinel.
             EXPECT_EQ(it.Previous(), l.GetSentinel());
             EXPECT_EQ(it.Previous(), nullptr);
             EXPECT_EQ(it.GetCurrent(), l.GetSentinel());
         }},
        {"CLSBIterator::Next() - Could not position itself out of the last list element!\n",
         [&] {
             CList<int> l;
             l.AddElement(&x, false);
             CLSBIterator<int> it(&l);
             it.First();
             it.Next();
             EXPECT_EQ(it.Next(), nullptr);
         }},
        {"CLSBIterator::Previous() - Could not position itself out of the last list element!\n",
         [&] {
             CList<int> l;
             l.AddElement(&x, false);
             CLSBIterator<int> it(&l);
             it.First();
             EXPECT_EQ(it.Previous(), l.GetSentinel());
             EXPECT_EQ(it.Previous(), nullptr);
         }},
        {"CLSFIterator::Next() - Could not position itself out of the last list element!\n",
         [] {
             // An iterator never positioned gives the same diagnostic on Next as one stepping past
             // the last element.
             CList<int> l;
             CLSFIterator<int> it(&l);
             EXPECT_EQ(it.Next(), nullptr);
         }}, // never positioned
    };
    for (const auto& c : cases)
        EXPECT_EQ(StderrOf(c.misuse), c.expected);
}

TEST(CList, DestroysOwnedElementsFromTailToHead)
{
    std::vector<std::string> log;
    Tracked kept("kept", &log);
    {
        CList<Tracked> list;
        // Only the elements added with true are deleted with the list, from tail to head: c, b, a;
        // kept is not.
        list.AddElement(new Tracked("a", &log), true);
        list.AddElement(&kept, false);
        list.AddElement(new Tracked("b", &log), true);
        list.AddElement(new Tracked("c", &log), true);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    log.clear();
    CList<Tracked> list;
    list.AddElement(new Tracked("x", &log), true);
    list.AddElement(new Tracked("y", &log), true);
    // RemoveAllElements deletes in the same tail-to-head order and leaves the head node equal to
    // the sentinel.
    list.RemoveAllElements();
    EXPECT_EQ(log, (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadNode(), list.GetSentinel());
}

TEST(CList, CopyMakesOwnedCopiesAndRefusesItself)
{
    std::vector<std::string> log;
    CList<Tracked> source;
    source.AddElement(new Tracked("a", &log), true);
    source.AddElement(new Tracked("b", &log), true);
    source.AddElement(new Tracked("c", &log), true);
    CList<Tracked> target;
    target.AddElement(new Tracked("old1", &log), true);
    target.AddElement(new Tracked("old2", &log), true);
    // CopyFrom first deletes target's owned elements from tail to head (old2, old1), then appends
    // an owned copy of each source element in order and answers the count, 3. Copying a list into
    // itself answers -1 and changes nothing.
    EXPECT_EQ(target.CopyFrom(source), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"old2", "old1"}));
    ASSERT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.GetHeadElement()->name, "a'");
    EXPECT_EQ(target.GetTailElement()->name, "c'");
    EXPECT_NE(target.GetHeadElement(), source.GetHeadElement());
    EXPECT_TRUE(target.GetHeadNode()->owns);
    EXPECT_EQ(target.CopyFrom(target), -1);
    EXPECT_EQ(target.GetCount(), 3);
    // The copy constructor makes copies the same way.
    CList<Tracked> copied(source);
    EXPECT_EQ(copied.GetCount(), 3);
}

// An element ordered by a key, as the session list orders its names.
struct Keyed {
    CStr key;
    int serial;
    // CSList orders by this comparison alone; serial is only checked.
    bool operator>(const Keyed& other) const { return key > other.key; }
};

TEST(CSList, KeepsElementsSortedAndEqualKeysInArrivalOrder)
{
    CSList<Keyed> list;
    int serial = 0;
    for (const char* key : {"b", "d", "c", "c", "a"})
        list.AddElement(new Keyed{CStr(key), serial++}, true);
    std::string order;
    std::vector<int> serials;
    CLSFIterator<Keyed> it(&list);
    for (it.First(); !it.IsAtEnd(); it.Next()) {
        order += it.GetElement()->key.c_str();
        serials.push_back(it.GetElement()->serial);
    }
    EXPECT_EQ(order, "abccd"); // "a" goes before the head
    // Keys b, d, c, c, a with serials 0 to 4 end as a(4), b(0), c(2), c(3), d(1): a new smallest
    // key goes before the head, and equal keys keep arrival order.
    EXPECT_EQ(serials, (std::vector<int>{4, 0, 2, 3, 1}));
    // A null element has no key to compare, so it goes to the tail.
    list.AddElement(nullptr, false); // no key: to the tail
    EXPECT_EQ(list.GetTailElement(), nullptr);
}

TEST(CLSFIterator, WalksARangeAndStopsAtItsEnd)
{
    int a = 0, b = 1, c = 2, d = 3;
    CList<int> list;
    list.AddElement(&a, false);
    TListNode<int>* nb = list.AddElement(&b, false);
    TListNode<int>* nc = list.AddElement(&c, false);
    list.AddElement(&d, false);

    CLSFIterator<int> it(&list);
    std::vector<int*> seen;
    // First(nb, nc) limits the walk to b and c; past the end Next writes the diagnostic, answers
    // null and leaves the current node on nc->next.
    for (it.First(nb, nc); !it.IsAtEnd(); it.Next())
        seen.push_back(it.GetElement());
    EXPECT_EQ(seen, (std::vector<int*>{&b, &c}));
    const std::string err = StderrOf([&] { EXPECT_EQ(it.Next(), nullptr); });
    EXPECT_EQ(err, "CLSFIterator::Next() - Could not position itself out of the last list element!\n");
    EXPECT_TRUE(it.IsAtEnd());
    EXPECT_EQ(it.GetCurrent(), nc->next);

    // The constructor can set the range; First with no nodes takes the whole list.
    CLSFIterator<int> whole(&list, true, nb, nullptr);
    seen.clear();
    // First with no nodes replaces the range given to the constructor, so the whole list is
    // walked.
    for (whole.First(); !whole.IsAtEnd(); whole.Next())
        seen.push_back(whole.GetElement());
    EXPECT_EQ(seen, (std::vector<int*>{&a, &b, &c, &d}));

    CLSBIterator<int> back(&list);
    seen.clear();
    // Backward over the whole list gives d, c, b, a; First(nc, nb) gives c then b, and Previous
    // from the end steps back toward the tail onto nb.
    for (back.First(); !back.IsAtEnd(); back.Next())
        seen.push_back(back.GetElement());
    EXPECT_EQ(seen, (std::vector<int*>{&d, &c, &b, &a}));
    seen.clear();
    for (back.First(nc, nb); !back.IsAtEnd(); back.Next())
        seen.push_back(back.GetElement());
    EXPECT_EQ(seen, (std::vector<int*>{&c, &b}));
    EXPECT_EQ(back.Previous(), nb);
}

TEST(CListCursor, StepsToAnyPositionBothWays)
{
    int v[5] = {10, 11, 12, 13, 14};
    CList<int> list;
    for (int& x : v)
        list.AddElement(&x, false);
    // Positions are asked out of order, repeated and backward; 5 and -1 lie outside 0 to 4 and
    // answer nullptr.
    CIndexedIterator<int> cursor(&list);
    EXPECT_EQ(cursor.GetCount(), 5);
    const struct {
        int position;
        int* expected;
    } steps[] = {{0, &v[0]}, {3, &v[3]},   {3, &v[3]},    {1, &v[1]}, {4, &v[4]},
                 {0, &v[0]}, {5, nullptr}, {-1, nullptr}, {2, &v[2]}};
    for (const auto& s : steps)
        EXPECT_EQ(cursor.GetAt(s.position), s.expected) << s.position;

    CList<int> empty;
    // A cursor on an empty list answers nullptr for position 0 and writes nothing, unlike an
    // iterator's First.
    const std::string err = StderrOf([&] {
        CListCursor<int> none(&empty);
        EXPECT_EQ(none.GetAt(0), nullptr);
    });
    EXPECT_EQ(err, "");
}

} // namespace
