#pragma once
// A film read from an AVI file with the FFmpeg libraries: its picture size, frame rate and sound
// format, then its video frames one after the other as 32-bit BGRA pixels (blue, green, red, alpha
// bytes in memory; alpha 255) with their times, and its sound as interleaved signed 16-bit samples
// (one or two channels, at the film's own rate). Every frame comes at the film's picture size.
//
// A file that cannot be opened, is no AVI, or has no video stream that can be decoded opens as
// nothing (Open answers null) and prints nothing. A decode error of the video ends the film (NextFrame
// answers false from then on, Failed tells); one of the sound only ends the sound.
//
// Owns its decoders and one frame buffer that every NextFrame reuses. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::film {

// Pictures larger than this a side are refused (no film is that big; a damaged header may say so).
constexpr int kMaxFilmSide = 8192;

class Film {
public:
    // Opens a file of the file system.
    static std::unique_ptr<Film> Open(const std::string& path);
    // Reads the film from memory; the bytes must stay while the film lives.
    static std::unique_ptr<Film> OpenMemory(const void* data, std::size_t size);
    ~Film();
    Film(const Film&) = delete;
    Film& operator=(const Film&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Frames a second as the file states them; 0 when it states none.
    double FrameRate() const { return frameRate_; }

    // The sound: false when the film has none (or none that decodes).
    bool HasSound() const { return sampleRate_ > 0; }
    int SampleRate() const { return sampleRate_; } // Hz
    int Channels() const { return channels_; }     // 1 or 2

    // Decodes the next video frame; false at the end of the film or after a decode error. The sound
    // read on the way waits for TakeSound.
    bool NextFrame();
    // The frame of the last successful NextFrame: Height() rows of Width() pixels, Pitch() bytes apart.
    // A row is padded to whole blocks of the scaler's (it writes each row in such blocks, so a picture
    // a few pixels wide takes more than its pixels), and the bytes past a row's pixels mean nothing.
    const std::uint8_t* Pixels() const { return pixels_.data(); }
    int Pitch() const { return pitch_; }
    // Seconds from the film's start at which that frame is shown; rises from frame to frame.
    double FrameTime() const { return frameTime_; }
    // Frames delivered so far.
    std::int64_t FrameCount() const { return frameCount_; }

    bool AtEnd() const { return ended_; }
    bool Failed() const { return failed_; }

    // Sample frames (one sample per channel) decoded and not yet taken.
    std::size_t SoundWaiting() const { return (sound_.size() - soundRead_) / static_cast<std::size_t>(channels_); }
    // Copies up to `frames` waiting sample frames to `out` (frames x Channels() samples); answers how many.
    std::size_t TakeSound(std::int16_t* out, std::size_t frames);
    // Reads on in the file (without decoding more pictures than it meets) until at least `frames`
    // sample frames wait or the file ends; the video packets met are kept for NextFrame.
    void ReadSoundAhead(std::size_t frames);

private:
    struct Media;
    Film();
    bool Start(Media* media);
    // Reads one packet of the file and hands it on; false at the end of the file.
    bool ReadPacket();
    bool DecodeVideoPacket();
    void DecodeSound(bool flush);
    bool ConvertFrame();
    void EndSound();
    void Finish();

    std::unique_ptr<Media> media_;
    int width_ = 0;
    int height_ = 0;
    int pitch_ = 0;
    double frameRate_ = 0.0;
    int sampleRate_ = 0;
    int channels_ = 1;
    std::vector<std::uint8_t> pixels_;
    double frameTime_ = 0.0;
    std::int64_t frameCount_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool fileDone_ = false;
    std::vector<std::int16_t> sound_;
    std::size_t soundRead_ = 0;
};

} // namespace plat::film
