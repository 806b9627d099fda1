#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/ffmpeg/ffmpeg_libraries.h"

// FFmpeg reached through dlopen: nothing in the program links libavcodec and friends, so no
// process maps them before a file needs them. We compile against Debian's FFmpeg 5.1 headers; the
// table below holds the 5.1 entry points the program calls, each typed exactly as its header
// declares it and looked up by name in the library that defines it.

namespace ffmpeg {

// X(library, name) for every entry point of the table.
#define TARVEL_FFMPEG_ENTRY_POINTS(X)            \
  X(kAvUtil, av_log_get_level)                   \
  X(kAvUtil, av_log_set_level)                   \
  X(kAvUtil, av_log_set_callback)                \
  X(kAvUtil, av_log_format_line2)                \
  X(kAvUtil, av_malloc)                          \
  X(kAvUtil, av_calloc)                          \
  X(kAvUtil, av_free)                            \
  X(kAvUtil, av_freep)                           \
  X(kAvUtil, av_fast_realloc)                    \
  X(kAvUtil, av_rescale)                         \
  X(kAvUtil, av_rescale_rnd)                     \
  X(kAvUtil, av_rescale_q)                       \
  X(kAvUtil, av_d2q)                             \
  X(kAvUtil, av_reduce)                          \
  X(kAvUtil, av_display_rotation_get)            \
  X(kAvUtil, av_dict_get)                        \
  X(kAvUtil, av_dict_set)                        \
  X(kAvUtil, av_dict_free)                       \
  X(kAvUtil, av_frame_alloc)                     \
  X(kAvUtil, av_frame_free)                      \
  X(kAvUtil, av_frame_unref)                     \
  X(kAvUtil, av_frame_get_buffer)                \
  X(kAvUtil, av_image_fill_arrays)               \
  X(kAvUtil, av_image_get_buffer_size)           \
  X(kAvUtil, av_image_copy)                      \
  X(kAvUtil, av_opt_set_int)                     \
  X(kAvUtil, av_opt_find)                        \
  X(kAvUtil, av_samples_alloc)                   \
  X(kAvUtil, av_samples_alloc_array_and_samples) \
  X(kAvUtil, av_samples_get_buffer_size)         \
  X(kAvUtil, av_get_alt_sample_fmt)              \
  X(kAvUtil, av_get_packed_sample_fmt)           \
  X(kAvUtil, av_get_bytes_per_sample)            \
  X(kAvUtil, av_sample_fmt_is_planar)            \
  X(kAvUtil, av_get_default_channel_layout)      \
  X(kAvUtil, av_get_channel_layout_nb_channels)  \
  X(kAvUtil, av_channel_layout_copy)             \
  X(kAvUtil, av_channel_layout_uninit)           \
  X(kAvUtil, av_channel_layout_default)          \
  X(kAvUtil, av_channel_layout_compare)          \
  X(kAvUtil, av_audio_fifo_alloc)                \
  X(kAvUtil, av_audio_fifo_free)                 \
  X(kAvUtil, av_audio_fifo_size)                 \
  X(kAvUtil, av_audio_fifo_write)                \
  X(kAvUtil, av_audio_fifo_read)                 \
  X(kAvUtil, av_audio_fifo_drain)                \
  X(kAvUtil, av_audio_fifo_reset)                \
  X(kSwScale, sws_getContext)                    \
  X(kSwScale, sws_freeContext)                   \
  X(kSwScale, sws_scale)                         \
  X(kSwScale, sws_getCoefficients)               \
  X(kSwScale, sws_setColorspaceDetails)          \
  X(kSwResample, swr_alloc)                      \
  X(kSwResample, swr_alloc_set_opts)             \
  X(kSwResample, swr_alloc_set_opts2)            \
  X(kSwResample, swr_init)                       \
  X(kSwResample, swr_free)                       \
  X(kSwResample, swr_convert)                    \
  X(kSwResample, swr_get_out_samples)            \
  X(kAvCodec, avcodec_find_decoder)              \
  X(kAvCodec, avcodec_find_encoder)              \
  X(kAvCodec, avcodec_descriptor_get)            \
  X(kAvCodec, av_get_bits_per_sample)            \
  X(kAvCodec, av_packet_get_side_data)           \
  X(kAvCodec, avcodec_alloc_context3)            \
  X(kAvCodec, avcodec_free_context)              \
  X(kAvCodec, avcodec_open2)                     \
  X(kAvCodec, avcodec_close)                     \
  X(kAvCodec, avcodec_parameters_to_context)     \
  X(kAvCodec, avcodec_parameters_from_context)   \
  X(kAvCodec, avcodec_send_packet)               \
  X(kAvCodec, avcodec_receive_frame)             \
  X(kAvCodec, avcodec_send_frame)                \
  X(kAvCodec, avcodec_receive_packet)            \
  X(kAvCodec, avcodec_flush_buffers)             \
  X(kAvCodec, avcodec_encode_subtitle)           \
  X(kAvCodec, avcodec_decode_subtitle2)          \
  X(kAvCodec, avsubtitle_free)                   \
  X(kAvCodec, av_packet_alloc)                   \
  X(kAvCodec, av_packet_free)                    \
  X(kAvCodec, av_packet_ref)                     \
  X(kAvCodec, av_packet_unref)                   \
  X(kAvCodec, av_packet_rescale_ts)              \
  X(kAvCodec, av_init_packet)                    \
  X(kAvFormat, avformat_open_input)              \
  X(kAvFormat, avformat_find_stream_info)        \
  X(kAvFormat, avformat_close_input)             \
  X(kAvFormat, avformat_alloc_context)           \
  X(kAvFormat, avformat_alloc_output_context2)   \
  X(kAvFormat, avformat_free_context)            \
  X(kAvFormat, avformat_new_stream)              \
  X(kAvFormat, avformat_write_header)            \
  X(kAvFormat, avformat_index_get_entries_count) \
  X(kAvFormat, avformat_index_get_entry)         \
  X(kAvFormat, av_add_index_entry)               \
  X(kAvFormat, av_find_best_stream)              \
  X(kAvFormat, av_index_search_timestamp)        \
  X(kAvFormat, av_stream_get_side_data)          \
  X(kAvFormat, av_guess_format)                  \
  X(kAvFormat, av_read_frame)                    \
  X(kAvFormat, av_seek_frame)                    \
  X(kAvFormat, av_write_frame)                   \
  X(kAvFormat, av_interleaved_write_frame)       \
  X(kAvFormat, av_write_trailer)                 \
  X(kAvFormat, avio_open)                        \
  X(kAvFormat, avio_close)                       \
  X(kAvFormat, avio_closep)                      \
  X(kAvFormat, avio_flush)                       \
  X(kAvFormat, avio_size)                        \
  X(kAvFormat, avio_alloc_context)               \
  X(kAvFormat, avio_context_free)

// One FFmpeg 5.1 entry point per member, named as the function; null when its library is not open
// or lacks the name.
struct Api {
// Some entry points (the older channel-layout calls, swr_alloc_set_opts) are deprecated in 5.1.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define TARVEL_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
  TARVEL_FFMPEG_ENTRY_POINTS(TARVEL_FFMPEG_MEMBER)
#undef TARVEL_FFMPEG_MEMBER
#pragma GCC diagnostic pop

  // Looks every entry point up in the library `handles` gives for it.
  void Fill(const LibraryHandles& handles);
  // True when every entry point was found.
  bool IsComplete() const;
};

// Debian's FFmpeg from the library search path, opened (OpenLibraries with no folder) and looked up
// on the first call of any thread; never closed. Every member is null when the libraries are not
// installed or are of other major versions.
const Api& SystemApi();

}  // namespace ffmpeg
