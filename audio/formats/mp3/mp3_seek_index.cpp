/*
 * Keeps a sparse map from frame numbers to byte offsets whose size is bounded by doubling the
 * granularity. Allocate picks a starting granularity, Add coarsens or grows the array as frames
 * arrive, and Find walks down from the wanted entry. Entries from count_ up to capacity_ are
 * always empty, which lets Grow raise count_ without clearing anything.
 */
#include "audio/formats/mp3/mp3_seek_index.h"

#include <new>
#include <utility>

#include "core/memory/memory.h"

namespace {

std::unique_ptr<Mp3SeekIndex::Entry[]> NewEntries(int64_t count) {
  if (count <= 0 || !IsAllocationAllowed(uint64_t(count) * sizeof(Mp3SeekIndex::Entry)))
    return nullptr;
  // The member initializers of Entry mark each new element as kEmpty.
  return std::unique_ptr<Mp3SeekIndex::Entry[]>(new (std::nothrow)
                                                    Mp3SeekIndex::Entry[size_t(count)]);
}

}  // namespace

void Mp3SeekIndex::Clear() {
  entries_.reset();
  count_ = capacity_ = 0;
  granularity_ = 1;
  highest_ = -1;
}

void Mp3SeekIndex::Allocate(int64_t frames) {
  Clear();
  if (frames < 1)
    frames = 1;
  // For 20000000 frames the granularity goes 1, 2, 4, where 5000000 entries fit. A frame count
  // that was too low is made good by Coarsen in Add.
  while ((frames + granularity_ - 1) / granularity_ > kMaxEntries)
    granularity_ *= 2;
  // The entries are made as frames are added: opening a long file then costs no time, and a
  // stream that is only read from the start never holds more than it passed.
}

void Mp3SeekIndex::Coarsen() {
  // Working upwards in place is possible because entry e reads only 2e and 2e + 1, which have not
  // been overwritten yet. With 5 entries, 0 takes 0 or 1, 1 takes 2 or 3, 2 takes 4, and the rest
  // become empty.
  for (int64_t e = 0; e < count_; ++e) {
    // Entry e of the coarser index takes the first filled one of the two it replaces.
    Entry first = entries_[2 * e < count_ ? 2 * e : count_ - 1];
    Entry second = 2 * e + 1 < count_ ? entries_[2 * e + 1] : Entry();
    entries_[e] = 2 * e < count_ && first.frame != kEmpty ? first : second;
  }
  const int64_t kept = (count_ + 1) / 2;
  for (int64_t e = kept; e < count_; ++e)
    entries_[e] = Entry();
  count_ = kept;
  granularity_ *= 2;
  highest_ = highest_ < 0 ? -1 : highest_ / 2;
}

bool Mp3SeekIndex::Grow(int64_t entry) {
  // Room for twice the entry number keeps reallocations rare; entry 0 would get none, hence the
  // minimum of entry + 1.
  int64_t count = 2 * entry;
  if (count <= entry)
    count = entry + 1;
  if (count <= capacity_) {
    count_ = count;
    return true;
  }
  int64_t capacity = 2 * capacity_ > count ? 2 * capacity_ : count;
  // Add has brought `entry` below kMaxEntries, so the capped array still has room for it.
  if (capacity > kMaxEntries)
    capacity = kMaxEntries;
  std::unique_ptr<Entry[]> grown = NewEntries(capacity);
  if (!grown) {
    // This also sets the granularity back to 1, so later frames start a fresh index.
    Clear();
    return false;
  }
  for (int64_t e = 0; e < count_; ++e)
    grown[e] = entries_[e];
  entries_ = std::move(grown);
  capacity_ = capacity;
  count_ = count < capacity ? count : capacity;
  return true;
}

bool Mp3SeekIndex::Add(int64_t frame, int64_t offset) {
  if (frame < 0)
    return false;
  int64_t entry = frame / granularity_;
  while (entry >= kMaxEntries) {
    Coarsen();
    entry = frame / granularity_;
  }
  if (entry >= count_ && !Grow(entry))
    return false;
  Entry& e = entries_[entry];
  if (e.frame != kEmpty)
    return false;
  e.frame = uint64_t(frame);
  e.offset = uint64_t(offset);
  if (entry > highest_)
    highest_ = entry;
  return true;
}

bool Mp3SeekIndex::Find(int64_t frame, Entry* entry) const {
  if (frame < 0 || count_ == 0)
    return false;
  int64_t e = frame / granularity_;
  if (e > highest_)
    e = highest_;
  // An entry may hold a frame later than the one asked for: with granularity 4, entry 2 may hold
  // frame 10 when 9 is wanted, and the search then moves on to entry 1.
  for (; e >= 0; --e) {
    if (entries_[e].frame != kEmpty && int64_t(entries_[e].frame) <= frame) {
      *entry = entries_[e];
      return true;
    }
  }
  return false;
}
