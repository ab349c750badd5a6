/*
 * Builds each piece of looping music from a fixed description and a seed, so every run gives the
 * same audio. A style's chord list becomes notes bar by bar (Sequence, Bar); each note is
 * synthesised on its own from shared wavetables (Voice); Place adds it into a stereo buffer,
 * cutting intro notes at the loop start and wrapping loop notes past the end back onto it. Plucks,
 * lead and bells also feed a send buffer that gets a periodic echo before being mixed back. Tracks
 * and Info describe each file's loop point and length, and the encoders turn a Pcm into Ogg Vorbis
 * or 16-bit WAV bytes, which DecodeWav reads back.
 */
#include "tools/musicgen/MusicGen.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace musicgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- the pieces: each a tempo, a key, a chord per bar and the layers that play

enum Mode { kMajor, kMinor, kDorian, kPhrygian, kLydian, kMixolydian };

struct Style {
    const char* id;
    double bpm; // 60, 75, 80, 96, 100, 120, 125, 150: a bar is a whole number of 1/40 s
    int root;   // MIDI note of the key's tonic
    Mode mode;
    // Degrees are scale steps passed to Step; 0 to 6 stay within one octave.
    std::vector<int> intro; // chord degrees (0 = tonic) of the intro's bars
    std::vector<int> loop;  // chord degrees of the loop's bars
    // A value of 2 also switches Bar's bass line to eighth notes.
    int drums;              // 0 none, 1 light, 2 driving
    int arp;                // 0 none, 1 eighths, 2 sixteenths
    int lead;               // 0 none, 1 sparse, 2 busy
    // Sets the pad's low-pass cutoff to 300 + 2200 × brightness Hz (0.45 gives 1290 Hz); below 0.4
    // the pad's seventh is left out.
    double brightness;      // the pads' filter, 0..1
    // Seeds the motif and, offset per note, each voice's noise.
    std::uint32_t seed;     // the melody's choices
    int bell;               // 1: bells instead of the lead's reed (victory, menu)
};

// The order here is the order of Tracks() and of musicgen --list.
const std::vector<Style>& Styles()
{
    static const std::vector<Style> styles = {
        // The front end: broad and slow.
        {"menu", 80, 50, kDorian, {0, 0}, {0, 5, 3, 4, 0, 5, 6, 4}, 1, 1, 1, 0.45, 11, 1},
        {"victory", 100, 55, kMajor, {0, 4}, {0, 3, 4, 0}, 1, 1, 2, 0.7, 23, 1},
        {"defeat", 75, 50, kMinor, {0}, {0, 5, 3, 4}, 0, 0, 1, 0.3, 37, 0},
        // One calm and one fighting piece per kind of environment.
        {"highland_main", 96, 55, kMixolydian, {0}, {0, 6, 3, 0, 0, 6, 4, 4}, 1, 1, 1, 0.5, 41, 0},
        {"highland_action", 125, 55, kMinor, {0}, {0, 0, 5, 6, 0, 0, 3, 4}, 2, 2, 2, 0.65, 43, 0},
        {"dunes_main", 80, 52, kPhrygian, {0}, {0, 1, 0, 6, 0, 1, 3, 1}, 1, 1, 1, 0.4, 47, 0},
        {"dunes_action", 120, 52, kPhrygian, {0}, {0, 1, 0, 6, 5, 1, 0, 1}, 2, 2, 2, 0.6, 53, 0},
        {"glacier_main", 75, 57, kLydian, {0}, {0, 1, 0, 4, 5, 1, 3, 4}, 0, 1, 1, 0.55, 59, 1},
        {"glacier_action", 125, 57, kMinor, {0}, {0, 5, 2, 6, 0, 5, 3, 4}, 2, 2, 2, 0.7, 61, 0},
        {"crater_main", 80, 48, kMinor, {0}, {0, 3, 0, 4, 5, 3, 6, 4}, 1, 0, 1, 0.35, 67, 0},
        {"crater_action", 150, 48, kMinor, {0}, {0, 0, 5, 5, 3, 3, 4, 4}, 2, 2, 2, 0.55, 71, 0},
    };
    return styles;
}

// A linear search; an unknown id gives nullptr, which Render turns into an empty Pcm.
const Style* FindStyle(std::string_view id)
{
    for (const Style& s : Styles())
        if (id == s.id)
            return &s;
    return nullptr;
}

// Four beats of 60 / bpm seconds each: 80 bpm gives 3 s, 125 bpm 1.92 s.
double BarSeconds(const Style& s) { return 240.0 / s.bpm; }

// ---- wavetables: one period, band-limited, read with linear interpolation

constexpr int kTable = 2048;

struct Table {
    // One entry more than the period, repeating its start, so At can read v[i + 1] at i = kTable -
    // 1 without wrapping.
    std::array<float, kTable + 1> v{};
    float At(double phase) const // phase in periods
    {
        // Only the fractional part of the phase counts: phase 2.25 gives p = 512, so v[512]
        // exactly with f = 0.
        double p = (phase - std::floor(phase)) * kTable;
        int i = static_cast<int>(p);
        float f = static_cast<float>(p - i);
        return v[static_cast<std::size_t>(i)] +
               (v[static_cast<std::size_t>(i) + 1] - v[static_cast<std::size_t>(i)]) * f;
    }
};

// Additive synthesis of sin(hx)/h up to `harmonics`; odd harmonics only give a square-like wave.
// Limiting the count keeps the table band-limited: Saw sums 14 partials, Square 7 (1, 3 … 13).
Table MakeTable(int harmonics, bool oddOnly)
{
    Table t;
    for (int i = 0; i <= kTable; ++i) {
        double x = 2 * kPi * i / kTable, s = 0;
        for (int h = 1; h <= harmonics; ++h)
            if (!oddOnly || h % 2 == 1)
                s += std::sin(h * x) / h;
        t.v[static_cast<std::size_t>(i)] = static_cast<float>(s * 0.6);
    }
    return t;
}

// Function-local statics are built once, and C++ makes that first construction thread-safe, which
// matters because musicgen renders on several threads.
const Table& Sine()
{
    static const Table t = MakeTable(1, false);
    return t;
}
const Table& Saw()
{
    static const Table t = MakeTable(14, false);
    return t;
}
const Table& Square()
{
    static const Table t = MakeTable(13, true);
    return t;
}

struct Noise {
    std::uint32_t state;
    float Next()
    {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, divided by 2^23, give 0 to just under 2, so the result lies in [-1, 1).
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

// MIDI 69 is 440 Hz and every 12 steps double it: 81 gives 880 Hz.
double Frequency(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Attack, then the level held to the note's end, then a release; `decay` (per second, 0 for none)
// lets the level fall while held.
float Envelope(double t, double length, double attack, double release, double decay)
{
    // Decay runs only until the note's length, then the level stays there through the release:
    // decay 1.5 on a 1 s note leaves e^-1.5 ≈ 0.22.
    double held = decay > 0 ? std::exp(-decay * std::min(t, length)) : 1.0;
    double level = t < attack ? t / attack : 1.0;
    // The release falls linearly to zero after `release` seconds and is clamped there.
    if (t > length)
        level *= std::max(0.0, 1.0 - (t - length) / release);
    return static_cast<float>(level * held);
}

enum Instrument { kPad, kBass, kPluck, kLead, kBell, kKick, kSnare, kHat };

struct Note {
    Instrument instrument;
    double start;  // seconds
    double length; // seconds held
    double pitch;  // MIDI
    float velocity;
    float pan; // -1 left .. 1 right
    bool intro;
};

// How long each instrument rings after its held length; Voice adds it to the buffer length, and
// drums use the 0.02 s default.
double Release(Instrument i)
{
    switch (i) {
    case kPad: return 0.9;
    case kBass: return 0.08;
    case kPluck: return 0.25;
    case kLead: return 0.15;
    case kBell: return 1.6;
    default: return 0.02;
    }
}

// The voice of one note, mono, from its start to the end of its release.
std::vector<float> Voice(const Note& n, int rate, double brightness, std::uint32_t seed)
{
    double release = Release(n.instrument);
    // A pad held 2.95 s plus its 0.9 s release at 44100 Hz gives 169785 samples.
    std::size_t count = static_cast<std::size_t>((n.length + release) * rate);
    std::vector<float> out(count);
    double f = Frequency(n.pitch), dt = 1.0 / rate;
    // The odd multiplier spreads consecutive seeds apart; only the snare and hat read this noise.
    Noise noise{seed * 2654435761u + 17};
    float low = 0, low2 = 0; // filter states
    switch (n.instrument) {
    case kPad: {
        // Two detuned saws and a sub sine, through a soft low-pass.
        double a = std::exp(-2 * kPi * (300 + 2200 * brightness) / rate);
        for (std::size_t i = 0; i < count; ++i) {
            double t = i * dt;
            // The saws are detuned ±0.3 % and offset by 0.3 period so they beat slowly; the sine
            // sits an octave below.
            float s = 0.5f * (Saw().At(f * 1.003 * t) + Saw().At(f * 0.997 * t + 0.3)) + 0.3f * Sine().At(f * 0.5 * t);
            low = static_cast<float>(s + (low - s) * a);
            low2 = static_cast<float>(low + (low2 - low) * a);
            out[i] = low2 * Envelope(t, n.length, 0.35, release, 0);
        }
        break;
    }
    case kBass: {
        for (std::size_t i = 0; i < count; ++i) {
            double t = i * dt;
            // The cutoff falls from 1600 Hz toward 200 Hz with a time constant of 1/9 s, so each
            // bass note starts bright.
            double cut = 200 + 1400 * std::exp(-t * 9);
            double a = std::exp(-2 * kPi * cut / rate);
            float s = 0.7f * Saw().At(f * t) + 0.5f * Sine().At(f * t);
            low = static_cast<float>(s + (low - s) * a);
            out[i] = low * Envelope(t, n.length, 0.006, release, 1.5);
        }
        break;
    }
    case kPluck: {
        // Frequency modulation with a falling index: bright at the pluck, then round.
        for (std::size_t i = 0; i < count; ++i) {
            double t = i * dt;
            double index = 2.2 * std::exp(-t * 12);
            out[i] =
                Sine().At(f * t + index * Sine().At(2 * f * t) / (2 * kPi)) * Envelope(t, n.length, 0.003, release, 5);
        }
        break;
    }
    case kLead: {
        // A reed: an odd-harmonic wave with a slow vibrato, softened.
        double phase = 0;
        double a = std::exp(-2 * kPi * 1800.0 / rate);
        for (std::size_t i = 0; i < count; ++i) {
            double t = i * dt;
            // A 0.4 % vibrato at 5.2 Hz, faded in over the first half second.
            double vib = 1 + 0.004 * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, t * 2);
            phase += f * vib * dt;
            float s = Square().At(phase);
            low = static_cast<float>(s + (low - s) * a);
            out[i] = low * Envelope(t, n.length, 0.04, release, 0.3);
        }
        break;
    }
    case kBell: {
        for (std::size_t i = 0; i < count; ++i) {
            double t = i * dt;
            double index = 1.4 * std::exp(-t * 3);
            // A modulator at 3.5 times the pitch gives the inharmonic partials of a bell.
            out[i] = Sine().At(f * t + index * Sine().At(3.5 * f * t) / (2 * kPi)) *
                     Envelope(t, n.length, 0.002, release, 1.8);
        }
        break;
    }
    case kKick: {
        double phase = 0;
        for (std::size_t i = 0; i < count; ++i) {
            double t = i * dt;
            // The pitch sweeps from 158 Hz down to 48 Hz; the ramp over the first 1.25 ms avoids a
            // click at the onset.
            phase += (48 + 110 * std::exp(-t * 30)) * dt;
            out[i] = static_cast<float>(std::sin(2 * kPi * phase) * std::exp(-t * 9) * std::min(1.0, t * 800));
        }
        break;
    }
    case kSnare: {
        for (std::size_t i = 0; i < count; ++i) {
            double t = i * dt;
            float s = noise.Next();
            low = s - low2; // a first difference: brighter noise
            low2 = s;
            out[i] = static_cast<float>(
                (0.6 * low * std::exp(-t * 22) + 0.5 * std::sin(2 * kPi * 190 * t) * std::exp(-t * 30)) *
                std::min(1.0, t * 1000));
        }
        break;
    }
    case kHat: {
        for (std::size_t i = 0; i < count; ++i) {
            double t = i * dt;
            float s = noise.Next();
            float high = s - low; // a crude high-pass
            low = s;
            out[i] = static_cast<float>(0.5 * high * std::exp(-t * 60) * std::min(1.0, t * 2000));
        }
        break;
    }
    }
    // Every voice ends at zero.
    for (std::size_t i = 0; i < count && i < 64; ++i)
        out[count - 1 - i] *= static_cast<float>(i) / 64.0f;
    // Velocity scales the whole voice, including the drums, which use no Envelope.
    for (float& s : out)
        s *= n.velocity;
    return out;
}

// ---- the sequencer

const std::array<int, 7>& Scale(Mode m)
{
    // Semitone offsets of the seven steps of each mode, in the order of the Mode enum.
    static const std::array<std::array<int, 7>, 6> scales = {{
        {0, 2, 4, 5, 7, 9, 11}, // major
        {0, 2, 3, 5, 7, 8, 10}, // minor
        {0, 2, 3, 5, 7, 9, 10}, // dorian
        {0, 1, 3, 5, 7, 8, 10}, // phrygian
        {0, 2, 4, 6, 7, 9, 11}, // lydian
        {0, 2, 4, 5, 7, 9, 10}, // mixolydian
    }};
    return scales[static_cast<std::size_t>(m)];
}

// The pitch of scale step `step` (may be negative or beyond 7) above the key's tonic.
int Step(const Style& s, int step)
{
    // Floor division for negative steps: step -1 gives octave -1 and index 6, so the scale's top
    // note an octave down; step 9 gives octave 1, index 2.
    int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
    int index = step - octave * 7;
    return s.root + octave * 12 + Scale(s.mode)[static_cast<std::size_t>(index)];
}

// Xorshift with shifts 13, 17, 5; a zero state would stay zero.
struct Random {
    std::uint32_t state;
    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // n must be positive; the modulo makes small values slightly more likely.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

// The notes of one bar with chord degree `degree`, starting at `start`.
void Bar(const Style& s, int degree, int barIndex, double start, bool intro, Random& random, std::vector<Note>& notes,
         const std::vector<int>& motif)
{
    double bar = BarSeconds(s), beat = bar / 4;
    // Pad: the triad and its seventh around the tonic's octave.
    for (int k = 0; k < 4; ++k) {
        if (k == 3 && s.brightness < 0.4)
            continue;
        // Degree + 0, 2, 4, 6 stack the triad and the seventh in scale steps, an octave above the
        // key's root.
        int pitch = Step(s, degree + 2 * k) + 12;
        // Held 50 ms short of the bar so the release overlaps the next chord; the chord tones
        // alternate left and right.
        notes.push_back({kPad, start, bar - 0.05, static_cast<double>(pitch), 0.16f, k % 2 ? 0.5f : -0.5f, intro});
    }
    // Bass: the root on the beats, more for driving pieces.
    int bassRoot = Step(s, degree) - 24;
    if (s.drums >= 2) {
        // Eight eighth notes with off-beats quieter; the seventh (e == 6) is a fifth up, 7
        // semitones.
        for (int e = 0; e < 8; ++e)
            notes.push_back({kBass, start + e * beat / 2, beat / 2 - 0.03,
                             static_cast<double>(bassRoot + (e == 6 ? 7 : 0)), e % 2 ? 0.28f : 0.38f, 0.0f, intro});
    } else {
        // Otherwise the root held 2.5 beats, then the fifth on the fourth beat.
        notes.push_back({kBass, start, beat * 2.5, static_cast<double>(bassRoot), 0.4f, 0.0f, intro});
        notes.push_back({kBass, start + beat * 3, beat * 0.9, static_cast<double>(bassRoot + 7), 0.3f, 0.0f, intro});
    }
    // Arpeggio over the chord's tones.
    if (s.arp > 0 && !intro) {
        int per = s.arp == 1 ? 8 : 16;
        double step = bar / per;
        static const int pattern[8] = {0, 2, 4, 7, 4, 2, 0, 4};
        for (int e = 0; e < per; ++e) {
            int tone = pattern[e % 8];
            // Pattern values 0, 2, 4 are the triad and 7 the chord root an octave up.
            int pitch = Step(s, degree + (tone == 7 ? 7 : tone)) + 12;
            notes.push_back({kPluck, start + e * step, step * 0.7, static_cast<double>(pitch),
                             e % 4 == 0 ? 0.22f : 0.15f, e % 2 ? 0.6f : -0.6f, intro});
        }
    }
    // Melody: the motif, moved to this bar's chord, with the last bars of a phrase varied.
    if (s.lead > 0 && !intro) {
        Instrument voice = s.bell ? kBell : kLead;
        // Sparse leads use four quarter-note slots, busy ones eight eighths; with four slots only
        // the motif's first four entries play.
        double slot = s.lead == 1 ? beat : beat / 2;
        int slots = s.lead == 1 ? 4 : 8;
        for (int e = 0; e < slots; ++e) {
            int m = motif[static_cast<std::size_t>(e % motif.size())];
            if (m < -50)
                continue; // a rest
            // In the fourth bar of each group of four (index 3, 7), about one note in three moves
            // by -1, 0 or +1 scale step.
            if (barIndex % 4 == 3 && random.Below(3) == 0)
                m += random.Below(3) - 1;
            int length = 1;
            // A note holds through the rests after it, up to the next note or the bar's end.
            while (e + length < slots && motif[static_cast<std::size_t>((e + length) % motif.size())] < -50)
                ++length;
            int pitch = Step(s, degree + m) + 24;
            notes.push_back({voice, start + e * slot, slot * length * 0.9, static_cast<double>(pitch),
                             voice == kBell ? 0.2f : 0.17f, 0.15f, intro});
        }
    }
    // Drums.
    if (s.drums > 0) {
        for (int b = 0; b < 4; ++b) {
            double t = start + b * beat;
            // Kick on beats 1 and 3, or on every beat for driving pieces; snare on 2 and 4; two or
            // four hats per beat.
            if (b % 2 == 0 || s.drums >= 2)
                notes.push_back({kKick, t, 0.3, 0, s.drums >= 2 ? 0.75f : 0.5f, 0.0f, intro});
            if (b % 2 == 1)
                notes.push_back({kSnare, t, 0.2, 0, s.drums >= 2 ? 0.45f : 0.25f, 0.1f, intro});
            int hats = s.drums >= 2 ? 4 : 2;
            for (int h = 0; h < hats; ++h)
                notes.push_back({kHat, t + h * beat / hats, 0.05, 0, h == 0 ? 0.3f : 0.18f, -0.3f, intro});
        }
    }
}

std::vector<Note> Sequence(const Style& s)
{
    // The random generator is only drawn on for the loop's lead, so the intro bars leave the
    // sequence unchanged.
    Random random{s.seed * 747796405u + 1};
    // A motif of eight slots: scale steps above the chord's root, -99 a rest.
    std::vector<int> motif(8);
    for (int& m : motif)
        m = random.Below(5) == 0 ? -99 : (random.Below(3) == 0 ? 2 * random.Below(3) : random.Below(6));
    // The motif always opens on the chord's root, never on a rest.
    motif[0] = 0;
    std::vector<Note> notes;
    double bar = BarSeconds(s);
    for (std::size_t i = 0; i < s.intro.size(); ++i)
        Bar(s, s.intro[i], static_cast<int>(i), static_cast<double>(i) * bar, true, random, notes, motif);
    // The loop begins right after the intro, on a bar line; its bar indices restart at 0.
    double loopStart = static_cast<double>(s.intro.size()) * bar;
    for (std::size_t i = 0; i < s.loop.size(); ++i)
        Bar(s, s.loop[i], static_cast<int>(i), loopStart + static_cast<double>(i) * bar, false, random, notes, motif);
    return notes;
}

// ---- mixing

// Adds `voice` (mono) into the stereo buffer from frame `at`: an intro note is faded out just before
// the loop start and stops there; a loop note's sound past the end wraps round to the loop start.
void Place(std::vector<float>& stereo, std::size_t loopStart, std::size_t frames, std::size_t at,
           const std::vector<float>& voice, float pan, bool intro)
{
    // Equal-power panning: left² + right² = 1, so pan 0 gives 0.707 on each side.
    float left = std::sqrt(0.5f * (1 - pan)), right = std::sqrt(0.5f * (1 + pan));
    std::size_t loopLength = frames - loopStart;
    const std::size_t fade = 256;
    for (std::size_t i = 0; i < voice.size(); ++i) {
        std::size_t p = at + i;
        float v = voice[i];
        if (intro) {
            // The loop replays without the intro, so intro sound past the loop start is dropped,
            // and the last 256 frames before it fade to avoid a cut.
            if (p >= loopStart)
                break;
            if (loopStart - p < fade)
                v *= static_cast<float>(loopStart - p) / fade;
        } else if (p >= frames) {
            // A tail past the end wraps onto the loop start: with loopStart 100 and frames 500, p
            // = 520 lands on 120.
            p = loopStart + (p - loopStart) % loopLength;
        }
        stereo[2 * p] += v * left;
        stereo[2 * p + 1] += v * right;
    }
}

// A feedback echo over the loop, periodic: the loop is run twice and the second pass kept, so the echoes
// of the loop's end sound at its start.
void Echo(std::vector<float>& stereo, std::size_t loopStart, std::size_t frames, std::size_t delay, float feedback,
          float mix)
{
    std::size_t loopLength = frames - loopStart;
    // A delay at least as long as the loop gives no echo at all.
    if (loopLength <= delay)
        return;
    std::vector<float> wet(2 * loopLength, 0.0f);
    // Each pass reads wet values one delay back, wrapping round the loop, so later passes carry
    // the echoes of the loop's end into its start.
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < loopLength; ++i) {
            std::size_t j = (i + loopLength - delay) % loopLength;
            // Ping-pong: each channel's echo feeds the other.
            float l = stereo[2 * (loopStart + i)] + feedback * wet[2 * j + 1];
            float r = stereo[2 * (loopStart + i) + 1] + feedback * wet[2 * j];
            wet[2 * i] = l;
            wet[2 * i + 1] = r;
        }
    // The wet signal is mixed in one more delay later, channels swapped again.
    for (std::size_t i = 0; i < loopLength; ++i) {
        std::size_t j = (i + loopLength - delay) % loopLength;
        stereo[2 * (loopStart + i)] += mix * wet[2 * j + 1];
        stereo[2 * (loopStart + i) + 1] += mix * wet[2 * j];
    }
}

// The loop starts on a bar line. The loop time given to the players lies half a frame (at 44.1 kHz) past
// it: a player that truncates seconds × rate to a frame, the number passing through a float, lands on the
// bar line's frame at 44.1 kHz and below.
constexpr double kLoopTimeOffset = 0.5 / 44100.0;

TrackInfo Info(const Style& s)
{
    double bar = BarSeconds(s);
    // Menu, at 80 bpm with two intro bars, gives a loop start 6 s plus the offset and a length of
    // 10 bars, 30 s.
    return {s.id, std::string("music\\") + s.id + ".ogg", static_cast<double>(s.intro.size()) * bar + kLoopTimeOffset,
            static_cast<double>(s.intro.size() + s.loop.size()) * bar};
}

// Little-endian read of four bytes; the caller must keep at + 4 within the string.
std::uint32_t U32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

} // namespace

const std::vector<TrackInfo>& Tracks()
{
    // Built once from Styles on first use, in the same order.
    static const std::vector<TrackInfo> tracks = [] {
        std::vector<TrackInfo> t;
        for (const Style& s : Styles())
            t.push_back(Info(s));
        return t;
    }();
    return tracks;
}

const TrackInfo* FindTrack(std::string_view id)
{
    for (const TrackInfo& t : Tracks())
        if (t.id == id)
            return &t;
    return nullptr;
}

Pcm Render(std::string_view id, int rate)
{
    Pcm pcm;
    const Style* style = FindStyle(id);
    if (!style || rate <= 0)
        return pcm;
    TrackInfo info = Info(*style);
    // Removing the offset and rounding gives the bar-line frame exactly: 6 s at 44100 Hz is frame
    // 264600.
    std::size_t loopStart = static_cast<std::size_t>(std::llround((info.loopStart - kLoopTimeOffset) * rate));
    std::size_t frames = static_cast<std::size_t>(std::llround(info.length * rate));
    pcm.rate = rate;
    pcm.channels = 2;
    // Keeps the loop time with the offset, as players are given it.
    pcm.loopStart = info.loopStart;
    pcm.samples.assign(2 * frames, 0.0f);
    std::vector<float> send(2 * frames, 0.0f); // what the echo hears: plucks, lead and bells
    std::uint32_t n = 0;
    for (const Note& note : Sequence(*style)) {
        // The counter gives each note its own noise seed.
        std::vector<float> voice = Voice(note, rate, style->brightness, style->seed + ++n);
        std::size_t at = static_cast<std::size_t>(std::llround(note.start * rate));
        Place(pcm.samples, loopStart, frames, at, voice, note.pan, note.intro);
        if (note.instrument == kPluck || note.instrument == kLead || note.instrument == kBell)
            Place(send, loopStart, frames, at, voice, note.pan, note.intro);
    }
    // A three-quarter-beat delay: at 80 bpm 0.5625 s, 24806 frames at 44100 Hz.
    Echo(send, loopStart, frames, static_cast<std::size_t>(0.75 * 60.0 / style->bpm * rate), 0.35f, 1.0f);
    // The echo is mixed in at 0.3 and only from the loop start on; the intro stays dry.
    for (std::size_t i = 2 * loopStart; i < send.size(); ++i)
        pcm.samples[i] += 0.3f * send[i];
    // Level to a peak of 0.8, the same factor everywhere so the loop stays whole.
    float peak = 0;
    for (float v : pcm.samples)
        peak = std::max(peak, std::fabs(v));
    // A silent buffer is left as it is, avoiding a division by zero.
    if (peak > 0)
        for (float& v : pcm.samples)
            v *= 0.8f / peak;
    return pcm;
}

// Each output sample is the average of the frame's channels.
Pcm Mono(const Pcm& pcm)
{
    Pcm out;
    out.rate = pcm.rate;
    out.channels = 1;
    out.loopStart = pcm.loopStart;
    std::size_t frames = pcm.Frames();
    out.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float s = 0;
        for (int c = 0; c < pcm.channels; ++c)
            s += pcm.samples[i * static_cast<std::size_t>(pcm.channels) + static_cast<std::size_t>(c)];
        out.samples[i] = s / static_cast<float>(pcm.channels);
    }
    return out;
}

// An unknown id or a non-positive rate gives an empty Pcm.
Pcm RenderEffect(std::string_view id, int rate)
{
    Pcm pcm;
    if (rate <= 0)
        return pcm;
    Note note{};
    if (id == "click")
        note = {kPluck, 0, 0.02, 84, 0.7f, 0, false};
    else if (id == "effect_test")
        note = {kBell, 0, 0.4, 76, 0.7f, 0, false};
    else
        return pcm;
    pcm.rate = rate;
    pcm.channels = 1;
    // Brightness is unused by pluck and bell voices.
    pcm.samples = Voice(note, rate, 0.5, 5);
    if (id == "click") {
        // A short tick before the tone.
        Noise noise{99};
        // The tick lasts rate / 200 samples, 5 ms (110 at 22050 Hz), fading linearly.
        for (std::size_t i = 0; i < pcm.samples.size() && i < static_cast<std::size_t>(rate / 200); ++i)
            pcm.samples[i] += 0.4f * noise.Next() * (1.0f - static_cast<float>(i) * 200.0f / static_cast<float>(rate));
        // Cut to an eighth of a second (2756 samples at 22050 Hz) of the 5953-sample pluck; the
        // cut removes Voice's end fade, so it is applied again below.
        pcm.samples.resize(std::min(pcm.samples.size(), static_cast<std::size_t>(rate / 8)));
        for (std::size_t i = 0; i < pcm.samples.size() && i < 64; ++i)
            pcm.samples[pcm.samples.size() - 1 - i] *= static_cast<float>(i) / 64.0f;
    }
    return pcm;
}

std::string EncodeOgg(const Pcm& pcm, float quality)
{
    // An empty Pcm has no channels or rate, so it is refused with an exception.
    if (pcm.channels <= 0 || pcm.rate <= 0)
        throw std::runtime_error("no audio to encode");
    vorbis_info info;
    vorbis_info_init(&info);
    // A non-zero return means the library rejected the channel count, rate or quality.
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("the Vorbis encoder refused its settings");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "Brandelkorum");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed stream serial number keeps the output identical from run to run.
    ogg_stream_init(&stream, 0x6272);
    std::string out;
    auto pages = [&](bool force) {
        ogg_page page;
        // Pageout only emits full pages; flush forces out what is buffered, so the header packets
        // end up on pages of their own before any audio.
        while ((force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0) {
            out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
        }
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    pages(true);
    std::size_t frames = pcm.Frames(), done = 0;
    const std::size_t piece = 4096;
    bool ended = false;
    while (!ended) {
        // Up to 4096 frames per call; once all are written, a zero-length write marks the end of
        // the stream.
        std::size_t n = std::min(piece, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0);
            ended = true;
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // The interleaved samples are split into the encoder's per-channel buffers.
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < pcm.channels; ++c)
                    buffer[c][i] =
                        pcm.samples[(done + i) * static_cast<std::size_t>(pcm.channels) + static_cast<std::size_t>(c)];
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            done += n;
        }
        // Each finished block is analysed and its packets passed on to the stream as soon as they
        // are ready.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                pages(false);
            }
        }
    }
    // Forces out the last partial page.
    pages(true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// A 44-byte header for 16-bit integer PCM, followed by the samples.
std::string EncodeWav(const Pcm& pcm)
{
    auto u32 = [](std::string& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [](std::string& b, std::uint32_t v) {
        b += static_cast<char>(v & 0xff);
        b += static_cast<char>((v >> 8) & 0xff);
    };
    std::uint32_t channels = static_cast<std::uint32_t>(std::max(pcm.channels, 1));
    std::uint32_t rate = static_cast<std::uint32_t>(pcm.rate);
    std::uint32_t data = static_cast<std::uint32_t>(pcm.samples.size() * 2);
    std::string b = "RIFF";
    // The RIFF size counts everything after its own field: the 36 header bytes plus the data.
    u32(b, 36 + data);
    b += "WAVEfmt ";
    u32(b, 16);
    u16(b, 1);
    u16(b, channels);
    u32(b, rate);
    // Byte rate and block align follow from 2 bytes per sample per channel.
    u32(b, rate * channels * 2);
    u16(b, channels * 2);
    u16(b, 16);
    b += "data";
    u32(b, data);
    for (float v : pcm.samples) {
        // Clamped to ±1 and scaled by 32767, so 1.0 gives 32767 and -1.0 gives -32767.
        auto s = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        u16(b, static_cast<std::uint16_t>(s));
    }
    return b;
}

Pcm DecodeWav(const std::string& b)
{
    Pcm pcm;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return pcm;
    int channels = 0, rate = 0, bits = 0, format = 0;
    // Chunks are an id, a 32-bit size and a body padded to an even length.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::string id = b.substr(at, 4);
        std::size_t size = U32(b, at + 4);
        std::size_t body = at + 8;
        if (id == "data")
            size = std::min(size, b.size() - body); // a writer that streamed may leave the size open
        // A chunk running past the end of the bytes gives an empty Pcm.
        if (body + size > b.size())
            return {};
        if (id == "fmt " && size >= 16) {
            // The format tag and channel count share the first word; the bits per sample are the
            // upper half of the word at offset 12.
            format = static_cast<int>(U32(b, body) & 0xffff);
            channels = static_cast<int>(U32(b, body) >> 16);
            rate = static_cast<int>(U32(b, body + 4));
            bits = static_cast<int>(U32(b, body + 12) >> 16);
        } else if (id == "data") {
            // Only 16-bit integer PCM is accepted; a data chunk before fmt fails here because
            // format is still 0.
            if (format != 1 || bits != 16 || channels <= 0)
                return {};
            pcm.rate = rate;
            pcm.channels = channels;
            // A trailing odd byte is ignored; dividing by 32768 maps -32768 to exactly -1.
            for (std::size_t i = 0; i + 1 < size; i += 2) {
                auto v = static_cast<std::int16_t>(
                    static_cast<std::uint16_t>(static_cast<unsigned char>(b[body + i])) |
                    static_cast<std::uint16_t>(static_cast<unsigned char>(b[body + i + 1])) << 8);
                pcm.samples.push_back(static_cast<float>(v) / 32768.0f);
            }
            return pcm;
        }
        at = body + size + (size & 1);
    }
    // Bytes with no data chunk give an empty Pcm.
    return {};
}

} // namespace musicgen
