#pragma once
// Helpers shared by every test executable.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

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

// Runs `f` and answers the fatal error it reported, if any (fatal reports throw in tests).
template <class F>
std::optional<CFatalError> CatchFatal(F&& f) {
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
#define BRK_REQUIRE_TESTDATA(relative)                                                                 \
    do {                                                                                               \
        if (!::brktest::HasTestData(relative))                                                       \
            GTEST_SKIP() << "shared test material not found: " << ::brktest::TestDataPath(relative); \
    } while (0)

// Expects the statement to end in a fatal report with this module and message.
#define EXPECT_FATAL(statement, module_, message_)                                          \
    do {                                                                                    \
        auto brk_fatal_ = ::brktest::CatchFatal([&] { statement; });                      \
        if (!brk_fatal_) {                                                                  \
            ADD_FAILURE() << "expected a fatal report from: " #statement;                   \
        } else {                                                                            \
            EXPECT_STREQ(brk_fatal_->module(), module_);                                    \
            EXPECT_STREQ(brk_fatal_->message(), message_);                                  \
        }                                                                                   \
    } while (0)
