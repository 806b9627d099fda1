#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/buffer/image_buffer.h"

// Kinds of subtitle track an export carries.
inline constexpr int32_t kSubtitleBitmap = 1;
inline constexpr int32_t kSubtitleText = 2;
inline constexpr int32_t kSubtitleSsa = 3;

// One subtitle of a track, shown from `startMs` to `endMs` of the export. Bitmap items carry a
// picture of the frame's size with 8-bit pixels, values 0-3: 0 is the transparent background,
// 1-3 the visible ink.
struct ExportSubtitleItem {
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::string text;
  bool hasBitmap = false;
  std::unique_ptr<LImageBuffer> bitmap;
};

// One subtitle track: its items in time order.
struct ExportSubtitleTrack {
  int32_t kind = kSubtitleText;
  std::vector<ExportSubtitleItem> items;
  std::string title;
  std::string headerText;  // the codec header (SSA's script header); "" when none
};

// The subtitle tracks of an export. The caller keeps it until the export's sinks are finished:
// the outputs read it, but never change it.
struct ExportSubtitleSource {
  std::vector<ExportSubtitleTrack> tracks;
};
