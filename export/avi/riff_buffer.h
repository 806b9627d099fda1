#pragma once

#include <cstdint>
#include <vector>

// Bytes of RIFF chunks built in memory before they go to the file: little-endian numbers and
// four-character codes. Used by one writer at a time.
class RiffBuffer {
 public:
  void Put8(uint32_t value) { bytes_.push_back(uint8_t(value)); }
  void Put16(uint32_t value);
  void Put32(uint32_t value);
  void Put64(uint64_t value);
  // Four ASCII characters, e.g. "RIFF".
  void PutCode(const char* code);
  void PutBytes(const uint8_t* bytes, uint64_t length);
  void PutZeros(uint64_t count);

  const uint8_t* Data() const { return bytes_.data(); }
  uint64_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};
