// One world on every processor and build: the game program plays the same battle whichever routine
// table the math library takes (BRANDELKORUM_MATH_PATH forces the SSE or the x87 table over the
// processor test; the SSE table's reciprocals are the processor's own estimates), and the protocol
// version follows the world: the reference runs' digests are those recorded for the current version.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "net/ProtocolVersion.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";

brktest::GameProgramRun RunLevel(const std::string& level, const char* mathPath)
{
    if (mathPath)
        ::setenv("BRANDELKORUM_MATH_PATH", mathPath, 1);
    brktest::GameProgramRun run = brktest::RunGameProgram(
        kGame, "--headless --level " + level + " --ticks 2000 --dt 0.05 --seed 1 --digest --draw-every 0", "oneworld");
    ::unsetenv("BRANDELKORUM_MATH_PATH");
    return run;
}

class MathPathDigest : public ::testing::TestWithParam<const char*> {};

TEST_P(MathPathDigest, TheSseAndX87TablesPlayTheSameBattle)
{
    const brktest::GameProgramRun sse = RunLevel(GetParam(), "sse");
    ASSERT_EQ(sse.exitCode, 0) << sse.err;
    ASSERT_GE(sse.lines.size(), 100u);
    const brktest::GameProgramRun x87 = RunLevel(GetParam(), "x87");
    ASSERT_EQ(x87.exitCode, 0) << x87.err;
    ASSERT_EQ(x87.lines.size(), sse.lines.size());
    for (std::size_t i = 0; i < sse.lines.size(); ++i)
        ASSERT_EQ(x87.lines[i], sse.lines[i]) << "first difference at line " << i + 1;
}

// The soak level of the computer opponents, a campaign mission and a multiplayer map.
INSTANTIATE_TEST_SUITE_P(Levels, MathPathDigest, ::testing::Values("ai_soak", "stone_06", "vav_mp_01"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The last "tick T digest H" line of a run, as a number; 0 without one.
std::uint64_t FinalDigest(const brktest::GameProgramRun& run)
{
    std::uint64_t digest = 0;
    for (const std::string& line : run.lines) {
        const std::size_t at = line.find(" digest ");
        if (line.rfind("tick ", 0) == 0 && at != std::string::npos)
            digest = std::strtoull(line.c_str() + at + 8, nullptr, 16);
    }
    return digest;
}

TEST(ProtocolVersion, TheHistoryGivesEachVersionItsOwnWorld)
{
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> digests;
    std::uint32_t previous = 0;
    for (const ProtocolVersionDigest& row : kProtocolHistory) {
        EXPECT_GT(row.version, previous) << "versions must rise";
        EXPECT_TRUE(digests.insert({row.referenceDigest, row.mapDigest, row.duelDigest}).second)
            << "version " << row.version << " records the digests of an earlier version: a changed world needs a "
            << "new version";
        previous = row.version;
    }
    EXPECT_EQ(previous, kProtocolVersion) << "the history's last row must be the current version";
    EXPECT_NE(std::end(kProtocolHistory)[-1].mapDigest, 0u) << "the current version records the map's digest";
    EXPECT_NE(std::end(kProtocolHistory)[-1].duelDigest, 0u) << "the current version records the duel's digest";
}

// The runs a version records: the soak level, the current version's map and its two-seat map.
enum class Reference { Soak, Map, Duel };

const char* NameOf(Reference which)
{
    return which == Reference::Soak ? "ai_soak" : which == Reference::Map ? "map" : "duel";
}

void PrintTo(Reference which, std::ostream* os) { *os << NameOf(which); }

class ReferenceRun : public ::testing::TestWithParam<Reference> {};

TEST_P(ReferenceRun, EndsInTheDigestOfTheCurrentVersion)
{
    const ProtocolVersionDigest& current = std::end(kProtocolHistory)[-1];
    ASSERT_EQ(current.version, kProtocolVersion);
    const Reference which = GetParam();
    const std::string level = which == Reference::Soak  ? "ai_soak"
                              : which == Reference::Map ? current.map
                                                        : current.duel;
    const brktest::GameProgramRun run = RunLevel(level, nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::uint64_t digest = FinalDigest(run);
    ASSERT_NE(digest, 0u) << run.out;
    const std::uint64_t recorded = which == Reference::Soak  ? current.referenceDigest
                                   : which == Reference::Map ? current.mapDigest
                                                             : current.duelDigest;
    std::ostringstream hex;
    hex << std::hex << "0x" << digest << " (recorded 0x" << recorded << ")";
    EXPECT_EQ(digest, recorded) << "The reference run (" << level << ", 2000 ticks, seed 1) now ends in digest "
                                << hex.str() << " for protocol version " << kProtocolVersion
                                << ": the world changed. Raise kProtocolVersion in net/ProtocolVersion.h and add a "
                                << "row for the new version with the digests of the three reference runs.";
}

INSTANTIATE_TEST_SUITE_P(Levels, ReferenceRun, ::testing::Values(Reference::Soak, Reference::Map, Reference::Duel),
                         [](const ::testing::TestParamInfo<Reference>& info) {
                             return std::string(NameOf(info.param));
                         });

} // namespace
