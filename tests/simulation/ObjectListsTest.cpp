// The value operations on object lists (+, +=, -, -=, &, ==) as tables, repeated objects included:
// results in order, operands unchanged, and every object's count back where it was afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "simulation/ObjectLists.h"
#include "tests/simulation/SimulationTestSupport.h"
#include "world/objects/Object.h"

using namespace brktest;

namespace {

// Lists written as letters: "aab" holds a, a, b. The handles share one count word per object.
class ListFixture : public ::testing::Test {
protected:
    ListFixture() : a_("a"), b_("b"), c_("c"), d_("d"), ha(&a_), hb(&b_), hc(&c_), hd(&d_) {}

    rts_object_list_t make(const std::string& letters) const
    {
        rts_object_list_t list;
        for (char l : letters)
            list.AddElement(handle(l));
        return list;
    }
    R<rts_object_c> handle(char l) const { return l == 'a' ? ha : l == 'b' ? hb : l == 'c' ? hc : hd; }
    static std::string letters(const rts_object_list_t& list)
    {
        std::string s;
        for (const rts_object_node_t* n = list.GetHeadNode(); n != list.GetSentinel(); n = n->next)
            s += n->element->name.c_str();
        return s;
    }
    std::vector<std::uint32_t> counts() const { return {ha.GetCount(), hb.GetCount(), hc.GetCount(), hd.GetCount()}; }

    rts_object_c a_, b_, c_, d_;
    R<rts_object_c> ha, hb, hc, hd;
};

struct value_case_t {
    const char* left;
    const char* op;
    const char* right; // letters of a list, or one letter for a handle operand
    const char* result;
};

const value_case_t kValueCases[] = {
    {"ab", "+h", "a", "aba"},                              // a handle already there is appended again
    {"", "+h", "c", "c"},         {"aba", "-h", "a", "b"}, // every occurrence goes
    {"ab", "-h", "c", "ab"},                               // absent: an equal copy
    {"ab", "+l", "bca", "abbca"}, {"ab", "+l", "", "ab"},
    {"abca", "-l", "ac", "b"},    {"abc", "-l", "abc", ""},   // a list minus itself
    {"abc", "-l", "d", "abc"},    {"abca", "&", "ca", "aca"}, // the first list's order, repeats kept
    {"abc", "&", "abc", "abc"},                               // with itself: a copy
    {"abc", "&", "", ""},         {"", "&", "abc", ""},
};

TEST_F(ListFixture, ValueOperationsBuildNewListsAndLeaveTheOperandsAndCountsAlone)
{
    for (const value_case_t& c : kValueCases) {
        SCOPED_TRACE(std::string(c.left) + " " + c.op + " " + c.right);
        const auto before = counts();
        {
            const rts_object_list_t left = make(c.left);
            const rts_object_list_t right = make(c.right);
            rts_object_list_t result;
            const std::string op = c.op;
            if (op == "+h")
                result = left + handle(c.right[0]);
            else if (op == "-h")
                result = left - handle(c.right[0]);
            else if (op == "+l")
                result = left + right;
            else if (op == "-l")
                result = left - right;
            else
                result = left & right;
            EXPECT_EQ(letters(result), c.result);
            EXPECT_EQ(letters(left), c.left);
            EXPECT_EQ(letters(right), c.right);

            // The in-place forms give the same list.
            rts_object_list_t in_place = make(c.left);
            if (op == "+h")
                in_place += handle(c.right[0]);
            else if (op == "-h")
                in_place -= handle(c.right[0]);
            else if (op == "+l")
                in_place += right;
            else if (op == "-l")
                in_place -= right;
            else
                in_place = in_place & right;
            EXPECT_EQ(letters(in_place), c.result);
        }
        EXPECT_EQ(counts(), before);
    }
}

struct equality_case_t {
    const char* left;
    const char* right;
    bool equal;
};

const equality_case_t kEqualityCases[] = {
    {"abc", "cab", true},                            // the same objects in another order
    {"", "", true},          {"abc", "abcd", false}, // one object more
    {"abc", "abd", false},                           // one exchanged
    {"aab", "aba", true},                            // repeats in another order
    {"aab", "abb", false},                           // the same objects, counted differently
    {"aaab", "aabb", false}, {"aaab", "abaa", true}, {"aa", "a", false}, {"a", "", false},
};

TEST_F(ListFixture, TheSameObjectsTestCountsEveryOccurrence)
{
    for (const equality_case_t& c : kEqualityCases) {
        SCOPED_TRACE(std::string(c.left) + " == " + c.right);
        const auto before = counts();
        {
            const rts_object_list_t left = make(c.left);
            const rts_object_list_t right = make(c.right);
            EXPECT_EQ(left == right, c.equal);
            EXPECT_EQ(right == left, c.equal);
            EXPECT_EQ(left != right, !c.equal);
        }
        EXPECT_EQ(counts(), before);
    }
}

TEST_F(ListFixture, AssigningAListToItselfChangesNothing)
{
    rts_object_list_t list = make("aba");
    const auto before = counts();
    rts_object_list_t& same = list;
    list = same;
    EXPECT_EQ(letters(list), "aba");
    EXPECT_EQ(counts(), before);
}

TEST_F(ListFixture, RankedEntriesComeOutInKeyOrderEqualKeysInInsertionOrder)
{
    rts_ranked_list_t ranked;
    const std::pair<char, float> entries[] = {{'a', 3.0f}, {'b', 1.0f}, {'c', 2.0f}, {'d', 2.0f}};
    for (const auto& [l, key] : entries)
        ranked.AddElement(R<rts_ranked_object_c>::Own(new rts_ranked_object_c{handle(l), key}));
    std::string order;
    for (const auto* n = ranked.GetHeadNode(); n != ranked.GetSentinel(); n = n->next)
        order += n->element->object->name.c_str();
    EXPECT_EQ(order, "bcda");
}

} // namespace
