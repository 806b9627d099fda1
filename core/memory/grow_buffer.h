#pragma once

#include <cstdint>

// A byte block held for a GrowBuffer: `size` is the number of bytes written to `data`. The block
// owns `data` (an array from NewArrayNoThrow) and frees it when it goes.
struct LByteBlock {
  uint8_t* data = nullptr;
  uint64_t size = 0;

  LByteBlock() = default;
  LByteBlock(const LByteBlock&) = delete;
  LByteBlock& operator=(const LByteBlock&) = delete;
  ~LByteBlock() { delete[] data; }
};

// A growable output stream of bytes written into a byte block that its owner keeps (the encoders
// write their files into one). `position` is where the next bytes go; the owner may set it back to
// patch bytes already written and forward again to the end, so the block's size (the highest byte
// ever written) can stay above it. `capacity` is the size of the block's allocation. Used by one
// thread at a time.
class GrowBuffer {
 public:
  LByteBlock* holder = nullptr;  // not owned
  uint64_t capacity = 0;
  uint64_t position = 0;

  GrowBuffer() = default;
  // Writes into `block` from its start; its allocation is taken to be its size.
  explicit GrowBuffer(LByteBlock* block) : holder(block), capacity(block ? block->size : 0) {}

  // Copies `count` bytes to the write position, first growing the block to the larger of 1.5 times
  // the capacity and what is needed. Returns `count`, or 0 when `bytes` or the holder is missing or
  // the block cannot grow (nothing is written then).
  uint64_t Append(const void* bytes, uint64_t count);

 private:
  [[nodiscard]] bool Grow(uint64_t needed);
};
