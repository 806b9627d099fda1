#pragma once

#include <cstddef>
#include <cstdint>

namespace imageio {

// Little-endian reads from a byte range that answer 0 past its end, so that a parser checks the
// range once (with Has) and never reads outside it. Plain value, any thread.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Whether `count` bytes from `offset` lie inside the range (64-bit sums, no wrap-around).
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  uint8_t U8(uint64_t offset) const { return Has(offset, 1) ? data_[offset] : 0; }
  uint16_t U16(uint64_t offset) const {
    return Has(offset, 2) ? static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8) : 0;
  }
  uint32_t U32(uint64_t offset) const {
    if (!Has(offset, 4))
      return 0;
    return uint32_t{data_[offset]} | uint32_t{data_[offset + 1]} << 8 |
           uint32_t{data_[offset + 2]} << 16 | uint32_t{data_[offset + 3]} << 24;
  }
  int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }

  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace imageio
