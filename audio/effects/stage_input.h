#pragma once

#include <cstdint>

#include "audio/stream/sound_source.h"

// The format a processing stage starts from: its input's, or 44100 Hz, 1 channel and a maximum
// amplitude of 16.0 when the input handle is empty (refers to the shared silent source).
struct StageFormat {
  int32_t rateHz;
  uint8_t channels;
  float maxAmplitude;
};

StageFormat StageFormatOf(const LSoundSource& input);

// True when a stage over `input` cannot deliver audio: the handle is empty or the input's status
// is not 0. Such a stage is still built, takes kSourceInputUnusable and reads as silence.
bool IsInputUnusable(const LSoundSource& input);

// Stages that may make louder samples than their input report twice the input's maximum
// amplitude while that is at most this; above it the input's maximum is kept.
inline constexpr float kDoubleMaxAmplitudeUpTo = 8.0f;
