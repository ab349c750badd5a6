// The opponent's random numbers, its weighted choice and its list with a cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "ai/List.h"
#include "ai/WeightedChoice.h"
#include "base/math/Random.h"
#include "tests/ai/AiTestWorld.h"
#include "world/level/LevelSeed.h"

using namespace brktest;

namespace {

// Fixture giving the VAV2 opponent and its side in a fresh world. A cWeightedChoice built on that
// side draws from this opponent's state.
class RandomTest : public ::testing::Test {
protected:
    cAIOpponent* ai() const { return world.ai("VAV2"); }
    rts_species_c* side() const { return world.side("VAV2"); }
    AiTestWorld world;
};

// From state (0, 0) the first 16-bit value is r = 56073. RandomFloat returns lo + (hi - lo) * r /
// 65536, and 56073 / 65536 = 0.8556061. A range of 65536 exposes r itself, so the next two values
// are 17252 and 42297.
TEST_F(RandomTest, TheGeneratorFollowsItsTwoWords)
{
    ai()->SetRandomState(0, 0);
    EXPECT_FLOAT_EQ(ai()->RandomFloat(0.0f, 1.0f), 0.8556061f); // r = 56073
    EXPECT_FLOAT_EQ(ai()->RandomFloat(0.0f, 65536.0f), 17252.0f);
    EXPECT_FLOAT_EQ(ai()->RandomFloat(0.0f, 65536.0f), 42297.0f);
    uint32_t s1 = 0, s2 = 0;
    ai()->GetRandomState(s1, s2);
    // Reading the state and setting it back changes nothing, and the next draw still falls in [3,
    // 4).
    ai()->SetRandomState(s1, s2);
    const float next = ai()->RandomFloat(3.0f, 4.0f);
    EXPECT_GE(next, 3.0f);
    EXPECT_LT(next, 4.0f);
    EXPECT_EQ(static_cast<int>(next), 3);

    // The largest draw stays below hi.
    ai()->SetRandomState(1901150300u, 1979159378u); // r = 65535
    // r = 65535 gives 65535 / 65536, so even the largest draw stays below hi.
    EXPECT_LT(ai()->RandomFloat(0.0f, 1.0f), 1.0f);
}

// seed_words builds both words from the seed alone, and each word is at most 0x7FFF. Reseeding the
// C library's rand between two calls changes neither word, while the next seed gives different
// words.
TEST_F(RandomTest, TheWordsComeFromTheLevelSeedAndTheSideNameAndNothingElse)
{
    // The C library's generator is left out: whatever it is seeded with, the words stay.
    uint32_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    std::srand(1);
    computer_opponent::seed_words(1234, a1, a2);
    std::srand(999);
    (void)std::rand();
    computer_opponent::seed_words(1234, b1, b2);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);
    EXPECT_LE(a1, 0x7FFFu);
    EXPECT_LE(a2, 0x7FFFu);
    computer_opponent::seed_words(1235, b1, b2);
    EXPECT_NE(std::pair(a1, a2), std::pair(b1, b2));

    // An opponent made in a level takes the words of the level's seed and its side's name; the world's
    // own stream is not drawn for it.
    const int32_t word = GetRandomWord();
    rts_species_c later("VAV3", world.level.get());
    EXPECT_EQ(GetRandomWord(), word);
    computer_opponent::seed_words(level_seed_for("VAV3"), a1, a2);
    auto* a = computer_opponent::of(&later);
    EXPECT_EQ(a->GetRandomWord(0), a1);
    EXPECT_EQ(a->GetRandomWord(1), a2);
    computer_opponent::seed_words(level_seed_for("VAV2"), b1, b2);
    EXPECT_NE(std::pair(a1, a2), std::pair(b1, b2));
}

// With bias 1 each weight becomes weight + 1, giving 31, 21 and 21 out of 73. The intervals are
// therefore [0, 31/73), [31/73, 52/73) and [52/73, 1). x = 0.8556 lies above 52/73 = 0.712, so the
// third id, 9, is picked.
TEST_F(RandomTest, WeightsWithABiasGiveConsecutiveIntervals)
{
    cWeightedChoice choice(side());
    choice.AddElement(7, 30.0f);
    choice.AddElement(8, 20.0f);
    choice.AddElement(9, 20.0f);
    ai()->SetRandomState(0, 0); // x = 0.8556061: the third
    EXPECT_EQ(choice.Pick(1.0f), 9);
    const float expected[3][2] = {{0.0f, 31.0f / 73}, {31.0f / 73, 52.0f / 73}, {52.0f / 73, 1.0f}};
    int i = 0;
    for (auto* n = choice.elements().GetHead(); n != nullptr; n = n->next, ++i) {
        EXPECT_FLOAT_EQ(n->element->lo, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(n->element->hi, expected[i][1]) << i;
    }
    choice.Clear();
    EXPECT_EQ(choice.elements().GetCount(), 0);
    // An empty choice picks -1.
    EXPECT_EQ(choice.Pick(0.0f), -1);
}

TEST_F(RandomTest, AWeightOfZeroIsNeverDrawnAndOneElementNeedsNoDraw)
{
    // The state is set only once, so the 400 choices use successive draws. Weight 0 gives an empty
    // interval and is never picked, while weights 1 and 3 split the rest about 1 to 3, which is
    // checked loosely.
    ai()->SetRandomState(5, 9);
    std::vector<int> drawn(3, 0);
    for (int k = 0; k < 400; ++k) {
        cWeightedChoice choice(side());
        choice.AddElement(0, 1.0f);
        choice.AddElement(1, 0.0f);
        choice.AddElement(2, 3.0f);
        ++drawn[choice.Pick(0.0f)];
    }
    EXPECT_EQ(drawn[1], 0);
    EXPECT_GT(drawn[0], 50);
    EXPECT_GT(drawn[2], 3 * drawn[0] / 2);

    cWeightedChoice one(side());
    one.AddElement(42, -5.0f);
    ai()->SetRandomState(11, 12);
    // A single element is returned without a draw, even when its weight is negative, so the state
    // stays (11, 12).
    EXPECT_EQ(one.Pick(0.0f), 42);
    uint32_t s1 = 0, s2 = 0;
    ai()->GetRandomState(s1, s2);
    EXPECT_EQ(s1, 11u);
    EXPECT_EQ(s2, 12u);
}

// Each case starts from x = 0.8556, and draws records whether the state moved, that is, whether
// Pick drew at all. Weights are scaled by their sum, so {2, -1, 1} gives [0, 1), [1, 0.5) and
// [0.5, 1), and the first interval already holds x. For {-1, 3} the first interval is [0, -0.5),
// which is empty, so the second is picked.
TEST_F(RandomTest, UnsoundWeightsAreMendedAsOneTable)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<float> weights;
        float bias;
        int expected;
        bool draws;
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0}, 0.0f, -1, false},
        {"a negative element with a sum above 0 keeps the overlap", {2, -1, 1}, 0.0f, 0, true},
        {"a negative first element leaves an empty interval", {-1, 3}, 0.0f, 1, true},
        {"sum below 0: only the positive ones", {2, -3}, 0.0f, 0, true},
        {"sum at 0 by the bias", {1, 1}, -1.0f, -1, false},
        {"every weight negative", {-2, -3}, 0.0f, -1, false},
        {"an infinite weight", {inf, 4}, 0.0f, 1, true},
        {"a weight not a number", {nan, 0, 2}, 0.0f, 2, true},
        {"two finite weights whose sum overflows", {3e38f, 3e38f}, 0.0f, 1, true},
    };
    // A zero sum, a sum brought to zero by the bias, or all weights negative all return -1 without
    // a draw. A negative sum keeps only the positive weights. The finite positive weight wins over
    // an infinite one or one that is not a number, and two weights whose sum overflows still draw,
    // with x landing on the second.
    for (const Case& c : cases) {
        cWeightedChoice choice(side());
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            choice.AddElement(static_cast<int32_t>(i), c.weights[i]);
        ai()->SetRandomState(0, 0); // x = 0.8556061
        EXPECT_EQ(choice.Pick(c.bias), c.expected) << c.what;
        uint32_t s1 = 0, s2 = 0;
        ai()->GetRandomState(s1, s2);
        EXPECT_EQ(s1 != 0 || s2 != 0, c.draws) << c.what;
    }

    // Rounding leaves the last hi at 0.99997997, below the largest draw: the last element takes it.
    cWeightedChoice many(side());
    // 1346 weights of 1 pile up rounding until the last hi is 0.99997997, below 65535 / 65536 =
    // 0.99998474. The draw r = 65535 then lies past every interval, and the last element, id 1345,
    // takes it.
    for (int i = 0; i < 1346; ++i)
        many.AddElement(i, 1.0f);
    ai()->SetRandomState(1901150300u, 1979159378u); // r = 65535
    EXPECT_EQ(many.Pick(0.0f), 1345);
    EXPECT_LT(many.elements().GetTail()->element->hi, 65535.0f / 65536.0f);

    // An element of id -1 drawn is still the choice's fatal error.
    cWeightedChoice minus(side());
    // Only id -1 has weight, so it is drawn, and drawing that id raises the choice's fatal error.
    minus.AddElement(-1, 1.0f);
    minus.AddElement(3, 0.0f);
    EXPECT_FATAL(minus.Pick(0.0f), "", "nic nie wylosowanao!!!!!!!!!!!!!!!!!");
}

// ---- the list

struct Counted {
    // Counts its destructions in *deaths, so the tests can see which list operations delete
    // elements.
    explicit Counted(int v, int* deaths) : value(v), deaths_(deaths) {}
    ~Counted() { ++*deaths_; }
    int value;
    int* deaths_;
};

// Walks the list through its cursor and leaves the cursor at null, past the end.
std::vector<int> walk(cList<Counted>& list)
{
    std::vector<int> values;
    for (list.First(); Counted* c = list.GetCurrent(); list.Next())
        values.push_back(c->value);
    return values;
}

TEST(AiListTest, TheCursorFollowsAddsRemovalsAndWalks)
{
    int deaths = 0;
    {
        cList<Counted> list;
        EXPECT_EQ(list.GetCurrent(), nullptr);
        list.Next(); // nothing without a cursor
        // AddElement returns the new count and moves the cursor to the new tail.
        EXPECT_EQ(list.AddElement(new Counted(1, &deaths)), 1);
        EXPECT_EQ(list.GetCurrent()->value, 1);
        EXPECT_EQ(list.AddElement(new Counted(2, &deaths)), 2);
        EXPECT_EQ(list.AddElement(new Counted(3, &deaths)), 3);
        EXPECT_EQ(list.GetCurrent()->value, 3); // the new tail
        EXPECT_EQ(walk(list), (std::vector<int>{1, 2, 3}));

        list.First();
        list.Next();
        // Removing a node deletes its element and moves the cursor to the previous node, which
        // here is the head.
        list.RemoveCurrent(); // the middle: back to the head
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(list.GetCurrent()->value, 1);
        EXPECT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetHead()->next, list.GetTail());
        EXPECT_EQ(list.GetTail()->previous, list.GetHead());
        list.SetCursor(list.GetTail());
        list.RemoveCurrent(); // the tail
        EXPECT_EQ(list.GetTail(), list.GetHead());
        EXPECT_EQ(list.GetHead()->next, nullptr);
        // Removing the only node clears the head, tail and cursor, and a further RemoveCurrent
        // does nothing.
        list.RemoveCurrent(); // the head of a one-node list
        EXPECT_EQ(list.GetHead(), nullptr);
        EXPECT_EQ(list.GetTail(), nullptr);
        EXPECT_EQ(list.GetCursor(), nullptr);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(deaths, 3);
        list.RemoveCurrent(); // nothing
        list.AddElement(new Counted(4, &deaths));
    }
    EXPECT_EQ(deaths, 4); // the destructor empties an owning list
}

// Deleter that marks the element before deleting it, so its use shows in the same death count.
void count_deleted(Counted* c)
{
    c->value = -1;
    delete c;
}

// A list built with false deletes nothing when emptied, and it accepts the same pointer twice. An
// owning list with a deleter calls that deleter for each element. Adding a null element is a fatal
// error and adds nothing.
TEST(AiListTest, OwnershipAndDeleterDecideWhatEmptyingDestroys)
{
    int deaths = 0;
    Counted kept(9, &deaths);
    {
        cList<Counted> borrowed(false);
        borrowed.AddElement(&kept);
        borrowed.AddElement(&kept);
        borrowed.RemoveAllElements();
        EXPECT_EQ(borrowed.GetCount(), 0);
        EXPECT_EQ(borrowed.GetHead(), nullptr);
    }
    EXPECT_EQ(deaths, 0);
    cList<Counted> list;
    list.SetDeleter(&count_deleted);
    list.AddElement(new Counted(1, &deaths));
    list.AddElement(new Counted(2, &deaths));
    list.RemoveAllElements();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(list.GetCursor(), nullptr);

    EXPECT_FATAL(list.AddElement(nullptr), "", "cList::AddElement() error: NULL pointer");
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(AiListTest, AWalkNestedInAWalkOfTheSameListKeepsItsPlace)
{
    int deaths = 0;
    cList<Counted> list;
    for (int i = 1; i <= 4; ++i)
        list.AddElement(new Counted(i, &deaths));
    std::vector<std::pair<int, int>> pairs;
    for (list.First(); Counted* outer = list.GetCurrent(); list.Next()) {
        // The keeper restores the outer cursor when it leaves scope at the end of each outer step,
        // so the inner walk does not end the outer one. The 4 values give 6 ascending pairs, from
        // (1, 2) to (3, 4).
        cListCursorKeeper<Counted> keep(list);
        for (list.First(); Counted* inner = list.GetCurrent(); list.Next())
            if (inner->value > outer->value)
                pairs.emplace_back(outer->value, inner->value);
    }
    EXPECT_EQ(pairs.size(), 6u);
    EXPECT_EQ(pairs.front(), std::make_pair(1, 2));
    EXPECT_EQ(pairs.back(), std::make_pair(3, 4));

    // Without keeping it the inner walk leaves the cursor at the end and the outer walk stops at once.
    int outer_steps = 0;
    // walk leaves the cursor at null, so this outer loop stops after its first step.
    for (list.First(); list.GetCurrent() != nullptr; list.Next()) {
        ++outer_steps;
        walk(list);
    }
    EXPECT_EQ(outer_steps, 1);
}

} // namespace
