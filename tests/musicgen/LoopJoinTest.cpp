// The game's music loops: played to its end a track goes on at its loop time, and that join must not click.
// A join is clean when, decoded, the step from the last sample to the sample at the loop time is no larger
// than the largest step between neighbours within 0.1 s before the end and 0.1 s after the loop time.
#include "tests/musicgen/MusicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/musicgen/MusicGen.h"

namespace {

using musicgen::Pcm;

TEST(LoopJoin, TheCheckFindsAClickAndPassesAWholePeriod)
{
    // One second of a 220 Hz sine at 22050 Hz: a whole number of periods, so the end joins its start.
    Pcm pcm;
    pcm.rate = 22050;
    pcm.channels = 1;
    for (int i = 0; i < 22050; ++i)
        pcm.samples.push_back(static_cast<float>(0.5 * std::sin(2 * 3.14159265358979 * 220 * i / 22050.0)));
    EXPECT_EQ(LoopJoinFault(pcm, 0.0), "");
    // A loop time a quarter period in jumps from near 0 to the crest.
    EXPECT_NE(LoopJoinFault(pcm, 0.25 / 220), "");
}

TEST(LoopJoin, EveryTrackJoinsAtItsLoopTimeAfterEncoding)
{
    for (const musicgen::TrackInfo& track : musicgen::Tracks()) {
        SCOPED_TRACE(track.id);
        Pcm rendered = musicgen::Render(track.id, 22050);
        ASSERT_EQ(rendered.channels, 2);
        EXPECT_NEAR(static_cast<double>(rendered.Frames()) / 22050.0, track.length, 1e-3);
        EXPECT_GT(track.loopStart, 0.0);
        EXPECT_LT(track.loopStart, track.length - 5.0);
        EXPECT_EQ(LoopJoinFault(rendered, track.loopStart), "");
        Pcm decoded = DecodeOgg(musicgen::EncodeOgg(rendered, 0.1f));
        ASSERT_EQ(decoded.Frames(), rendered.Frames());
        EXPECT_EQ(LoopJoinFault(decoded, track.loopStart), "");
    }
}

TEST(LoopJoin, TracksAreHeardAcrossTheJoin)
{
    // A join between two silences passes the check trivially: the loop's start and end must sound.
    for (const musicgen::TrackInfo& track : musicgen::Tracks()) {
        SCOPED_TRACE(track.id);
        Pcm pcm = musicgen::Mono(musicgen::Render(track.id, 11025));
        auto rms = [&](std::size_t from, std::size_t count) {
            double sum = 0;
            for (std::size_t i = from; i < from + count; ++i)
                sum += pcm.samples[i] * pcm.samples[i];
            return std::sqrt(sum / static_cast<double>(count));
        };
        std::size_t loop = static_cast<std::size_t>(track.loopStart * 11025), window = 11025 / 10;
        EXPECT_GT(rms(loop, window), 0.01);
        EXPECT_GT(rms(pcm.Frames() - window, window), 0.01);
    }
}

TEST(LoopJoin, RenderingIsDeterministicAndUnknownTracksAreEmpty)
{
    Pcm a = musicgen::Render("victory", 11025), b = musicgen::Render("victory", 11025);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_TRUE(musicgen::Render("no such track", 11025).samples.empty());
    EXPECT_TRUE(musicgen::RenderEffect("no such sound", 11025).samples.empty());
    EXPECT_EQ(musicgen::FindTrack("menu"), &musicgen::Tracks().front());
    EXPECT_EQ(musicgen::FindTrack("no such track"), nullptr);
}

} // namespace
