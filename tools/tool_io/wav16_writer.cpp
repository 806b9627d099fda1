/*
 * Writes a 44-byte WAV header followed by 16-bit samples through one stdio file. Open writes the
 * header with the sizes known so far, Write appends and counts bytes, and Close goes back to write
 * the header again with the final count.
 */
#include "tools/tool_io/wav16_writer.h"

#include <cstring>

namespace {

// Lowest byte first, whatever the machine's order: 44100 (0xAC44) in four bytes becomes 44 AC 00
// 00.
void PutLe(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[i] = uint8_t(value >> (8 * i));
}

}  // namespace

Wav16Writer::~Wav16Writer() {
  if (file_)
    fclose(file_);
}

bool Wav16Writer::Open(const char* path, int rateHz, int channels) {
  file_ = fopen(path, "wb");
  rateHz_ = rateHz;
  channels_ = channels;
  return file_ && WriteHeader();
}

bool Wav16Writer::WriteHeader() {
  uint8_t header[44];
  memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the samples, so 1000 data
  // bytes give 1036.
  PutLe(header + 4, 36 + dataBytes_, 4);
  memcpy(header + 8, "WAVEfmt ", 8);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);
  PutLe(header + 22, uint32_t(channels_), 2);
  PutLe(header + 24, uint32_t(rateHz_), 4);
  PutLe(header + 28, uint32_t(rateHz_ * channels_ * 2), 4);
  PutLe(header + 32, uint32_t(channels_ * 2), 2);
  PutLe(header + 34, 16, 2);
  memcpy(header + 36, "data", 4);
  PutLe(header + 40, dataBytes_, 4);
  // The file position is left at byte 44, where the first Write after Open must start.
  return fseek(file_, 0, SEEK_SET) == 0 && fwrite(header, 1, sizeof header, file_) == sizeof header;
}

bool Wav16Writer::Write(const int16_t* samples, size_t frames) {
  const size_t count = frames * size_t(channels_);
  if (!file_ || fwrite(samples, sizeof(int16_t), count, file_) != count) {
    failed_ = true;
    return false;
  }
  dataBytes_ += uint32_t(count * sizeof(int16_t));
  return true;
}

bool Wav16Writer::Close() {
  if (!file_)
    return false;
  bool ok = !failed_ && WriteHeader();
  // fclose stands first so that the file is closed even after an earlier failure; its result
  // counts because buffered samples may reach the disk only here.
  ok = fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}
