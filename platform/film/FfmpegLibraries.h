#pragma once
// The FFmpeg libraries (containers, codecs, scaling, resampling), loaded when a film is first opened
// or written rather than at every program start. Linked in, they and the hundred-odd libraries they
// depend on cost each process about a third of a second of CPU time in the dynamic linker and their
// constructors before main, and most processes (every headless game run, nearly every test process)
// never touch a film.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace plat::film {

// Every function of the libraries the game, its tests and their film writer call.
#define BRK_FFMPEG_FUNCTIONS(X)                                                                               \
    X(av_channel_layout_compare) X(av_channel_layout_copy) X(av_channel_layout_default)                      \
    X(av_channel_layout_uninit) X(av_find_best_stream) X(av_find_input_format) X(av_frame_alloc)             \
    X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_unref) X(av_free)           \
    X(av_freep) X(av_guess_frame_rate) X(av_interleaved_write_frame) X(av_log_set_level) X(av_malloc)        \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_move_ref) X(av_packet_rescale_ts) X(av_packet_unref)    \
    X(av_read_frame) X(av_write_trailer) X(avcodec_alloc_context3) X(avcodec_find_decoder)                   \
    X(avcodec_find_encoder) X(avcodec_free_context) X(avcodec_open2) X(avcodec_parameters_from_context)      \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_receive_packet)                      \
    X(avcodec_send_frame) X(avcodec_send_packet) X(avformat_alloc_context)                                   \
    X(avformat_alloc_output_context2) X(avformat_close_input) X(avformat_find_stream_info)                   \
    X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input) X(avformat_write_header)           \
    X(avio_alloc_context) X(avio_closep) X(avio_context_free) X(avio_open) X(swr_alloc_set_opts2)            \
    X(swr_convert) X(swr_free) X(swr_get_out_samples) X(swr_init) X(sws_freeContext)                         \
    X(sws_getCachedContext) X(sws_getContext) X(sws_scale)

// The libraries' functions, each under its own name.
struct FfmpegLibraries {
#define BRK_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    BRK_FFMPEG_FUNCTIONS(BRK_FFMPEG_POINTER)
#undef BRK_FFMPEG_POINTER
};

// The libraries of the versions the program was compiled against, loaded at the first call (safe from
// any thread); nullptr when one of them or one of its functions cannot be found, the reason then in
// `why`. Loaded once, they stay for the life of the process.
const FfmpegLibraries* LoadFfmpeg(std::string* why = nullptr);

// The loaded libraries: only once LoadFfmpeg has succeeded.
const FfmpegLibraries& Ffmpeg();

} // namespace plat::film
