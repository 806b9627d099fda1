#pragma once

#include <cstdint>

#include "audio/formats/gsm/gsm_frame.h"

// Memory of a GSM 06.10 decoder between frames. Owned by the reader that decodes one stream;
// cleared (default-constructed) when the stream is opened and on every seek. One thread at a time.
struct GsmDecoderState {
  static constexpr int32_t kHistorySamples = 120;
  static constexpr int32_t kInitialLag = 40;

  // Reconstructed long-term excitation: the last 120 samples, then room for the current sub-block.
  int16_t history[kHistorySamples + kGsmSubBlockSamples] = {};
  // Decoded log-area ratios of the previous and the current frame; `current` selects the row.
  int16_t larpp[2][kGsmLarCount] = {};
  int32_t current = 0;
  // Short-term synthesis lattice.
  int16_t v[kGsmLarCount + 1] = {};
  // Lag used when a frame's lag is out of range.
  int16_t previousLag = kInitialLag;
  // De-emphasis memory of the output conversion.
  int32_t previousOut = 0;
};

// Decodes one frame into 160 float samples. One unit of the standard's 16-bit level is 1/16384 of
// float full scale; nothing is clipped, so output can reach about 2.0.
void GsmDecodeFrame(GsmDecoderState* state, const GsmFrame& frame, float out[kGsmFrameSamples]);
