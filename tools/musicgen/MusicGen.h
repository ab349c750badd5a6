#pragma once
// The game's music and small sounds, composed by a small synthesiser and sequencer of our own.
// Every track has an intro and a loop: played to its end, it goes on at its loop start without a
// click, because the loop is rendered periodically (sounds ringing past the loop's end wrap round to
// its start) and nothing of the intro rings into the loop.
// Other tools (the intro film's generator) render a track to PCM with `Render`.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace musicgen {

// One piece of the game's music.
struct TrackInfo {
    std::string id;   // "menu", "plain_main", "plain_action" ...
    std::string file; // its name in the archive, folders with '\': "music\menu.ogg"
    double loopStart; // seconds from the start where the loop begins (a player truncating seconds × rate
                      // to a frame finds the loop's first frame)
    double length;    // seconds, the whole file
};

// Every track the game uses, in a fixed order.
const std::vector<TrackInfo>& Tracks();
// The track of that id, or null.
const TrackInfo* FindTrack(std::string_view id);

// Interleaved float samples in -1..1.
struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
    double loopStart = 0; // seconds
    std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Renders a track in stereo at `rate` samples per second; deterministic. An unknown id gives an empty Pcm.
Pcm Render(std::string_view id, int rate);
// The mono mix of stereo (or any) PCM.
Pcm Mono(const Pcm& pcm);

// A short sound effect in mono: "click" (the menu's buttons), "effect_test" (the options' effect volume
// test). An unknown id gives an empty Pcm.
Pcm RenderEffect(std::string_view id, int rate);

// Ogg Vorbis bytes of the PCM at the encoder's quality (-0.1 .. 1.0).
std::string EncodeOgg(const Pcm& pcm, float quality);
// A 16-bit PCM WAV file of the PCM.
std::string EncodeWav(const Pcm& pcm);
// The PCM of a 16-bit PCM WAV file; empty when it is not one.
Pcm DecodeWav(const std::string& bytes);

} // namespace musicgen
