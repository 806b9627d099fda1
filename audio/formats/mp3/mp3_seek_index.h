#pragma once

#include <cstdint>
#include <memory>

// Where frames of a variable-bit-rate MP3 stream begin: entry e holds the first frame met among
// frames e x granularity .. (e + 1) x granularity - 1 with its byte offset. The array grows through
// the allocation guard; when the guard refuses, the index empties itself and starts again. Owned
// by one reader; one thread at a time.
class Mp3SeekIndex {
 public:
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  // Entries kept at most; longer streams get a coarser granularity.
  static constexpr int64_t kMaxEntries = 7456540;

  struct Entry {
    uint64_t frame = kEmpty;
    uint64_t offset = 0;
  };

  Mp3SeekIndex() = default;
  Mp3SeekIndex(const Mp3SeekIndex&) = delete;
  Mp3SeekIndex& operator=(const Mp3SeekIndex&) = delete;

  // Empties the index and chooses its granularity for a stream of about `frames` frames; the
  // entries themselves are made as frames are added.
  void Allocate(int64_t frames);

  // Records that `frame` begins at `offset`. Returns true when the frame filled an empty entry,
  // false when its entry was already filled or could not be made.
  [[nodiscard]] bool Add(int64_t frame, int64_t offset);

  // The filled entry with the highest frame at or below `frame`; false when there is none.
  [[nodiscard]] bool Find(int64_t frame, Entry* entry) const;

  int64_t Count() const { return count_; }
  int64_t Granularity() const { return granularity_; }

 private:
  // Makes room for entry `entry`; false (and the index emptied) when the guard refuses.
  [[nodiscard]] bool Grow(int64_t entry);
  // Halves the entries by doubling the granularity.
  void Coarsen();
  void Clear();

  std::unique_ptr<Entry[]> entries_;
  int64_t count_ = 0;
  int64_t capacity_ = 0;
  int64_t granularity_ = 1;
  int64_t highest_ = -1;
};
