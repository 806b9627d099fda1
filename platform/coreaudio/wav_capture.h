#pragma once

#include <cstdint>
#include <string>

namespace coreaudio {

// Writes what a virtual output device plays into a WAV file: 32-bit signed integer PCM, the
// device's channel count and the client's rate. The header is rewritten with the final sizes by
// Close. Owned by one output unit; Write runs on its render thread and does not allocate.
class WavCapture {
 public:
  WavCapture() = default;
  WavCapture(const WavCapture&) = delete;
  WavCapture& operator=(const WavCapture&) = delete;
  ~WavCapture();

  // Creates (or truncates) the file; false when it cannot.
  [[nodiscard]] bool Open(const std::string& path, uint32_t rateHz, uint32_t channels);
  // Appends `frames` interleaved frames. Stops writing once the file cannot take more.
  void Write(const int32_t* samples, uint32_t frames);
  // Completes the header and closes the file.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  [[nodiscard]] bool WriteHeader();

  int fd_ = -1;
  uint32_t rateHz_ = 0;
  uint32_t channels_ = 0;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace coreaudio
