#pragma once

#include <cstdint>

#include "export/encoders/ffmpeg_mpeg4_encoder.h"
#include "export/output/stream_encoder.h"

// FFmpeg's MPEG-4 part 2 encoder as the video encoder of an export output. Its packets carry a
// copy of the coded bytes and the frame's time in the codec's time base (no B-frames: decoding
// time equals presentation time). Owned by its output file.
class Mpeg4StreamEncoder : public StreamEncoder {
 public:
  Mpeg4StreamEncoder() = default;

  FfmpegMpeg4Encoder& Codec() { return codec_; }

  bool EncodeFrame(const LImageBuffer& frame, int64_t timeMs) override;
  bool HasPendingOutput() override;
  bool TakeNextPacket(EncodedPacket* packet) override;

 private:
  FfmpegMpeg4Encoder codec_;
  bool flushing_ = false;
};
