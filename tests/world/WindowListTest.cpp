// The window base and the window list: defaults, factors, the orders in which events travel, and
// ownership.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/window/WindowList.h"

using brktest::event_log_t;
using brktest::LoggingWindow;

// The base window lets every input through by returning true, answers true to update and has no
// faces. Both factors are clamped into [0, 1]: -0.5 becomes 0, 2 becomes 1, and NaN becomes 0.
TEST(WindowTest, BaseWindowPassesEverythingAndFactorsClamp)
{
    rts_window_c w("plain");
    EXPECT_TRUE(w.mouse_move(0.5f, 0.5f, 0, 0));
    EXPECT_TRUE(w.left_button_click());
    EXPECT_TRUE(w.key_char('a'));
    EXPECT_TRUE(w.update(1.0f, 0.1f));
    EXPECT_EQ(w.count_faces(), 0u);

    struct case_t {
        float in, out;
    } cases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {2.0f, 1.0f}, {0.25f, 0.25f}, {NAN, 0.0f}, {1.0f, 1.0f}};
    for (const case_t& c : cases) {
        w.set_first_factor(c.in);
        w.set_second_factor(c.in);
        EXPECT_EQ(w.get_first_factor(), c.out) << c.in;
        EXPECT_EQ(w.get_second_factor(), c.out) << c.in;
    }
}

TEST(WindowListTest, InputGoesFromTheLastMemberAndStopsWhereConsumed)
{
    event_log_t log;
    rts_window_list_c list("list");
    list.add(new LoggingWindow("A", &log));
    list.add(new LoggingWindow("B", &log, true));
    // Adding null leaves the count at 2.
    list.add(nullptr); // ignored
    EXPECT_EQ(list.get_count(), 2u);

    // Inactive: input passes untouched, nothing renders, updates still reach every member.
    EXPECT_TRUE(list.left_button_click());
    list.render(0, 0, 0);
    EXPECT_TRUE(list.update(0, 0));
    EXPECT_EQ(log, (event_log_t{"A.update", "B.update"}));
    log.clear();

    // Activation reaches the members in the order they were added. The click starts at the last
    // member, B, which consumes it, so A never sees it. The mouse move reaches every member from
    // the last and answers the AND, false because B consumes. Rendering goes from first to last
    // with the curtain value.
    list.activate();
    EXPECT_FALSE(list.left_button_click());
    EXPECT_FALSE(list.mouse_move(0.1f, 0.2f, 0, 0)); // every member, the AND
    list.render(0, 0, 0.5f);
    EXPECT_EQ(log, (event_log_t{"A.activate", "B.activate", "B.left_button_click", "B.mouse_move", "A.mouse_move",
                                "A.render(0.5)", "B.render(0.5)"}));

    EXPECT_EQ(list.find("b")->get_name(), "B");
    // Lookup ignores case; a name that is missing is a fatal error with that message.
    EXPECT_FATAL(list.find("C"), "RTS", "Could not find window!");
}

TEST(WindowListTest, UpdateAnswersTheAndAndDeletionGoesFromTheTail)
{
    event_log_t log;
    {
        rts_window_list_c list("list");
        auto* a = new LoggingWindow("A", &log);
        list.add(a);
        list.add(new LoggingWindow("B", &log));
        list.add(new LoggingWindow("C", &log));
        a->update_answer = false;
        // The list's update is the AND of the members' answers, so A's false makes it false.
        EXPECT_FALSE(list.update(0, 0));
        a->faces = 3;
        a->visible_faces = 2;
        EXPECT_EQ(list.count_faces(), 3u);
        // Faces are summed over the members, but visible faces count only while the list is
        // active.
        EXPECT_EQ(list.count_visible_faces(), 0u); // inactive
        list.activate();
        EXPECT_EQ(list.count_visible_faces(), 2u);

        rts_window_c* b = list.find("B");
        // Removing B only takes it out of the list; the test deletes it itself.
        list.remove(b);
        EXPECT_EQ(list.get_count(), 2u);
        delete b;
        log.clear();
    }
    // When the list is destroyed its remaining members are deactivated from the first onward and
    // then deleted from the last back.
    EXPECT_EQ(log, (event_log_t{"A.deactivate", "C.deactivate", "C.delete", "A.delete"}));
}

TEST(WindowListTest, DestroyingAnActiveWindowLeavesItInactiveWithoutItsOverride)
{
    event_log_t log;
    auto* w = new LoggingWindow("W", &log);
    w->activate();
    log.clear();
    delete w;
    // Only the delete line: the base destructor does not call the override of deactivate.
    EXPECT_EQ(log, (event_log_t{"W.delete"}));
}
