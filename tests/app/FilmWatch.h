#pragma once
// What the film tests read from a whole film: its frames, the spread of a picture, its sound.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/film/Film.h"

namespace brktest {

using plat::film::Film;

// How far the pixels of a BGRA frame lie from their mean brightness, on average: 0 for one colour.
inline double Spread(const std::uint8_t* pixels, int width, int height, int pitch)
{
    double sum = 0.0, squares = 0.0;
    int n = 0;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) {
            const std::uint8_t* p = pixels + y * pitch + x * 4;
            const double v = (p[0] + p[1] + p[2]) / 3.0;
            sum += v;
            squares += v * v;
            ++n;
        }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// What a film holds: its frames, the pictures' spread in the middle of the film, its sound.
struct Watched {
    int frames = 0;
    double lastTime = 0.0;
    double middleSpread = 0.0;
    double firstBrightness = 0.0;
    std::vector<std::int16_t> sound;
    bool failed = false;
};

inline Watched Watch(Film& film, int middleFrame)
{
    Watched w;
    std::vector<std::int16_t> chunk(4096 * 2);
    while (film.NextFrame()) {
        if (w.frames == 0) {
            double sum = 0.0;
            for (int i = 0; i < film.Width() * film.Height(); i += 97)
                sum += film.Pixels()[(i / film.Width()) * film.Pitch() + (i % film.Width()) * 4 + 1];
            w.firstBrightness = sum / (film.Width() * film.Height() / 97);
        }
        if (w.frames == middleFrame)
            w.middleSpread = Spread(film.Pixels(), film.Width(), film.Height(), film.Pitch());
        w.lastTime = film.FrameTime();
        ++w.frames;
        while (std::size_t n = film.TakeSound(chunk.data(), 4096))
            w.sound.insert(w.sound.end(), chunk.begin(),
                           chunk.begin() + static_cast<std::ptrdiff_t>(n) * film.Channels());
    }
    film.ReadSoundAhead(1u << 30);
    while (std::size_t n = film.TakeSound(chunk.data(), 4096))
        w.sound.insert(w.sound.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n) * film.Channels());
    w.failed = film.Failed();
    return w;
}

inline double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, to - from))) / 32768.0;
}

} // namespace brktest
