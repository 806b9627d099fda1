#pragma once

#include <cstdint>

#include "image/buffer/image_buffer.h"

class LWaitInterface;

// One decoded frame: the picture (first, so a frame serves wherever an LImageBuffer is wanted), its
// presentation time in milliseconds and a tag that filters carry along with the picture. A new
// frame has the empty format, no store, time 0 and tag 0.
struct VideoFrame {
  LImageBuffer image;
  int64_t time = 0;
  uint32_t tag = 0;
};

// Query ids of LVideoSourceBase::Query.
inline constexpr int32_t kVideoQueryCanReportNextTime = 3;  // data not read
inline constexpr int32_t kVideoQueryNextFrameTime = 4;      // data: FrameTimeQuery*
inline constexpr int32_t kVideoQueryKeyFrame = 5;           // data: KeyFrameQuery*

// The record of kVideoQueryNextFrameTime: the source writes `time`, the time of the frame its next
// ReadFrame would return; `owner` and `limit` are as for ReadFrame.
struct FrameTimeQuery {
  LWaitInterface* owner = nullptr;
  uint32_t limit = 0;
  int64_t time = 0;
};

// The record of kVideoQueryKeyFrame: the source writes `keyMs`, the time of the key frame at or
// before `ms` (a frame decoded without the frames before it); with `move` it also moves there, so
// that the next ReadFrame hands out that frame, at the cost of decoding it alone. Answered by
// sources that know where their key frames lie (an indexed file's), and by filters that keep the
// time line.
struct KeyFrameQuery {
  int64_t ms = 0;
  bool move = false;
  int64_t keyMs = -1;
};

// Video times are milliseconds; this length stands for "unknown".
inline constexpr int64_t kVideoLengthUnknown = 0x7fffffff;
