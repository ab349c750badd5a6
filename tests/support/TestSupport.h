#pragma once
// Helpers shared by every test executable.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/errors/ErrorLog.h"

namespace brktest {

// The path of a file of the shared test material (read in place, never copied).
std::string TestDataPath(const std::string& relative);
// True when that file or folder exists.
bool HasTestData(const std::string& relative);
// The path of a fixture of our own, below tests/fixtures/.
std::string FixturePath(const std::string& relative);
// This test process's private user folder (BRANDELKORUM_HOME).
std::string TempHome();
// A fresh empty folder below the temporary home, unique per call.
std::string MakeTempDir(const std::string& prefix = "t");
// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// What a tool of build/tools said and how it ended.
struct ToolRun {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};
// The path of build/tools/<name>.
std::string ToolPath(const std::string& name);
// Runs build/tools/<name> with the arguments (each quoted for the shell), in `folder` when one is given,
// and collects both output streams.
ToolRun RunTool(const std::string& name, const std::vector<std::string>& args, const std::string& folder = "");

// What a run of the game program said and how it ended; `lines` is its output split into lines.
struct GameProgramRun {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
    std::vector<std::string> lines;
};
// Runs `program` with `arguments` (a shell command line's tail, already quoted where it needs to be) in
// `folder`, or in a new temporary folder named after `tag` when none is given. Leak checking is off for
// the program: in sanitizer builds the OpenGL driver leaves allocations at exit that the check cannot
// attribute.
GameProgramRun RunGameProgram(const std::string& program, const std::string& arguments, const std::string& tag,
                              const std::string& folder = "");
// The number after ` word ` in one of the program's digest lines; -1 without it.
inline long DigestField(const std::string& line, const std::string& word)
{
    const std::size_t at = line.find(" " + word + " ");
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + word.size() + 2, nullptr, 10);
}

// Runs `f` and answers the fatal error it reported, if any (fatal reports throw in tests).
template <class F> std::optional<CFatalError> CatchFatal(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const CFatalError& error) {
        return error;
    }
    return std::nullopt;
}

// Collects warning and error lines in a buffer while it lives; the log streams are silenced.
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    std::string Text() const { return buffer_; }
    void Clear();

private:
    char buffer_[16384];
};

} // namespace brktest

// Skips the test when the shared test material is absent.
#define BRK_REQUIRE_TESTDATA(relative)                                                                                 \
    do {                                                                                                               \
        if (!::brktest::HasTestData(relative))                                                                         \
            GTEST_SKIP() << "shared test material not found: " << ::brktest::TestDataPath(relative);                   \
    } while (0)

// Skips the test when build/tools/<name> has not been built beside the tests.
#define BRK_REQUIRE_TOOL(name)                                                                                         \
    do {                                                                                                               \
        if (!std::filesystem::exists(::brktest::ToolPath(name)))                                                       \
            GTEST_SKIP() << "tool not built: " << ::brktest::ToolPath(name);                                           \
    } while (0)

// Expects the statement to end in a fatal report with this module and message.
#define EXPECT_FATAL(statement, module_, message_)                                                                     \
    do {                                                                                                               \
        auto brk_fatal_ = ::brktest::CatchFatal([&] { statement; });                                                   \
        if (!brk_fatal_) {                                                                                             \
            ADD_FAILURE() << "expected a fatal report from: " #statement;                                              \
        } else {                                                                                                       \
            EXPECT_STREQ(brk_fatal_->module(), module_);                                                               \
            EXPECT_STREQ(brk_fatal_->message(), message_);                                                             \
        }                                                                                                              \
    } while (0)
