#pragma once

#include <cstdint>

// Reads a bit stream most significant bit first, as the FLAC decoder does. Bytes arrive from a
// file descriptor into a ring buffer (WriteFromFd); ReadBits draws them into a 32-byte window and
// takes bits from it. Owned by its decoder and used by one thread at a time.
class BitReader {
 public:
  BitReader() = default;
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;
  ~BitReader();

  // Allocates the ring (it holds up to ringBytes - 1 unread bytes) and the scratch buffer that
  // WriteFromFd reads into, through the allocation guard; false when either is refused. Drops
  // what the reader held.
  [[nodiscard]] bool Allocate(uint64_t ringBytes, uint64_t scratchBytes);

  // Reads up to `count` bytes from `fd` with one read and appends the bytes actually read to the
  // ring. The count is cut to the scratch size and to the room left in the ring. Returns the
  // number of bytes appended (0 at end of file), or -1 on a read error or without a descriptor.
  int64_t WriteFromFd(int fd, uint64_t count);

  // Delivers the next `bitCount` bits (0..32) in the low bits of `value`. False, with `value` 0,
  // for a count above 32 or when fewer bits are stored than asked; the bits stay unread then.
  [[nodiscard]] bool ReadBits(uint32_t* value, uint32_t bitCount);

  // Drops everything stored: the ring and the window are emptied.
  void Reset();

  // Bytes in the ring that have not yet been drawn into the window.
  uint64_t StoredBytes() const;
  // Bits in the window not yet read.
  uint32_t BitsLeft() const { return bitsLeft_; }

 private:
  static constexpr uint32_t kWindowBytes = 32;
  static constexpr uint32_t kWindowBits = kWindowBytes * 8;
  static constexpr uint32_t kMaxBitsPerRead = 32;

  // Keeps the unread bytes of the window and appends what the ring holds behind them, up to a
  // full window. The window's bytes always end at its last byte, so the next bit is at
  // kWindowBits - bitsLeft_. False when the ring is empty.
  [[nodiscard]] bool Refill();

  uint8_t* scratch_ = nullptr;
  uint64_t scratchSize_ = 0;
  uint64_t ringSize_ = 0;
  uint8_t* ring_ = nullptr;
  uint64_t readPosition_ = 0;
  uint64_t writePosition_ = 0;
  uint8_t window_[kWindowBytes] = {};
  // 0..256: a full window is 256, never confused with an empty one.
  uint32_t bitsLeft_ = 0;
};
