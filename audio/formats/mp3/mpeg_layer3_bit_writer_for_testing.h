#pragma once

// Test-only: writes bits most significant first into a byte vector, for building Layer III
// streams and Huffman code sequences in tests.

#include <cstdint>
#include <vector>

namespace tarvel::test {

class MpegLayer3BitWriter {
 public:
  void Write(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (bitCount_ % 8 == 0)
        bytes_.push_back(0);
      if ((value >> i) & 1)
        bytes_.back() |= uint8_t(0x80 >> (bitCount_ % 8));
      ++bitCount_;
    }
  }
  // Zero bits up to the next byte boundary.
  void Align() {
    while (bitCount_ % 8)
      Write(0, 1);
  }
  size_t BitCount() const { return bitCount_; }
  // The bytes written, with `padding` zero bytes after them.
  std::vector<uint8_t> Bytes(size_t padding = 0) const {
    std::vector<uint8_t> bytes = bytes_;
    bytes.resize(bytes.size() + padding, 0);
    return bytes;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t bitCount_ = 0;
};

}  // namespace tarvel::test
