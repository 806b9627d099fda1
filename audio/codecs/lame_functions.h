#pragma once

#include <lame/lame.h>

#include <memory>

#include "core/components/codec_components.h"

// The MP3 encoder library's entry points, in the order of kLameEntryPoints.
#define TARVEL_LAME_ENTRY_POINTS(X) \
  X(lame_init)                      \
  X(lame_close)                     \
  X(get_lame_short_version)         \
  X(lame_set_num_channels)          \
  X(lame_get_num_channels)          \
  X(lame_set_mode)                  \
  X(lame_get_mode)                  \
  X(lame_set_force_ms)              \
  X(lame_get_force_ms)              \
  X(lame_set_error_protection)      \
  X(lame_get_error_protection)      \
  X(lame_set_compression_ratio)     \
  X(lame_get_compression_ratio)     \
  X(lame_set_brate)                 \
  X(lame_get_brate)                 \
  X(lame_set_quality)               \
  X(lame_get_quality)               \
  X(lame_set_VBR)                   \
  X(lame_get_VBR)                   \
  X(lame_set_VBR_min_bitrate_kbps)  \
  X(lame_get_VBR_min_bitrate_kbps)  \
  X(lame_set_VBR_max_bitrate_kbps)  \
  X(lame_get_VBR_max_bitrate_kbps)  \
  X(lame_set_VBR_q)                 \
  X(lame_get_VBR_q)                 \
  X(lame_set_VBR_mean_bitrate_kbps) \
  X(lame_get_VBR_mean_bitrate_kbps) \
  X(lame_set_in_samplerate)         \
  X(lame_get_in_samplerate)         \
  X(lame_set_out_samplerate)        \
  X(lame_get_out_samplerate)        \
  X(lame_init_params)               \
  X(lame_encode_flush)              \
  X(lame_encode_buffer_interleaved_ieee_float)

// The MP3 encoder component's function table, looked up by name in its library (the component
// "re3vo5x64"). It counts as loaded only when every entry point was found. Tests fill the pointers
// with a double of their own and set `loaded`. Moves, never copies (it owns the library handle);
// the functions may be called from any thread, one handle per encoder.
struct LameFunctions {
  static constexpr char kComponentName[] = "re3vo5x64";

  bool loaded = false;
#define TARVEL_LAME_FIELD(name) decltype(&::name) name = nullptr;
  TARVEL_LAME_ENTRY_POINTS(TARVEL_LAME_FIELD)
#undef TARVEL_LAME_FIELD
  std::unique_ptr<ComponentLibrary> library;

  // Opens the library at `path` and looks up every entry point; false (and not loaded) when the
  // library cannot be opened or any name is missing.
  [[nodiscard]] bool Load(const char* path);
  // Loads the installed component; false when it is not installed or not complete.
  [[nodiscard]] bool LoadComponent();
};
