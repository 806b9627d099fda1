/*
 * Turns file bytes into bits in two stages: FillSlowly moves unread bytes to the front of the
 * buffer and reads the file on behind them, then whole bytes go from there into the 64-bit cache.
 * The readers draw on the cache and refill it when it runs short, so a field or zero run may
 * straddle refills and file reads. Restart must succeed before file data can be had. A failed
 * unary or Rice read does not give back the bits it consumed.
 */
#include "audio/formats/flac/flac_bit_stream.h"

#include <algorithm>
#include <cstring>

#include "audio/formats/format_bytes.h"

namespace {

constexpr uint32_t kWordBits = 32;
constexpr uint32_t kByteBits = 8;
constexpr uint32_t kCacheBits = 64;

}  // namespace

bool FlacBitStream::Allocate() {
  return buffer_.Allocate(kBufferBytes);
}

bool FlacBitStream::Restart(int fd, int64_t offset) {
  next_ = 0;
  end_ = 0;
  cache_ = 0;
  cacheBits_ = 0;
  fd_ = fd;
  bufferOffset_ = offset;
  readBytes_ = kFirstReadBytes;
  // With this set and the buffer empty, refills find nothing, so reads fail without touching the
  // descriptor.
  fileEnded_ = fd < 0 || offset < 0 || !buffer_.data;
  return !fileEnded_;
}

void FlacBitStream::FillSlowly() {
  if (!fileEnded_) {
    // Keep the bytes not yet drawn and read on behind them.
    const uint64_t kept = end_ - next_;
    memmove(buffer_.data, buffer_.data + next_, kept);
    // next_ drops to 0 by the same amount, so Offset() stays unchanged.
    bufferOffset_ += int64_t(next_);
    next_ = 0;
    end_ = kept;
    const uint64_t want = std::min(kBufferBytes - kept, readBytes_);
    readBytes_ = std::min(2 * readBytes_, kBufferBytes);
    const uint64_t got = ReadAt(fd_, bufferOffset_ + int64_t(kept), buffer_.data + kept, want);
    if (got == 0)
      fileEnded_ = true;
    end_ += got;
    // Fill calls this only with fewer than 8 bytes left, so with 8 or more it takes its word-wide
    // path and cannot bounce back.
    if (end_ - next_ >= 8)
      return Fill();
  }
  while (cacheBits_ <= kCacheBits - kByteBits && next_ < end_) {
    cache_ |= uint64_t(buffer_.data[next_++]) << (kCacheBits - kByteBits - cacheBits_);
    cacheBits_ += kByteBits;
  }
}

bool FlacBitStream::ReadSigned(uint32_t count, int64_t* value) {
  uint64_t raw;
  if (count > kWordBits) {
    uint32_t high;
    uint32_t low;
    if (count > kWordBits + 1 || !ReadBits(1, &high) || !ReadBits(kWordBits, &low))
      return false;
    raw = uint64_t(high) << kWordBits | low;
  } else {
    uint32_t bits;
    // A count of 0 would make the sign extension below shift by 64, which is undefined. With count
    // 5, the bits 11110 are 30; shifted to the top and arithmetically back they give -2.
    if (count == 0 || !ReadBits(count, &bits))
      return false;
    raw = bits;
  }
  *value = int64_t(raw << (kCacheBits - count)) >> (kCacheBits - count);
  return true;
}

bool FlacBitStream::ReadUnary(uint64_t limit, uint32_t* zeros) {
  uint64_t count = 0;
  for (;;) {
    if (cache_ != 0) {
      const uint32_t leading = uint32_t(__builtin_clzll(cache_));
      count += leading;
      Consume(leading + 1);
      if (count > limit)
        return false;
      *zeros = uint32_t(count);
      return true;
    }
    // Bits below the valid ones are 0, so a zero cache means that all cacheBits_ bits belong to
    // the run.
    count += cacheBits_;
    Consume(cacheBits_);
    if (count > limit)
      return false;
    Fill();
    if (cacheBits_ == 0)
      return false;
  }
}

bool FlacBitStream::ReadRiceSlowly(uint32_t parameter, uint64_t quotientLimit, int32_t* out) {
  uint64_t quotient = 0;
  while (cache_ == 0) {
    quotient += cacheBits_;
    Consume(cacheBits_);
    if (quotient > quotientLimit)
      return false;
    Fill();
    if (cacheBits_ == 0)
      return false;
  }
  const uint32_t leading = uint32_t(__builtin_clzll(cache_));
  quotient += leading;
  Consume(leading + 1);
  if (quotient > quotientLimit)
    return false;
  uint32_t low = 0;
  if (!ReadBits(parameter, &low))
    return false;
  const uint32_t folded = uint32_t(quotient) << parameter | low;
  *out = int32_t(folded >> 1) ^ -int32_t(folded & 1);
  return true;
}

bool FlacBitStream::ReadRice(uint32_t parameter, int32_t* out, uint64_t count) {
  // Largest quotient whose value still fits in 32 bits.
  const uint64_t quotientLimit = uint64_t(0xFFFFFFFFu) >> parameter;
  const uint32_t stopBit = 1u << parameter;
  // Fill and ReadRiceSlowly work on the members, so these copies are written back before such a
  // call and reloaded after it.
  uint64_t cache = cache_;
  uint32_t bits = cacheBits_;
  for (uint64_t i = 0; i < count; ++i) {
    if (bits < kWordBits) {
      cache_ = cache;
      cacheBits_ = bits;
      Fill();
      cache = cache_;
      bits = cacheBits_;
    }
    // A value whose unary zeros, stop bit and low bits all lie in the cache takes no branch: the
    // stop bit and the low bits come out together and the stop bit is cleared again.
    const uint32_t leading = uint32_t(__builtin_clzll(cache | 1));
    const uint32_t used = leading + 1 + parameter;
    if (cache == 0 || used > bits || leading > quotientLimit) {
      cache_ = cache;
      cacheBits_ = bits;
      if (!ReadRiceSlowly(parameter, quotientLimit, out + i))
        return false;
      cache = cache_;
      bits = cacheBits_;
      continue;
    }
    const uint32_t stopAndLow = uint32_t((cache << leading) >> (kCacheBits - 1 - parameter));
    // With parameter 2, the bits 00101 give leading 2 and stopAndLow 5; clearing the stop bit
    // leaves 1, so folded is 8 + 1 = 9 and the value -5.
    const uint32_t folded = (leading << parameter) + (stopAndLow ^ stopBit);
    out[i] = int32_t(folded >> 1) ^ -int32_t(folded & 1);
    // used can reach 64, and a single shift by 64 is undefined, hence two steps.
    cache = (cache << (used - 1)) << 1;
    bits -= used;
  }
  cache_ = cache;
  cacheBits_ = bits;
  return true;
}

bool FlacBitStream::SkipToByte() {
  // The cache holds whole bytes from the buffer, so the bits left of the current byte are the
  // odd ones.
  uint32_t ignored;
  return ReadBits(cacheBits_ % kByteBits, &ignored);
}

bool FlacBitStream::AtEnd() {
  if (cacheBits_ == 0)
    Fill();
  return cacheBits_ == 0;
}
