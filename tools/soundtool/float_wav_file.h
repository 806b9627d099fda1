#pragma once

#include <cstdint>

#include "core/text/short_string.h"

// A minimal writer of 32-bit float WAV files for the tool: writes into a temporary file beside the
// target and renames it over the target when Finish succeeds, so a failed run leaves no half file.
// One thread.
class FloatWavFile {
 public:
  FloatWavFile() = default;
  FloatWavFile(const FloatWavFile&) = delete;
  FloatWavFile& operator=(const FloatWavFile&) = delete;
  // Removes the temporary file when Finish was not reached.
  ~FloatWavFile();

  // Creates the temporary file and writes a provisional header. False on failure.
  bool Open(const char* path, int32_t rateHz, uint8_t channels);
  // Appends `frames` interleaved frames. False on failure.
  bool Write(const float* samples, int64_t frames);
  // Writes the final header and renames the file into place. False on failure.
  bool Finish();

 private:
  bool WriteHeader();

  int fd_ = -1;
  LShortString path_;
  LShortString tempPath_;
  int32_t rateHz_ = 0;
  uint8_t channels_ = 0;
  uint64_t dataBytes_ = 0;
};
