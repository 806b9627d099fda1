#pragma once

#include <cstdint>

#include "core/text/containers.h"

// The bit stream under the FLAC frame decoder: file bytes are read into a linear buffer (in reads
// of up to kBufferBytes; after a restart the first read is kFirstReadBytes and each next one twice
// the last, so that a seek reads little more than the frames it decodes) and drawn from it eight
// bytes at a time into a 64-bit cache, from which fields, unary codes and whole runs of Rice-coded
// residuals are taken most significant bit first. Knows the file offset of every bit it holds, so
// the decoder can tell where a frame began and ended. Owned by the frame decoder; the descriptor
// belongs to the reader. One thread at a time.
class FlacBitStream {
 public:
  static constexpr uint64_t kBufferBytes = 65536;
  static constexpr uint64_t kFirstReadBytes = 32768;

  // Allocates the buffer; false when refused.
  [[nodiscard]] bool Allocate();

  // Drops everything held and continues at `offset` of `fd`. False for a negative offset or no
  // descriptor; the stream then holds nothing.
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
  int64_t Offset() const { return bufferOffset_ + int64_t(next_) - int64_t(cacheBits_ / 8); }

  // True when not a single further bit can be had.
  [[nodiscard]] bool AtEnd();

 private:
  // Tops the cache up to at least 57 bits, or to what the data still holds: whole bytes, the
  // bits below the valid ones left 0.
  void Fill() {
    if (end_ - next_ < 8)
      return FillSlowly();
    const uint8_t* p = buffer_.data + next_;
    const uint64_t word = uint64_t(p[0]) << 56 | uint64_t(p[1]) << 48 | uint64_t(p[2]) << 40 |
                          uint64_t(p[3]) << 32 | uint64_t(p[4]) << 24 | uint64_t(p[5]) << 16 |
                          uint64_t(p[6]) << 8 | uint64_t(p[7]);
    const uint32_t bytes = (64 - cacheBits_) / 8;
    if (bytes == 0)
      return;
    // The bytes taken, placed right below the valid bits; the rest of the word is cut off.
    cache_ |= (word >> (64 - 8 * bytes)) << (64 - 8 * bytes - cacheBits_);
    cacheBits_ += 8 * bytes;
    next_ += bytes;
  }
  // One Rice value the hard way: a unary run longer than the cache, or bits yet to be read.
  [[nodiscard]] bool ReadRiceSlowly(uint32_t parameter, uint64_t quotientLimit, int32_t* out);
  // Fill near the end of the buffer: reads the file on and takes bytes one at a time.
  void FillSlowly();
  void Consume(uint32_t count) {
    cache_ = count >= 64 ? 0 : cache_ << count;
    cacheBits_ -= count;
  }

  LArray<uint8_t> buffer_;
  uint64_t readBytes_ = kFirstReadBytes;  // the next read's size at most
  uint64_t next_ = 0;                     // the first byte not yet in the cache
  uint64_t end_ = 0;                      // bytes held in the buffer
  int fd_ = -1;
  int64_t bufferOffset_ = 0;  // file offset of the buffer's first byte
  bool fileEnded_ = true;
  // The next bits, left-aligned; the bits below the valid ones are always 0.
  uint64_t cache_ = 0;
  uint32_t cacheBits_ = 0;
};
