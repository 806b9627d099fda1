#pragma once

#include <cstdint>

#include "export/encoders/ffmpeg_video_encoder_base.h"
#include "image/format/image_format.h"
#include "platform/ffmpeg/ffmpeg_api.h"

// The frames an FFmpeg video encoder is opened for: their format (size and pixel aspect) and rate.
struct VideoFrameDescription {
  LImageFormat format;
  double frameRate = 0;
};

// The MPEG-4 part 2 video encoder of the MOV writer, at fixed quality 4 with no B-frames and a key
// frame every 300 frames; encoding is its base's. One thread.
class FfmpegMpeg4Encoder : public FfmpegVideoEncoderBase {
 public:
  // Opens the encoder for planar 4:2:0 frames of `description`. False when the FFmpeg component
  // or its MPEG-4 encoder is missing, or the encoder refuses the frames.
  [[nodiscard]] bool Open(const VideoFrameDescription& description);

  // The codec time base for `frameRate`: the nearest fraction to 1 / rate with terms up to
  // 1,001,000, taken again from the rate cut to two decimals when its denominator is 65536 or
  // more; 1/30 when a term comes out 0.
  static AVRational TimeBaseForRate(double frameRate);

  // The encoder's threads: 1 below kMultiThreadDecodeMemoryBytes of `availableBytes`; else all
  // `processors` with no other codec open; with one open, processors - 1 at `priority` 20 or more,
  // else half; with more open, half at 20 or more, else 2; never below 2 after a reduction.
  static int ThreadCount(int64_t availableBytes, int processors, int openCodecs, int priority);

 private:
  VideoFrameDescription description_;
};
