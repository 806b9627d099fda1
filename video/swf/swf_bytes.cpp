/*
 * Reads and writes little-endian fields and blocks of bytes. A block is filled from a descriptor
 * or from memory, a cursor then takes fields from it by moving a position forward, and a writer
 * sends fields out through Put, which keeps the count and the failure state.
 */
#include "video/swf/swf_bytes.h"

#include <cstring>

#include "core/files/fd_io.h"

bool SwfBytes::ReadFrom(int fd, uint64_t count) {
  // Cleared first, so a failure below leaves a block that counts as empty.
  size = 0;
  if (count == 0) {
    data.Reset();
    return true;
  }
  if (fd < 0 || !data.Allocate(count))
    return false;
  if (ReadFully(fd, data.data, count) != int64_t(count))
    return false;
  size = count;
  return true;
}

bool SwfBytes::CopyFrom(const uint8_t* source, uint64_t count) {
  size = 0;
  if (count == 0) {
    data.Reset();
    return true;
  }
  if (!data.Allocate(count))
    return false;
  memcpy(data.data, source, count);
  size = count;
  return true;
}

bool SwfCursor::U8(uint8_t* out) {
  if (Remaining() < 1)
    return false;
  *out = data_[position_++];
  return true;
}

bool SwfCursor::U16(uint16_t* out) {
  if (Remaining() < 2)
    return false;
  *out = uint16_t(data_[position_] | data_[position_ + 1] << 8);
  position_ += 2;
  return true;
}

bool SwfCursor::U32(uint32_t* out) {
  if (Remaining() < 4)
    return false;
  // Each byte is widened before its shift, since p[3] << 24 in int could reach the sign bit.
  const uint8_t* p = data_ + position_;
  *out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  position_ += 4;
  return true;
}

bool SwfCursor::Take(uint64_t count, SwfBytes* out) {
  if (Remaining() < count || !out->CopyFrom(data_ + position_, count))
    return false;
  position_ += count;
  return true;
}

void SwfWriter::U16(uint16_t value) {
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  Put(bytes, 2);
}

void SwfWriter::U32(uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                            uint8_t(value >> 24)};
  Put(bytes, 4);
}

void SwfWriter::Put(const uint8_t* bytes, uint64_t count) {
  if (failed_ || count == 0)
    return;
  if (fd_ < 0 || !WriteFully(fd_, bytes, count)) {
    // Later puts then do nothing, and the count leaves out this one even if part of it reached the
    // descriptor.
    failed_ = true;
    return;
  }
  count_ += count;
}
