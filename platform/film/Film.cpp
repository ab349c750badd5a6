/*
 * Plays an AVI film from a file or from bytes in memory through the loaded FFmpeg functions. It
 * turns each picture into BGRA pixels at the film's size and its sound into interleaved 16-bit
 * samples. Open and OpenMemory build a Media, Start finds and opens the decoders and sizes the
 * pixel buffer, and only a film that starts is returned. NextFrame pulls pictures, feeding packets
 * through DecodeVideoPacket, while ReadPacket decodes sound packets into sound_ at once and queues
 * video packets, so the sound can run ahead of the pictures. TakeSound hands out samples,
 * ReadSoundAhead reads on when they run short, and Finish reads the rest of the file for its sound
 * once the pictures end.
 */
#include "platform/film/Film.h"

#include "platform/film/FfmpegLibraries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace plat::film {

// The bytes of a film in memory, read through a custom I/O context (outside the anonymous namespace, as
// a field of Film::Media).
struct MemoryInput {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Stays within 0..size: SeekMemory refuses any target outside it and ReadMemory advances by at
    // most what is left.
    std::size_t position = 0;
};

namespace {

// The highest sound rate taken; a header beyond it is damaged.
constexpr int kMaxSampleRate = 384000;
// Video packets read ahead for the sound, at most.
constexpr std::size_t kMaxQueuedPackets = 256;
// Bytes the container probe may read before it decides on the streams.
constexpr std::int64_t kProbeBytes = 1 << 20;
constexpr int kIoBufferBytes = 1 << 15;
// The scaler writes the rows of a picture in blocks of this many bytes, the last one whole however few
// pixels it holds: the picture's rows are padded to it, and one block more follows the last row.
constexpr int kScalerBlockBytes = 64;

int ReadMemory(void* opaque, std::uint8_t* buffer, int bytes)
{
    auto* input = static_cast<MemoryInput*>(opaque);
    // Cannot underflow, as position never passes size.
    const std::size_t left = input->size - input->position;
    // At the end the reader answers AVERROR_EOF rather than 0, which is how the libraries are told
    // the input has ended.
    if (left == 0)
        return AVERROR_EOF;
    // A negative request copies nothing; with size 100, position 90 and a request of 32768, n is
    // 10.
    const std::size_t n = std::min(left, static_cast<std::size_t>(std::max(bytes, 0)));
    std::memcpy(buffer, input->data + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence)
{
    auto* input = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<std::int64_t>(input->size);
    std::int64_t target = 0;
    // AVSEEK_FORCE is a hint bit and is masked off so that the switch sees only the plain mode.
    switch (whence & ~AVSEEK_FORCE) {
    // AVSEEK_SIZE asks for the total size without moving the position.
    case AVSEEK_SIZE: return size;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<std::int64_t>(input->position) + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return -1;
    }
    // A target equal to size is taken, and the next read then answers end of file.
    if (target < 0 || target > size)
        return -1;
    input->position = static_cast<std::size_t>(target);
    return target;
}

// Loads the libraries at the first film; false when they cannot be loaded (no film then plays).
bool LoadQuietLibraries()
{
    if (LoadFfmpeg() == nullptr)
        return false;
    // A film that cannot be played is skipped without a word, so the libraries' own reports stay off.
    static const bool quiet = [] {
        Ffmpeg().av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    return quiet;
}

AVCodecContext* OpenDecoder(const AVStream* stream)
{
    const AVCodec* codec = Ffmpeg().avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr)
        return nullptr;
    AVCodecContext* context = Ffmpeg().avcodec_alloc_context3(codec);
    if (context == nullptr)
        return nullptr;
    context->thread_count = 1;
    if (Ffmpeg().avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        Ffmpeg().avcodec_open2(context, codec, nullptr) < 0) {
        // Frees the context and nulls the pointer, so a failed open holds nothing.
        Ffmpeg().avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

} // namespace

// What the libraries hold for one open film.
struct Film::Media {
    MemoryInput memory;
    AVIOContext* io = nullptr; // memory films only
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    int soundIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::deque<AVPacket*> queued; // video packets read ahead for the sound
    std::vector<AVPacket*> spare; // emptied packets, used again
    AVRational timeBase{1, 1};
    std::int64_t firstPts = AV_NOPTS_VALUE;
    bool videoFlushed = false;

    // A Media left part-built by a failed Open or Start comes here too, with its unused members
    // still null.
    ~Media()
    {
        for (AVPacket* p : queued)
            Ffmpeg().av_packet_free(&p);
        for (AVPacket* p : spare)
            Ffmpeg().av_packet_free(&p);
        Ffmpeg().av_packet_free(&packet);
        Ffmpeg().av_frame_free(&frame);
        Ffmpeg().sws_freeContext(scaler);
        Ffmpeg().swr_free(&resampler);
        Ffmpeg().avcodec_free_context(&video);
        Ffmpeg().avcodec_free_context(&sound);
        Ffmpeg().avformat_close_input(&format);
        // The I/O buffer is freed through the context's own field, and only after the format
        // context that read through it has been closed above.
        if (io != nullptr) {
            Ffmpeg().av_freep(&io->buffer);
            Ffmpeg().avio_context_free(&io);
        }
    }
};

Film::Film() = default;

Film::~Film() = default;

std::unique_ptr<Film> Film::Open(const std::string& path)
{
    if (!LoadQuietLibraries())
        return nullptr;
    auto media = std::make_unique<Media>();
    // The container is always read as AVI rather than guessed from the bytes.
    const AVInputFormat* avi = Ffmpeg().av_find_input_format("avi");
    media->format = Ffmpeg().avformat_alloc_context();
    if (media->format == nullptr)
        return nullptr;
    // Limits how far the probe reads before it settles on the streams.
    media->format->probesize = kProbeBytes;
    if (Ffmpeg().avformat_open_input(&media->format, path.c_str(), avi, nullptr) < 0)
        return nullptr; // the context is freed on failure
    std::unique_ptr<Film> film(new Film);
    // Start works on the Media before the Film owns it; on failure `media` and `film` both go out
    // of scope and free everything.
    if (!film->Start(media.get()))
        return nullptr;
    // media_ is set only after Start succeeds, so a returned Film always has its Media.
    film->media_ = std::move(media);
    return film;
}

std::unique_ptr<Film> Film::OpenMemory(const void* data, std::size_t size)
{
    if (!LoadQuietLibraries())
        return nullptr;
    auto media = std::make_unique<Media>();
    media->memory.data = static_cast<const std::uint8_t*>(data);
    // A null pointer gives an empty input, whose first read answers end of file.
    media->memory.size = data != nullptr ? size : 0;
    auto* buffer = static_cast<unsigned char*>(Ffmpeg().av_malloc(kIoBufferBytes));
    if (buffer == nullptr)
        return nullptr;
    // Write flag 0 and no write callback give a read-and-seek context; &media->memory is the
    // opaque pointer that both callbacks receive.
    media->io = Ffmpeg().avio_alloc_context(buffer, kIoBufferBytes, 0, &media->memory, ReadMemory, nullptr, SeekMemory);
    // The buffer is not yet owned by any context, so it is freed by hand here.
    if (media->io == nullptr) {
        Ffmpeg().av_free(buffer);
        return nullptr;
    }
    media->format = Ffmpeg().avformat_alloc_context();
    if (media->format == nullptr)
        return nullptr;
    // With the custom-I/O flag, closing the input leaves io for the Media destructor to free.
    media->format->pb = media->io;
    media->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    media->format->probesize = kProbeBytes;
    // No path: the bytes come through pb.
    if (Ffmpeg().avformat_open_input(&media->format, nullptr, Ffmpeg().av_find_input_format("avi"), nullptr) < 0)
        return nullptr;
    std::unique_ptr<Film> film(new Film);
    if (!film->Start(media.get()))
        return nullptr;
    film->media_ = std::move(media);
    return film;
}

bool Film::Start(Media* m)
{
    // Reads up to the probe limit to fill in the streams' codec parameters, which the width and
    // height below come from.
    if (Ffmpeg().avformat_find_stream_info(m->format, nullptr) < 0)
        return false;
    m->videoIndex = Ffmpeg().av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A film without a picture stream is refused, even when it has sound.
    if (m->videoIndex < 0)
        return false;
    AVStream* video = m->format->streams[m->videoIndex];
    m->video = OpenDecoder(video);
    if (m->video == nullptr)
        return false;
    width_ = m->video->width;
    height_ = m->video->height;
    // A size outside 1..kMaxFilmSide refuses the film before any pixel buffer is sized from it.
    if (width_ <= 0 || height_ <= 0 || width_ > kMaxFilmSide || height_ > kMaxFilmSide)
        return false;
    // A time base with a part of zero or below falls back to 1/1, so ConvertFrame never computes
    // with a zero denominator.
    m->timeBase = video->time_base.num > 0 && video->time_base.den > 0 ? video->time_base : AVRational{1, 1};
    if (video->start_time != AV_NOPTS_VALUE)
        m->firstPts = video->start_time;
    const AVRational rate = Ffmpeg().av_guess_frame_rate(m->format, video, nullptr);
    if (rate.num > 0 && rate.den > 0)
        frameRate_ = av_q2d(rate);
    // 0 marks an unknown rate, and ConvertFrame then adds no step between frames without a stamp.
    if (!std::isfinite(frameRate_) || frameRate_ < 0.0 || frameRate_ > 1000.0)
        frameRate_ = 0.0;

    m->packet = Ffmpeg().av_packet_alloc();
    m->frame = Ffmpeg().av_frame_alloc();
    if (m->packet == nullptr || m->frame == nullptr)
        return false;
    // Each row rounds up to whole 64-byte blocks: a width of 100 takes 400 bytes, padded to 448,
    // and one extra block follows the last row.
    pitch_ = (width_ * 4 + kScalerBlockBytes - 1) / kScalerBlockBytes * kScalerBlockBytes;
    pixels_.assign(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height_) + kScalerBlockBytes, 0);

    // The sound, when there is one that decodes: out as 16-bit samples, at most two channels.
    m->soundIndex = Ffmpeg().av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, m->videoIndex, nullptr, 0);
    // The audio stream is looked up as one related to the chosen video stream; without one, or
    // with no decoder, there is no sound.
    if (m->soundIndex >= 0)
        m->sound = OpenDecoder(m->format->streams[m->soundIndex]);
    if (m->sound != nullptr && m->sound->sample_rate > 0 && m->sound->sample_rate <= kMaxSampleRate &&
        m->sound->ch_layout.nb_channels > 0) {
        // More than two channels are mixed down to two by the resampler, into the default layout
        // for channels_.
        channels_ = m->sound->ch_layout.nb_channels >= 2 ? 2 : 1;
        AVChannelLayout out;
        Ffmpeg().av_channel_layout_default(&out, channels_);
        // The rate in and out is the same, so the resampler only changes the sample format and the
        // channel layout.
        if (Ffmpeg().swr_alloc_set_opts2(&m->resampler, &out, AV_SAMPLE_FMT_S16, m->sound->sample_rate,
                                         &m->sound->ch_layout, m->sound->sample_fmt, m->sound->sample_rate, 0,
                                         nullptr) >= 0 &&
            Ffmpeg().swr_init(m->resampler) >= 0)
            sampleRate_ = m->sound->sample_rate;
        // The layout is released whether or not the resampler took it.
        Ffmpeg().av_channel_layout_uninit(&out);
    }
    // Without working sound the decoder and resampler go and the index is cleared, so ReadPacket
    // drops the audio stream's packets.
    if (sampleRate_ == 0) {
        channels_ = 1;
        Ffmpeg().swr_free(&m->resampler);
        Ffmpeg().avcodec_free_context(&m->sound);
        m->soundIndex = -1;
    }
    return true;
}

bool Film::ReadPacket()
{
    Media& m = *media_;
    // Once the file is done, nothing more is read.
    if (fileDone_)
        return false;
    for (;;) {
        // End of file or a read error both end the file; the sound decoder is then flushed for its
        // last samples.
        if (Ffmpeg().av_read_frame(m.format, m.packet) < 0) {
            fileDone_ = true;
            DecodeSound(true);
            return false;
        }
        // Sound packets are decoded at once and never queued; after EndSound the index is -1 and
        // they fall through to be dropped.
        if (m.packet->stream_index == m.soundIndex) {
            // A rejected sound packet ends the sound only; the pictures go on.
            if (Ffmpeg().avcodec_send_packet(m.sound, m.packet) < 0)
                EndSound();
            else
                DecodeSound(false);
            Ffmpeg().av_packet_unref(m.packet);
            continue;
        }
        if (m.packet->stream_index == m.videoIndex) {
            // A spare packet is used again before a new one is allocated.
            AVPacket* keep = m.spare.empty() ? Ffmpeg().av_packet_alloc() : m.spare.back();
            if (!m.spare.empty())
                m.spare.pop_back();
            // Only when allocation failed; the packet is dropped and false is answered, with
            // fileDone_ left unset.
            if (keep == nullptr) {
                Ffmpeg().av_packet_unref(m.packet);
                return false;
            }
            // Moving the reference leaves m.packet empty and ready for the next read.
            Ffmpeg().av_packet_move_ref(keep, m.packet);
            m.queued.push_back(keep);
            // One video packet per call: each caller decides whether to read on.
            return true;
        }
        Ffmpeg().av_packet_unref(m.packet);
    }
}

void Film::DecodeSound(bool flush)
{
    Media& m = *media_;
    if (m.sound == nullptr)
        return;
    // A null packet starts draining, and the loop below then ends on AVERROR_EOF once every last
    // frame is out.
    if (flush && Ffmpeg().avcodec_send_packet(m.sound, nullptr) < 0)
        return;
    for (;;) {
        const int got = Ffmpeg().avcodec_receive_frame(m.sound, m.frame);
        // EAGAIN means more input is needed and EOF means fully drained; neither is an error.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        if (got < 0) {
            EndSound();
            return;
        }
        // A frame of another format or rate than the stream declared: the resampler cannot take it.
        if (m.frame->format != m.sound->sample_fmt || m.frame->sample_rate != sampleRate_ ||
            Ffmpeg().av_channel_layout_compare(&m.frame->ch_layout, &m.sound->ch_layout) != 0) {
            Ffmpeg().av_frame_unref(m.frame);
            EndSound();
            return;
        }
        // An upper bound on the samples per channel that this frame can yield, counting what the
        // resampler still holds.
        const int room = Ffmpeg().swr_get_out_samples(m.resampler, m.frame->nb_samples);
        if (room < 0) {
            Ffmpeg().av_frame_unref(m.frame);
            EndSound();
            return;
        }
        // Drop what was taken before the buffer grows, so it stays at the size that one read needs.
        if (soundRead_ > 0 && soundRead_ >= sound_.size() / 2) {
            // Compacts only once at least half has been read: with 1000 samples and 600 read, the
            // 600 go and 400 stay at the front.
            sound_.erase(sound_.begin(), sound_.begin() + static_cast<std::ptrdiff_t>(soundRead_));
            soundRead_ = 0;
        }
        const std::size_t before = sound_.size();
        // Sizes count samples of all channels: room 1152 in stereo grows the buffer by 2304.
        sound_.resize(before + static_cast<std::size_t>(room) * static_cast<std::size_t>(channels_));
        auto* out = reinterpret_cast<std::uint8_t*>(sound_.data() + before);
        // Writes interleaved 16-bit samples into the single output plane, reading the frame's
        // planes as they come.
        const int made = Ffmpeg().swr_convert(
            m.resampler, &out, room, const_cast<const std::uint8_t**>(m.frame->extended_data), m.frame->nb_samples);
        // Shrinks to what was made; a failed conversion leaves the buffer as it was before.
        sound_.resize(before + static_cast<std::size_t>(std::max(made, 0)) * static_cast<std::size_t>(channels_));
        Ffmpeg().av_frame_unref(m.frame);
        if (made < 0) {
            EndSound();
            return;
        }
    }
}

void Film::EndSound()
{
    Media& m = *media_;
    // Samples already decoded stay in sound_ for TakeSound; the cleared index makes later sound
    // packets be dropped.
    Ffmpeg().avcodec_free_context(&m.sound);
    m.soundIndex = -1;
}

bool Film::NextFrame()
{
    if (ended_ || media_ == nullptr)
        return false;
    Media& m = *media_;
    for (;;) {
        // Asks for a frame before feeding, as one packet may yield several frames.
        const int got = Ffmpeg().avcodec_receive_frame(m.video, m.frame);
        if (got == 0) {
            const bool ok = ConvertFrame();
            Ffmpeg().av_frame_unref(m.frame);
            if (!ok) {
                failed_ = true;
                Finish();
                return false;
            }
            return true;
        }
        // Every picture is out after the flush.
        if (got == AVERROR_EOF) {
            Finish();
            return false;
        }
        if (got != AVERROR(EAGAIN)) {
            failed_ = true;
            Finish();
            return false;
        }
        // EAGAIN after the flush was sent means that nothing more can come.
        if (m.videoFlushed) {
            Finish();
            return false;
        }
        // A packet was handed over, so the loop asks for a frame again.
        if (!DecodeVideoPacket()) {
            failed_ = true;
            Finish();
            return false;
        }
    }
}

// Hands the next video packet to the decoder (or, at the end of the file, the flush); false on a
// decode error.
bool Film::DecodeVideoPacket()
{
    Media& m = *media_;
    // Packets queued while reading ahead for the sound go first; the file is read only when none
    // wait.
    if (m.queued.empty() && !ReadPacket()) {
        // No packet is left: the decoder is flushed, and NextFrame ends at its next EAGAIN or EOF.
        m.videoFlushed = true;
        const int sent = Ffmpeg().avcodec_send_packet(m.video, nullptr);
        // AVERROR_EOF means a flush was already sent and counts as success.
        return sent >= 0 || sent == AVERROR_EOF;
    }
    AVPacket* packet = m.queued.front();
    m.queued.pop_front();
    const int sent = Ffmpeg().avcodec_send_packet(m.video, packet);
    // The emptied packet goes to spare for ReadPacket to use again.
    Ffmpeg().av_packet_unref(packet);
    m.spare.push_back(packet);
    // EAGAIN counts as success, so NextFrame goes on to ask for frames.
    return sent >= 0 || sent == AVERROR(EAGAIN);
}

bool Film::ConvertFrame()
{
    Media& m = *media_;
    const AVFrame* f = m.frame;
    // A frame outside the film's bounds, or without pixel data, fails the film.
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxFilmSide || f->height > kMaxFilmSide || f->format < 0 ||
        f->data[0] == nullptr)
        return false;
    // Every frame comes at the film's size, whatever size a frame of the stream has.
    m.scaler = Ffmpeg().sws_getCachedContext(m.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                             width_, height_, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The cached context is kept while the frame's size and format stay the same, and rebuilt when
    // they change.
    if (m.scaler == nullptr)
        return false;
    std::uint8_t* planes[4] = {pixels_.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {Pitch(), 0, 0, 0};
    // sws_scale answers the rows it wrote; anything but the full height is a failure.
    if (Ffmpeg().sws_scale(m.scaler, f->data, f->linesize, 0, f->height, planes, pitches) != height_)
        return false;

    // The time: the frame's own stamp from the first one on, else one frame after the last.
    const std::int64_t pts = f->best_effort_timestamp;
    // With no stamp, the first frame is at 0 and each later one a frame after the last: at rate 25
    // and a last time of 0.4, that gives 0.44.
    double time = frameCount_ == 0 ? 0.0 : frameTime_ + (frameRate_ > 0.0 ? 1.0 / frameRate_ : 0.0);
    if (pts != AV_NOPTS_VALUE) {
        if (m.firstPts == AV_NOPTS_VALUE)
            m.firstPts = pts;
        // Stamps count from the first stamp seen: with a time base of 1/25 and firstPts 0, a stamp
        // of 50 gives 2.0 seconds.
        const double stamped = (static_cast<double>(pts) - static_cast<double>(m.firstPts)) * av_q2d(m.timeBase);
        if (std::isfinite(stamped))
            time = stamped;
    }
    if (!std::isfinite(time) || time < 0.0)
        time = 0.0;
    // Times never go backwards; an earlier stamp takes the last frame's time.
    if (frameCount_ > 0 && time < frameTime_)
        time = frameTime_;
    frameTime_ = time;
    ++frameCount_;
    return true;
}

void Film::Finish()
{
    // Once set, NextFrame and ReadSoundAhead return at once.
    ended_ = true;
    // The sound that follows the last picture in the file still belongs to the film.
    while (!failed_ && !fileDone_ && media_->sound != nullptr && ReadPacket()) {
        // Video packets read here are emptied into spare at once, as no more pictures are decoded
        // after the end.
        for (AVPacket* p : media_->queued) {
            Ffmpeg().av_packet_unref(p);
            media_->spare.push_back(p);
        }
        media_->queued.clear();
    }
}

std::size_t Film::TakeSound(std::int16_t* out, std::size_t frames)
{
    // Gives no more than waits; each frame is channels_ interleaved samples.
    const std::size_t n = std::min(frames, SoundWaiting());
    const std::size_t samples = n * static_cast<std::size_t>(channels_);
    if (samples > 0)
        std::memcpy(out, sound_.data() + soundRead_, samples * sizeof(std::int16_t));
    soundRead_ += samples;
    // A fully read buffer is emptied, so the next decode starts again at its front.
    if (soundRead_ == sound_.size()) {
        sound_.clear();
        soundRead_ = 0;
    }
    return n;
}

void Film::ReadSoundAhead(std::size_t frames)
{
    if (media_ == nullptr || ended_)
        return;
    // Reads until enough sound waits, the sound ends, the file ends or 256 video packets are
    // queued, which bounds the memory held ahead of the pictures.
    while (media_->sound != nullptr && SoundWaiting() < frames && media_->queued.size() < kMaxQueuedPackets &&
           ReadPacket()) {
    }
}

} // namespace plat::film
