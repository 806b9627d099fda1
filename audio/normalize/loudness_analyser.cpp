/*
 * Runs four overlapping windows over the stream and folds each finished one into a single running
 * level. Write feeds every started window; CompleteWindow empties it and applies the gates. Only
 * the level and the accepted count carry over.
 */
#include "audio/normalize/loudness_analyser.h"

#include <cmath>

#include "audio/normalize/frame_energy.h"

namespace {

constexpr int64_t kWindowMs = 400;

}  // namespace

LoudnessAnalyser::LoudnessAnalyser(int32_t rateHz, uint8_t channels)
    : LSoundSinkBase(rateHz, channels, -1) {
  windowFrames_ = static_cast<int64_t>(rate_) * kWindowMs / 1000;
  // Keeps the hop at one frame or more, so the windows stay staggered.
  if (windowFrames_ < kWindows)
    windowFrames_ = kWindows;
  hopFrames_ = windowFrames_ / kWindows;
  for (Window& window : windows_)
    window.length = windowFrames_;
}

void LoudnessAnalyser::Write(const float* in, int64_t frames) {
  for (int64_t f = 0; f < frames; ++f) {
    const float m = LargestSample(in + f * channels_, channels_);
    const float energy = m > 0.0f ? m * m : 0.0f;
    const int64_t frame = framesWritten_ + f;
    for (int w = 0; w < kWindows; ++w) {
      // Window w first starts at w hops; from then on it restarts as soon as it completes.
      if (frame < w * hopFrames_)
        continue;
      Window& window = windows_[w];
      window.energy += energy;
      if (++window.frames == window.length)
        CompleteWindow(window);
    }
  }
  if (frames > 0)
    framesWritten_ += frames;
}

void LoudnessAnalyser::CompleteWindow(Window& window) {
  const float level = window.frames > 0
                          ? std::sqrt(window.energy / static_cast<float>(window.frames))
                          : kEmptyWindowLevel;
  // Reset before the gates, since a rejected window must restart empty too.
  window.frames = 0;
  window.energy = 0.0f;
  current_ = (current_ + 1) % kWindows;
  // While level_ is 0 only the absolute gate matters. Each window is judged once, so quiet ones
  // before a loud passage stay in.
  if (level < kAbsoluteGate || level <= level_ * kRelativeGate)
    return;
  const double n = static_cast<double>(accepted_);
  // One accepted window at 0.5 followed by 0.3 gives sqrt((0.25 + 0.09) / 2), about 0.41.
  level_ = static_cast<float>(std::sqrt(
      (static_cast<double>(level_) * level_ * n + static_cast<double>(level) * level) / (n + 1.0)));
  ++accepted_;
}
