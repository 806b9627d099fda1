/*
 * Alternates between passing the input through and writing silence, steered by one counter that
 * lasts across reads. The input stands still during silence and is moved back when the next cycle
 * starts.
 */
#include "audio/effects/pausing_playback_source.h"

#include <algorithm>
#include <cstring>

#include "audio/effects/stage_input.h"

PausingPlaybackSource::PausingPlaybackSource(const LSoundSource& input, double rate)
    : LFilterSource(input,
                    StageFormatOf(input).rateHz,
                    StageFormatOf(input).channels,
                    StageFormatOf(input).maxAmplitude) {
  if (IsInputUnusable(input_))
    status_ = kSourceInputUnusable;
  const int64_t f = kSoundSeconds * rate_;
  const double r = rate > 0.0 && rate <= 1.0 ? rate : kDefaultRate;
  // At 44100 Hz and rate 0.5, f is 220500 and g is (441000 - 220500) / 2 = 110250. Rate 1 gives no
  // pause.
  const int64_t g = static_cast<int64_t>((static_cast<double>(f) / r - static_cast<double>(f)) / 2);
  soundFrames_ = f + g;
  silenceFrames_ = g;
  counter_ = g;
}

void PausingPlaybackSource::Read(float* out, int64_t frames) {
  const int64_t channels = channels_;
  while (frames > 0) {
    if (counter_ >= soundFrames_ + silenceFrames_) {
      // Done when more frames are wanted, not when the silence ends; the step back stops at frame
      // 0.
      input_->Seek(std::max<int64_t>(0, input_->GetPosition() - silenceFrames_));
      counter_ = 0;
    }
    int64_t n = 0;
    if (counter_ < soundFrames_) {
      n = std::min(frames, soundFrames_ - counter_);
      input_->Read(out, n);
    } else {
      n = std::min(frames, soundFrames_ + silenceFrames_ - counter_);
      std::memset(out, 0, static_cast<uint64_t>(n * channels) * sizeof(float));
    }
    out += n * channels;
    frames -= n;
    counter_ += n;
  }
}
