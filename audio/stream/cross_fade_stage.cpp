#include "audio/stream/cross_fade_stage.h"

#include <algorithm>
#include <cstring>

#include "audio/stream/cross_fade_source.h"
#include "core/memory/memory.h"

namespace {

constexpr uint64_t kHistoryMask = LCrossFadeSource::kHistorySamples - 1;

}  // namespace

LCrossFadeStage::LCrossFadeStage(const LSoundSource& source, LCrossFadeSource* owner)
    : LFilterSource(source), scratch_(AllocFloatArray(kScratchSamples)), owner_(owner) {
  if (input_.GetStatus() != kSourceUsable)
    status_ = kSourceInputUnusable;
  // The working buffer needs no zeroing: each piece is read into it before it is used, and its
  // pages come in as reads reach them, on the thread that plays rather than the one that starts.
  if (!scratch_)
    status_ = kSourceNoBuffer;
}

LCrossFadeStage::~LCrossFadeStage() = default;

void LCrossFadeStage::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  if (channels > kMaxFadeChannels || !scratch_) {
    // Too wide for the working buffer (or it is missing): no fade is possible.
    input_->Read(out, frames);
    owner_->active_ = 0;
    // Without its buffer the stage is unusable and reads as silence.
    if (!scratch_)
      std::memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
    return;
  }

  const bool fading = owner_->active_ != 0;
  const float* history = owner_->history_.get();
  // The ramp runs over the whole request: weight of the old rendering from 1 down, of the new one
  // from 0 up, by 1 / frames per frame.
  const float step = 1.0f / static_cast<float>(frames);
  float oldWeight = 1.0f;
  float newWeight = 0.0f;
  // Callers ask for at most 8192 frames, which the buffer holds; larger requests go in pieces.
  const int64_t pieceFrames = kScratchSamples / channels;
  for (int64_t done = 0; done < frames;) {
    const int64_t n = std::min(frames - done, pieceFrames);
    const uint64_t count = static_cast<uint64_t>(n) * channels;
    input_->Read(scratch_.get(), n);
    if (fading) {
      const uint64_t index = owner_->historyIndex_;
      for (uint64_t i = 0; i < count; i += channels) {
        for (uint32_t k = 0; k < channels; ++k) {
          const float older = history[(index + i + k) & kHistoryMask];
          scratch_[i + k] = older * oldWeight + scratch_[i + k] * newWeight;
        }
        oldWeight -= step;
        newWeight += step;
      }
    }
    AppendToHistory(scratch_.get(), count);
    std::memcpy(out + done * channels, scratch_.get(), count * sizeof(float));
    done += n;
  }
  owner_->active_ = 0;
}

void LCrossFadeStage::Seek(int64_t frame) {
  const int64_t distance = frame - input_->GetPosition();
  input_->Seek(frame);
  // Unsigned arithmetic wraps modulo 2^64, a multiple of the ring size, so a negative distance
  // moves the index back.
  const uint64_t moved = static_cast<uint64_t>(distance) * channels_;
  owner_->historyIndex_ = (owner_->historyIndex_ + moved) & kHistoryMask;
}

void LCrossFadeStage::AppendToHistory(const float* samples, uint64_t count) {
  float* history = owner_->history_.get();
  const uint64_t index = owner_->historyIndex_;
  const uint64_t first = std::min(count, LCrossFadeSource::kHistorySamples - index);
  std::memcpy(history + index, samples, first * sizeof(float));
  std::memcpy(history, samples + first, (count - first) * sizeof(float));
  owner_->historyIndex_ = (index + count) & kHistoryMask;
  owner_->historyWritten_ = true;
}
