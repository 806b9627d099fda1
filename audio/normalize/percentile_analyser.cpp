/*
 * Cuts the stream into fixed blocks however the calls divide it and counts each block's level in a
 * histogram. CloseBlock files a block and GetResult walks the bins from the loudest down. Writing
 * must be over before the first GetResult, which fixes the answer.
 */
#include "audio/normalize/percentile_analyser.h"

#include <algorithm>
#include <cmath>

#include "audio/normalize/frame_energy.h"

namespace {

constexpr int kTopBinDb = 9;  // this and above share the last bin

}  // namespace

PercentileAnalyser::PercentileAnalyser(int32_t rateHz,
                                       uint8_t channels,
                                       int64_t blockFrames,
                                       float percentile)
    : LSoundSinkBase(rateHz, channels, -1),
      percentile_(percentile),
      blockFrames_(blockFrames < 1 ? 1 : blockFrames),
      gate_(GateAmplitude(kAnalyserGateDb)) {}

int64_t PercentileAnalyser::BlockFrames(int64_t ms, int32_t rateHz) {
  // Whole seconds and the remainder are scaled apart to keep the products small: 50 ms at 8000 Hz
  // gives 400.
  return ms / 1000 * rateHz + ms % 1000 * rateHz / 1000;
}

void PercentileAnalyser::Write(const float* in, int64_t frames) {
  if (frames <= 0)
    return;
  framesWritten_ += frames;
  while (frames > 0) {
    const int64_t piece = std::min(frames, blockFrames_ - blockFill_);
    AddFrameEnergy(in, piece, channels_, gate_, &energy_, &counted_);
    blockFill_ += piece;
    in += piece * channels_;
    frames -= piece;
    if (blockFill_ == blockFrames_)
      CloseBlock();
  }
}

void PercentileAnalyser::CloseBlock() {
  ++blocksCompleted_;
  blockFill_ = 0;
  // A block with no frame above the gate stays out of the histogram, so silence does not shift the
  // percentile.
  if (counted_ == 0)
    return;
  const int32_t db = PowerToWholeDb(static_cast<float>(energy_ / static_cast<double>(counted_)));
  energy_ = 0.0;
  counted_ = 0;
  if (db < kLowestCountedDb)
    return;
  ++countedBlocks_;
  // -20 dB lands in bin 28, and 9 dB or more in bin 57.
  ++histogram_[db < kTopBinDb ? db - kLowestCountedDb : kBins - 1];
}

float PercentileAnalyser::GetResult() {
  if (computed_)
    return result_;
  computed_ = true;
  if (blockFill_ > 0)
    CloseBlock();
  if (countedBlocks_ == 0)
    return result_;
  const float share = (1.0f - percentile_) * static_cast<float>(countedBlocks_);
  // With 105 counted blocks at 0.95 the share is 5.25, so five blocks are wanted; at least one
  // always is.
  const uint64_t wanted = share >= 1.0f ? static_cast<uint64_t>(share) : 1;
  uint64_t sum = 0;
  for (int bin = kBins - 1; bin >= 0; --bin) {
    sum += histogram_[bin];
    if (sum >= wanted) {
      result_ = static_cast<float>(std::pow(10.0, (bin + kLowestCountedDb) / 20.0));
      break;
    }
  }
  return result_;
}
