/*
 * Limits peaks by looking ahead. Three blocks are held, the current one and the two after it, each
 * with the gain that would bring its peak down to the limit, and a running gain moves linearly
 * across the current block. Read primes the blocks on first use and calls Advance when the current
 * one is used up; the running gain carries over, so it does not jump between blocks. Position and
 * length allow for the frames read ahead.
 */
#include "audio/effects/limiter_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/effects/stage_input.h"
#include "audio/stream/sample_functions.h"
#include "core/memory/memory.h"

LLimiterSource::LLimiterSource(const LSoundSource& input, float limit)
    : LFilterSource(input, StageFormatOf(input).rateHz, StageFormatOf(input).channels, limit),
      limit_(limit) {
  if (IsInputUnusable(input))
    status_ = kSourceInputUnusable;
  const int32_t perSecond = input_->IsGrowing() ? kGrowingBlocksPerSecond : kBlocksPerSecond;
  blockFrames_ = std::clamp(rate_ / perSecond, kMinBlockFrames, kMaxBlockFrames);
  const uint64_t samples = static_cast<uint64_t>(blockFrames_) * channels_;
  for (LArray<float>& block : blocks_) {
    block.data = AllocFloatArray(samples);
    if (!block.data)
      status_ = kSourceNoBuffer;
  }
}

// With a limit of 1.0, a peak of 2.0 gives 0.5.
float LLimiterSource::BlockGain(float peak, float limit) {
  return peak <= limit ? 1.0f : limit / peak;
}

float LLimiterSource::Step(float gp,
                           float gc,
                           float gn,
                           float gnn,
                           float running,
                           int32_t blockFrames) {
  // The smaller of two changes wins: to the lower gain of the current and next blocks, or to the
  // mean of all four. Gains 1, 1, 0.5, 1 with a running gain of 1 give a = -0.5 and b = -0.125, so
  // the gain falls by 0.5 over the block.
  const float a = std::min(gc, gn) - running;
  const float b = (gp + gc + gn + gnn) / 4.0f - running;
  float s = std::min(a, b) / static_cast<float>(blockFrames);
  if (s < 0.0f)
    s = std::min(s, -kMinFallPerFrame);
  return s;
}

float LLimiterSource::ReadBlock(float* block) {
  input_->Read(block, blockFrames_);
  return BlockGain(SamplePeak(block, blockFrames_, channels_), limit_);
}

void LLimiterSource::Prime() {
  gc_ = ReadBlock(blocks_[0].data);
  // Nothing precedes the first block, so its own gain stands in for the previous one.
  gp_ = gc_;
  gn_ = ReadBlock(blocks_[1].data);
  gnn_ = ReadBlock(blocks_[2].data);
  gain_ = gc_;
  index_ = 0;
  step_ = Step(gp_, gc_, gn_, gnn_, gain_, blockFrames_);
  primed_ = true;
}

void LLimiterSource::Advance() {
  // The freed current block takes the new following block.
  std::swap(blocks_[0].data, blocks_[1].data);
  // The two swaps turn A, B, C into B, C, A without copying samples.
  std::swap(blocks_[1].data, blocks_[2].data);
  gp_ = gc_;
  gc_ = gn_;
  gn_ = gnn_;
  gnn_ = ReadBlock(blocks_[2].data);
  step_ = Step(gp_, gc_, gn_, gnn_, gain_, blockFrames_);
  index_ = 0;
}

void LLimiterSource::Read(float* out, int64_t frames) {
  if (frames < 1)
    return;
  const uint32_t channels = channels_;
  if (status_ != kSourceUsable) {
    memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
    return;
  }
  if (!primed_)
    Prime();
  while (frames > 0) {
    // Advancing waits until more frames are wanted, so index_ may rest at blockFrames_ between
    // calls.
    if (index_ == blockFrames_)
      Advance();
    const int64_t count = std::min<int64_t>(blockFrames_ - index_, frames);
    const float* in = blocks_[0].data + static_cast<int64_t>(index_) * channels;
    // A gain of 1.0 with a falling step still needs the loop; only a steady 1.0 can be copied.
    if (gain_ < 1.0f || step_ != 0.0f) {
      float gain = gain_;
      for (int64_t i = 0; i < count; ++i) {
        for (uint32_t c = 0; c < channels; ++c)
          out[i * channels + c] = in[i * channels + c] * gain;
        gain += step_;
      }
      gain_ = gain;
    } else {
      memcpy(out, in, static_cast<uint64_t>(count) * channels * sizeof(float));
    }
    out += count * channels;
    frames -= count;
    index_ += static_cast<int32_t>(count);
  }
}

void LLimiterSource::Seek(int64_t frame) {
  input_->Seek(frame);
  if (status_ == kSourceUsable)
    Prime();
}

int64_t LLimiterSource::GetPosition() {
  if (!primed_)
    return input_->GetPosition();
  // The input is three blocks ahead, less what of the current block has been delivered.
  int64_t buffered = static_cast<int64_t>(index_) - 3 * static_cast<int64_t>(blockFrames_);
  // With blocks of 100 frames and 30 delivered, `buffered` goes in as 30 - 300 = -270.
  input_->Query(kQueryInputFrames, &buffered);
  return input_->GetPosition() + buffered;
}

int64_t LLimiterSource::GetLength() {
  int64_t length = input_->GetLength();
  // A growing input is reported three blocks short, the amount Prime reads ahead.
  if (input_->IsGrowing())
    length -= 3 * static_cast<int64_t>(blockFrames_);
  return length;
}
