// filmgen OUT.avi [--archive A.zrk] [--seconds S] [--fps F] [--size WxH] [--bitrate BITS] [--stills FOLDER]
//         SHOT...
//
// Writes the intro film: the shots (scene files, read from the disk; the models, effects and pictures
// they name come from the archive when one is given) one after the other, each for an equal part of
// the film, rendered headless through the OpenGL renderer (on SDL's offscreen video driver) and encoded
// as MPEG-4 Part 2 video with 16-bit mono PCM sound at 22050 Hz in an AVI file, the sound being the
// game's own music (tools/musicgen). The camera of each shot (the scene's own, or one that frames its objects) swings
// round the point it looks at, the turn changing direction from shot to shot; the film fades in from
// black and out to black. With --stills it also writes the middle frame of every shot as a PNG.
//
// The file is written beside OUT and renamed into place when complete, so a failed run leaves no half
// film. A fatal error prints its report and ends with a non-zero exit code.

#include <GL/gl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/archive/ArchivePair.h"
#include "base/filesystem/MemoryFile.h"
#include "engine/opengl/GlRenderer.h"
#include "engine/raytest/GridDotReaders.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/EffectReaders.h"
#include "import/ImportReaders.h"
#include "image/Image.h"
#include "image/ImageWriter.h"
#include "tools/musicgen/MusicGen.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: filmgen OUT.avi [--archive A.zrk] [--seconds S] [--fps F] [--size WxH] "
                         "[--bitrate BITS] [--stills FOLDER] SHOT...\n");
    return 2;
}

struct options_t {
    const char* out = nullptr;
    const char* archive = nullptr;
    const char* stills = nullptr;
    double seconds = 30.0;
    int fps = 15;
    int width = 640;
    int height = 480;
    int bitrate = 2'000'000;
    std::vector<const char*> shots;
};

bool parse(int argc, char** argv, options_t& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        char tail = 0;
        if (std::strcmp(argv[i], "--archive") == 0 && has_value) {
            o.archive = argv[++i];
        } else if (std::strcmp(argv[i], "--stills") == 0 && has_value) {
            o.stills = argv[++i];
        } else if (std::strcmp(argv[i], "--seconds") == 0 && has_value) {
            if (std::sscanf(argv[++i], "%lf%c", &o.seconds, &tail) != 1 || !(o.seconds >= 0.5) || o.seconds > 600.0)
                return false;
        } else if (std::strcmp(argv[i], "--fps") == 0 && has_value) {
            if (std::sscanf(argv[++i], "%d%c", &o.fps, &tail) != 1 || o.fps < 1 || o.fps > 60)
                return false;
        } else if (std::strcmp(argv[i], "--bitrate") == 0 && has_value) {
            if (std::sscanf(argv[++i], "%d%c", &o.bitrate, &tail) != 1 || o.bitrate < 100'000 || o.bitrate > 50'000'000)
                return false;
        } else if (std::strcmp(argv[i], "--size") == 0 && has_value) {
            // MPEG-4 pictures come in whole pairs of pixels.
            if (std::sscanf(argv[++i], "%dx%d%c", &o.width, &o.height, &tail) != 2 || o.width < 16 || o.height < 16 ||
                o.width > 4096 || o.height > 4096 || o.width % 2 != 0 || o.height % 2 != 0)
                return false;
        } else if (argv[i][0] == '-') {
            return false;
        } else if (o.out == nullptr) {
            o.out = argv[i];
        } else {
            o.shots.push_back(argv[i]);
        }
    }
    return o.out != nullptr && !o.shots.empty();
}

// ---- the music ------------------------------------------------------------------------------------

constexpr int kFilmSampleRate = 22050;

// A track of the game's music, mono at the film's rate: `count` samples, going on at its loop start
// as often as it takes.
std::vector<float> track_samples(const char* id, std::size_t count)
{
    const musicgen::Pcm pcm = musicgen::Mono(musicgen::Render(id, kFilmSampleRate));
    std::vector<float> out(count, 0.0f);
    const std::size_t frames = pcm.samples.size();
    if (frames == 0)
        return out;
    const std::size_t loop = std::min(frames - 1, static_cast<std::size_t>(pcm.loopStart * kFilmSampleRate));
    std::size_t at = 0;
    for (float& v : out) {
        v = pcm.samples[at];
        if (++at == frames)
            at = loop;
    }
    return out;
}

// The film's music, mono 16-bit at 22050 Hz: the highland's calm track while the bases are shown, its
// battle track from the middle on (crossfading over a second), fading out over the last two seconds.
std::vector<std::int16_t> compose_film_music(double seconds)
{
    const std::size_t count = static_cast<std::size_t>(seconds * kFilmSampleRate);
    const std::vector<float> calm = track_samples("highland_main", count);
    const std::vector<float> battle = track_samples("highland_action", count);
    std::vector<std::int16_t> pcm(count);
    const double change = seconds * 0.5;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kFilmSampleRate;
        const double k = std::clamp(t - (change - 0.5), 0.0, 1.0); // 0 calm .. 1 battle
        const double fade = std::clamp((seconds - t) / 2.0, 0.0, 1.0);
        const double v = ((1.0 - k) * calm[i] + k * battle[i]) * fade;
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    return pcm;
}

// ---- the encoder ----------------------------------------------------------------------------------

class film_writer_c {
public:
    ~film_writer_c()
    {
        if (out_ != nullptr && out_->pb != nullptr)
            avio_closep(&out_->pb);
        avformat_free_context(out_);
        avcodec_free_context(&video_);
        avcodec_free_context(&sound_);
        sws_freeContext(scaler_);
        av_frame_free(&picture_);
        av_frame_free(&samples_);
        av_packet_free(&packet_);
    }

    // Opens the file and both encoders; false with the reason in error().
    bool open(const std::string& path, const options_t& o)
    {
        av_log_set_level(AV_LOG_ERROR);
        const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (mpeg4 == nullptr || pcm == nullptr)
            return fail("the MPEG-4 or PCM encoder is missing");
        if (avformat_alloc_output_context2(&out_, nullptr, "avi", path.c_str()) < 0)
            return fail("no AVI muxer");

        video_ = avcodec_alloc_context3(mpeg4);
        video_->width = o.width;
        video_->height = o.height;
        video_->time_base = {1, o.fps};
        video_->framerate = {o.fps, 1};
        video_->pix_fmt = AV_PIX_FMT_YUV420P;
        video_->bit_rate = o.bitrate;
        video_->rc_max_rate = o.bitrate * 2;
        video_->rc_buffer_size = o.bitrate * 2;
        video_->gop_size = o.fps * 2; // a key frame every two seconds
        video_->max_b_frames = 0;
        video_->thread_count = 2;
        if (out_->oformat->flags & AVFMT_GLOBALHEADER)
            video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video_, mpeg4, nullptr) < 0)
            return fail("cannot open the MPEG-4 encoder");
        video_stream_ = avformat_new_stream(out_, nullptr);
        avcodec_parameters_from_context(video_stream_->codecpar, video_);
        video_stream_->time_base = video_->time_base;

        sound_ = avcodec_alloc_context3(pcm);
        sound_->sample_rate = kFilmSampleRate;
        sound_->sample_fmt = AV_SAMPLE_FMT_S16;
        sound_->time_base = {1, kFilmSampleRate};
        av_channel_layout_default(&sound_->ch_layout, 1);
        if (avcodec_open2(sound_, pcm, nullptr) < 0)
            return fail("cannot open the PCM encoder");
        sound_stream_ = avformat_new_stream(out_, nullptr);
        avcodec_parameters_from_context(sound_stream_->codecpar, sound_);
        sound_stream_->time_base = sound_->time_base;

        if (avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return fail("cannot write " + path);
        if (avformat_write_header(out_, nullptr) < 0)
            return fail("cannot write the AVI header");

        packet_ = av_packet_alloc();
        picture_ = av_frame_alloc();
        picture_->format = video_->pix_fmt;
        picture_->width = o.width;
        picture_->height = o.height;
        samples_ = av_frame_alloc();
        if (packet_ == nullptr || picture_ == nullptr || samples_ == nullptr || av_frame_get_buffer(picture_, 0) < 0)
            return fail("out of memory");
        scaler_ = sws_getContext(o.width, o.height, AV_PIX_FMT_RGB24, o.width, o.height, video_->pix_fmt, SWS_POINT,
                                 nullptr, nullptr, nullptr);
        if (scaler_ == nullptr)
            return fail("no colour conversion");
        width_ = o.width;
        height_ = o.height;
        return true;
    }

    // Encodes one picture of RGB bytes read back from OpenGL (bottom row first).
    bool add_picture(const std::uint8_t* rgb_bottom_up)
    {
        if (av_frame_make_writable(picture_) < 0)
            return fail("out of memory");
        // The last row first with a negative pitch: the picture comes out top row first.
        const std::uint8_t* source[1] = {rgb_bottom_up + static_cast<std::size_t>(height_ - 1) * width_ * 3};
        const int pitch[1] = {-width_ * 3};
        sws_scale(scaler_, source, pitch, 0, height_, picture_->data, picture_->linesize);
        picture_->pts = pictures_++;
        if (avcodec_send_frame(video_, picture_) < 0 || !drain(video_, video_stream_))
            return fail("cannot encode a picture");
        return true;
    }

    // Encodes the mono sound samples [from, to) of `pcm`, which follow those encoded before.
    bool add_sound(const std::vector<std::int16_t>& pcm, std::size_t from, std::size_t to)
    {
        constexpr std::size_t kBlock = 4096;
        to = std::min(to, pcm.size());
        for (std::size_t at = from; at < to; at += kBlock) {
            const int n = static_cast<int>(std::min(kBlock, to - at));
            av_frame_unref(samples_);
            samples_->format = AV_SAMPLE_FMT_S16;
            samples_->nb_samples = n;
            samples_->sample_rate = kFilmSampleRate;
            av_channel_layout_default(&samples_->ch_layout, 1);
            if (av_frame_get_buffer(samples_, 0) < 0)
                return fail("out of memory");
            std::memcpy(samples_->data[0], pcm.data() + at, static_cast<std::size_t>(n) * 2);
            samples_->pts = static_cast<std::int64_t>(at);
            if (avcodec_send_frame(sound_, samples_) < 0 || !drain(sound_, sound_stream_))
                return fail("cannot encode the sound");
        }
        return true;
    }

    bool finish()
    {
        avcodec_send_frame(video_, nullptr);
        avcodec_send_frame(sound_, nullptr);
        if (!drain(video_, video_stream_) || !drain(sound_, sound_stream_))
            return fail("cannot encode the last pictures");
        if (av_write_trailer(out_) < 0)
            return fail("cannot finish the file");
        avio_closep(&out_->pb);
        return true;
    }

    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& why)
    {
        error_ = why;
        return false;
    }

    bool drain(AVCodecContext* codec, AVStream* stream)
    {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet_);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
            packet_->stream_index = stream->index;
            if (av_interleaved_write_frame(out_, packet_) < 0)
                return false;
        }
    }

    AVFormatContext* out_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* sound_ = nullptr;
    AVStream* video_stream_ = nullptr;
    AVStream* sound_stream_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVFrame* samples_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::int64_t pictures_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string error_;
};

// ---- the shots ------------------------------------------------------------------------------------

constexpr float kDegree = 0.017453292519943295f;

// A white distant light from above and some ambient light, for a shot without lights.
void add_default_light(scene_c& scene)
{
    auto* light = new light_c("Film Light");
    light->kind |= light_c::DISTANT;
    light->color[0] = light->color[1] = light->color[2] = 1.0f;
    light->rotation = CVector3(30.0f * kDegree, 40.0f * kDegree, 0.0f);
    scene.add_light(light);
    for (float& c : scene.ambient_color)
        c = 0.25f;
}

// The centre and radius of the scene's objects; false when they have no bounds.
bool scene_sphere(scene_c& scene, CVector3& centre, float& radius)
{
    bounds_c bounds;
    if (!scene.add_world_bounds(&bounds, CMatrix34(), true) || !(bounds.minimum.x <= bounds.maximum.x))
        return false;
    centre = (bounds.minimum + bounds.maximum) * 0.5f;
    const CVector3 extent = bounds.maximum - bounds.minimum;
    radius = 0.5f * extent.Length();
    return std::isfinite(radius) && radius > 1e-3f;
}

// A camera that sees the whole scene from in front and a little above.
void add_framing_camera(scene_c& scene)
{
    CVector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 1.0f;
    scene_sphere(scene, centre, radius);
    auto* camera = new camera_c("Film Camera");
    const float pitch = 20.0f * kDegree;
    const float distance = radius / std::sin(std::atan(1.0f / camera->zoom)) * 1.05f;
    camera->rotation = CVector3(0.0f, pitch, 0.0f);
    camera->position = centre + CVector3(0.0f, std::sin(pitch) * distance, -std::cos(pitch) * distance);
    scene.add_camera(camera);
    scene.select_camera(camera);
    if (scene.far_clip_plane != 0.0f && scene.far_clip_plane < distance + 2.0f * radius)
        scene.far_clip_plane = distance + 2.0f * radius;
}

// One shot: its scene and the swing of its camera round the point the camera looks at.
struct shot_t {
    std::unique_ptr<scene_c> scene;
    camera_c* camera = nullptr;
    bool moves = false; // false: the camera follows its own envelopes
    CVector3 start_rotation;
    CVector3 pivot;
    float distance = 0.0f;
    float swing = 0.0f; // radians of heading over the shot
};

bool prepare_shot(shot_t& shot, const char* name, const CMemoryFile& file, renderer_c* renderer, float swing)
{
    shot.scene.reset(scene_c::create_from_buffer(name, file, renderer));
    if (!shot.scene)
        return false;
    scene_c& scene = *shot.scene;
    if (scene.lights().count() == 0)
        add_default_light(scene);
    // A first frame selects the scene's own camera, or places the entities for the bounds when it has none.
    scene.render(0.0f);
    if (scene.get_selected_camera() == nullptr)
        add_framing_camera(scene);
    shot.camera = scene.get_selected_camera();
    if (shot.camera == nullptr)
        return false;
    shot.moves = shot.camera->envelopes().count() == 0 && shot.camera->get_target() == nullptr;
    if (!shot.moves)
        return true;
    // The pivot lies ahead of the camera as far as the middle of the scene does.
    CVector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    const CVector3 forward = matrix_from_angles(shot.camera->rotation).Row(2);
    float distance = scene_sphere(scene, centre, radius) ? (centre - shot.camera->position).Dot(forward) : 0.0f;
    if (!(distance > 1.0f))
        distance = std::max(10.0f, radius);
    shot.start_rotation = shot.camera->rotation;
    shot.distance = distance;
    shot.pivot = shot.camera->position + forward * distance;
    shot.swing = swing;
    return true;
}

// Places the camera at a part (0 to 1) of its shot: turned about the pivot, and a little nearer.
void place_camera(shot_t& shot, float part)
{
    if (!shot.moves)
        return;
    const float eased = 0.5f - 0.5f * std::cos(part * 3.14159265f);
    CVector3 rotation = shot.start_rotation;
    rotation.x += shot.swing * (eased - 0.5f);
    const CVector3 forward = matrix_from_angles(rotation).Row(2);
    const float distance = shot.distance * (1.0f - 0.12f * eased);
    shot.camera->rotation = rotation;
    shot.camera->position = shot.pivot - forward * distance;
}

// How bright the frame at `time` of a film `length` seconds long is: fading in and out over a second.
float fade_at(double time, double length)
{
    const double k = std::min({1.0, time / 1.0, (length - time) / 1.0});
    return static_cast<float>(std::clamp(k, 0.0, 1.0));
}

void apply_fade(std::vector<std::uint8_t>& rgb, float k)
{
    if (k >= 1.0f)
        return;
    const int scale = static_cast<int>(k * 256.0f);
    for (std::uint8_t& v : rgb)
        v = static_cast<std::uint8_t>((v * scale) >> 8);
}

bool write_still(const std::vector<std::uint8_t>& rgb_bottom_up, int width, int height, const std::string& path)
{
    image_c picture(width, height, IMAGE_FORMAT_RGB);
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.row(y), rgb_bottom_up.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
    return image_save_png(picture, path.c_str());
}

// The file being written; removed when the program ends before it is complete (a fatal error exits).
std::string g_part;

void remove_part()
{
    if (!g_part.empty())
        std::remove(g_part.c_str());
}

int make_film(const options_t& o)
{
    // The shot files come from the disk, before the archive takes over the reading.
    std::vector<std::unique_ptr<CMemoryFile>> files;
    for (const char* shot : o.shots)
        files.push_back(std::make_unique<CMemoryFile>(shot));
    std::unique_ptr<CArchivePair> archives;
    if (o.archive)
        archives = std::make_unique<CArchivePair>(o.archive, nullptr);

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    plat::WindowHandle window = plat::CreateGameWindow("filmgen", o.width, o.height, false);
    if (window == nullptr) {
        std::fprintf(stderr, "filmgen: no window to render in: %s\n", plat::LastVideoError().c_str());
        return 1;
    }
    const std::string part = std::string(o.out) + ".part";
    g_part = part;
    std::atexit(remove_part);
    int result = 0;
    {
        gl_window_renderer_c renderer(window, gl_renderer_settings_c(), 24, 8);
        renderer.set_screen_size(o.width, o.height);
        film_writer_c writer;
        const int frames = static_cast<int>(std::lround(o.seconds * o.fps));
        const int shots = static_cast<int>(o.shots.size());
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(o.width) * o.height * 3);
        const std::vector<std::int16_t> music = compose_film_music(static_cast<double>(frames) / o.fps);
        std::size_t sound_done = 0;
        if (!writer.open(part, o)) {
            std::fprintf(stderr, "filmgen: %s\n", writer.error().c_str());
            result = 1;
        }
        for (int s = 0; s < shots && result == 0; ++s) {
            // The frames of this shot: an equal part of the film each.
            const int first = frames * s / shots, end = frames * (s + 1) / shots;
            shot_t shot;
            const float swing = (s % 2 == 0 ? 1.0f : -1.0f) * 30.0f * kDegree;
            if (!prepare_shot(shot, o.shots[static_cast<std::size_t>(s)], *files[static_cast<std::size_t>(s)],
                              &renderer, swing)) {
                std::fprintf(stderr, "filmgen: %s holds no scene to film\n", o.shots[static_cast<std::size_t>(s)]);
                result = 1;
                break;
            }
            for (int f = first; f < end && result == 0; ++f) {
                const float local = static_cast<float>(f - first) / static_cast<float>(o.fps);
                place_camera(shot, static_cast<float>(f - first) / static_cast<float>(std::max(1, end - first - 1)));
                shot.scene->render(local);
                glFinish();
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, o.width, o.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
                if (o.stills != nullptr && f == (first + end) / 2)
                    write_still(rgb, o.width, o.height, std::string(o.stills) + "/shot" + std::to_string(s) + ".png");
                apply_fade(rgb, fade_at(static_cast<double>(f) / o.fps, o.seconds));
                // The sound up to the end of this frame, so that the file interleaves the two.
                const std::size_t sound_to = static_cast<std::size_t>(f + 1) * kFilmSampleRate / o.fps;
                if (!writer.add_picture(rgb.data()) || !writer.add_sound(music, sound_done, sound_to)) {
                    std::fprintf(stderr, "filmgen: %s\n", writer.error().c_str());
                    result = 1;
                }
                sound_done = sound_to;
            }
        }
        if (result == 0) {
            if (!writer.add_sound(music, sound_done, music.size()) || !writer.finish()) {
                std::fprintf(stderr, "filmgen: %s\n", writer.error().c_str());
                result = 1;
            }
        }
        renderer.free_all();
    }
    plat::DestroyGameWindow(window);
    if (result == 0 && std::rename(part.c_str(), o.out) == 0)
        g_part.clear();
    else if (result == 0) {
        std::fprintf(stderr, "filmgen: cannot rename %s into place\n", part.c_str());
        result = 1;
    }
    if (result != 0)
        std::remove(part.c_str());
    else
        std::printf("%s: %d shots, %g s at %d frames a second, %dx%d\n", o.out, static_cast<int>(o.shots.size()),
                    o.seconds, o.fps, o.width, o.height);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    options_t options;
    if (!parse(argc, argv, options))
        return usage();
    import_readers::register_all();
    register_effect_readers();
    register_grid_dot_readers();
    return make_film(options);
}
