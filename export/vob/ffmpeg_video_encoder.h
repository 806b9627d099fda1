#pragma once

#include <cstdint>

#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/encoders/ffmpeg_video_encoder_base.h"
#include "export/output/stream_encoder.h"
#include "platform/ffmpeg/ffmpeg_api.h"

// FFmpeg's MPEG-2 video encoder for DVD frames (or, for the Blu-ray transport stream, frames of
// any size), with a DVD player's rate-control buffer; its packets carry the picture type (key, P
// or B). Encoding is its base's. One thread.
class FfmpegVideoEncoder : public FfmpegVideoEncoderBase {
 public:
  // What the encoder is opened for: DVD frames under the DVD peak, or frames of any size at the
  // MPEG-2 frame rate nearest to theirs and any peak.
  enum class Use : uint8_t { kDvd, kAnyFrame };

  // Opens the encoder for planar 4:2:0 frames of `description` at `kbps` kbit/s, peaking at
  // `maxKbps`, with a group of pictures of 15 frames at 25 fps and 18 otherwise. For DVD use,
  // false for a peak above 9800 kbit/s or frames that are not DVD frames (720 x 576 at 25 fps,
  // 720 x 480 at 29.97 fps). False when the FFmpeg component or its encoder is missing, or the
  // encoder refuses the settings.
  [[nodiscard]] bool Open(const VideoFrameDescription& description,
                          uint32_t kbps,
                          uint32_t maxKbps,
                          Use use = Use::kDvd);

  // The frame rate among those MPEG-2 allows (23.976, 24, 25, 29.97, 30, 50, 59.94 and 60) that is
  // nearest to `framesPerSecond`, as frames per second.
  static AVRational NearestFrameRate(double framesPerSecond);
};

// The MPEG-2 encoder as the video encoder of an export output: packets with a copy of the coded
// bytes, the frame's time in the codec's time base and the picture flags (bit 0 key, bit 1 P,
// bit 2 B picture). Owned by its output file.
class Mpeg2StreamEncoder : public StreamEncoder {
 public:
  FfmpegVideoEncoder& Codec() { return codec_; }

  bool EncodeFrame(const LImageBuffer& frame, int64_t timeMs) override;
  bool HasPendingOutput() override;
  bool TakeNextPacket(EncodedPacket* packet) override;

 private:
  FfmpegVideoEncoder codec_;
  bool flushing_ = false;
};
