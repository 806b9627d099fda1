#pragma once

#include <cstdint>

#include "core/text/containers.h"

// Little-endian reading and writing of SWF record bodies. A body is read from the file whole
// (SwfBytes) and then taken apart with a cursor, so that a record always ends where its length
// says, whatever its fields hold.

// An owned block of bytes.
struct SwfBytes {
  LArray<uint8_t> data;
  uint64_t size = 0;

  // Reads exactly `count` bytes from `fd`; false on a short read or a refused allocation.
  [[nodiscard]] bool ReadFrom(int fd, uint64_t count);
  // Copies `count` bytes from `source`; false when the allocation was refused.
  [[nodiscard]] bool CopyFrom(const uint8_t* source, uint64_t count);
};

// Reads fields from a block; every read fails (false) once the block has too few bytes left.
class SwfCursor {
 public:
  SwfCursor(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  explicit SwfCursor(const SwfBytes& bytes) : SwfCursor(bytes.data.data, bytes.size) {}

  [[nodiscard]] bool U8(uint8_t* out);
  [[nodiscard]] bool U16(uint16_t* out);
  [[nodiscard]] bool U32(uint32_t* out);
  // Copies the next `count` bytes into `out`.
  [[nodiscard]] bool Take(uint64_t count, SwfBytes* out);
  // Copies every byte left into `out`.
  [[nodiscard]] bool TakeRest(SwfBytes* out) { return Take(Remaining(), out); }
  uint64_t Remaining() const { return size_ - position_; }

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t position_ = 0;
};

// Writes fields to a descriptor and counts the bytes that were written.
class SwfWriter {
 public:
  explicit SwfWriter(int fd) : fd_(fd) {}

  void U8(uint8_t value) { Put(&value, 1); }
  void U16(uint16_t value);
  void U32(uint32_t value);
  void Put(const uint8_t* bytes, uint64_t count);
  void Put(const SwfBytes& bytes) { Put(bytes.data.data, bytes.size); }
  // Bytes written so far; nothing more is written after a failed write.
  uint64_t Count() const { return count_; }

 private:
  int fd_;
  uint64_t count_ = 0;
  bool failed_ = false;
};
