#pragma once

// Packs fields most significant bit first into bytes, for hand-built bit streams in tests (not
// part of the library).

#include <cstdint>
#include <vector>

namespace tarvel::test {

class MsbBitWriter {
 public:
  // Appends the low `bits` bits of `value`, the highest first.
  void Put(uint64_t value, int32_t bits) {
    for (int32_t i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0)
        bytes_.push_back(0);
      if ((value >> i) & 1)
        bytes_.back() |= uint8_t(0x80 >> (used_ % 8));
      ++used_;
    }
  }
  // The bytes so far; unused bits of the last one are 0.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int64_t used_ = 0;
};

}  // namespace tarvel::test
