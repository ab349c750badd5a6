// The game's own levels in build/brandelkorum.zrk, run by the game program: every layout the content
// holds loads and plays a thousand ticks without a warning, the first level's mission script decides the
// battle, and its picture shows the sky above the ground. Read from the archive: every file a layout
// names is there in its kind's format, every shown character is in the level's character set, every
// character line's voice ends within its speech's time, every object has its icon, every armed object is
// one that fires, and the archive and the film keep within their size budgets.

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "base/archive/PackedArchive.h"
#include "base/filesystem/DirectoryScope.h"
#include "app/startup/Startup.h"
#include "script/ScriptPreprocessor.h"
#include "script/ScriptProgram.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/level/Layout.h"
#include "world/objects/Object.h"
#include "world/objects/ObjectClass.h"

namespace {

const std::string kGame = std::string(BRK_BINARY_DIR) + "/brandelkorum";
const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The built archive, read in this process: the checks read thousands of its entries, and a process
// of the archive tool for each took most of their time.
CPackedArchive& ContentArchive()
{
    static CPackedArchive archive(kArchive.c_str());
    return archive;
}

// The entries' names, in lower case, with backslashes.
std::set<std::string> ArchiveEntries()
{
    std::set<std::string> entries;
    CPackedArchive& archive = ContentArchive();
    for (std::uint32_t i = 0; i < archive.GetEntryCount(); ++i)
        entries.insert(Lower(archive.GetEntry(i).name));
    return entries;
}

// An entry's bytes (any case); empty when the archive lacks it.
std::string Entry(const std::string& name)
{
    CPackedArchive& archive = ContentArchive();
    const ZrkEntry* entry = archive.Find(name.c_str());
    if (entry == nullptr)
        return "";
    std::string bytes(entry->size, '\0');
    bytes.resize(archive.ReadEntry(entry, bytes.data(), entry->size));
    return bytes;
}

using GameRun = brktest::GameProgramRun;

GameRun RunGame(const std::string& arguments)
{
    return brktest::RunGameProgram(kGame, "--headless " + arguments, "content");
}

// The side lines of one digest: "tick N side NAME objects N energy E fund F" -> name and object count.
struct SideLine {
    std::string name;
    int objects = 0;
    double energy = 0.0;
};

std::vector<SideLine> SidesAt(const GameRun& run, int tick)
{
    std::vector<SideLine> sides;
    const std::string head = "tick " + std::to_string(tick) + " side ";
    for (const std::string& line : run.lines) {
        if (line.rfind(head, 0) != 0)
            continue;
        std::istringstream words(line.substr(head.size()));
        SideLine side;
        std::string word;
        words >> side.name >> word >> side.objects >> word >> side.energy;
        sides.push_back(side);
    }
    return sides;
}

TEST(ContentLevels, EveryFileAContentFileNamesLiesInTheArchive)
{
    const std::set<std::string> entries = ArchiveEntries();
    ASSERT_GT(entries.size(), 100u);
    // Every word of a text file of the content that ends in a file kind the game reads is a name:
    // absolute from the archive's root ("\models\x.lws") or relative to the folder of the file naming it.
    const std::regex name(
        R"re(([A-Za-z0-9_\\.]+\.(ase|lws|wav|ogg|png|scene|txt|env|spc|cls|obj|chr|flare|trail|emitter|sss)))re");
    const std::set<std::string> kinds = {".layout", ".env", ".spc",   ".cls",   ".obj",    ".chr",
                                         ".scene",  ".lws", ".flare", ".trail", ".emitter"};
    int checked = 0;
    for (const std::string& entry : entries) {
        const std::size_t dot = entry.rfind('.');
        if (dot == std::string::npos || kinds.count(entry.substr(dot)) == 0 || entry.rfind("script_test", 0) == 0)
            continue;
        const std::string text = Entry(entry);
        const std::size_t slash = entry.rfind('\\');
        const std::string folder = slash == std::string::npos ? "" : entry.substr(0, slash + 1);
        for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m) {
            const std::string named = Lower((*m)[1].str());
            const std::string resolved = named[0] == '\\' ? named.substr(1) : folder + named;
            EXPECT_EQ(entries.count(resolved), 1u) << entry << " names " << named;
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

TEST(ContentLevels, EveryLayoutLoadsAndPlaysAThousandTicksWithoutAWarning)
{
    struct Case {
        const char* level;
        std::vector<std::string> sides; // in the layout's order
        int leastObjects;               // of the first side at the start
    };
    const Case cases[] = {
        {"vav_01", {"VAV", "Stone"}, 10},
        {"stone_01", {"Stone", "VAV2"}, 10},
        {"vav_00", {"VAV", "Stone"}, 5},
        {"vav_mp_01", {"MP_VAV1", "MP_Stone2"}, 5},
    };
    for (const Case& c : cases) {
        const GameRun run =
            RunGame(std::string("--level ") + c.level + " --ticks 1000 --dt 0.05 --size 320x200 --digest");
        EXPECT_EQ(run.exitCode, 0) << c.level << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.level;
        // A multiplayer map defines sixteen sides: the named ones are those in play, in the layout's order.
        std::vector<SideLine> first;
        for (const SideLine& side : SidesAt(run, 20))
            if (side.objects > 0 || std::string(c.level).find("_mp_") == std::string::npos)
                first.push_back(side);
        ASSERT_EQ(first.size(), c.sides.size()) << c.level;
        for (std::size_t i = 0; i < c.sides.size(); ++i) {
            EXPECT_EQ(first[i].name, c.sides[i]) << c.level;
            EXPECT_GE(first[i].objects, i == 0 ? c.leastObjects : 1) << c.level << " " << c.sides[i];
            EXPECT_GT(first[i].energy, 0.0) << c.level << " " << c.sides[i];
        }
        // The run reached its last tick, or the mission ended it before.
        const bool reachedEnd = !SidesAt(run, 1000).empty();
        const bool ended = !run.lines.empty() && run.lines.back().find(" outcome ") != std::string::npos;
        EXPECT_TRUE(reachedEnd || ended) << c.level;
    }
}

TEST(ContentLevels, TheFirstLevelsBattleIsFoughtAndNotWonForAPlayerWhoGivesNoOrder)
{
    // Five minutes of game time with no input: the armies meet and both are hit, but no time limit or
    // idle army hands the player the victory (the Stone headquarters must fall to the player's orders).
    // A frame in twenty drawn: the world is the same whatever is drawn.
    const GameRun run = RunGame("--level vav_01 --ticks 6000 --dt 0.05 --size 160x100 --draw-every 20 --digest");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.lines.empty());
    const std::string& last = run.lines.back();
    const std::size_t at = last.find(" outcome ");
    if (at != std::string::npos) {
        EXPECT_NE(std::atoi(last.substr(at + 9).c_str()), 1) << last;
    }
    const int tick = std::atoi(last.substr(5).c_str());
    bool vavHurt = false, stoneHurt = false;
    int mostVav = 0, mostStone = 0;
    for (int t = 20; t < tick; t += 20)
        for (const SideLine& side : SidesAt(run, t)) {
            const bool hurt = side.objects - side.energy >= 0.25;
            if (side.name == "VAV") {
                vavHurt = vavHurt || hurt;
                mostVav = std::max(mostVav, side.objects);
            }
            if (side.name == "Stone") {
                stoneHurt = stoneHurt || hurt;
                mostStone = std::max(mostStone, side.objects);
            }
        }
    EXPECT_TRUE(vavHurt) << "nothing of Vav's was hit";
    EXPECT_TRUE(stoneHurt) << "nothing of the Stone side's was hit";
    EXPECT_GT(mostVav, 10) << "Vav never fired";
    EXPECT_GT(mostStone, 10) << "the Stone side never fired";
}

// A console line that runs the content's own object file on the living gas vent of "VAV 1" gives it a new
// shape while the level draws it: the level plays on to its last tick and the program ends normally.
TEST(ContentLevels, AConsoleLineReshapesTheLivingGasVentAndTheLevelPlaysOn)
{
    const GameRun run = RunGame("--level vav_01 --dt 0.05 --ticks 200 --digest --seed 1 --size 160x100 --replay " +
                                brktest::FixturePath("interface/vent_console.rec"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back().rfind("tick 200 ", 0), 0u) << run.lines.back();
}

TEST(ContentLevels, TheFirstLevelShowsTheSkyAboveTheGround)
{
    const std::string folder = brktest::MakeTempDir("content-shot");
    const std::string file = folder + "/vav_01.png";
    const GameRun run = RunGame("--level vav_01 --ticks 40 --dt 0.05 --size 320x240 --screenshot '" + file + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(image.width, 320u);
    ASSERT_EQ(image.height, 240u);
    auto at = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3]; };
    // The opening cut scene runs: the curtain's dark bands hold the top and bottom eighth of the picture
    // (rows 0-31 and 208-239) and the announcement's panel the lower middle from row 192; the world shows
    // between them.
    const unsigned char* band = at(160, 5);
    EXPECT_LT(band[0] + band[1] + band[2], 150) << "no curtain over the cut scene";
    const unsigned char* sky = at(160, 36);
    EXPECT_GT(sky[2], sky[0]) << "the top of the picture is not the blue sky";
    EXPECT_GT(sky[0] + sky[1] + sky[2], 300);
    const unsigned char* ground = at(300, 190);
    EXPECT_GT(ground[1], ground[0]) << "the bottom of the picture is not the green ground";
    EXPECT_GT(ground[1], ground[2]);
    // The bases stand on the plain: somewhere below the horizon the picture is neither grass nor sky.
    int other = 0;
    for (int y = 100; y < 190; ++y)
        for (int x = 0; x < 320; ++x) {
            const unsigned char* p = at(x, y);
            if (!(p[1] > p[0] && p[1] > p[2]))
                ++other;
        }
    EXPECT_GT(other, 500) << "nothing but grass below the horizon";
}

// ---- the content's files, read from the archive

// A name as a file writes it: from the archive's root ("\x\y.ase") or beside the file naming it.
std::string Resolve(const std::string& naming, const std::string& named)
{
    const std::string lower = Lower(named);
    if (lower[0] == '\\')
        return lower.substr(1);
    const std::size_t slash = naming.rfind('\\');
    return (slash == std::string::npos ? "" : naming.substr(0, slash + 1)) + lower;
}

std::string Extension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

// The first keyword of a keyword file (comments and blank lines skipped).
std::string FirstKeyword(const std::string& text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        if ((words >> word) && word[0] != ';')
            return word;
    }
    return "";
}

// The quoted texts of a line, in order.
std::vector<std::string> Quoted(const std::string& line)
{
    std::vector<std::string> texts;
    for (std::size_t at = line.find('"'); at != std::string::npos;) {
        const std::size_t end = line.find('"', at + 1);
        if (end == std::string::npos)
            break;
        texts.push_back(line.substr(at + 1, end - at - 1));
        at = line.find('"', end + 1);
    }
    return texts;
}

bool StartsWithWord(const std::string& line, const char* word)
{
    std::istringstream words(line);
    std::string first;
    return (words >> first) && Lower(first) == Lower(word);
}

// A PCM WAV: "RIFF" "WAVE", a "fmt " chunk of format 1 with one or two channels of 8 or 16 bits, and a
// "data" chunk that is not empty.
std::string WavFault(const std::string& bytes)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return "not a RIFF WAVE file";
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    bool format = false, data = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = u16(at + 4) | static_cast<std::size_t>(u16(at + 6)) << 16;
        if (bytes.compare(at, 4, "fmt ") == 0 && at + 24 <= bytes.size()) {
            const unsigned tag = u16(at + 8), channels = u16(at + 10), bits = u16(at + 22);
            if (tag != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16))
                return "not 8- or 16-bit PCM in one or two channels";
            format = true;
        }
        if (bytes.compare(at, 4, "data") == 0)
            data = size > 0 && at + 8 + size <= bytes.size();
        at += 8 + size + (size & 1);
    }
    return !format ? "no format chunk" : !data ? "no sound data" : "";
}

struct MemoryReader {
    const std::string* bytes;
    std::size_t at = 0;
};

// Decodes an Ogg Vorbis stream from end to end: its length in seconds, or a negative number when it
// does not decode.
double OggSeconds(const std::string& bytes)
{
    MemoryReader reader{&bytes};
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* to, std::size_t size, std::size_t count, void* source) -> std::size_t {
        auto* r = static_cast<MemoryReader*>(source);
        const std::size_t n = std::min(size * count, r->bytes->size() - r->at);
        std::memcpy(to, r->bytes->data() + r->at, n);
        r->at += n;
        return size == 0 ? 0 : n / size;
    };
    callbacks.seek_func = [](void* source, ogg_int64_t offset, int whence) -> int {
        auto* r = static_cast<MemoryReader*>(source);
        const long long base = whence == SEEK_SET   ? 0
                               : whence == SEEK_CUR ? static_cast<long long>(r->at)
                                                    : static_cast<long long>(r->bytes->size());
        if (base + offset < 0 || base + offset > static_cast<long long>(r->bytes->size()))
            return -1;
        r->at = static_cast<std::size_t>(base + offset);
        return 0;
    };
    callbacks.tell_func = [](void* source) -> long {
        return static_cast<long>(static_cast<MemoryReader*>(source)->at);
    };
    OggVorbis_File file;
    if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0)
        return -1;
    const vorbis_info* info = ov_info(&file, -1);
    long long samples = 0;
    char buffer[8192];
    int section = 0;
    for (long n; (n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) != 0;) {
        if (n < 0 && n != OV_HOLE) {
            ov_clear(&file);
            return -1;
        }
        if (n > 0)
            samples += n / (2 * info->channels);
    }
    const double seconds = static_cast<double>(samples) / info->rate;
    ov_clear(&file);
    return seconds;
}

bool PngDecodes(const std::string& bytes, unsigned* width = nullptr, unsigned* height = nullptr,
                std::vector<unsigned char>* rgb = nullptr)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    if (width != nullptr)
        *width = image.width;
    if (height != nullptr)
        *height = image.height;
    if (rgb != nullptr)
        *rgb = std::move(pixels);
    return true;
}

// The faces of an ASE file's meshes, or -1 when a face is not a triangle or the counts disagree.
int AseTriangles(const std::string& text)
{
    int declared = 0, faces = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "*MESH_NUMFACES") {
            int n = 0;
            words >> n;
            declared += n;
        } else if (word == "*MESH_FACE") {
            if (line.find(" A:") == std::string::npos || line.find(" B:") == std::string::npos ||
                line.find(" C:") == std::string::npos || line.find(" D:") != std::string::npos)
                return -1;
            ++faces;
        }
    }
    return faces == declared ? faces : -1;
}

// Speech duration of a character's line: one second, one more per blank line, and a fifteenth of a
// second per character.
double SpeechSeconds(const std::string& text)
{
    int breaks = 0;
    for (std::size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 2))
        ++breaks;
    return breaks + 1 + static_cast<double>(text.size()) / 15.0;
}

TEST(ContentLevels, EveryFileALayoutNamesIsThereInItsKindsFormat)
{
    const std::set<std::string> entries = ArchiveEntries();
    ASSERT_GT(entries.size(), 100u);
    ASSERT_EQ(entries.count("text\\charset.txt"), 1u);
    const std::string charset = Entry("text\\charset.txt");
    auto shown = [&](const std::string& where, const std::string& text) {
        std::string missing;
        for (char c : text)
            if (c != '\r' && c != '\n' && c != '\t' && charset.find(c) == std::string::npos &&
                missing.find(c) == std::string::npos)
                missing += c;
        EXPECT_EQ(missing, "") << where << " shows characters the character set lacks";
    };
    const std::regex name(
        R"re(([A-Za-z0-9_\\.]+\.(ase|lws|wav|ogg|png|scene|txt|env|spc|cls|obj|inv|icl|chr|flare|trail|emitter)))re",
        std::regex::icase);
    const std::map<std::string, std::string> headers = {{".layout", "LAYOUT"},
                                                        {".env", "ENVIRONMENT"},
                                                        {".spc", "SPECIES"},
                                                        {".cls", "OBJECT_CLASS"},
                                                        {".obj", "OBJECT"},
                                                        {".chr", "CHARACTER"},
                                                        {".inv", "INVENTION"},
                                                        {".icl", "INVENTION_CLASS"},
                                                        {".scene", "SCENE"},
                                                        {".lws", "LWSC"},
                                                        {".ase", "*3DSMAX_ASCIIEXPORT"}};
    // Every file the layouts reach, with whether something plays it as a stream.
    std::map<std::string, bool> streamed;
    std::vector<std::string> pending;
    for (const std::string& entry : entries)
        if (Extension(entry) == ".layout" && entry.rfind("script_test", 0) != 0) {
            streamed[entry] = false;
            pending.push_back(entry);
        }
    ASSERT_GE(pending.size(), 4u);
    std::vector<std::string> shapes; // the models that "Shape" lines name
    std::map<std::string, int> aseFaces;
    int speeches = 0;
    while (!pending.empty()) {
        const std::string file = pending.back();
        pending.pop_back();
        const std::string ext = Extension(file);
        if (headers.count(ext) == 0 && ext != ".txt")
            continue;
        if (entries.count(file) == 0) {
            ADD_FAILURE() << file << " is not in the archive";
            continue;
        }
        const std::string text = Entry(file);
        if (ext == ".txt") {
            shown(file, text);
            continue;
        }
        EXPECT_EQ(FirstKeyword(text), headers.at(ext)) << file;
        if (ext == ".ase") {
            aseFaces[file] = AseTriangles(text);
            EXPECT_GT(aseFaces[file], 0) << file << ": no mesh of triangles";
            continue;
        }
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const bool stream = StartsWithWord(line, "Soundtrack") || StartsWithWord(line, "AddSpeech");
            if (StartsWithWord(line, "Nickname"))
                for (const std::string& q : Quoted(line))
                    shown(file + " nickname", q);
            for (std::sregex_iterator m(line.begin(), line.end(), name), end; m != end; ++m) {
                const std::string named = Resolve(file, (*m)[1].str());
                const bool first = streamed.count(named) == 0;
                if (!first && streamed[named] != stream)
                    ADD_FAILURE() << named << " is played both as a stream and as a static sound";
                streamed[named] = stream;
                if (StartsWithWord(line, "Shape") && m == std::sregex_iterator(line.begin(), line.end(), name))
                    shapes.push_back(named);
                if (first)
                    pending.push_back(named);
            }
            // A character's line: its voice, an Ogg stream, ends within the line's speech time.
            if (ext == ".chr" && StartsWithWord(line, "AddSpeech")) {
                const std::vector<std::string> quoted = Quoted(line);
                ASSERT_FALSE(quoted.empty()) << file << ": " << line;
                shown(file, quoted[0]);
                const std::size_t time = line.find("TIME=\"");
                const double seconds =
                    SpeechSeconds(time != std::string::npos && quoted.size() > 1 ? quoted[1] : quoted[0]);
                const std::size_t audio = line.find("AUDIO=");
                if (audio == std::string::npos)
                    continue;
                std::string voice = line.substr(audio + 6);
                voice = Resolve(file, voice.substr(0, voice.find_first_of(" \t")));
                const double length = OggSeconds(Entry(voice));
                EXPECT_GT(length, 0.0) << voice << " does not decode";
                EXPECT_LE(length, seconds + 0.01) << voice << " outlasts its line in " << file;
                ++speeches;
            }
        }
    }
    // The sounds and pictures each in its format: static sounds WAV, streams Ogg Vorbis.
    int sounds = 0, pictures = 0;
    for (const auto& [file, stream] : streamed) {
        const std::string ext = Extension(file);
        if (ext != ".wav" && ext != ".ogg" && ext != ".png")
            continue;
        if (entries.count(file) == 0) {
            ADD_FAILURE() << file << " is not in the archive";
            continue;
        }
        const std::string bytes = Entry(file);
        if (ext == ".png") {
            EXPECT_TRUE(PngDecodes(bytes)) << file << " does not decode";
            ++pictures;
        } else if (ext == ".wav") {
            EXPECT_FALSE(stream) << file << " is streamed but not Ogg Vorbis";
            EXPECT_EQ(WavFault(bytes), "") << file;
            ++sounds;
        } else {
            EXPECT_TRUE(stream) << file << " is a static sound but not WAV";
            EXPECT_GT(OggSeconds(bytes), 0.0) << file << " does not decode";
            ++sounds;
        }
    }
    EXPECT_GT(sounds, 20);
    EXPECT_GT(speeches, 4);
    // Every object's shape is a scene that reaches a mesh.
    ASSERT_FALSE(shapes.empty());
    for (const std::string& shape : shapes) {
        bool mesh = Extension(shape) == ".ase" && aseFaces[shape] > 0;
        if (Extension(shape) == ".lws") {
            const std::string text = Entry(shape);
            for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m) {
                const std::string part = Resolve(shape, (*m)[1].str());
                mesh = mesh || (Extension(part) == ".ase" && aseFaces[part] > 0);
            }
        }
        EXPECT_TRUE(mesh) << shape << " shows no mesh";
    }
    (void)pictures;
}

// A character's icon is the portrait its announcements show.
TEST(ContentLevels, EveryObjectInventionAndCharacterOfTheSidesHasARenderedIcon)
{
    const std::set<std::string> entries = ArchiveEntries();
    int icons = 0;
    for (const std::string& entry : entries) {
        const std::string ext = Extension(entry);
        if (entry.rfind("sides\\", 0) != 0 || (ext != ".obj" && ext != ".inv" && ext != ".chr"))
            continue;
        std::istringstream lines(Entry(entry));
        std::string icon;
        for (std::string line; std::getline(lines, line);)
            if (StartsWithWord(line, "Icon")) {
                std::istringstream words(line);
                words >> icon >> icon;
            }
        ASSERT_FALSE(icon.empty()) << entry << " has no icon";
        const std::string model = Resolve(entry, icon);
        ASSERT_EQ(entries.count(model), 1u) << entry << " names " << icon;
        const std::string ase = Entry(model);
        EXPECT_EQ(AseTriangles(ase), 4) << model;
        // The quad's picture: a render of the model, not a blank square.
        const std::vector<std::string> quoted = Quoted(ase.substr(ase.find("*BITMAP ")));
        ASSERT_FALSE(quoted.empty()) << model;
        const std::string picture = Resolve(model, quoted[0]);
        unsigned width = 0, height = 0;
        std::vector<unsigned char> rgb;
        ASSERT_TRUE(PngDecodes(Entry(picture), &width, &height, &rgb)) << picture;
        EXPECT_EQ(width, 64u) << picture;
        EXPECT_EQ(height, 64u) << picture;
        std::set<unsigned> colours;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        EXPECT_GT(colours.size(), 8u) << picture << " is not a render";
        ++icons;
    }
    EXPECT_GE(icons, 18);
}

// Every object of the archive that carries a gun is one that uses it on its own: a soldier (Military, the
// fighters, destroyers and defenders), a healer or a guard, whose guard search takes the enemies in
// reach; the player's attack order too takes soldiers only. No range overlay or tooltip shows a gun that
// never fires. Each side's headquarters, which carries none, takes its harvesters' loads all the same.
// The objects are read as a level reads them.
TEST(ContentLevels, EveryArmedObjectFiresOnItsOwnAndEverySidesHeadquartersTakesItsHarvestersLoads)
{
    startup::register_all();
    CArchivePair archives(kArchive.c_str(), nullptr);
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    renderer.log.recording = false;
    audio.log.recording = false;
    rts_layout_c level("Armoury", &renderer, &audio, nullptr, nullptr, nullptr, "");
    int armed = 0;
    std::set<std::string> depots; // the side folders with a factory that is a depot
    for (const std::string& entry : ArchiveEntries()) {
        if (Extension(entry) != ".obj")
            continue;
        rts_object_c object(entry.c_str(), &level, nullptr, nullptr, &renderer, &audio, nullptr);
        object.load_block(entry.c_str());
        if (object.get_gun_count() > 0) {
            ++armed;
            EXPECT_TRUE(object.has_class(OBJECT_MILITARY | OBJECT_HEALER | OBJECT_GUARD))
                << entry << " carries a gun that no rule fires";
        }
        if (object.has_class(OBJECT_FACTORY) && object.has_class(OBJECT_DEPOT))
            depots.insert(entry.substr(0, entry.rfind('\\')));
    }
    EXPECT_GE(armed, 20);
    EXPECT_EQ(depots, (std::set<std::string>{"sides\\davozad", "sides\\stone", "sides\\vav"}));
}

// What the object tooltip shows of each type of the sides: the Nickname of the object file that its
// class's "AddObject "TYPE" FILE" line names.
std::map<std::string, std::string> TooltipNames(const std::set<std::string>& entries)
{
    std::map<std::string, std::string> names;
    for (const std::string& entry : entries) {
        if (entry.rfind("sides\\", 0) != 0 || Extension(entry) != ".cls")
            continue;
        std::istringstream lines(Entry(entry));
        for (std::string line; std::getline(lines, line);) {
            const std::vector<std::string> quoted = Quoted(line);
            if (!StartsWithWord(line, "AddObject") || quoted.size() != 1)
                continue;
            std::istringstream words(line.substr(line.rfind('"') + 1));
            std::string file;
            words >> file;
            std::istringstream object(Entry(Resolve(entry, file)));
            for (std::string field; std::getline(object, field);)
                if (StartsWithWord(field, "Nickname") && !Quoted(field).empty())
                    names[quoted[0]] = Quoted(field)[0];
        }
    }
    return names;
}

// An objective names what its mission is won or lost with as the object's tooltip shows it: for every
// object of a campaign mission or the tutorial whose loss the script tests (ExistObject(NAME) == 0),
// but the player's own headquarters, its type's tooltip name stands in one of the level's objectives
// (in any case: "headquarters" names what shows "Headquarters").
TEST(ContentLevels, TheObjectivesNameTheirObjectsAsTheTooltipsShowThem)
{
    const std::set<std::string> entries = ArchiveEntries();
    const std::map<std::string, std::string> tooltips = TooltipNames(entries);
    ASSERT_EQ(tooltips.count("Factor"), 1u);
    const std::regex mission(R"(levels\\((vav|stone)_\d\d)\.sss)");
    const std::regex lost(R"re(ExistObject\("([^"]+)"\)\s*==\s*0)re");
    int checked = 0;
    for (const std::string& entry : entries) {
        std::smatch level;
        if (!std::regex_match(entry, level, mission))
            continue;
        std::string objectives;
        std::istringstream layout(Entry(level[1].str() + ".layout"));
        for (std::string line; std::getline(layout, line);)
            if (StartsWithWord(line, "Objective")) {
                std::istringstream files(line);
                std::string file;
                for (files >> file; files >> file;)
                    objectives += Entry(Resolve("", file)) + "\n";
            }
        ASSERT_FALSE(objectives.empty()) << level[1];
        const std::string script = Entry(entry);
        const std::string ownHeadquarters = level[2] == "vav" ? "VAV HQ" : "Stone HQ";
        std::set<std::string> names;
        for (std::sregex_iterator it(script.begin(), script.end(), lost), end; it != end; ++it)
            names.insert((*it)[1]);
        for (const std::string& name : names) {
            if (name == ownHeadquarters)
                continue;
            // The type is the last text of the line that places the object; neutral objects (added
            // otherwise) have no side, and so no tooltip.
            std::istringstream lines(script);
            std::string type;
            for (std::string line; std::getline(lines, line);)
                if (line.find("Place") != std::string::npos && line.find("\"" + name + "\"") != std::string::npos)
                    type = Quoted(line).back();
            if (type.empty())
                continue;
            const auto tooltip = tooltips.find(type);
            ASSERT_NE(tooltip, tooltips.end()) << level[1] << ": no tooltip name for " << type;
            EXPECT_NE(Lower(objectives).find(Lower(tooltip->second)), std::string::npos)
                << level[1] << ": " << name << " shows \"" << tooltip->second << "\" in its tooltip, which none of "
                << "the objectives names:\n"
                << objectives;
            ++checked;
        }
    }
    EXPECT_GE(checked, 25);
}

TEST(ContentLevels, EachWorldHasItsGroundSkyLightAndSoundAndALevelThatUsesIt)
{
    const std::set<std::string> entries = ArchiveEntries();
    std::string layouts; // every level's text together
    for (const std::string& entry : entries)
        if (Extension(entry) == ".layout" && entry.rfind("script_test", 0) != 0)
            layouts += Lower(Entry(entry));
    const std::regex kind(R"re(worlds\\([a-z0-9_]+)\\([a-z0-9_]+)\.env)re");
    std::set<std::string> presets;
    int worlds = 0;
    for (const std::string& entry : entries) {
        std::smatch m;
        if (!std::regex_match(entry, m, kind) || m[1] != m[2])
            continue;
        ++worlds;
        std::istringstream lines(Entry(entry));
        std::string scene, preset;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string keyword;
            words >> keyword;
            if (keyword == "Video")
                words >> scene;
            if (keyword == "AudioEnvironment")
                words >> preset;
        }
        EXPECT_FALSE(preset.empty()) << entry << " sets no audio environment";
        EXPECT_TRUE(presets.insert(preset).second) << entry << " shares its audio environment " << preset;
        ASSERT_FALSE(scene.empty()) << entry;
        const std::string text = Entry(Resolve(entry, scene));
        for (const char* part : {"AddLight ", "LoadObject Sky ", "LoadObject Ground "})
            EXPECT_NE(text.find(part), std::string::npos) << entry << "'s scene lacks " << part;
        EXPECT_NE(layouts.find(Lower(entry)), std::string::npos) << "no level plays on " << entry;
    }
    // The highland, the dunes and the glacier at least.
    EXPECT_GE(worlds, 3);
}

// The KEY=value parameters of a layout's window line ("AddWindow NAME KIND KEY=value ...").
std::map<std::string, std::string> WindowParameters(const std::string& line)
{
    std::map<std::string, std::string> values;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos)
            values[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return values;
}

// The three numbers of a scene line "Keyword Name {x y z}" (or the one number of "Keyword Name v").
std::vector<double> SceneNumbers(const std::string& scene, const std::string& keyword)
{
    std::istringstream lines(scene);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, name;
        words >> first >> name;
        if (first != keyword)
            continue;
        std::string rest;
        std::getline(words, rest);
        for (char& c : rest)
            if (c == '{' || c == '}')
                c = ' ';
        std::istringstream numbers(rest);
        std::vector<double> values;
        for (double v; numbers >> v;)
            values.push_back(v);
        return values;
    }
    return {};
}

TEST(ContentLevels, EveryLayoutsLeavePromptCanBeAnsweredAndItsSaveTextSitsOnItsPlate)
{
    const std::set<std::string> entries = ArchiveEntries();
    int prompts = 0, saves = 0;
    for (const std::string& entry : entries) {
        if (Extension(entry) != ".layout")
            continue;
        std::istringstream lines(Entry(entry));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string add, name, kind;
            words >> add >> name >> kind;
            if (add != "AddWindow")
                continue;
            const std::map<std::string, std::string> p = WindowParameters(line);
            if (kind == "END_DIALOG") {
                // The second Escape counts only between REMAIN_TIME and TIME - FADE_TIME after the first:
                // that window must be there and wide enough for a player to hit (a quarter second at least).
                ++prompts;
                const double time = std::atof(p.at("TIME").c_str());
                const double remain = std::atof(p.at("REMAIN_TIME").c_str());
                const double fade = std::atof(p.at("FADE_TIME").c_str());
                EXPECT_GE(time - fade - remain, 0.25) << entry << ": " << line;
            }
            if (kind == "SAVE_GAME_SYSTEM") {
                // The plate scene's quad (unit square scaled by ObjectSize, at ObjectPosition, at the
                // camera's distance) seen through its camera: its extent in screen fractions, at the widest
                // screen shape we meet (16:9), where it is narrowest.
                ++saves;
                const std::string scene = Entry(Resolve(entry, p.at("BACKGROUND")));
                const std::vector<double> size = SceneNumbers(scene, "ObjectSize");
                const std::vector<double> at = SceneNumbers(scene, "ObjectPosition");
                const std::vector<double> eye = SceneNumbers(scene, "CameraPosition");
                const std::vector<double> zoom = SceneNumbers(scene, "ZoomFactor");
                ASSERT_EQ(size.size(), 3u) << entry;
                ASSERT_EQ(at.size(), 3u) << entry;
                ASSERT_EQ(eye.size(), 3u) << entry;
                ASSERT_EQ(zoom.size(), 1u) << entry;
                const double distance = std::abs(eye[2]);
                const double halfHeight = 0.5 * (size[1] / 2.0) * zoom[0] / distance;
                const double halfWidth = 0.5 * (size[0] / 2.0) * zoom[0] / distance / (16.0 / 9.0);
                const double centreX = 0.5 + 0.5 * at[0] * zoom[0] / distance / (16.0 / 9.0);
                const double centreY = 0.5 - 0.5 * at[1] * zoom[0] / distance;
                const double x = std::atof(p.at("POSITION_X").c_str());
                const double y = std::atof(p.at("POSITION_Y").c_str());
                EXPECT_LT(std::abs(x - centreX), halfWidth) << entry << ": the save text lies beside its plate";
                EXPECT_LT(std::abs(y - centreY), halfHeight)
                    << entry << ": the save text lies above or below its plate";
            }
        }
    }
    EXPECT_GE(prompts, 60);
    EXPECT_GE(saves, 60);
}

TEST(ContentLevels, TheArchiveAndTheFilmKeepWithinTheirSizeBudgets)
{
    struct Budget {
        std::string file;
        long long limit;
        bool required;
    };
    const Budget budgets[] = {
        {kArchive, 64ll << 20, true},
        {std::string(BRK_BINARY_DIR) + "/brandelkorum.avi", 12ll << 20, false},
    };
    for (const Budget& b : budgets) {
        struct stat info {};
        if (stat(b.file.c_str(), &info) != 0) {
            EXPECT_FALSE(b.required) << b.file << " is missing";
            continue;
        }
        EXPECT_GT(info.st_size, 0) << b.file;
        EXPECT_LT(info.st_size, b.limit) << b.file;
    }
}

// A script as the game compiles it: the preprocessor's text, its includes in place (so that a helper's
// parameters are known where a mission or an included part calls it), comments dropped, macros expanded.
std::string PreprocessedScript(const std::string& entry)
{
    CScriptProgram program;
    program.Load(("\\" + entry).c_str());
    const CDirectoryScope scope(program.GetDirectory().c_str());
    CScriptPreprocessor(program).Run();
    return program.GetPreprocessedText();
}

// The arguments of the call whose opening parenthesis ends at `open`, split at the commas outside
// parentheses and texts; `end` is set past the closing parenthesis.
std::vector<std::string> CallArguments(const std::string& text, std::size_t open, std::size_t& end)
{
    std::vector<std::string> arguments(1);
    int depth = 1;
    bool quoted = false;
    for (end = open; end < text.size() && depth > 0; ++end) {
        const char c = text[end];
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            continue;
        } else if (c == ',' && depth == 1) {
            arguments.emplace_back();
            continue;
        }
        arguments.back() += c;
    }
    return arguments;
}

// Placing an object takes its heading in radians: a heading a script gives beyond a whole turn either
// way was written in degrees, and turns the object to another heading than the one meant (180 radians
// are some 233 degrees round). Read in every script of the archive, with its includes in place: the
// headings given as numbers to AddObject, to every function of the scripts with a parameter named
// "heading", and assigned to a "heading".
TEST(ContentLevels, EveryHeadingAScriptPlacesAnObjectAtIsInRadians)
{
    const double kTurn = 2.0 * 3.14159265358979;
    const std::regex number(R"(^\s*(-?\d+(?:\.\d*)?)\s*$)");
    int checked = 0, placements = 0;
    CArchivePair archives(kArchive.c_str(), nullptr);
    for (const std::string& entry : ArchiveEntries()) {
        if (Extension(entry) != ".sss")
            continue;
        const std::string script = PreprocessedScript(entry);
        // Where each function takes its heading: AddObject's ninth argument, a script's by its name (a
        // parameter "float heading"); a number assigned to a "heading" is read too.
        std::map<std::string, std::size_t> headingAt = {{"AddObject", 8}};
        const auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        for (std::size_t at = script.find("heading"); at != std::string::npos; at = script.find("heading", at + 1)) {
            if ((at > 0 && isName(script[at - 1])) || (at + 7 < script.size() && isName(script[at + 7])))
                continue;
            std::size_t after = at + 7;
            while (after < script.size() && script[after] == ' ')
                ++after;
            if (after + 1 < script.size() && script[after] == '=' && script[after + 1] != '=') {
                std::size_t stop = script.find(';', after);
                std::smatch value;
                const std::string given = script.substr(after + 1, stop - after - 1);
                if (stop != std::string::npos && std::regex_match(given, value, number)) {
                    ++checked;
                    EXPECT_LE(std::fabs(std::stod(value[1].str())), kTurn) << entry << ": heading =" << given;
                }
                continue;
            }
            if (at < 6 || script.compare(at - 6, 6, "float ") != 0)
                continue;
            // A parameter: the function's name stands before the parenthesis the parameter list opens.
            std::size_t index = 0, open = at;
            while (open > 0 && script[open - 1] != '(' && script[open - 1] != ';' && script[open - 1] != '}')
                index += script[--open] == ',' ? 1 : 0;
            if (open == 0 || script[open - 1] != '(')
                continue;
            std::size_t nameEnd = open - 1;
            while (nameEnd > 0 && script[nameEnd - 1] == ' ')
                --nameEnd;
            std::size_t nameStart = nameEnd;
            while (nameStart > 0 && isName(script[nameStart - 1]))
                --nameStart;
            headingAt[script.substr(nameStart, nameEnd - nameStart)] = index;
        }
        for (const auto& [name, index] : headingAt) {
            for (std::size_t at = script.find(name); at != std::string::npos; at = script.find(name, at + 1)) {
                std::size_t open = at + name.size();
                while (open < script.size() && script[open] == ' ')
                    ++open;
                if ((at > 0 && isName(script[at - 1])) || open >= script.size() || script[open] != '(')
                    continue;
                std::size_t close = 0;
                const std::vector<std::string> arguments = CallArguments(script, ++open, close);
                std::smatch value;
                if (index >= arguments.size() || !std::regex_match(arguments[index], value, number))
                    continue;
                ++checked;
                placements += name == "AddObject" ? 0 : 1;
                EXPECT_LE(std::fabs(std::stod(value[1].str())), kTurn)
                    << entry << ": " << name << "(" << script.substr(open, close - open);
            }
        }
    }
    // The missions' placements by their helpers are read, not only AddObject's own calls.
    EXPECT_GT(placements, 500);
    EXPECT_GT(checked, placements);
}

} // namespace
