/*
 * Builds boxes by appending to one byte vector, each wider number being split into smaller puts
 * down to Put8, which keeps the low byte. A caller holds on to the offset BeginBox returned,
 * appends the content with any nested boxes, and then gives that offset to EndBox.
 */
#include "export/mp4/mp4_box_buffer.h"

#include <cstring>

void Mp4BoxBuffer::Put16(uint32_t value) {
  Put8(value >> 8);
  Put8(value);
}

void Mp4BoxBuffer::Put24(uint32_t value) {
  Put8(value >> 16);
  Put16(value);
}

void Mp4BoxBuffer::Put32(uint32_t value) {
  Put16(value >> 16);
  Put16(value);
}

void Mp4BoxBuffer::Put64(uint64_t value) {
  Put32(uint32_t(value >> 32));
  Put32(uint32_t(value));
}

void Mp4BoxBuffer::PutCode(const char* code) {
  PutBytes(reinterpret_cast<const uint8_t*>(code), 4);
}

// `bytes` must not point into this buffer, since the insert may move its storage.
void Mp4BoxBuffer::PutBytes(const uint8_t* bytes, uint64_t length) {
  if (length > 0)
    bytes_.insert(bytes_.end(), bytes, bytes + length);
}

void Mp4BoxBuffer::PutZeros(uint64_t count) {
  bytes_.resize(bytes_.size() + count, 0);
}

size_t Mp4BoxBuffer::BeginBox(const char* code) {
  const size_t start = bytes_.size();
  Put32(0);
  PutCode(code);
  return start;
}

size_t Mp4BoxBuffer::BeginFullBox(const char* code, uint32_t version, uint32_t flags) {
  const size_t start = BeginBox(code);
  Put8(version);
  Put24(flags);
  return start;
}

// The size counts the header too, so an empty box gets 8.
void Mp4BoxBuffer::EndBox(size_t start) {
  Patch32(start, uint32_t(bytes_.size() - start));
}

// All four bytes must have been written before; `at` is not checked.
void Mp4BoxBuffer::Patch32(size_t at, uint32_t value) {
  bytes_[at] = uint8_t(value >> 24);
  bytes_[at + 1] = uint8_t(value >> 16);
  bytes_[at + 2] = uint8_t(value >> 8);
  bytes_[at + 3] = uint8_t(value);
}
