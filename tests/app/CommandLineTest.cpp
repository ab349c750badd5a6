// The game's command line: every option, and the arguments that are refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Passes one argument list holding every option and checks each field it sets. It then checks the
// argc/argv overload, the defaults of an empty list and the other level forms.
TEST(CommandLine, EveryOption)
{
    // A word after "--level" that names a kind picks the level by table: kind, side and number.
    // Here "campaign" gives gameKind 0 and "stone" gives side 1. The space in "in put.rec" shows
    // that an argument is kept whole and not split.
    auto parse = ParseCommandLine({"--level", "campaign", "stone", "3", "--ticks", "400", "--dt", "0.025",
                                   "--screenshot", "out/last.png", "--digest", "--headless", "--size", "320x200",
                                   "--record", "out/input.rec", "--replay", "in put.rec"});
    ASSERT_TRUE(parse.ok) << parse.error;
    const GameCommandLine& o = parse.options;
    EXPECT_EQ(o.levelBy, GameCommandLine::LevelBy::Table);
    EXPECT_EQ(o.gameKind, 0);
    EXPECT_EQ(o.side, 1);
    EXPECT_EQ(o.level, 3);
    EXPECT_EQ(o.ticks, 400);
    EXPECT_DOUBLE_EQ(o.dt, 0.025);
    EXPECT_EQ(o.screenshot, "out/last.png");
    EXPECT_TRUE(o.digest);
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.sizeGiven);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 200);
    EXPECT_EQ(o.replay, "in put.rec");
    EXPECT_EQ(o.record, "out/input.rec");

    // The argc/argv form does not read argv[0] as an option, or "brandelkorum" would be refused as
    // a bare word. A single word after "--level" names a layout.
    const char* argv[] = {"brandelkorum", "--level", "vav_01"};
    parse = ParseCommandLine(3, argv);
    ASSERT_TRUE(parse.ok) << parse.error;
    EXPECT_EQ(parse.options.levelBy, GameCommandLine::LevelBy::Name);
    EXPECT_EQ(parse.options.layoutName, "vav_01");

    // An empty list is accepted: no level, no tick limit and a dt of 0.0 (no fixed step). width
    // and height still hold 640x480 while sizeGiven stays false, so callers must read sizeGiven to
    // tell a default from a request.
    parse = ParseCommandLine(std::vector<std::string>{});
    ASSERT_TRUE(parse.ok);
    EXPECT_EQ(parse.options.levelBy, GameCommandLine::LevelBy::None);
    EXPECT_EQ(parse.options.ticks, 0);
    EXPECT_EQ(parse.options.dt, 0.0);
    EXPECT_FALSE(parse.options.headless);
    EXPECT_FALSE(parse.options.sizeGiven);
    EXPECT_EQ(parse.options.drawEvery, 1); // every frame drawn
    EXPECT_EQ(parse.options.width, 640);   // the headless default
    EXPECT_EQ(parse.options.height, 480);

    // Frames timed after a number of ticks; without the option none are.
    EXPECT_FALSE(parse.options.frameTimesGiven);
    // The value is the tick after which frames are timed. A value of 0 still sets frameTimesGiven,
    // which is why "given" is kept as a separate flag from the count.
    for (const auto& [value, after] : {std::pair<const char*, std::int64_t>{"200", 200}, {"0", 0}}) {
        parse = ParseCommandLine({"--level", "vav_01", "--frame-times", value});
        ASSERT_TRUE(parse.ok) << parse.error;
        EXPECT_TRUE(parse.options.frameTimesGiven);
        EXPECT_EQ(parse.options.frameTimesAfter, after) << value;
    }

    // Frames drawn: one in N, or none.
    for (const auto& [value, every] : {std::pair<const char*, std::int64_t>{"20", 20}, {"0", 0}, {"1", 1}}) {
        // Any count of 0 or more is accepted here because no screenshot is asked for. With
        // "--screenshot", a draw-every of 20 or 0 is refused.
        parse = ParseCommandLine({"--level", "vav_01", "--draw-every", value, "--digest"});
        ASSERT_TRUE(parse.ok) << parse.error;
        EXPECT_EQ(parse.options.drawEvery, every) << value;
    }

    // The kinds map to numbers: campaign 0, multiplayer 1, tutorial 2. Level 0 is accepted, while
    // -1 and 1.5 are refused.
    parse = ParseCommandLine({"--level", "tutorial", "vav", "0"});
    ASSERT_TRUE(parse.ok);
    EXPECT_EQ(parse.options.gameKind, 2);
    parse = ParseCommandLine({"--level", "multiplayer", "vav", "6"});
    ASSERT_TRUE(parse.ok);
    EXPECT_EQ(parse.options.gameKind, 1);
    EXPECT_EQ(parse.options.level, 6);
}

// Every list must fail with a non-empty error. BadArgumentsText must begin with "brandelkorum: "
// and contain the usage line followed by a newline.
TEST(CommandLine, BadArgumentsAreRefusedWithTheUsageLine)
{
    // Sizes: a side above 8192 fails (8193x100), and so does an area above an 8K frame. 8192x8192
    // is 67,108,864 pixels and fails, while 7680x4320 (33,177,600) and 8192x2 pass. Seeds must be
    // plain decimal up to 4294967295, with no sign, hex or trailing space. Any option repeated is
    // refused, "--help" included.
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"},
        {"level"},
        {"--level"},
        {"--level", "campaign"},
        {"--level", "campaign", "vav"},
        {"--level", "campaign", "rock", "1"},
        {"--level", "campaign", "vav", "one"},
        {"--level", "campaign", "vav", "-1"},
        {"--level", "campaign", "vav", "1.5"},
        {"--level", "--ticks", "5"},
        {"--ticks"},
        {"--ticks", "0"},
        {"--ticks", "-5"},
        {"--ticks", "12x"},
        {"--ticks", "99999999999999999999"},
        {"--dt", "0"},
        {"--dt", "-0.1"},
        {"--dt", "nan"},
        {"--dt", "inf"},
        {"--dt", "0.1s"},
        {"--dt", "1e300"},  // finite as a double, infinite as the float frame step
        {"--dt", "1e-300"}, // zero as a float: the world would never advance
        {"--dt", "1.5"},    // more than a second of game time a frame
        {"--size", "16384x16384"},
        {"--size", "8192x8192"}, // each side allowed, but more pixels than an 8K frame
        {"--size", "8193x100"},
        {"--help", "--help"},
        {"--screenshot"},
        {"--size", "640"},
        {"--size", "640x"},
        {"--size", "1x480"},
        {"--size", "640x480x3"},
        {"--size", "99999x480"},
        {"--digest", "--digest"},
        {"--replay"},
        {"--record", "--digest"},
        {"--record", "a.rec", "--record", "b.rec"},
        {"--ticks", "5", "--ticks", "6"},
        {"--level", "vav_01", "--level", "vav_02"},
        {"--skip-setup", "--skip-setup"},
        {"--skip-intro", "yes"},
        {"--seed"},
        {"--seed", "-1"},
        {"--seed", "-0"},
        {"--seed", "+5"},
        {"--seed", "4294967296"},
        {"--seed", "99999999999"},
        {"--seed", "0x10"},
        {"--seed", "12 "},
        {"--seed", "1", "--seed", "2"},
        {"--draw-every"},
        {"--draw-every", "-1"},
        {"--draw-every", "x"},
        {"--draw-every", "2", "--draw-every", "3"},
        {"--draw-every", "20", "--screenshot", "a.png"}, // the last frame might not be drawn
        {"--screenshot", "a.png", "--draw-every", "0"},
        {"--frame-times"},
        {"--frame-times", "-1"},
        {"--frame-times", "x"},
        {"--frame-times", "1", "--frame-times", "2"},
    };
    // joined exists only to name the failing list in the messages.
    for (const auto& args : bad) {
        std::string joined;
        for (const std::string& a : args)
            joined += a + " ";
        const auto parse = ParseCommandLine(args);
        EXPECT_FALSE(parse.ok) << joined;
        EXPECT_FALSE(parse.error.empty()) << joined;
        const std::string text = BadArgumentsText(parse);
        // rfind with a position of 0 tests whether the text starts with the prefix.
        EXPECT_EQ(text.rfind("brandelkorum: ", 0), 0u) << text;
        EXPECT_NE(text.find(std::string(kCommandLineUsage) + "\n"), std::string::npos) << text;
    }
    EXPECT_EQ(kBadArgumentsExitCode, 2);
    EXPECT_NE(std::string(kCommandLineUsage).find("[--replay FILE] [--record FILE]"), std::string::npos);
}

// Each skip flag sets only its own field. "--headless" or any "--level" form sets both, since
// there is nothing to show, while "--size" and "--digest" set neither.
TEST(CommandLine, SkippingTheSetupDialogAndTheIntroFilm)
{
    struct Case {
        std::vector<std::string> args;
        bool skipSetup;
        bool skipIntro;
    };
    const Case cases[] = {
        {{}, false, false},
        {{"--skip-setup"}, true, false},
        {{"--skip-intro"}, false, true},
        {{"--skip-intro", "--skip-setup"}, true, true},
        {{"--headless"}, true, true},        // no display: neither
        {{"--level", "vav_01"}, true, true}, // straight into a level: neither
        {{"--level", "campaign", "vav", "0"}, true, true},
        {{"--size", "800x600", "--digest"}, false, false},
    };
    for (const Case& c : cases) {
        const auto parse = ParseCommandLine(c.args);
        ASSERT_TRUE(parse.ok) << parse.error;
        EXPECT_EQ(parse.options.skipSetup, c.skipSetup) << testing::PrintToString(c.args);
        EXPECT_EQ(parse.options.skipIntro, c.skipIntro) << testing::PrintToString(c.args);
    }
    EXPECT_NE(std::string(kCommandLineUsage).find("[--skip-setup] [--skip-intro]"), std::string::npos);
}

// An explicit seed wins, and "007" reads as decimal 7. Without one, a fixed "--dt" gives seed 0,
// and no options give an empty optional, which leaves the seed to the clock.
TEST(CommandLine, TheWorldsSeedIsTheGivenNumberElseZeroWithAFixedStepElseTheClock)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::uint32_t> seed;
    };
    const Case cases[] = {
        {{"--seed", "0"}, 0u},
        {{"--seed", "4294967295"}, 4294967295u},
        {{"--seed", "007", "--dt", "0.05"}, 7u},
        {{"--dt", "0.05"}, 0u},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parse = ParseCommandLine(c.args);
        ASSERT_TRUE(parse.ok) << parse.error;
        // The message reads args[1], so every non-empty case here must carry at least two
        // arguments.
        EXPECT_EQ(WorldSeed(parse.options), c.seed) << (c.args.empty() ? "" : c.args[0] + " " + c.args[1]);
    }
}

} // namespace

// These are the accepted boundaries: dt exactly 1 and 1e-6, the 8K frame in both orientations, and
// a 8192-wide side with a 2-pixel height. "--help" is accepted alone or after a level, and the
// other fields keep their defaults.
TEST(CommandLine, TheFrameStepAndTheWindowSizeAreAcceptedUpToTheirLimitsAndHelpIsAnOption)
{
    struct Case {
        std::vector<std::string> args;
        double dt;
        int width, height;
        bool help;
    };
    const Case cases[] = {
        {{"--dt", "1"}, 1.0, 640, 480, false},
        {{"--dt", "1e-6"}, 1e-6, 640, 480, false},
        {{"--size", "7680x4320"}, 0.0, 7680, 4320, false},
        {{"--size", "4320x7680"}, 0.0, 4320, 7680, false},
        {{"--size", "8192x2"}, 0.0, 8192, 2, false},
        {{"--help"}, 0.0, 640, 480, true},
        {{"--level", "vav_01", "--help"}, 0.0, 640, 480, true},
    };
    for (const Case& c : cases) {
        const auto parse = ParseCommandLine(c.args);
        // The messages read c.args[0], so every case must have at least one argument.
        ASSERT_TRUE(parse.ok) << c.args[0] << ": " << parse.error;
        EXPECT_DOUBLE_EQ(parse.options.dt, c.dt) << c.args[0];
        EXPECT_EQ(parse.options.width, c.width) << c.args[0];
        EXPECT_EQ(parse.options.height, c.height) << c.args[0];
        EXPECT_EQ(parse.options.help, c.help) << c.args[0];
    }
}
