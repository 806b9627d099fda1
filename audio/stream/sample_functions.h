#pragma once

#include <cstdint>

// Small kernels over interleaved 32-bit float buffers, used by the player, the recorder and the
// level analysers. Pure functions; any thread.

// Largest magnitude among frames x channels samples: max(largest sample, -smallest sample), both
// starting at 0, so the result is never negative (0 for an empty buffer).
float SamplePeak(const float* buf, uint64_t frames, uint32_t channels);

// The same over the samples of one channel (channel, channel + channels, ...); 0 when `channel`
// is not below `channels`.
float ChannelPeak(uint8_t channel, const float* buf, uint64_t frames, uint8_t channels);

// Multiplies `count` samples by `gain` in place.
void ScaleSamples(float* buf, int64_t count, float gain);

// Sum of the squares of one channel's samples divided by `frames`; 0 when frames < 1 or `channel`
// is not below `channels`.
float ChannelMeanSquare(uint8_t channel, const float* buf, int64_t frames, uint8_t channels);
