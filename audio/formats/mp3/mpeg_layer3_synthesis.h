#pragma once

#include <cstdint>

#include "audio/formats/mp3/mpeg_layer3_tables.h"

// The polyphase synthesis filter bank of one stream: each time slot's 32 subband samples become 32
// output samples, written as integers at 2^19 per unit of full scale (truncated toward zero, not
// clipped). Keeps the history of both channels; owned by the stream's decoder, one thread at a
// time.
class MpegLayer3Synthesis {
 public:
  static constexpr int kHistory = 1024;

  MpegLayer3Synthesis() { Reset(); }

  // Clears the history of both channels.
  void Reset();

  // Filters `slots` time slots of channel `channel` (samples[t * 32 + sb]) into slots x 32
  // integers at `out`, one every `stride` values.
  void Synthesize(int channel, const float* samples, int slots, int32_t* out, int stride);

 private:
  // The newest 1024 matrixed values per channel, stored twice so that any window of them is one
  // run: value n (0 newest) is history_[c][position_[c] + n].
  float history_[2][2 * kHistory];
  int position_[2];
};
