#pragma once

#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"

namespace tarvel::test {

// A planar 4:2:0 frame (format 9, default strides) whose picture moves with `index`: diagonal luma
// ramps shifted by 4 pixels a frame and flat chroma that drifts, so that every frame differs from
// the one before and encoders predict across frames. False when the memory cannot be had.
inline bool PaintMovingYuvFrame(LImageBuffer& frame, int32_t width, int32_t height, int index) {
  if (!frame.AllocateStore(LImageFormat::Make(9, width, height), 0, 0, 0))
    return false;
  int y = 0;
  for (LRowIterator rows = frame.GetMainPlaneRows(0); rows.HasRow(); rows.Next(), ++y) {
    for (int x = 0; x < width; ++x)
      rows.current[x] = uint8_t((x + y + 4 * index) & 0xFF);
  }
  const int chromaWidth = (width + 1) / 2;
  for (LRowIterator rows = frame.GetUPlaneRows(0); rows.HasRow(); rows.Next()) {
    for (int x = 0; x < chromaWidth; ++x)
      rows.current[x] = uint8_t(96 + index % 64);
  }
  for (LRowIterator rows = frame.GetVPlaneRows(0); rows.HasRow(); rows.Next()) {
    for (int x = 0; x < chromaWidth; ++x)
      rows.current[x] = uint8_t(160 - index % 64);
  }
  return true;
}

}  // namespace tarvel::test
