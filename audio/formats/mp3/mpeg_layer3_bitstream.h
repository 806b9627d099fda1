#pragma once

#include <cstdint>
#include <cstring>

// Reads a byte buffer as a bit stream, most significant bit first, for the side information and the
// main data of Layer III frames. The caller guarantees kPaddingBytes readable bytes after the last
// byte it lets the reader reach, so peeks never check bounds. Used by one decoder on one thread.
class MpegLayer3BitStream {
 public:
  // Bytes a peek may read past the current position.
  static constexpr uint32_t kPaddingBytes = 8;

  MpegLayer3BitStream(const uint8_t* data, uint32_t bitPosition)
      : data_(data), position_(bitPosition) {}

  // The next 32 bits, first bit in the top bit, without consuming them.
  uint32_t Peek32() const {
    // One unaligned 8-byte load, byte-swapped to put the first byte on top.
    uint64_t word;
    std::memcpy(&word, data_ + (position_ >> 3), sizeof word);
    word = __builtin_bswap64(word);
    return uint32_t((word << (position_ & 7)) >> 32);
  }
  // The next 57 bits (at least), first bit in the top bit, the bits below them 0 or further data,
  // without consuming them.
  uint64_t Peek57() const {
    uint64_t word;
    std::memcpy(&word, data_ + (position_ >> 3), sizeof word);
    return __builtin_bswap64(word) << (position_ & 7);
  }
  // Consumes `count` bits (0..32) and returns them.
  uint32_t Read(uint32_t count) {
    if (count == 0)
      return 0;
    uint32_t value = Peek32() >> (32 - count);
    position_ += count;
    return value;
  }
  uint32_t ReadBit() { return Read(1); }
  void Skip(uint32_t count) { position_ += count; }

  uint32_t Position() const { return position_; }
  void SetPosition(uint32_t bitPosition) { position_ = bitPosition; }

 private:
  const uint8_t* data_;
  uint32_t position_;
};
