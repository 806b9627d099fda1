#pragma once

#include <ogg/ogg.h>
#include <opus/opus.h>
#include <opus/opus_multistream.h>

#include "core/components/codec_components.h"

// The Opus codec library's entry points, in the order of kOpusEntryPoints.
#define TARVEL_OPUS_ENTRY_POINTS(X)             \
  X(opus_encoder_get_size)                      \
  X(opus_encoder_create)                        \
  X(opus_encoder_init)                          \
  X(opus_encode)                                \
  X(opus_encode_float)                          \
  X(opus_encoder_destroy)                       \
  X(opus_encoder_ctl)                           \
  X(opus_multistream_encoder_get_size)          \
  X(opus_multistream_surround_encoder_get_size) \
  X(opus_multistream_encoder_create)            \
  X(opus_multistream_surround_encoder_create)   \
  X(opus_multistream_encoder_init)              \
  X(opus_multistream_surround_encoder_init)     \
  X(opus_multistream_encode)                    \
  X(opus_multistream_encode_float)              \
  X(opus_multistream_encoder_destroy)           \
  X(opus_multistream_encoder_ctl)               \
  X(opus_decoder_get_size)                      \
  X(opus_multistream_decoder_create)            \
  X(opus_multistream_decoder_init)              \
  X(opus_multistream_decode)                    \
  X(opus_multistream_decode_float)              \
  X(opus_multistream_decoder_ctl)               \
  X(opus_multistream_decoder_destroy)

// The Ogg container library's entry points, in the order of kOggEntryPoints.
#define TARVEL_OGG_ENTRY_POINTS(X) \
  X(ogg_stream_init)               \
  X(ogg_stream_clear)              \
  X(ogg_stream_packetin)           \
  X(ogg_stream_iovecin)            \
  X(ogg_stream_pageout)            \
  X(ogg_stream_pageout_fill)       \
  X(ogg_stream_flush)              \
  X(ogg_stream_flush_fill)         \
  X(ogg_sync_init)                 \
  X(ogg_sync_clear)                \
  X(ogg_sync_buffer)               \
  X(ogg_sync_wrote)                \
  X(ogg_sync_pageout)              \
  X(ogg_stream_pagein)             \
  X(ogg_page_granulepos)           \
  X(ogg_stream_packetout)          \
  X(ogg_page_serialno)             \
  X(ogg_stream_reset_serialno)     \
  X(ogg_page_packets)

// The entry points of the Opus component ("opusencoder3x64"): its Opus and Ogg libraries, opened
// from the component's folder. Loaded only when every name of both was found. Moves, never
// copies (it owns the library handles); the functions may be called from any thread.
struct OpusFunctions {
  static constexpr char kComponentName[] = "opusencoder3x64";

#define TARVEL_CODEC_FIELD(name) decltype(&::name) name = nullptr;
  TARVEL_OPUS_ENTRY_POINTS(TARVEL_CODEC_FIELD)
  TARVEL_OGG_ENTRY_POINTS(TARVEL_CODEC_FIELD)
#undef TARVEL_CODEC_FIELD
  bool loaded = false;

  // Opens both libraries beside the component's main file at `componentPath`; false (and not
  // loaded) when either cannot be opened or lacks a name.
  [[nodiscard]] bool Load(const char* componentPath);

 private:
  ComponentLibrary opus_;
  ComponentLibrary ogg_;
};
