/*
 * Plays a block list through one open block source at a time. NextBlock swaps in the following
 * block and adds the finished one's length to framesBefore_, so a position is that sum plus the
 * position inside the current block.
 */
#include "audio/cache/cache_block_list_source.h"

#include <algorithm>
#include <cstring>

#include "audio/cache/cache_block_source.h"

// The length is taken from list_, which is declared before totalFrames_ and so is already copied.
CacheBlockListSource::CacheBlockListSource(const CacheBlockList& list)
    : LSoundSourceBase(list.rateHz, list.channels, kDefaultMaxAmplitude),
      list_(list),
      totalFrames_(list_.GetTotalLength()) {
  if (!list_.Head())
    status_ = kSourceSilent;
  Rewind();
}

void CacheBlockListSource::Rewind() {
  current_.Reset();
  nextBlock_ = list_.Head();
  framesBefore_ = 0;
  NextBlock();
}

void CacheBlockListSource::NextBlock() {
  if (!nextBlock_)
    return;
  if (current_.GetStatus() == kSourceUsable)
    framesBefore_ += current_->GetLength();
  current_ = MakeSource<CacheBlockSource>(*nextBlock_, rate_, channels_);
  nextBlock_ = nextBlock_->next;
}

int64_t CacheBlockListSource::GetPosition() {
  return framesBefore_ + current_->GetPosition();
}

void CacheBlockListSource::Read(float* out, int64_t frames) {
  const uint64_t channels = channels_;
  while (frames > 0) {
    const int64_t left = current_->GetLength() - current_->GetPosition();
    if (left > 0) {
      const int64_t n = std::min(frames, left);
      current_->Read(out, n);
      out += static_cast<uint64_t>(n) * channels;
      frames -= n;
    } else if (nextBlock_) {
      NextBlock();
    } else {
      memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
      return;
    }
  }
}

void CacheBlockListSource::Seek(int64_t frame) {
  if (GetPosition() == frame)
    return;
  // The chain runs forward only, so an earlier block is reached from the start.
  if (framesBefore_ > frame)
    Rewind();
  // A target on a boundary stays at the end of the current block; Read then opens the next one.
  while (nextBlock_ && framesBefore_ + current_->GetLength() < frame)
    NextBlock();
  current_->Seek(frame - framesBefore_);
}
