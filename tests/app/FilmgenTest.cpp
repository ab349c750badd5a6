// filmgen: the intro film's generator on the engine's showcase scene, and its failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/FilmWatch.h"
#include "tests/support/TestSupport.h"

namespace {

using brktest::Film;
using brktest::Watch;
using brktest::Watched;

// ---- the generator ---------------------------------------------------------------------------------

std::string Fixtures() { return brktest::FixturePath("engine"); }

// Two shots of the engine's showcase in a short, small film: each shot gets half of the frames, the
// sound is the music at 22050 Hz mono, and the middle frame of each shot is kept as a picture.
TEST(Filmgen, FilmsItsShotsOneAfterTheOther)
{
    BRK_REQUIRE_TOOL("filmgen");
    const std::string folder = brktest::MakeTempDir("filmgen");
    const std::string out = folder + "/short.avi";
    const brktest::ToolRun run = brktest::RunTool(
        "filmgen", {out, "--seconds", "2", "--size", "160x120", "--stills", folder, "showcase.scene", "showcase.scene"},
        Fixtures() + "/showcase");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    std::unique_ptr<Film> film = Film::Open(out);
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->Width(), 160);
    EXPECT_EQ(film->Height(), 120);
    EXPECT_EQ(film->SampleRate(), 22050);
    EXPECT_EQ(film->Channels(), 1);
    const Watched w = Watch(*film, 7);
    EXPECT_EQ(w.frames, 30);
    EXPECT_NEAR(static_cast<double>(w.sound.size()), 2.0 * 22050, 22050 * 0.1);
    EXPECT_GT(w.middleSpread, 5.0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/shot0.png"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/shot1.png"));
}

// Bad arguments give the usage line; a shot that is no scene fails the run and leaves no film.
TEST(Filmgen, FailsWithoutLeavingAFilm)
{
    BRK_REQUIRE_TOOL("filmgen");
    const std::string folder = brktest::MakeTempDir("filmgen");
    const std::string out = folder + "/bad.avi";
    const std::vector<std::vector<std::string>> usage = {
        {},
        {out},
        {out, "--size", "161x120", "room.scene"},
        {out, "--seconds", "0", "room.scene"},
        {out, "--fps", "x", "room.scene"},
    };
    for (const auto& args : usage) {
        const brktest::ToolRun run = brktest::RunTool("filmgen", args, Fixtures());
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage: filmgen"), std::string::npos);
    }
    const brktest::ToolRun run = brktest::RunTool("filmgen", {out, "--seconds", "1", "room.describe"}, Fixtures());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
}

} // namespace
