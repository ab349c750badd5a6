/*
 * These tests check the growable array and the string array. Appending doubles the capacity from
 * 1, and Reserve raises the capacity but never below the count. Negative indexes count from the
 * end, and any index outside the elements yields null or false. Removing an element shifts the
 * later ones down and resets the freed slot. Copies are independent, a move empties its source,
 * and Free leaves an array that can still be used.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/containers/TArray.h"

namespace {

TEST(TArray, AppendingDoublesTheCapacityFromOne)
{
    TArray<int*> array;
    int v[6];
    // The capacity doubles only when the array is full: 2 → 4 on the third Add and 4 → 8 on the
    // fifth.
    const int expectedCapacity[] = {1, 2, 4, 4, 8, 8};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(array.Add(&v[i]), i);
        EXPECT_EQ(array.GetCapacity(), expectedCapacity[i]) << "after " << i + 1;
    }
    EXPECT_EQ(array.GetCount(), 6);
    EXPECT_EQ(array[5], &v[5]);
}

TEST(TArray, ReserveSetsTheCapacityToAtLeastTheCount)
{
    TArray<std::uint32_t> words;
    words.Reserve(5);
    EXPECT_EQ(words.GetCapacity(), 5);
    EXPECT_EQ(words.GetCount(), 0);
    for (std::uint32_t w : {1u, 2u, 3u})
        words.Add(w);
    words.Reserve(2); // never below the count
    EXPECT_EQ(words.GetCapacity(), 3);
    words.Reserve(10);
    EXPECT_EQ(words.GetCapacity(), 10);
    EXPECT_EQ(std::vector<std::uint32_t>(words.begin(), words.end()), (std::vector<std::uint32_t>{1, 2, 3}));
    words.Add(4); // room left: no growth
    EXPECT_EQ(words.GetCapacity(), 10);
}

TEST(TArray, IndexRules)
{
    TArray<int> a;
    for (int v : {10, 20, 30, 40})
        a.Add(v);
    const struct {
        int index;
        int expected; // -1: no place
    } cases[] = {{0, 10}, {3, 40}, {4, -1}, {-1, 40}, {-4, 10}, {-5, -1}};
    for (const auto& c : cases) {
        const int* place = a.GetAt(c.index);
        if (c.expected < 0) {
            EXPECT_EQ(place, nullptr) << c.index;
        } else {
            ASSERT_NE(place, nullptr) << c.index;
            EXPECT_EQ(*place, c.expected);
        }
    }
    *a.GetAt(-2) = 33;
    EXPECT_EQ(a[2], 33);
}

TEST(TArray, RemovingMovesLaterElementsUpAndClearsTheFreedSlot)
{
    int v[4];
    TArray<int*> a;
    for (int& x : v)
        a.Add(&x);
    EXPECT_TRUE(a.RemoveAt(1));
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_EQ(a[0], &v[0]);
    EXPECT_EQ(a[1], &v[2]);
    EXPECT_EQ(a[2], &v[3]);
    // The capacity is still 4, so the slot past the count can be read, and it is reset to null.
    EXPECT_EQ(a.GetData()[3], nullptr); // the freed last slot
    EXPECT_TRUE(a.RemoveAt(-1));
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.GetData()[2], nullptr);
    // Index 2 equals the count, and -3 lies past the first element.
    EXPECT_FALSE(a.RemoveAt(2));
    EXPECT_FALSE(a.RemoveAt(-3));
    EXPECT_EQ(a.GetCount(), 2);
}

TEST(TArray, CopiesAreIndependent)
{
    TArray<int> a;
    a.Add(1);
    a.Add(2);
    TArray<int> b(a);
    b[0] = 9;
    EXPECT_EQ(a[0], 1);
    TArray<int> c;
    c = std::move(b);
    EXPECT_EQ(c[0], 9);
    EXPECT_EQ(b.GetCount(), 0);
    // After Free the capacity is 0, and Add starts again at index 0.
    c.Free();
    EXPECT_EQ(c.GetCapacity(), 0);
    EXPECT_EQ(c.Add(5), 0);
}

TEST(CStrArray, SetSizeAndIndexRules)
{
    CStrArray texts;
    texts.SetSize(2);
    EXPECT_EQ(texts.GetSize(), 2);
    EXPECT_STREQ(texts[1].c_str(), "");
    texts[0] = "first";
    texts.Add(CStr("third"));
    EXPECT_STREQ(texts.GetAt(-1)->c_str(), "third");
    EXPECT_STREQ(texts.GetAt(-3)->c_str(), "first");
    EXPECT_EQ(texts.GetAt(3), nullptr);
    EXPECT_EQ(texts.GetAt(-4), nullptr);
    texts.SetSize(1);
    EXPECT_EQ(texts.GetSize(), 1);
    EXPECT_STREQ(texts[0].c_str(), "first");
    // A negative size empties the array.
    texts.SetSize(-1);
    EXPECT_EQ(texts.GetSize(), 0);
}

} // namespace
