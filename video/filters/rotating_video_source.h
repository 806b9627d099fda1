#pragma once

#include <cstdint>

#include "image/transform/rotate_crop.h"
#include "video/source/video_source_filter.h"

// A rectangle {left, top, right, bottom} of a turned frame, right and bottom exclusive; all zero
// stands for the whole turned frame.
struct VideoCropRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Turns each frame of the wrapped source clockwise by a multiple of 90 degrees and cuts a
// rectangle out of the turned frame (outside the frame: black). Formats without a turning copy
// are first converted (YUYV to planar 4:2:0, the others to BGRA). The size is fixed when the
// source is made, from the rectangle or the turned frame. A failed copy puts the source into the
// final error state 2; a stop asked through the reader's progress object ends the read with false
// and no error. One reader thread.
class RotatingVideoSource : public LVideoSourceFilter {
 public:
  RotatingVideoSource(const LVideoSource& source, int32_t angle, const VideoCropRect& crop);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;

  // The angle (0-359) and the ordered rectangle the copy uses.
  const RotateCropParams& GetParams() const { return params_; }

 private:
  // Sets the rectangle to the whole turned frame of `width` x `height` while it is all zero.
  void SetDefaultCrop(int32_t width, int32_t height);

  RotateCropParams params_;
  VideoFrame turned_;  // the wrapped source's frame, reused from frame to frame
};
