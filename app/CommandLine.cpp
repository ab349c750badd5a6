#include "app/CommandLine.h"

#include <cerrno>
#include <filesystem>
#include <cmath>
#include <cstdlib>

const char* const kCommandLineUsage =
    "usage: brandelkorum [--level KIND SIDE N | --level NAME] [--ticks N] [--dt SECONDS] [--screenshot FILE] "
    "[--digest] [--draw-every N] [--headless] [--size WxH] [--replay FILE] [--record FILE] [--skip-setup] "
    "[--skip-intro] [--seed N (the world's seed)] [--frame-times TICKS] [--help]";

namespace {

// A file of the command line that names its folder relatively ("./x.rec", "../x.rec") is a file of
// the disk from the current directory: made absolute, as the archives' names never start so.
std::string DiskArgument(const std::string& value)
{
    const bool relative = value == "." || value == ".." || value.rfind("./", 0) == 0 || value.rfind("../", 0) == 0;
    if (!relative)
        return value;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(value, error);
    return error ? value : absolute.lexically_normal().string();
}

// The largest window the renderer is asked for: each side at most 8192 pixels and the whole at most an
// 8K frame (7680 x 4320), so that the colour, depth and read-back buffers of one frame stay within a few
// hundred megabytes and a frame is drawn in seconds, not minutes.
constexpr int kMaxSize = 8192;
constexpr std::int64_t kMaxPixels = 7680ll * 4320ll;

// The largest --draw-every: a billion frames, more than any run has.
constexpr std::int64_t kMaxDrawEvery = 1000000000;

// The longest frame --dt may give: one second of game time (twenty ticks). Longer steps would make the
// tick loop of one frame run for ever (an infinite step never drains) and stop the program answering.
constexpr double kMaxFrameSeconds = 1.0;

bool ParseInteger(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& value)
{
    if (text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9')))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// Decimal digits only, 0 to 4294967295.
bool ParseSeed(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t parsed = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        parsed = parsed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (parsed > 4294967295u)
        return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

bool ParseSeconds(const std::string& text, double& value)
{
    if (text.empty() || text[0] == ' ')
        return false;
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || !(parsed > 0.0) || parsed > kMaxFrameSeconds)
        return false;
    // The frame step is a float: a value that rounds to zero there would never advance the world.
    if (!(static_cast<float>(parsed) > 0.0f))
        return false;
    value = parsed;
    return true;
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find('x');
    std::int64_t w = 0, h = 0;
    if (x == std::string::npos || !ParseInteger(text.substr(0, x), 2, kMaxSize, w) ||
        !ParseInteger(text.substr(x + 1), 2, kMaxSize, h) || w * h > kMaxPixels)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

int GameKindOf(const std::string& word)
{
    if (word == "campaign")
        return 0;
    if (word == "multiplayer")
        return 1;
    if (word == "tutorial")
        return 2;
    return -1;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    CommandLineParse Run()
    {
        CommandLineParse result;
        while (next_ < args_.size()) {
            const std::string option = args_[next_++];
            if (!Once(option))
                return Fail("option " + option + " given twice");
            if (!Option(option, result.options))
                return Fail(error_);
        }
        // The screenshot is the last frame's picture, which a run drawing only some frames may not draw.
        if (result.options.drawEvery != 1 && !result.options.screenshot.empty())
            return Fail("--screenshot needs every frame drawn (no --draw-every)");
        // A run without the menu or without a display never stops in the dialog or the film.
        if (result.options.headless || result.options.levelBy != GameCommandLine::LevelBy::None) {
            result.options.skipSetup = true;
            result.options.skipIntro = true;
        }
        result.ok = true;
        return result;
    }

private:
    bool Once(const std::string& option)
    {
        for (const std::string& seen : seen_)
            if (seen == option)
                return false;
        seen_.push_back(option);
        return true;
    }

    CommandLineParse Fail(const std::string& why)
    {
        CommandLineParse result;
        result.error = why;
        return result;
    }

    bool Value(const std::string& option, std::string& value)
    {
        if (next_ >= args_.size() || args_[next_].empty() || args_[next_].rfind("--", 0) == 0) {
            error_ = option + " needs a value";
            return false;
        }
        value = args_[next_++];
        return true;
    }

    bool Bad(const std::string& option, const std::string& value)
    {
        error_ = "bad value for " + option + ": " + value;
        return false;
    }

    bool Level(GameCommandLine& options)
    {
        std::string first;
        if (!Value("--level", first))
            return false;
        const int kind = GameKindOf(first);
        if (kind < 0) {
            options.levelBy = GameCommandLine::LevelBy::Name;
            options.layoutName = first;
            return true;
        }
        std::string side, number;
        if (!Value("--level " + first, side) || !Value("--level " + first + " " + side, number))
            return false;
        if (side != "vav" && side != "stone")
            return Bad("--level SIDE", side);
        std::int64_t level = 0;
        if (!ParseInteger(number, 0, 1000000, level))
            return Bad("--level N", number);
        options.levelBy = GameCommandLine::LevelBy::Table;
        options.gameKind = kind;
        options.side = side == "stone" ? 1 : 0;
        options.level = static_cast<int>(level);
        return true;
    }

    bool Option(const std::string& option, GameCommandLine& options)
    {
        std::string value;
        if (option == "--level")
            return Level(options);
        if (option == "--ticks") {
            return Value(option, value) && (ParseInteger(value, 1, INT64_MAX, options.ticks) || Bad(option, value));
        }
        if (option == "--draw-every") {
            return Value(option, value) &&
                   (ParseInteger(value, 0, kMaxDrawEvery, options.drawEvery) || Bad(option, value));
        }
        if (option == "--frame-times") {
            options.frameTimesGiven = true;
            return Value(option, value) &&
                   (ParseInteger(value, 0, INT64_MAX, options.frameTimesAfter) || Bad(option, value));
        }
        if (option == "--dt")
            return Value(option, value) && (ParseSeconds(value, options.dt) || Bad(option, value));
        if (option == "--screenshot") {
            if (!Value(option, value))
                return false;
            options.screenshot = DiskArgument(value);
            return true;
        }
        if (option == "--replay" || option == "--record") {
            if (!Value(option, value))
                return false;
            (option == "--replay" ? options.replay : options.record) = DiskArgument(value);
            return true;
        }
        if (option == "--size") {
            if (!Value(option, value))
                return false;
            options.sizeGiven = true;
            return ParseSize(value, options.width, options.height) || Bad(option, value);
        }
        if (option == "--seed") {
            options.seedGiven = true;
            return Value(option, value) && (ParseSeed(value, options.seed) || Bad(option, value));
        }
        if (option == "--help") {
            options.help = true;
            return true;
        }
        if (option == "--digest") {
            options.digest = true;
            return true;
        }
        if (option == "--headless") {
            options.headless = true;
            return true;
        }
        if (option == "--skip-setup") {
            options.skipSetup = true;
            return true;
        }
        if (option == "--skip-intro") {
            options.skipIntro = true;
            return true;
        }
        error_ = "unknown argument " + option;
        return false;
    }

    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    std::vector<std::string> seen_;
    std::string error_;
};

} // namespace

CommandLineParse ParseCommandLine(const std::vector<std::string>& args) { return Parser(args).Run(); }

CommandLineParse ParseCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return ParseCommandLine(args);
}

std::optional<std::uint32_t> WorldSeed(const GameCommandLine& options)
{
    if (options.seedGiven)
        return options.seed;
    if (options.dt > 0.0)
        return 0u;
    return std::nullopt;
}

std::string BadArgumentsText(const CommandLineParse& parse)
{
    return "brandelkorum: " + parse.error + "\n" + kCommandLineUsage + "\n";
}
