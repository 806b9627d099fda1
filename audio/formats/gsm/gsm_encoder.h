#pragma once

#include <cstdint>

#include "audio/formats/gsm/gsm_frame.h"

// Memory of a GSM 06.10 encoder between frames. Owned by the writer that encodes one stream;
// cleared (default-constructed) when the writer is created. One thread at a time.
struct GsmEncoderState {
  static constexpr int32_t kHistorySamples = 120;

  // Input conversion: the previous scaled input, the offset-compensation accumulator and the
  // previous offset-compensated value.
  int32_t previousX = 0;
  int64_t accumulator = 0;
  int64_t previousY = 0;
  // Short-term analysis lattice.
  int16_t u[kGsmLarCount] = {};
  // Decoded log-area ratios of the previous and the current frame; `current` selects the row.
  int16_t larpp[2][kGsmLarCount] = {};
  int32_t current = 0;
  // Reconstructed short-term residual: the last 120 samples of the previous frame, then this
  // frame's 160.
  int16_t history[kHistorySamples + kGsmFrameSamples] = {};
};

// Encodes 160 float samples (full scale 1.0 is 16384 at the standard's 16-bit level; magnitudes
// beyond 2.0 are clipped) into the parameters of one frame.
void GsmEncodeFrame(GsmEncoderState* state, const float in[kGsmFrameSamples], GsmFrame* frame);
