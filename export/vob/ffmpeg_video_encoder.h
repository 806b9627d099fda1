#pragma once

#include <cstdint>

#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/encoders/ffmpeg_video_encoder_base.h"
#include "export/output/stream_encoder.h"

// FFmpeg's MPEG-2 video encoder for DVD frames, with a DVD player's rate-control buffer; its
// packets carry the picture type (key, P or B). Encoding is its base's. One thread.
class FfmpegVideoEncoder : public FfmpegVideoEncoderBase {
 public:
  // Opens the encoder for planar 4:2:0 frames of `description` at `kbps` kbit/s, peaking at
  // `maxKbps`. False for a peak above 9800 kbit/s, for frames that are not DVD frames (720 x 576 at
  // 25 fps, 720 x 480 at 29.97 fps), when the FFmpeg component or its encoder is missing, or the
  // encoder refuses the settings.
  [[nodiscard]] bool Open(const VideoFrameDescription& description,
                          uint32_t kbps,
                          uint32_t maxKbps);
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
