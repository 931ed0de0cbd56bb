#pragma once

#include <juce_core/juce_core.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}


// The functions of FFmpeg that the M4A writer and the decoders (pictures, videos) use.
#define MIREL_FFMPEG_FUNCTIONS(X)                                                                                       \
    X (av_audio_fifo_alloc)                                                                                            \
    X (av_audio_fifo_free)                                                                                             \
    X (av_audio_fifo_read)                                                                                             \
    X (av_audio_fifo_size)                                                                                             \
    X (av_audio_fifo_write)                                                                                            \
    X (av_channel_layout_copy)                                                                                         \
    X (av_channel_layout_default)                                                                                      \
    X (av_find_best_stream)                                                                                            \
    X (av_dict_set)                                                                                                    \
    X (av_display_rotation_get)                                                                                        \
    X (av_frame_alloc)                                                                                                 \
    X (av_frame_free)                                                                                                  \
    X (av_frame_get_buffer)                                                                                            \
    X (av_frame_make_writable)                                                                                         \
    X (av_frame_unref)                                                                                                 \
    X (av_interleaved_write_frame)                                                                                     \
    X (av_log_set_level)                                                                                               \
    X (av_new_packet)                                                                                                  \
    X (av_opt_set)                                                                                                     \
    X (av_packet_alloc)                                                                                                \
    X (av_packet_free)                                                                                                 \
    X (av_packet_rescale_ts)                                                                                           \
    X (av_packet_unref)                                                                                                \
    X (av_read_frame)                                                                                                  \
    X (av_seek_frame)                                                                                                  \
    X (av_stream_get_side_data)                                                                                        \
    X (av_strerror)                                                                                                    \
    X (av_write_trailer)                                                                                               \
    X (avcodec_alloc_context3)                                                                                         \
    X (avcodec_descriptor_get)                                                                                         \
    X (avcodec_find_decoder)                                                                                           \
    X (avcodec_find_encoder_by_name)                                                                                   \
    X (avcodec_flush_buffers)                                                                                          \
    X (avcodec_free_context)                                                                                           \
    X (avcodec_open2)                                                                                                  \
    X (avcodec_parameters_from_context)                                                                                \
    X (avcodec_parameters_to_context)                                                                                  \
    X (avcodec_receive_frame)                                                                                          \
    X (avcodec_receive_packet)                                                                                         \
    X (avcodec_send_frame)                                                                                             \
    X (avcodec_send_packet)                                                                                            \
    X (avformat_alloc_output_context2)                                                                                 \
    X (avformat_close_input)                                                                                           \
    X (avformat_find_stream_info)                                                                                      \
    X (avformat_free_context)                                                                                          \
    X (avformat_new_stream)                                                                                            \
    X (avformat_open_input)                                                                                            \
    X (avformat_write_header)                                                                                          \
    X (avio_closep)                                                                                                    \
    X (avio_open)                                                                                                      \
    X (sws_freeContext)                                                                                                \
    X (sws_getCoefficients)                                                                                            \
    X (sws_getContext)                                                                                                 \
    X (sws_scale)                                                                                                      \
    X (sws_setColorspaceDetails)

namespace mirel::platform
{
// FFmpeg's libraries, loaded at run time on first use (never linked): a process that
// writes none, the program and each test, does not load them and the hundred libraries of codecs
// they bring, which took about 30 ms of every start.
struct FfmpegApi
{
    // Never closed: FFmpeg keeps tables it allocates on first use in its own globals, which an
    // unloaded library would leave unreachable.
    void* libraries[4] {};

#define MIREL_FFMPEG_SLOT(name) decltype (&::name) name = nullptr;
    MIREL_FFMPEG_FUNCTIONS (MIREL_FFMPEG_SLOT)
#undef MIREL_FFMPEG_SLOT

    // True when every function was found.
    bool loaded = false;
};

// The process-wide record, loaded on the first call (later calls only return it). FFmpeg then
// reports only its errors to standard error (not every encoder's statistics).
const FfmpegApi& ffmpegLibrary();
// An FFmpeg result as "0x" and its unsigned 32 bits in 8 lower-case hexadecimal digits.
juce::String ffmpegResultHex (int result);
// The libraries of the FFmpeg the program was built with: avformat, avcodec, avutil and swscale by
// their major versions ("libavformat.so.59", ...).
juce::StringArray ffmpegLibraryNames();
// Opens the named libraries and looks each function up in them in turn; not loaded (and no
// function set) when a library does not open or a function is missing. What it opened stays open.
FfmpegApi loadFfmpeg (const juce::StringArray& libraryNames);
} // namespace mirel::platform
