/*
 * Default bodies that refuse everything, so each encoder overrides just the calls it supports.
 */
#include "export/output/stream_encoder.h"

bool StreamEncoder::EncodeFrame(const LImageBuffer&, int64_t) {
  return false;
}

bool StreamEncoder::EncodeSamples(const float*, int64_t) {
  return false;
}

bool StreamEncoder::GetPlayedRange(int64_t*, int64_t*) {
  return false;
}
