/*
 * Passes an export output's frames and packets to and from the component encoder; once
 * HasPendingOutput has begun the drain, later frames are refused.
 */
#include "export/encoders/x264_stream_encoder.h"

bool X264StreamEncoder::EncodeFrame(const LImageBuffer& frame, int64_t timeMs) {
  return !draining_ && component_.EncodeFrame(frame, timeMs);
}

bool X264StreamEncoder::HasPendingOutput() {
  if (!draining_)
    draining_ = component_.BeginDrain();
  return draining_ && component_.HasOpenPipes();
}

bool X264StreamEncoder::TakeNextPacket(EncodedPacket* packet) {
  return component_.GetPacket(packet);
}
