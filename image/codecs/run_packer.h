#pragma once

#include <cstdint>
#include <vector>

// The run-length code of PCX rows: runs of one byte value up to 63 long are written as the byte
// 0xC0 | length followed by the value; a single value below 192 is written alone. The packer
// writes into an output buffer of fixed capacity, which the caller sizes for the worst case (two
// bytes per byte fed). One thread.
class RunPacker {
 public:
  // Replaces the output by an empty buffer of `capacity` bytes and forgets any open run.
  void Reset(uint64_t capacity);
  // Feeds one byte.
  void Put(uint8_t value);
  // Writes the open run, if any, and closes it.
  void Flush();

  const uint8_t* Data() const { return output_.data(); }
  // Bytes written so far.
  uint64_t Length() const { return length_; }
  // Bytes fed since the reset.
  uint64_t FedCount() const { return fed_; }

 private:
  static constexpr uint8_t kMaxRun = 63;

  void Write(uint8_t byte);

  std::vector<uint8_t> output_;
  uint64_t length_ = 0;
  uint64_t fed_ = 0;
  uint8_t runValue_ = 0;
  uint8_t runLength_ = 0;  // 0: no open run
};
