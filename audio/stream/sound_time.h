#pragma once

#include <cstdint>

// A time position or length exchanged with the user interface: milliseconds, may be negative.
using LSoundTime = int64_t;

// Frames at `rateHz` to milliseconds, truncated toward zero; 0 when rateHz < 1. Whole seconds and
// the remainder are converted apart, so lengths of any size fit; a result beyond 64 bits
// saturates.
LSoundTime FramesToMs(int64_t frames, int32_t rateHz);

// Milliseconds to frames at `rateHz`, truncated toward zero; 0 when rateHz < 1. Saturates like
// FramesToMs.
int64_t MsToFrames(LSoundTime ms, int32_t rateHz);
