/*
 * Builds numbers by halves: each wider Put writes its low half first through the next narrower
 * one, down to Put8, whose cast keeps just the low byte, so nothing needs masking.
 */
#include "export/avi/riff_buffer.h"

void RiffBuffer::Put16(uint32_t value) {
  Put8(value);
  Put8(value >> 8);
}

void RiffBuffer::Put32(uint32_t value) {
  Put16(value);
  Put16(value >> 16);
}

void RiffBuffer::Put64(uint64_t value) {
  Put32(uint32_t(value));
  Put32(uint32_t(value >> 32));
}

void RiffBuffer::PutCode(const char* code) {
  bytes_.insert(bytes_.end(), code, code + 4);
}

void RiffBuffer::PutBytes(const uint8_t* bytes, uint64_t length) {
  if (length > 0)
    bytes_.insert(bytes_.end(), bytes, bytes + length);
}

void RiffBuffer::PutZeros(uint64_t count) {
  bytes_.insert(bytes_.end(), count, 0);
}
