/*
 * Encodes a short AVI film through the FFmpeg functions reached by plat::film::Ffmpeg(). Each
 * frame is painted into an RGB buffer of four quarters coloured by TestFilmColour, converted to
 * YUVJ420P by a swscale context and sent to an MJPEG encoder. When the layout has a sample rate, a
 * PCM s16le encoder also receives interleaved TestFilmSample values for the same stretch of time.
 * Writer holds the FFmpeg objects of one write and releases them in its destructor on every
 * return. WriteTestFilm writes under a name carrying the process id and renames that file onto the
 * target only after WriteFilmFile succeeds.
 */
#include "tests/film/writer/TestFilm.h"

#include "platform/film/FfmpegLibraries.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace brktest {

// For frame 5, step is 30, so quarter 0 is {190, 40, 40}. At frame 20 step wraps back to 0. Every
// component stays within 40..220, so it fits a byte.
Rgb8 TestFilmColour(int frame, int quarter)
{
    // Far apart from quarter to quarter, and moving by 6 a frame so that neighbouring frames differ.
    const int step = (frame * 6) % 120;
    // Any quarter other than 0, 1 or 2 falls to the grey case.
    switch (quarter) {
    case 0: return {220 - step, 40, 40};
    case 1: return {40, 100 + step, 40};
    case 2: return {40, 40, 220 - step};
    default: return {100 + step, 100 + step, 100 + step};
    }
}

// The tone has an amplitude of 8000 and depends only on the absolute sample index, so the blocks
// written for consecutive frames join without a phase jump.
std::int16_t TestFilmSample(std::int64_t sampleFrame, int sampleRate)
{
    return static_cast<std::int16_t>(
        std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(sampleFrame) / sampleRate)));
}

namespace {

// Owns every FFmpeg object of one WriteFilmFile call. Members that were never allocated stay null.
struct Writer {
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* samples = nullptr;
    AVPacket* packet = nullptr;

    // Runs on each return from WriteFilmFile, including the early failures, so everything
    // allocated before a failure is released.
    ~Writer()
    {
        // pb is set only once avio_open succeeded, and it is closed while out still exists because
        // it is reached through out.
        if (out != nullptr && out->pb != nullptr)
            plat::film::Ffmpeg().avio_closep(&out->pb);
        plat::film::Ffmpeg().avformat_free_context(out);
        plat::film::Ffmpeg().avcodec_free_context(&video);
        plat::film::Ffmpeg().avcodec_free_context(&sound);
        plat::film::Ffmpeg().sws_freeContext(scaler);
        plat::film::Ffmpeg().av_frame_free(&picture);
        plat::film::Ffmpeg().av_frame_free(&samples);
        plat::film::Ffmpeg().av_packet_free(&packet);
    }

    // Collects every packet the encoder has ready until avcodec_receive_packet stops returning 0.
    // Only a failed write makes it return false.
    bool Drain(AVCodecContext* codec, AVStream* stream)
    {
        while (plat::film::Ffmpeg().avcodec_receive_packet(codec, packet) == 0) {
            // Packets carry codec time-base timestamps, and the muxer may have changed the
            // stream's time base while writing the header, so they are converted here.
            plat::film::Ffmpeg().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (plat::film::Ffmpeg().av_interleaved_write_frame(out, packet) < 0)
                return false;
        }
        return true;
    }
};

// Records the reason only when the caller passed a string, and always returns false so callers can
// return its result directly.
bool Fail(std::string* error, const char* why)
{
    if (error != nullptr)
        *error = why;
    return false;
}

} // namespace

namespace {

// Declared ahead so WriteTestFilm can call it while the definition follows below.
bool WriteFilmFile(const std::string& path, const TestFilmLayout& film, std::string* error);

} // namespace

bool WriteTestFilm(const std::string& path, const TestFilmLayout& film, std::string* error)
{
    // Test processes running side by side write the same film: each writes a file of its own and
    // renames it into place, so a reader never meets a half-written one.
    const std::string part = path + ".part-" + std::to_string(::getpid());
    if (!WriteFilmFile(part, film, error)) {
        // The partial file may not exist, for example when loading failed before avio_open, so the
        // result of remove is ignored.
        std::remove(part.c_str());
        return false;
    }
    // On failure the part file is removed so that no stray part files are left behind.
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        return Fail(error, "cannot rename the file into place");
    }
    return true;
}

namespace {

bool WriteFilmFile(const std::string& path, const TestFilmLayout& film, std::string* error)
{
    std::string why;
    // A null result means the libraries are absent, and the reason arrives in why.
    if (plat::film::LoadFfmpeg(&why) == nullptr) {
        if (error != nullptr)
            *error = "the FFmpeg libraries cannot be loaded: " + why;
        return false;
    }
    plat::film::Ffmpeg().av_log_set_level(AV_LOG_QUIET);
    // Declared before any allocation so that every early return below frees what was made so far.
    Writer w;
    const AVCodec* jpeg = plat::film::Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    const AVCodec* pcm = plat::film::Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (jpeg == nullptr || pcm == nullptr)
        return Fail(error, "encoder missing");
    // The muxer is chosen by the name "avi", not by the path's extension.
    if (plat::film::Ffmpeg().avformat_alloc_output_context2(&w.out, nullptr, "avi", path.c_str()) < 0)
        return Fail(error, "no AVI muxer");

    w.video = plat::film::Ffmpeg().avcodec_alloc_context3(jpeg);
    w.video->width = film.width;
    w.video->height = film.height;
    // A time base of 1/framesPerSecond makes a picture's pts equal its frame index.
    w.video->time_base = {1, film.framesPerSecond};
    w.video->framerate = {film.framesPerSecond, 1};
    // The full-range YUV layout is the one the MJPEG encoder takes.
    w.video->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // The fixed-quantiser flag makes the encoder use global_quality, which is quantiser 2
    // expressed in lambda units, for every picture.
    w.video->global_quality = FF_QP2LAMBDA * 2;
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    if (plat::film::Ffmpeg().avcodec_open2(w.video, jpeg, nullptr) < 0)
        return Fail(error, "cannot open the picture encoder");
    w.videoStream = plat::film::Ffmpeg().avformat_new_stream(w.out, nullptr);
    // Parameters are copied only after avcodec_open2, so the stream describes the opened encoder.
    plat::film::Ffmpeg().avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;

    // A sampleRate of 0 leaves w.sound null, and every later sound step checks for that.
    if (film.sampleRate > 0) {
        w.sound = plat::film::Ffmpeg().avcodec_alloc_context3(pcm);
        w.sound->sample_rate = film.sampleRate;
        w.sound->sample_fmt = AV_SAMPLE_FMT_S16;
        // A time base of 1/sampleRate makes the sound pts count samples.
        w.sound->time_base = {1, film.sampleRate};
        plat::film::Ffmpeg().av_channel_layout_default(&w.sound->ch_layout, film.channels);
        if (plat::film::Ffmpeg().avcodec_open2(w.sound, pcm, nullptr) < 0)
            return Fail(error, "cannot open the sound encoder");
        w.soundStream = plat::film::Ffmpeg().avformat_new_stream(w.out, nullptr);
        plat::film::Ffmpeg().avcodec_parameters_from_context(w.soundStream->codecpar, w.sound);
        w.soundStream->time_base = w.sound->time_base;
    }
    // The file is opened and the header written only after all streams exist, because the header
    // describes them.
    if (plat::film::Ffmpeg().avio_open(&w.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot write the file");
    if (plat::film::Ffmpeg().avformat_write_header(w.out, nullptr) < 0)
        return Fail(error, "cannot write the header");

    w.packet = plat::film::Ffmpeg().av_packet_alloc();
    w.picture = plat::film::Ffmpeg().av_frame_alloc();
    w.picture->format = w.video->pix_fmt;
    w.picture->width = film.width;
    w.picture->height = film.height;
    // The buffer may be padded, so rows are addressed through linesize, not width.
    plat::film::Ffmpeg().av_frame_get_buffer(w.picture, 0);
    // The source and target sizes are equal, so the scaler only converts RGB24 into the encoder's
    // pixel format.
    w.scaler = plat::film::Ffmpeg().sws_getContext(film.width, film.height, AV_PIX_FMT_RGB24, film.width, film.height, w.video->pix_fmt,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    // With the default layout this is 160 × 120 × 3 = 57600 bytes, reused for every frame.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(film.width) * film.height * 3);
    // With the defaults, 22050 / 15 = 1470 samples go with each picture. Integer division drops
    // any remainder, for example 22050 / 16 gives 1378.
    const int perFrame = film.sampleRate > 0 ? film.sampleRate / film.framesPerSecond : 0;
    if (w.sound != nullptr) {
        w.samples = plat::film::Ffmpeg().av_frame_alloc();
        w.samples->format = AV_SAMPLE_FMT_S16;
        w.samples->nb_samples = perFrame;
        w.samples->sample_rate = film.sampleRate;
        plat::film::Ffmpeg().av_channel_layout_default(&w.samples->ch_layout, film.channels);
        plat::film::Ffmpeg().av_frame_get_buffer(w.samples, 0);
    }

    for (int f = 0; f < film.frames; ++f) {
        for (int y = 0; y < film.height; ++y)
            for (int x = 0; x < film.width; ++x) {
                // The bottom half adds 2 and the right half adds 1. At 160 × 120, pixel (100, 30)
                // gets 0 + 1 = quarter 1, top-right.
                const Rgb8 c = TestFilmColour(f, (y >= film.height / 2 ? 2 : 0) + (x >= film.width / 2 ? 1 : 0));
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * film.width + x) * 3];
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
            }
        // The encoder may still hold the previous frame's buffers, so the frame is made writable
        // before it is overwritten.
        plat::film::Ffmpeg().av_frame_make_writable(w.picture);
        const std::uint8_t* source[1] = {rgb.data()};
        // The RGB rows are packed, 3 bytes per pixel with no padding.
        const int pitch[1] = {film.width * 3};
        plat::film::Ffmpeg().sws_scale(w.scaler, source, pitch, 0, film.height, w.picture->data, w.picture->linesize);
        w.picture->pts = f;
        // Draining after each send keeps the encoder's output from filling up before the next
        // frame is sent.
        if (plat::film::Ffmpeg().avcodec_send_frame(w.video, w.picture) < 0 || !w.Drain(w.video, w.videoStream))
            return Fail(error, "cannot encode a picture");
        if (w.sound != nullptr) {
            plat::film::Ffmpeg().av_frame_make_writable(w.samples);
            // S16 is packed, so channel c of sample i sits at i × channels + c. In stereo, sample
            // 3's second channel is at index 7.
            auto* s = reinterpret_cast<std::int16_t*>(w.samples->data[0]);
            for (int i = 0; i < perFrame; ++i)
                for (int c = 0; c < film.channels; ++c)
                    s[i * film.channels + c] =
                        TestFilmSample(static_cast<std::int64_t>(f) * perFrame + i, film.sampleRate);
            // Frame 2 at 1470 samples per frame starts at pts 2940, which is 2940 / 22050 = 2/15
            // s, the same moment as picture 2.
            w.samples->pts = static_cast<std::int64_t>(f) * perFrame;
            if (plat::film::Ffmpeg().avcodec_send_frame(w.sound, w.samples) < 0 || !w.Drain(w.sound, w.soundStream))
                return Fail(error, "cannot encode the sound");
        }
    }
    // A null frame flushes the encoder, and the drain collects the packets it still held. Their
    // results are not checked.
    plat::film::Ffmpeg().avcodec_send_frame(w.video, nullptr);
    w.Drain(w.video, w.videoStream);
    if (w.sound != nullptr) {
        plat::film::Ffmpeg().avcodec_send_frame(w.sound, nullptr);
        w.Drain(w.sound, w.soundStream);
    }
    // The trailer completes the file. Until it is written the film is unfinished.
    if (plat::film::Ffmpeg().av_write_trailer(w.out) < 0)
        return Fail(error, "cannot finish the file");
    return true;
}

} // namespace

} // namespace brktest
