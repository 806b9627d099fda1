#pragma once

#include <cstdint>

#include "core/memory/bit_reader.h"

// The bit stream under the FLAC frame decoder: file bytes flow through the BitReader's ring (kept
// topped up from the descriptor in refills of up to 32767 bytes) into a 64-bit cache, from which
// fields, unary codes and whole runs of Rice-coded residuals are taken most significant bit first.
// Knows the file offset of every bit it holds, so the decoder can tell where a frame began and
// ended. Owned by the frame decoder; the descriptor belongs to the reader. One thread at a time.
class FlacBitStream {
 public:
  static constexpr uint64_t kRingBytes = 65536;
  static constexpr uint64_t kScratchBytes = 65535;
  static constexpr uint64_t kRefillBytes = 32767;

  // Allocates the ring and scratch buffers; false when refused.
  [[nodiscard]] bool Allocate();

  // Drops everything held and continues at `offset` of `fd` (the descriptor is moved there).
  // False when the descriptor cannot be moved; the stream then holds nothing.
  [[nodiscard]] bool Restart(int fd, int64_t offset);

  // The next `count` bits (0..32). False, with nothing consumed, when the data ends first.
  [[nodiscard]] bool ReadBits(uint32_t count, uint32_t* value) {
    if (cacheBits_ < count && (Fill(), cacheBits_ < count))
      return false;
    *value = count == 0 ? 0 : uint32_t(cache_ >> (64 - count));
    Consume(count);
    return true;
  }

  // A two's-complement value of `count` bits (1..33), sign-extended.
  [[nodiscard]] bool ReadSigned(uint32_t count, int64_t* value);

  // Counts the 0 bits before the next 1 bit and consumes both. False when the data ends first or
  // more than `limit` zeros come.
  [[nodiscard]] bool ReadUnary(uint64_t limit, uint32_t* zeros);

  // `count` Rice-coded values with parameter `parameter` (0..30), each a unary quotient and
  // `parameter` low bits, folded back to signed values. False when the data ends or a value does
  // not fit in 32 bits.
  [[nodiscard]] bool ReadRice(uint32_t parameter, int32_t* out, uint64_t count);

  // Skips to the next byte boundary of the file.
  [[nodiscard]] bool SkipToByte();

  // File offset of the next bit to read, in whole bytes (rounded down).
  int64_t Offset() const;

  // True when not a single further bit can be had.
  [[nodiscard]] bool AtEnd();

 private:
  static constexpr uint64_t kLowWaterBytes = 4096;

  // Moves bits from the ring into the cache until it holds more than 32 bits or the data ends;
  // tops the ring up from the file when it runs low.
  void Fill();
  void Consume(uint32_t count) {
    cache_ = count >= 64 ? 0 : cache_ << count;
    cacheBits_ -= count;
  }

  BitReader reader_;
  int fd_ = -1;
  int64_t fedOffset_ = 0;  // file offset of the first byte not yet in the ring
  bool fileEnded_ = true;
  // The next bits, left-aligned; the bits below the valid ones are always 0.
  uint64_t cache_ = 0;
  uint32_t cacheBits_ = 0;
};
