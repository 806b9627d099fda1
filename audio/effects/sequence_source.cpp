/*
 * Plays items in list order through a small state machine: current_ is the source being read, else
 * gapLeft_ counts silence still owed, else nextItem_ names the item to enter. Read uses up one
 * state after another and moves position_ along; Seek rebuilds the same state by walking the item
 * lengths from the start. Each usable source is converted once, on first need, and is then read
 * through that conversion.
 */
#include "audio/effects/sequence_source.h"

#include <algorithm>
#include <cstring>

#include "audio/stream/conform_stream.h"
#include "audio/stream/sound_time.h"

LSequenceSource::LSequenceSource(const LSequenceItem* items,
                                 uint64_t count,
                                 int32_t rateHz,
                                 uint8_t channels,
                                 float maxAmplitude)
    : LSoundSourceBase(rateHz, channels, maxAmplitude) {
  if (!items_.Reserve(count)) {
    status_ = kSourceNoBuffer;
    return;
  }
  for (uint64_t i = 0; i < count; ++i) {
    Item item;
    item.source = items[i].source;
    item.gapMs = items[i].gapMs;
    (void)items_.Add(std::move(item));  // the room is reserved above
  }
}

bool LSequenceSource::IsUsable(const Item& item) const {
  return item.source.GetStatus() == kSourceUsable;
}

LSoundSource& LSequenceSource::Conformed(Item& item) {
  if (!item.isConformed) {
    item.conformed = item.source;
    ConformStream(rate_, channels_, item.conformed);
    item.isConformed = true;
  }
  return item.conformed;
}

int64_t LSequenceSource::GapFrames(const Item& item) const {
  return std::max<int64_t>(0, MsToFrames(item.gapMs, rate_));
}

int64_t LSequenceSource::ItemFrames(Item& item) {
  // Lengths count in frames of the sequence's rate, so a usable item is converted here even if it
  // is never played.
  if (!IsUsable(item))
    return GapFrames(item);
  return std::max<int64_t>(0, Conformed(item)->GetLength());
}

void LSequenceSource::EnterNextItem() {
  Item& item = items_[nextItem_++];
  current_ = nullptr;
  gapLeft_ = 0;
  if (IsUsable(item)) {
    // Seek the source itself, then read it through its conversion stages from the start.
    item.source->Seek(0);
    LSoundSource& conformed = Conformed(item);
    conformed->Seek(0);
    // Stays valid because items_ is not changed after construction.
    current_ = &item;
  } else {
    gapLeft_ = GapFrames(item);
  }
}

void LSequenceSource::Read(float* out, int64_t frames) {
  const uint32_t channels = channels_;
  int64_t done = 0;
  // Leading silence while the position is negative.
  if (position_ < 0 && frames > 0) {
    const int64_t n = std::min(frames, -position_);
    std::memset(out, 0, static_cast<uint64_t>(n) * channels * sizeof(float));
    done = n;
    position_ += n;
  }
  while (done < frames) {
    const int64_t wanted = frames - done;
    float* target = out + done * channels;
    int64_t n = 0;
    if (current_) {
      LSoundSourceBase* source = current_->conformed.Get();
      n = std::min(wanted, std::max<int64_t>(0, source->GetLength() - source->GetPosition()));
      if (n > 0)
        source->Read(target, n);
      // A short count means the source has run out, and the next round takes the following item. A
      // source that ends exactly at wanted is dropped by the next read, with n at 0.
      if (n < wanted)
        current_ = nullptr;
    } else if (gapLeft_ > 0) {
      n = std::min(wanted, gapLeft_);
      std::memset(target, 0, static_cast<uint64_t>(n) * channels * sizeof(float));
      gapLeft_ -= n;
    } else if (nextItem_ < items_.count) {
      EnterNextItem();
      // Entering gives no frames by itself, so an unusable item with no gap is passed over without
      // a sound.
      continue;
    } else {
      // The list is exhausted: silence.
      n = wanted;
      std::memset(target, 0, static_cast<uint64_t>(n) * channels * sizeof(float));
    }
    done += n;
    position_ += n;
  }
}

int64_t LSequenceSource::GetLength() {
  // Frames played, plus what the current item has left, plus the items not yet entered: at 9000 in
  // items of 8000, 4000 and 8000 frames that is 9000 + 3000 + 8000.
  int64_t length = std::max<int64_t>(0, position_);
  if (current_) {
    LSoundSourceBase* source = current_->conformed.Get();
    length += std::max<int64_t>(0, source->GetLength() - source->GetPosition());
  } else {
    length += gapLeft_;
  }
  for (uint64_t i = nextItem_; i < items_.count; ++i)
    length += ItemFrames(items_[i]);
  return length;
}

void LSequenceSource::Seek(int64_t frame) {
  nextItem_ = 0;
  current_ = nullptr;
  gapLeft_ = 0;
  position_ = frame;
  if (frame < 0)
    return;  // leading silence, then the first item from its start
  int64_t remainder = frame;
  while (nextItem_ < items_.count) {
    Item& item = items_[nextItem_];
    const int64_t itemFrames = ItemFrames(item);
    // Strictly less, so a target on a boundary belongs to the later item: with a first item of
    // 8000 frames, frame 8000 leaves remainder 0 for the second. Items of no length are skipped.
    if (remainder < itemFrames) {
      // Entering rewinds the source or refills the gap, so the remainder has to be applied
      // afterwards.
      EnterNextItem();
      if (current_)
        current_->conformed->Seek(remainder);
      else
        gapLeft_ -= remainder;
      return;
    }
    remainder -= itemFrames;
    ++nextItem_;
  }
  // Beyond the last item: the sequence stands at its end.
}

bool LSequenceSource::IsGrowing() {
  if (current_ && current_->conformed->IsGrowing())
    return true;
  for (uint64_t i = nextItem_; i < items_.count; ++i) {
    Item& item = items_[i];
    // Items not yet entered are asked directly, which avoids building their conversion.
    if (IsUsable(item) && item.source->IsGrowing())
      return true;
  }
  return false;
}

void LSequenceSource::Sleep(uint32_t ms) {
  if (current_)
    current_->conformed->Sleep(ms);
  else
    LSoundSourceBase::Sleep(ms);
}
