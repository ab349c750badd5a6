// The code that decides the world calls no routine whose bits depend on the processor or the C
// library: not the math table's reciprocal and reciprocal square root (the processor's estimates on the
// SSE table) nor the C library's sines, arctangents and powers (chosen by processor when the program
// loads). It calls base/math/ExactMath.h instead. A source that slips is named with its line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders whose code runs inside the world's tick, the opponents' thinking, the scripts' callbacks
// and the savegame.
const char* const kSyncedFolders[] = {"world", "simulation", "ai", "levelmanager", "net"};

// A call of a routine the world may not use; `exactmath::` calls and comments are not calls.
const std::regex
    kForbidden(R"((^|[^\w:])(std::)?(sinf?|cosf?|tanf?|atan2f?|atanf?|asinf?|acosf?|powf?|expf?|logf?)\s*\()"
               R"(|\.InverseLength\s*\(|\bNormalizeFast\s*\(|(^|[^\w:])(Reciprocal|ReciprocalSqrt)\s*\()");

// A cheap first look: a line that names none of the routines needs no regular expression.
bool MayCall(const std::string& code)
{
    static const char* const kStems[] = {"sin", "cos",     "tan",       "pow",       "exp",
                                         "log", "Inverse", "Normalize", "Reciprocal"};
    for (const char* stem : kStems)
        if (code.find(stem) != std::string::npos)
            return true;
    return false;
}

TEST(SyncedMathSource, TheWorldsCodeCallsOnlyItsOwnRoutines)
{
    std::vector<std::string> offences;
    for (const char* folder : kSyncedFolders) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::path(BRK_SOURCE_DIR) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                const std::size_t comment = line.find("//");
                const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
                if (!MayCall(code))
                    continue;
                if (std::regex_search(code, kForbidden))
                    offences.push_back(fs::relative(entry.path(), BRK_SOURCE_DIR).string() + ":" +
                                       std::to_string(number) + ": " + line);
            }
        }
    }
    std::string list;
    for (const std::string& offence : offences)
        list += "\n  " + offence;
    EXPECT_TRUE(offences.empty()) << "calls the world may not make (use base/math/ExactMath.h):" << list;
}

// The pattern itself: what it must catch and what it must let through.
TEST(SyncedMathSource, ThePatternTellsCallsFromTheWorldsOwn)
{
    const char* caught[] = {"x = std::sin(a);",   "float c = cos(a);", "v.InverseLength()", "d.NormalizeFast();",
                            "k = Reciprocal(x);", "atan2f(y, x)",      "std::pow(a, b)"};
    const char* passed[] = {"exactmath::Sin(a)",
                            "exactmath::InverseLength(v)",
                            "exactmath::Reciprocal(x)",
                            "std::sqrt(x)",
                            "cosine(a)",
                            "std::floor(x)",
                            "is_cost(a)",
                            "rts_math_unit(v)"};
    for (const char* text : caught)
        EXPECT_TRUE(std::regex_search(std::string(text), kForbidden)) << text;
    for (const char* text : passed)
        EXPECT_FALSE(std::regex_search(std::string(text), kForbidden)) << text;
}

} // namespace
