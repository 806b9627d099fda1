#include "audio/formats/flac/flac_bit_stream.h"

#include <unistd.h>

namespace {

constexpr uint32_t kWordBits = 32;
constexpr uint32_t kByteBits = 8;
constexpr uint32_t kCacheBits = 64;

}  // namespace

bool FlacBitStream::Allocate() {
  return reader_.Allocate(kRingBytes, kScratchBytes);
}

bool FlacBitStream::Restart(int fd, int64_t offset) {
  reader_.Reset();
  cache_ = 0;
  cacheBits_ = 0;
  fd_ = fd;
  fedOffset_ = offset;
  fileEnded_ = fd < 0 || offset < 0 || lseek(fd, off_t(offset), SEEK_SET) < 0;
  return !fileEnded_;
}

void FlacBitStream::Fill() {
  while (cacheBits_ <= kWordBits) {
    if (!fileEnded_ && reader_.StoredBytes() < kLowWaterBytes) {
      int64_t got = reader_.WriteFromFd(fd_, kRefillBytes);
      if (got <= 0)
        fileEnded_ = true;
      else
        fedOffset_ += got;
    }
    uint32_t word;
    if (reader_.ReadBits(&word, kWordBits)) {
      cache_ |= uint64_t(word) << (kCacheBits - kWordBits - cacheBits_);
      cacheBits_ += kWordBits;
      continue;
    }
    // Fewer than 32 bits are left in the whole file: take them a byte at a time.
    while (cacheBits_ <= kCacheBits - kByteBits && reader_.ReadBits(&word, kByteBits)) {
      cache_ |= uint64_t(word) << (kCacheBits - kByteBits - cacheBits_);
      cacheBits_ += kByteBits;
    }
    return;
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
    count += cacheBits_;
    Consume(cacheBits_);
    if (count > limit)
      return false;
    Fill();
    if (cacheBits_ == 0)
      return false;
  }
}

bool FlacBitStream::ReadRice(uint32_t parameter, int32_t* out, uint64_t count) {
  // Largest quotient whose value still fits in 32 bits.
  const uint64_t quotientLimit = uint64_t(0xFFFFFFFFu) >> parameter;
  uint64_t cache = cache_;
  uint32_t bits = cacheBits_;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t quotient = 0;
    while (cache == 0) {
      quotient += bits;
      cache_ = 0;
      cacheBits_ = 0;
      if (quotient > quotientLimit)
        return false;
      Fill();
      cache = cache_;
      bits = cacheBits_;
      if (bits == 0)
        return false;
    }
    const uint32_t leading = uint32_t(__builtin_clzll(cache));
    quotient += leading;
    cache <<= leading;
    cache <<= 1;
    bits -= leading + 1;
    if (quotient > quotientLimit) {
      cache_ = cache;
      cacheBits_ = bits;
      return false;
    }
    uint32_t low = 0;
    if (parameter != 0) {
      if (bits < parameter) {
        cache_ = cache;
        cacheBits_ = bits;
        Fill();
        cache = cache_;
        bits = cacheBits_;
        if (bits < parameter)
          return false;
      }
      low = uint32_t(cache >> (kCacheBits - parameter));
      cache <<= parameter;
      bits -= parameter;
    }
    const uint32_t folded = uint32_t(quotient) << parameter | low;
    out[i] = int32_t(folded >> 1) ^ -int32_t(folded & 1);
  }
  cache_ = cache;
  cacheBits_ = bits;
  return true;
}

int64_t FlacBitStream::Offset() const {
  const uint64_t heldBits = reader_.StoredBytes() * kByteBits + reader_.BitsLeft() + cacheBits_;
  return (fedOffset_ * int64_t(kByteBits) - int64_t(heldBits)) / int64_t(kByteBits);
}

bool FlacBitStream::SkipToByte() {
  const uint64_t heldBits = reader_.StoredBytes() * kByteBits + reader_.BitsLeft() + cacheBits_;
  const uint32_t partial = uint32_t(heldBits % kByteBits);
  uint32_t ignored;
  return ReadBits(partial, &ignored);
}

bool FlacBitStream::AtEnd() {
  if (cacheBits_ == 0)
    Fill();
  return cacheBits_ == 0;
}
