#pragma once

#include <cstdint>

#include "export/encoders/x264_component_encoder.h"
#include "export/output/stream_encoder.h"

// The "x264enc5" component as the video encoder of an export output: frames in, packets (times in
// milliseconds) out, the delayed frames once the input is over. Owned by its output file.
class X264StreamEncoder : public StreamEncoder {
 public:
  X264StreamEncoder() = default;

  X264ComponentEncoder& Component() { return component_; }

  bool EncodeFrame(const LImageBuffer& frame, int64_t timeMs) override;
  bool HasPendingOutput() override;
  bool TakeNextPacket(EncodedPacket* packet) override;

 private:
  X264ComponentEncoder component_;
  bool draining_ = false;
};
