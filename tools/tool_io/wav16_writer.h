#pragma once

#include <cstdint>
#include <cstdio>

// A 16-bit PCM WAV file written by one of our decoder tools: the header is written at open and
// given its sizes at Close.
class Wav16Writer {
 public:
  Wav16Writer() = default;
  Wav16Writer(const Wav16Writer&) = delete;
  Wav16Writer& operator=(const Wav16Writer&) = delete;
  ~Wav16Writer();

  bool Open(const char* path, int rateHz, int channels);
  bool IsOpen() const { return file_ != nullptr; }
  // Appends `frames` interleaved frames of native-order samples.
  bool Write(const int16_t* samples, size_t frames);
  // Writes the final sizes and closes the file; false when any write failed.
  bool Close();

 private:
  bool WriteHeader();

  FILE* file_ = nullptr;
  int rateHz_ = 0;
  int channels_ = 0;
  uint32_t dataBytes_ = 0;
  bool failed_ = false;
};
