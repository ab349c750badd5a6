/*
 * Tests the counted handle R<T> and the circular, sentinel-linked handle list CList<R<T>> with its
 * forward and backward iterators. Record writes its name into g_destroyed when destroyed, and the
 * fixture empties that log before each test, so a test can prove which owned records died and in
 * what order. Share counts read through GetCount show how each list operation copies or releases
 * handles. Ranked opts into key-ordered insertion through a CListKeyOrder specialization. The
 * death test checks that misusing a handle list or its iterators writes one diagnostic line and
 * exits with code 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/CAbstractList.h"

namespace {

// Names of destroyed Records in destruction order; tests compare it with expected vectors, so a
// record dying early or out of turn shows up here.
std::vector<std::string> g_destroyed;

// Logs its name on destruction, so a test can tell whether a handle destroyed the object it
// pointed at.
struct Record {
    explicit Record(std::string n) : name(std::move(n)) {}
    ~Record() { g_destroyed.push_back(name); }
    std::string name;
};

// A record kept in key order in its handle lists.
struct Ranked {
    // Only the key takes part in ordering; serial records arrival order so equal keys can be
    // checked for stability.
    float key;
    int serial;
};

} // namespace

// With kOrdered true, a CList<R<Ranked>> inserts each new handle by Greater instead of appending
// it, as KeyOrderedListsInsertAfterEqualKeys shows.
template <> struct CListKeyOrder<Ranked> {
    static constexpr bool kOrdered = true;
    static bool Greater(const Ranked& a, const Ranked& b) { return a.key > b.key; }
};

namespace {

class HandleTest : public testing::Test {
protected:
    // Records destroyed by earlier tests, including stack Records leaving scope, would otherwise
    // still be in the log when this test compares it.
    void SetUp() override { g_destroyed.clear(); }
};

using R_Handle = HandleTest;
using CListOfHandles = HandleTest;

TEST_F(R_Handle, CountsSharesAndDestroysOnlyThroughAnOwner)
{
    {
        // Default and null-pointer handles both hold nothing: count 0, and Release on them does
        // nothing.
        R<Record> empty;
        EXPECT_TRUE(empty.IsEmpty());
        EXPECT_EQ(empty.GetCount(), 0u);
        empty.Release(); // nothing to do
        R<Record> none(static_cast<Record*>(nullptr));
        EXPECT_EQ(none.GetCount(), 0u);
    }
    Record plain("plain");
    {
        // A handle built from a raw pointer shares the object without owning it; the copy and the
        // assignment each add a share (1, 2, 3), and none of them destroys plain when it goes.
        R<Record> a(&plain); // not an owner
        EXPECT_FALSE(a.IsOwner());
        EXPECT_EQ(a.GetCount(), 1u);
        R<Record> b(a);
        EXPECT_EQ(a.GetCount(), 2u);
        R<Record> c;
        c = b;
        EXPECT_EQ(a.GetCount(), 3u);
    }
    EXPECT_TRUE(g_destroyed.empty());

    {
        // Own makes an owning handle. Releasing the owner while a copy exists leaves the object
        // alive with the copy as its only share, and the copy still destroys it: here by being
        // assigned a new owned record, which logs "owned" before "second" dies at scope end.
        R<Record> owner = R<Record>::Own(new Record("owned"));
        EXPECT_TRUE(owner.IsOwner());
        R<Record> copy(owner);
        owner.Release();
        EXPECT_TRUE(owner.IsEmpty());
        EXPECT_TRUE(g_destroyed.empty());
        EXPECT_EQ(copy.GetCount(), 1u);
        copy = R<Record>::Own(new Record("second")); // the old object goes first
        EXPECT_EQ(g_destroyed, (std::vector<std::string>{"owned"}));
    }
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"owned", "second"}));
}

TEST_F(R_Handle, AssigningTheSameObjectKeepsTheOwnerFlag)
{
    R<Record> owner = R<Record>::Own(new Record("x"));
    R<Record> other(owner);
    // other becomes non-owning; assigning it to owner, which already points at the same object,
    // keeps owner's flag true and the count at 2 instead of adding a share.
    other.SetOwner(false);
    owner = other;
    EXPECT_TRUE(owner.IsOwner());
    EXPECT_EQ(owner.GetCount(), 2u);
    // A move hands over the share without counting it: other is left empty and the count stays 2.
    // Move-assigning the same object into owner then drops that share (2 to 1), and
    // self-assignment changes nothing.
    R<Record> moved(std::move(other));
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(owner.GetCount(), 2u);
    owner = std::move(moved); // same object: the moved-from share is dropped
    EXPECT_EQ(owner.GetCount(), 1u);
    owner = owner;
    EXPECT_EQ(owner.GetCount(), 1u);
}

TEST_F(CListOfHandles, AppendsFindsAndRemovesNodes)
{
    Record a("a"), b("b"), c("c");
    // An empty list's sentinel links to itself, so the list is circular even with no nodes.
    CList<R<Record>> list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetSentinel()->next, list.GetSentinel());
    R<Record> ha(&a);
    // AddElement takes its handle by value and stores a copy in the node; once the argument is
    // released the count is ha plus one node: 2.
    list.AddElement(ha);
    EXPECT_EQ(ha.GetCount(), 2u); // the node holds a copy; the by-value argument was released
    // AddElement answers the new node, used below to check neighbours and to remove by node.
    CListNode<Record>* nb = list.AddElement(R<Record>(&b));
    list.AddElement(R<Record>(&c));
    // Duplicate handles are accepted: after a, b, c, a the head and tail both hold a, and ha
    // counts itself plus two nodes: 3.
    list.AddElement(ha); // the same object twice
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetHeadElement().Get(), &a);
    EXPECT_EQ(list.GetTailElement().Get(), &a);
    EXPECT_EQ(ha.GetCount(), 3u); // the answered handles were copies, released again

    CListNode<Record>* found = nullptr;
    // FindElement matches by object and reports the node through found; c's node follows b's. An
    // empty handle matches nothing and found is reset to nullptr.
    EXPECT_TRUE(list.FindElement(R<Record>(&c), found));
    EXPECT_EQ(found, nb->next);
    EXPECT_FALSE(list.FindElement(R<Record>(), found));
    EXPECT_EQ(found, nullptr);

    // Removal by node drops b; removal by handle with false drops only the first node holding a,
    // leaving c then a. Each removal releases one share, seen as ha's count going 3, 2, 1.
    list.RemoveElement(nb);
    list.RemoveElement(ha, false); // the first node holding a
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHeadElement().Get(), &c);
    EXPECT_EQ(ha.GetCount(), 2u);
    list.RemoveLastElement();
    EXPECT_EQ(ha.GetCount(), 1u);
    list.RemoveElement(list.GetHeadNode());
    EXPECT_TRUE(list.IsEmpty());
    // Emptied, the sentinel links back to itself; the handles were non-owning, so nothing was
    // destroyed.
    EXPECT_EQ(list.GetSentinel()->prev, list.GetSentinel());
    EXPECT_TRUE(g_destroyed.empty());
}

TEST_F(CListOfHandles, RemovingByHandleTakesTheFirstOrEveryNodeOfTheObject)
{
    // Owning handles kept outside the list hold a and b alive, so removing nodes never logs a
    // destruction.
    const R<Record> a = R<Record>::Own(new Record("a")), b = R<Record>::Own(new Record("b"));
    const struct {
        bool all;
        const char* left;
    } cases[] = {{false, "bab"}, {true, "bb"}};
    for (const auto& c : cases) {
        CList<R<Record>> list;
        for (const R<Record>& r : {a, b, a, b})
            list.AddElement(r);
        // With all false only the first node holding a goes (abab to bab); with true every one
        // does (bb). The iterator built with true starts on the head.
        list.RemoveElement(a, c.all);
        std::string left;
        for (CLSFIterator<R<Record>> it(&list, true); !it.IsAtEnd(); it.Next())
            left += it.GetElement()->name;
        EXPECT_EQ(left, c.left) << "all = " << c.all;
    }
    EXPECT_TRUE(g_destroyed.empty());
}

TEST_F(CListOfHandles, TheHeadHandleKeepsAnOwnedRecordAliveAfterItsNodeGoes)
{
    CList<R<Record>> list;
    list.AddElement(R<Record>::Own(new Record("owned")));
    // GetHeadElement answers a copy, so head and the node share the record: count 2. Removing the
    // node leaves head as the only share, and the record dies only when head is released.
    R<Record> head = list.GetHeadElement();
    EXPECT_EQ(head.GetCount(), 2u);
    list.RemoveElement(head, false);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(head->name, "owned");
    head.Release();
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"owned"}));
}

TEST_F(CListOfHandles, ReleasesFromLastToFirstAndOwnedRecordsDieWithTheirLastHandle)
{
    R<Record> kept = R<Record>::Own(new Record("kept"));
    {
        CList<R<Record>> list;
        list.AddElement(R<Record>::Own(new Record("1")));
        list.AddElement(kept);
        list.AddElement(R<Record>::Own(new Record("2")));
        list.AddElement(R<Record>::Own(new Record("3")));
        // Copying a list copies each handle, so kept has itself plus one share in each list: 3.
        // copy goes first at scope end, then list releases its nodes from tail to head, and since
        // it holds the last shares of 3, 2 and 1 they die in that order; kept is left with one
        // share.
        CList<R<Record>> copy(list); // copies handles, not records
        EXPECT_EQ(copy.GetCount(), 4);
        EXPECT_EQ(kept.GetCount(), 3u);
    }
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(kept.GetCount(), 1u);
}

TEST_F(CListOfHandles, AssignmentCopiesHandlesInOrder)
{
    Record a("a"), b("b"), z("z");
    CList<R<Record>> source, target;
    source.AddElement(R<Record>(&a));
    source.AddElement(R<Record>(&b));
    target.AddElement(R<Record>(&z));
    // Assignment replaces target's z with copies of source's handles in source order, so a's
    // record is shared by both lists: count 2. Self-assignment leaves the list as it was.
    target = source;
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetHeadElement().Get(), &a);
    EXPECT_EQ(target.GetTailElement().Get(), &b);
    EXPECT_EQ(source.GetHeadNode()->element.GetCount(), 2u);
    target = target;
    EXPECT_EQ(target.GetCount(), 2);
}

TEST_F(CListOfHandles, KeyOrderedListsInsertAfterEqualKeys)
{
    CList<R<Ranked>> list;
    // Keys 3, 1, 2, 2 with serials 0 to 3 come out as serials 1, 2, 3, 0: ascending keys, with the
    // second key 2 placed after the first.
    const float keys[] = {3, 1, 2, 2};
    for (int i = 0; i < 4; ++i)
        list.AddElement(R<Ranked>::Own(new Ranked{keys[i], i}));
    std::vector<int> serials;
    CLSFIterator<R<Ranked>> it(&list, true);
    for (; !it.IsAtEnd(); it.Next())
        serials.push_back(it.GetElement()->serial);
    EXPECT_EQ(serials, (std::vector<int>{1, 2, 3, 0}));
}

TEST_F(CListOfHandles, IteratorsWalkARangeBothWays)
{
    Record r[4] = {Record("a"), Record("b"), Record("c"), Record("d")};
    CList<R<Record>> list;
    std::vector<CListNode<Record>*> nodes;
    for (Record& x : r)
        nodes.push_back(list.AddElement(R<Record>(&x)));

    // The range nodes[1] to nodes[2] yields b and c; once past it the current node is the one
    // after the range, nodes[3].
    CLSFIterator<R<Record>> it(&list, true, nodes[1], nodes[2]);
    std::string seen;
    for (; !it.IsAtEnd(); it.Next())
        seen += it.GetElement()->name;
    EXPECT_EQ(seen, "bc");
    EXPECT_EQ(it.GetCurrent(), nodes[3]);
    // First with no arguments drops the range, takes the whole list and positions on its head.
    EXPECT_EQ(it.First(), nodes[0]);
    seen.clear();
    for (; !it.IsAtEnd(); it.Next())
        seen += it.GetHandle()->name;
    EXPECT_EQ(seen, "abcd");
    // Previous from the end steps back onto the tail, then onto nodes[2].
    EXPECT_EQ(it.Previous(), nodes[3]);
    EXPECT_EQ(it.Previous(), nodes[2]);
    // SetStart moves the range, not the position.
    it.SetStart(nodes[2], nodes[2]);
    EXPECT_EQ(it.GetCurrent(), nodes[2]);
    // Next leaves nodes[2] for nodes[3], past the new range's last node, so the walk is at its
    // end.
    EXPECT_EQ(it.Next(), nodes[3]);
    EXPECT_TRUE(it.IsAtEnd());

    const struct {
        CListNode<Record>* first;
        CListNode<Record>* last;
        const char* expected;
    } backward[] = {
        {nullptr, nullptr, "dcba"},
        {nodes[2], nodes[1], "cb"},
        {nodes[1], nullptr, "ba"},
        {nullptr, nodes[2], "dc"},
    };
    // A backward range runs from first toward last; a null first means the tail and a null last
    // the head, so {nodes[1], nullptr} gives b then a.
    for (const auto& c : backward) {
        CLSBIterator<R<Record>> back(&list, true, c.first, c.last);
        seen.clear();
        for (; !back.IsAtEnd(); back.Next())
            seen += back.GetElement()->name;
        EXPECT_EQ(seen, c.expected);
    }
    // Built with false the iterator is not positioned: current is null until First puts it on the
    // tail.
    CLSBIterator<R<Record>> back(&list, false);
    EXPECT_EQ(back.GetCurrent(), nullptr);
    EXPECT_EQ(back.First(), nodes[3]);
    EXPECT_EQ(back.Next(), nodes[2]);
    EXPECT_EQ(back.Previous(), nodes[3]);

    CLSFIterator<R<Record>> late;
    // SetList with true positions on the head; without it the current node is cleared to null.
    late.SetList(&list, true);
    EXPECT_EQ(late.GetCurrent(), nodes[0]);
    late.SetList(&list);
    EXPECT_EQ(late.GetCurrent(), nullptr);
    CLSFIterator<R<Record>> unpositioned(&list, false);
    EXPECT_EQ(unpositioned.GetElement(), nullptr);

    // Positioning on an empty list is no fault: the walk is at its end at once.
    CList<R<Record>> empty;
    CLSFIterator<R<Record>> none(&empty, true);
    EXPECT_TRUE(none.IsAtEnd());
    CLSBIterator<R<Record>> noneBack(&empty, true);
    EXPECT_TRUE(noneBack.IsAtEnd());
    g_destroyed.clear();
}

// Misuse of a handle list ends the process with exit code 1 after its diagnostic line.
TEST(CAbstractListDeathTest, MisuseEndsTheProcessWithExitCode1)
{
    // The threadsafe style runs each death statement in a freshly started copy of the test binary
    // instead of a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Record x("x");
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.GetHeadElement();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CAbstractList::GetHeadElement() const - Could not find element\n")));
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.RemoveLastElement();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CAbstractList::RemoveLastElement() - Could not find element\n")));
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.RemoveElement(l.GetSentinel());
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CAbstractList::RemoveElement( CListNode * const ) - Could not find element\n")));
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.GetTailElement();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CAbstractList::GetTailElement() const - Could not find element\n")));
    // The first removal with true succeeds and the re-added x stays; only removing y, which no
    // node holds, ends the process.
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.AddElement(R<Record>(&x));
            l.RemoveElement(R<Record>(&x), true);
            l.AddElement(R<Record>(&x));
            Record y("y");
            l.RemoveElement(R<Record>(&y), false);
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CAbstractList::RemoveElement( R<T>, bool ) - Could not find element\n")));
    // Removing every match still needs at least one: on an empty list it ends the process.
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.RemoveElement(R<Record>(&x), true);
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CAbstractList::RemoveElement( R<T>, bool ) - Could not find element\n")));
    // With one element the first Next moves to the end; the second ends the process.
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.AddElement(R<Record>(&x));
            CLSFIterator<R<Record>> it(&l, true);
            it.Next();
            it.Next();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CLSFIterator::Next() - Could not position itself on list\n")));
    // Previous from the head ends the process instead of stepping onto the sentinel.
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.AddElement(R<Record>(&x));
            l.AddElement(R<Record>(&x));
            CLSFIterator<R<Record>> it(&l, true);
            it.Next();
            it.Previous();
            it.Previous();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CLSFIterator::Previous() - Could not position itself on list\n")));
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.AddElement(R<Record>(&x));
            CLSBIterator<R<Record>> it(&l, true);
            it.Next();
            it.Next();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CLSBIterator::Next() - Could not position itself on list\n")));
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            l.AddElement(R<Record>(&x));
            l.AddElement(R<Record>(&x));
            CLSBIterator<R<Record>> it(&l, true);
            it.Next();
            it.Previous();
            it.Previous();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CLSBIterator::Previous() - Could not position itself on list\n")));
    EXPECT_EXIT(
        {
            CList<R<Record>> l;
            CLSFIterator<R<Record>> it(&l, false);
            it.Next(); // never positioned
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CLSFIterator::Next() - Could not position itself on list\n")));
    // A default-constructed iterator has no list; First fails inside SetStart, as its message
    // names.
    EXPECT_EXIT(
        {
            CLSBIterator<R<Record>> it;
            it.First();
        },
        testing::ExitedWithCode(1),
        testing::Eq(std::string("CLSBIterator::SetStart() - Could not position itself on list\n")));
    g_destroyed.clear();
}

} // namespace
