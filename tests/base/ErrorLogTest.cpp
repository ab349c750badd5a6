/*
 * Tests how ErrorLog joins a module, a location and a message into one report, and where that
 * report goes: a bounded text sink, a log stream or a message-box handler. It also tests how fatal
 * reports behave when they throw, as they do in ordinary tests, and on the real exit path, which
 * runs inside death tests. The log stream, sinks, window and box owners are process-wide settings,
 * so the tests put back the stream they change, and the death tests change settings only inside
 * the child process. CErrorSource's nesting of out-of-memory reporters, installed as the
 * new-handler, is checked last.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors/ErrorLog.h"
#include "tests/support/TestSupport.h"

namespace {

// Reads what was written to a temporary stream.
std::string StreamText(std::FILE* f)
{
    // Flushing makes buffered writes visible to fread, and rewinding starts reading from the first
    // byte whatever was written last.
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    return text;
}

struct LineCase {
    const char* module;
    const char* location;
    const char* expected; // warning line
};

TEST(ErrorLog, FourLineFormsInTextSink)
{
    // A null module or location and an empty one are treated alike: either drops that part. The
    // cases cover all four forms, each with null and with empty for the missing parts.
    const LineCase cases[] = {
        {"FSHELL", "a.txt", "*** FSHELL Warning [a.txt]: m\n"},
        {"FSHELL", nullptr, "*** FSHELL Warning: m\n"},
        {"FSHELL", "", "*** FSHELL Warning: m\n"},
        {nullptr, "a.txt", "*** Warning [a.txt]: m\n"},
        {"", "a.txt", "*** Warning [a.txt]: m\n"},
        {nullptr, nullptr, "*** Warning: m\n"},
        {"", "", "*** Warning: m\n"},
    };
    for (const auto& c : cases) {
        // Made inside the loop, so each comparison sees only the output of its own case.
        brktest::ErrorCapture capture;
        ErrorLog::Warning(c.module, c.location, "m");
        EXPECT_EQ(capture.Text(), c.expected) << (c.module ? c.module : "(null)");
    }
}

TEST(ErrorLog, ErrorOnLogStreamStartsWithNewline)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ErrorLog::SetLogStream(f);
    // The order error-then-warning shows that the leading empty line belongs to the error report,
    // not to every line written to the stream.
    ErrorLog::Error("FSHELL", "a.txt", "m");
    ErrorLog::Warning("", "", "m");
    // stderr is restored before the temporary file is read and closed, so the log no longer points
    // at a closed stream.
    ErrorLog::SetLogStream(stderr);
    EXPECT_EQ(StreamText(f), "\n*** FSHELL Error [a.txt]: m\n*** Warning: m\n");
    std::fclose(f);
}

TEST(ErrorLog, NullMessageWarningWritesNothing)
{
    std::FILE* f = std::tmpfile();
    // The text capture and the log stream are both checked, because a null message must reach
    // neither.
    brktest::ErrorCapture capture;
    ErrorLog::SetLogStream(f);
    ErrorLog::Warn("M", "L", nullptr);
    ErrorLog::Warn("M", nullptr);
    ErrorLog::Warn(nullptr);
    ErrorLog::SetLogStream(nullptr);
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(StreamText(f), "");
    std::fclose(f);
}

TEST(ErrorLog, SharedBufferCollectsBothKindsInOrder)
{
    char buffer[256];
    // Warnings and errors share this one buffer, each writing after what the other wrote. Both
    // cursors therefore end just past the 36 characters of the expected text.
    ErrorLog::SetTextSink(buffer, sizeof buffer);
    ErrorLog::SetLogStream(nullptr);
    ErrorLog::Warning("A", nullptr, "w");
    ErrorLog::Error("B", "x", "e");
    const std::string expected = "*** A Warning: w\n*** B Error [x]: e\n";
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(ErrorLog::GetTextCursor(ErrorLog::Kind::Warning), buffer + expected.size());
    EXPECT_EQ(ErrorLog::GetTextCursor(ErrorLog::Kind::Error), buffer + expected.size());
    ErrorLog::SetTextSink(nullptr, 0);
    ErrorLog::SetLogStream(stderr);
}

TEST(ErrorLog, TextSinkIsBounded)
{
    // The array is 8 bytes longer than the 16 given to the sink and is filled with 'X', so any
    // write beyond the sink shows up. The sink holds 15 characters plus a terminating NUL, and the
    // second warning finds no room and adds nothing.
    char buffer[16 + 8];
    std::memset(buffer, 'X', sizeof buffer);
    ErrorLog::SetTextSink(buffer, 16);
    ErrorLog::SetLogStream(nullptr);
    ErrorLog::Warning("MODULE", "location", "a long message that cannot fit");
    ErrorLog::Warning("MODULE", "location", "more");
    EXPECT_EQ(std::strlen(buffer), 15u);
    EXPECT_EQ(std::string(buffer), "*** MODULE Warn");
    for (size_t i = 16; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 'X') << "written past the sink at " << i;
    ErrorLog::SetTextSink(nullptr, 0);
    ErrorLog::SetLogStream(stderr);
}

// Records the boxes shown.
std::string g_boxes;
// Installed through SetMessageBoxHandler. It appends caption|text|style for each box, so one
// string holds every box shown, in order.
void RecordBox(plat::WindowHandle, const char* text, const char* caption, unsigned style)
{
    g_boxes += std::string(caption) + "|" + text + "|" + std::to_string(style) + "\n";
}

TEST(ErrorLog, MessageBoxCaptionAndText)
{
    // Only the address of owner is used, as a non-null owner window.
    int owner = 0;
    g_boxes.clear();
    auto previous = plat::SetMessageBoxHandler(RecordBox);
    ErrorLog::SetLogStream(nullptr);
    ErrorLog::SetBoxOwner(ErrorLog::Kind::Warning, &owner);
    // Error reports reach the box handler through SetErrorSinks, and warnings through the box
    // owner set just above.
    ErrorLog::SetErrorSinks(&owner);
    ErrorLog::Warning("ZRK", "a.zrk", "w");
    ErrorLog::Error(nullptr, nullptr, "e");
    ErrorLog::Error("IMAGE", nullptr, "f");
    ErrorLog::SetBoxOwner(ErrorLog::Kind::Warning, nullptr);
    ErrorLog::SetBoxOwner(ErrorLog::Kind::Error, nullptr);
    ErrorLog::SetLogStream(stderr);
    plat::SetMessageBoxHandler(previous);
    // A warning with a location puts the bracketed location and an empty line before the message
    // in the box text, and its caption carries the module and the kind. An error with no module or
    // location gets the bare caption Error, and errors use a different style value from warnings.
    EXPECT_EQ(g_boxes, "ZRK Warning|[a.zrk]\n\nw|48\nError|e|16\nIMAGE Error|f|16\n");
}

TEST(ErrorLog, FatalWithNullMessageReturns)
{
    // While fatal reports throw (as in every test), a null message neither throws nor writes.
    brktest::ErrorCapture capture;
    EXPECT_NO_THROW(ErrorLog::FatalError("M", "L", nullptr));
    EXPECT_NO_THROW(ErrorLog::Fatal("M", nullptr));
    EXPECT_NO_THROW(ErrorLog::Fatal(nullptr));
    EXPECT_NO_THROW(CErrorSource("M", "L").Fatal(nullptr));
    EXPECT_EQ(capture.Text(), "");
}

// The real fatal path (not throwing): a null message comes back and leaves nothing to report at exit,
// so the program ends with its own exit code and says nothing.
TEST(ErrorLogDeathTest, FatalWithNullMessageReturnsOnTheRealPath)
{
    // The threadsafe style re-runs the test program in the child process, so the death statements
    // start from a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 7 can only come from the std::exit call, which proves both fatal calls with a null
    // message returned. The empty-output matcher proves nothing was reported at exit.
    EXPECT_EXIT(
        {
            ErrorLog::SetFatalThrows(false);
            ErrorLog::FatalError("M", "L", nullptr);
            ErrorLog::Fatal(nullptr);
            std::exit(7);
        },
        testing::ExitedWithCode(7), testing::Eq(std::string()));
    // FatalNoReturn on the real path ends the process with code 1, and its message reaches stderr.
    EXPECT_EXIT(
        {
            ErrorLog::SetFatalThrows(false);
            ErrorLog::FatalNoReturn("ZRK", "a.zrk", "Damaged archive!");
        },
        testing::ExitedWithCode(1), testing::ContainsRegex("Damaged archive!"));
}

TEST(ErrorLog, FatalNoReturnReportsEvenWithoutAMessage)
{
    // Unlike the other fatal calls, FatalNoReturn reports even a null message. It arrives as an
    // empty string, and the location is kept.
    EXPECT_FATAL(ErrorLog::FatalNoReturn("ZRK", "a.zrk", "Damaged archive!"), "ZRK", "Damaged archive!");
    auto error = brktest::CatchFatal([] { ErrorLog::FatalNoReturn("ZRK", "a.zrk", nullptr); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->location(), "a.zrk");
    EXPECT_STREQ(error->message(), "");
}

TEST(ErrorLog, FatalThrowsInTestsWithItsTexts)
{
    EXPECT_FATAL(ErrorLog::Fatal("ZRK", "a.zrk", "Damaged archive!"), "ZRK", "Damaged archive!");
    auto error = brktest::CatchFatal([] { CErrorSource("FSHELL", "x.txt").Fatal("Invalid path!"); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->location(), "x.txt");
    // A 300-character message is cut to 256 characters and a 40-character module to 32. The
    // one-argument Fatal has an empty module.
    auto cut = brktest::CatchFatal([] { ErrorLog::Fatal(std::string(300, 'm').c_str()); });
    ASSERT_TRUE(cut);
    EXPECT_EQ(std::strlen(cut->message()), 256u);
    EXPECT_EQ(std::strlen(cut->module()), 0u);
    auto longModule = brktest::CatchFatal([] { ErrorLog::Fatal(std::string(40, 'M').c_str(), "m"); });
    EXPECT_EQ(std::strlen(longModule->module()), 32u);
}

// The real fatal path: exit codes and the report made while the process exits.
TEST(ErrorLogDeathTest, FatalWithoutWindowExitsWithOne)
{
    EXPECT_EXIT(
        {
            ErrorLog::SetFatalThrows(false);
            ErrorLog::Fatal("FSHELL", "a.txt", "Invalid path!");
        },
        testing::ExitedWithCode(1), "\\*\\*\\* FSHELL Error \\[a.txt\\]: Invalid path!");
}

// Only the address of this variable is used, as the window handle passed to SetWindow.
int g_torn = 0;
// Called to tear down the window on the fatal path. It prints a marker, and its return value 7
// becomes the exit code.
int Teardown(plat::WindowHandle)
{
    std::fprintf(stderr, "window destroyed\n");
    return 7;
}

TEST(ErrorLogDeathTest, FatalWithWindowTearsItDownAndExitsWithQuitCode)
{
    // The expected output shows the teardown running first and the report following after an empty
    // line.
    EXPECT_EXIT(
        {
            ErrorLog::SetFatalThrows(false);
            ErrorLog::SetFatalWindowTeardown(Teardown);
            ErrorLog::SetWindow(&g_torn);
            ErrorLog::Fatal("Q5K", "Unknown command!");
        },
        testing::ExitedWithCode(7), "window destroyed\n\n\\*\\*\\* Q5K Error: Unknown command!");
}

TEST(ErrorLogDeathTest, FatalBoxAtExitWithDesktopSinks)
{
    // With desktop error sinks, the report made at exit carries the caption, the bracketed
    // location, an empty line and the message cut to 256 characters.
    EXPECT_EXIT(
        {
            static int desktop = 0;
            ErrorLog::SetFatalThrows(false);
            ErrorLog::SetErrorSinks(&desktop);
            ErrorLog::Fatal("SCRIPT", "x.sss", std::string(300, 'a').c_str());
        },
        testing::ExitedWithCode(1), "SCRIPT Error: \\[x.sss\\]\n\na{256}\n");
}

TEST(ErrorLog, SetWindowAnswersPrevious)
{
    int a = 0, b = 0;
    // SetWindow returns the handle it replaces, which is null when none was set, and the last call
    // leaves no window set.
    EXPECT_EQ(ErrorLog::SetWindow(&a), nullptr);
    EXPECT_EQ(ErrorLog::SetWindow(&b), &a);
    EXPECT_EQ(ErrorLog::SetWindow(nullptr), &b);
}

TEST(ErrorLog, OutOfMemoryReporterStack)
{
    // A CErrorSource made with true installs a new-handler that reports Out of memory! as a fatal
    // error naming the innermost such source. The nested one keeps the same handler but takes over
    // reporting until it is destroyed, and leaving the outer scope restores the handler that was
    // there before.
    std::new_handler before = std::get_new_handler();
    {
        CErrorSource first("Brandelkorum", true);
        std::new_handler installed = std::get_new_handler();
        EXPECT_NE(installed, before);
        {
            CErrorSource second("ZRK", true);
            EXPECT_EQ(std::get_new_handler(), installed);
            auto error = brktest::CatchFatal([] { std::get_new_handler()(); });
            ASSERT_TRUE(error);
            EXPECT_STREQ(error->module(), "ZRK");
            EXPECT_STREQ(error->message(), "Out of memory!");
        }
        auto error = brktest::CatchFatal([] { std::get_new_handler()(); });
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->module(), "Brandelkorum");
        CErrorSource ordinary("X", false);
    }
    EXPECT_EQ(std::get_new_handler(), before);
}

} // namespace
