// The music, voices and sounds in the built archive (build/brandelkorum.zrk): every layout's soundtrack
// pair is the game's music and joins at the loop times the layout gives, the front end's music joins at
// its loop times, every character line's voice ends within its speech duration, static sounds are WAV and
// streams Ogg, and the archive stays within its size budget.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/archive/PackedArchive.h"
#include "tests/musicgen/MusicTestSupport.h"
#include "tools/musicgen/MusicGen.h"

namespace {

const std::string kArchive = std::string(BRK_BINARY_DIR) + "/brandelkorum.zrk";

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Words, "quoted texts" (quotes removed) and KEY=value pairs of one data-file line.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        std::string token;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            if (line[i] == '"') {
                std::size_t end = line.find('"', i + 1);
                if (end == std::string::npos)
                    end = line.size();
                token += line.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                token += line[i++];
            }
        }
        out.push_back(token);
    }
    return out;
}

std::string Named(const std::vector<std::string>& tokens, const std::string& key)
{
    for (const std::string& t : tokens)
        if (Lower(t.substr(0, key.size() + 1)) == Lower(key) + "=")
            return t.substr(key.size() + 1);
    return "";
}

// The test levels of the content, in no level table, play no music: the mission-script test and the
// computer opponents' soak level, with their folders.
bool IsTestLevel(const std::string& name)
{
    for (const char* prefix : {"script_test", "ai_soak"})
        if (Lower(name).rfind(prefix, 0) == 0)
            return true;
    return false;
}

double SpeechDuration(const std::string& text)
{
    int breaks = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\n' && text[i + 1] == '\n')
            ++breaks;
    return breaks + 1 + static_cast<double>(text.size()) * 0.06666667;
}

class ContentSound : public ::testing::Test {
protected:
    // Opened once for the suite and kept to the process's end (its destructor may throw, which a fixture's
    // destructor must not).
    static CPackedArchive& Archive()
    {
        static auto* archive = new CPackedArchive(kArchive.c_str());
        return *archive;
    }
    CPackedArchive& archive_ = Archive();

    // The bytes of a file as a data file names it (leading '\' and folder of the naming file resolved by
    // the caller); empty when it is not there.
    std::string Read(std::string name)
    {
        if (!name.empty() && name[0] == '\\')
            name.erase(0, 1);
        const ZrkEntry* entry = archive_.Find(name.c_str());
        if (!entry)
            return "";
        std::string bytes(entry->size, '\0');
        archive_.ReadEntry(entry, bytes.data(), entry->size);
        return bytes;
    }

    std::vector<std::string> EntriesEndingIn(const std::string& kind)
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < archive_.GetEntryCount(); ++i) {
            std::string name = archive_.GetEntry(i).name;
            if (Lower(name).size() > kind.size() &&
                Lower(name).compare(name.size() - kind.size(), kind.size(), kind) == 0 && !IsTestLevel(name))
                names.push_back(name);
        }
        return names;
    }

    // Checks a looping track in the archive and answers the game's track it is. A track and loop time
    // already checked are not decoded again: the layouts share a few soundtracks.
    void ExpectLoopingTrack(const std::string& file, double loopSeconds)
    {
        SCOPED_TRACE(file);
        std::string name = Lower(file);
        if (!name.empty() && name[0] == '\\')
            name.erase(0, 1);
        if (!checkedLoops_.insert({name, loopSeconds}).second)
            return;
        musicgen::Pcm pcm = DecodeOgg(Read(file));
        ASSERT_GT(pcm.Frames(), 0u) << "missing or not Ogg Vorbis";
        EXPECT_EQ(LoopJoinFault(pcm, loopSeconds), "");
    }

    std::set<std::pair<std::string, double>> checkedLoops_;
};

TEST_F(ContentSound, EveryLayoutsSoundtrackPairJoinsAtItsLoopTimes)
{
    std::vector<std::string> layouts = EntriesEndingIn(".layout");
    ASSERT_FALSE(layouts.empty());
    for (const std::string& layout : layouts) {
        SCOPED_TRACE(layout);
        std::string text = Read(layout);
        std::size_t at = Lower(text).find("\nsoundtrack ");
        ASSERT_NE(at, std::string::npos) << "no Soundtrack line";
        std::vector<std::string> t = Tokens(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
        ASSERT_GE(t.size(), 2u);
        std::string action = Named(t, "ACTION");
        ASSERT_FALSE(action.empty()) << "no action music";
        double loop = std::stod(Named(t, "LOOP_START").empty() ? "0" : Named(t, "LOOP_START"));
        double actionLoop = std::stod(Named(t, "ACTION_LOOP_START").empty() ? "0" : Named(t, "ACTION_LOOP_START"));
        ExpectLoopingTrack(t[1], loop);
        ExpectLoopingTrack(action, actionLoop);
        // The pair is a main and an action track of one kind of environment, with their own loop times.
        bool paired = false;
        for (const musicgen::TrackInfo& track : musicgen::Tracks()) {
            if (Lower(track.file) != Lower(t[1]) || track.id.size() < 5 ||
                track.id.substr(track.id.size() - 5) != "_main")
                continue;
            const musicgen::TrackInfo* fighting =
                musicgen::FindTrack(track.id.substr(0, track.id.size() - 5) + "_action");
            ASSERT_NE(fighting, nullptr);
            EXPECT_EQ(Lower(fighting->file), Lower(action));
            EXPECT_NEAR(loop, track.loopStart, 1e-5);
            EXPECT_NEAR(actionLoop, fighting->loopStart, 1e-5);
            paired = true;
        }
        EXPECT_TRUE(paired) << t[1] << " is not a main track of the game's music";
    }
}

TEST_F(ContentSound, TheFrontEndsMusicJoinsAtItsLoopTimesAndItsSoundsAreWav)
{
    for (const char* id : {"menu", "victory", "defeat"}) {
        const musicgen::TrackInfo* track = musicgen::FindTrack(id);
        ASSERT_NE(track, nullptr);
        ExpectLoopingTrack(track->file, track->loopStart);
    }
    for (const char* sound :
         {"menu\\sounds\\click.wav", "menu\\sounds\\speech_test.wav", "menu\\sounds\\effect_test.wav"}) {
        musicgen::Pcm pcm = musicgen::DecodeWav(Read(sound));
        EXPECT_GT(pcm.Frames(), 0u) << sound;
    }
}

TEST_F(ContentSound, EveryCharacterLinesVoiceEndsWithinItsSpeechDuration)
{
    int voiced = 0;
    for (const std::string& file : EntriesEndingIn(".chr")) {
        std::string text = Read(file);
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            std::vector<std::string> t = Tokens(text.substr(from, end - from));
            from = end + 1;
            if (t.size() < 3 || Lower(t[0]) != "addspeech" || Named(t, "AUDIO").empty())
                continue;
            SCOPED_TRACE(file + ": " + t[1]);
            std::string time = Named(t, "TIME");
            double limit = SpeechDuration(time.empty() ? t[2] : time);
            musicgen::Pcm pcm = DecodeOgg(Read(Named(t, "AUDIO")));
            ASSERT_GT(pcm.Frames(), 0u) << "missing or not Ogg Vorbis";
            double seconds = static_cast<double>(pcm.Frames()) / pcm.rate;
            EXPECT_GT(seconds, 0.3);
            EXPECT_LE(seconds, limit);
            ++voiced;
        }
    }
    EXPECT_GT(voiced, 0);
}

TEST_F(ContentSound, StaticSoundsAreWavStreamsAreOggAndTheArchiveKeepsItsBudget)
{
    for (const std::string& wav : EntriesEndingIn(".wav"))
        EXPECT_GT(musicgen::DecodeWav(Read(wav)).Frames(), 0u) << wav;
    for (const std::string& ogg : EntriesEndingIn(".ogg"))
        EXPECT_GT(DecodeOgg(Read(ogg)).Frames(), 0u) << ogg;
    EXPECT_LT(archive_.GetFileSize(), 64u * 1024 * 1024);
}

} // namespace
