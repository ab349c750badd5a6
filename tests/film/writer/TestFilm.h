#pragma once
// Writes small AVI films for the tests, the benchmark and the fuzz seeds with the FFmpeg libraries'
// encoders: Motion JPEG pictures of four coloured quarters whose colours change from frame to frame
// (TestFilmColour tells them), and a 440 Hz tone as 16-bit PCM.

#include <cstdint>
#include <string>

namespace brktest {

// The film to write: picture size, frame rate and count, and its sound (rate and channels).
struct TestFilmLayout {
    int width = 160;
    int height = 120;
    int framesPerSecond = 15;
    int frames = 30;
    int sampleRate = 22050; // 0: no sound
    int channels = 2;
};

struct Rgb8 {
    int r, g, b;
};

// The colour of a quarter (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) in a frame.
Rgb8 TestFilmColour(int frame, int quarter);
// The tone's sample at a sample frame (both channels carry it).
std::int16_t TestFilmSample(std::int64_t sampleFrame, int sampleRate);

// Writes the film; false (with the reason in `error`) when an encoder or the file fails.
bool WriteTestFilm(const std::string& path, const TestFilmLayout& film, std::string* error = nullptr);

} // namespace brktest
