#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes of ISO base media boxes built in memory before they go to the file: big-endian numbers,
// four-character codes, and boxes whose size is patched once their content is known. Used by one
// writer at a time.
class Mp4BoxBuffer {
 public:
  void Put8(uint32_t value) { bytes_.push_back(uint8_t(value)); }
  void Put16(uint32_t value);
  void Put24(uint32_t value);
  void Put32(uint32_t value);
  void Put64(uint64_t value);
  // Four ASCII characters, e.g. "moov".
  void PutCode(const char* code);
  void PutBytes(const uint8_t* bytes, uint64_t length);
  void PutZeros(uint64_t count);

  // Starts a box of type `code` with a size of 0; returns where it starts, for EndBox.
  size_t BeginBox(const char* code);
  // Starts a full box: BeginBox, then the version byte and 24 bits of flags.
  size_t BeginFullBox(const char* code, uint32_t version, uint32_t flags);
  // Patches the size of the box that starts at `start` to reach the current end.
  void EndBox(size_t start);
  // Overwrites the 32-bit number at `at`.
  void Patch32(size_t at, uint32_t value);

  const uint8_t* Data() const { return bytes_.data(); }
  size_t Size() const { return bytes_.size(); }
  void Clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};
