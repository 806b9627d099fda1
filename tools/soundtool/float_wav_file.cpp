/*
 * Writes a 32-bit float WAV under a temporary name beside the target, which appears there only
 * once complete. Open writes a header for zero bytes of data, Write appends samples and counts
 * their bytes, and Finish rewrites the header with the total before renaming. An object destroyed
 * without Finish removes its temporary file.
 */
#include "tools/soundtool/float_wav_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "core/files/fd_io.h"

namespace {

constexpr uint32_t kHeaderBytes = 46;
// The 16 basic bytes plus a 2-byte extension size, written as 0.
constexpr uint32_t kFmtBytes = 18;
constexpr uint16_t kFloatTag = 3;
constexpr uint16_t kFloatBits = 32;
constexpr uint32_t kBytesPerSample = 4;
// The largest data chunk whose RIFF size still fits 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Samples are written as the machine holds them, which is the file's byte order.
static_assert(std::endian::native == std::endian::little);

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

FloatWavFile::~FloatWavFile() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(tempPath_.c_str());
  }
}

bool FloatWavFile::Open(const char* path, int32_t rateHz, uint8_t channels) {
  path_.Copy(path);
  tempPath_.Format("%s.XXXXXX", path);
  fd_ = mkostemp(tempPath_.Data(), O_CLOEXEC);
  if (fd_ < 0)
    return false;
  // mkstemp makes the file 0600; a finished WAV is an ordinary file for its owner's umask.
  mode_t mask = umask(0);
  // The mask can be read only by setting it, so the old value is restored at once.
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  rateHz_ = rateHz;
  channels_ = channels;
  return WriteHeader();
}

bool FloatWavFile::WriteHeader() {
  // Larger data caps the size fields instead of wrapping them. For 1000 stereo frames, data is
  // 8000 bytes and the RIFF size 8038.
  uint64_t data = dataBytes_ < kMaxDataBytes ? dataBytes_ : kMaxDataBytes;
  uint32_t blockAlign = uint32_t(channels_) * kBytesPerSample;
  uint8_t header[kHeaderBytes];
  memcpy(header, "RIFF", 4);
  Put32(header + 4, uint32_t(data + kHeaderBytes - 8));
  memcpy(header + 8, "WAVEfmt ", 8);
  Put32(header + 16, kFmtBytes);
  Put16(header + 20, kFloatTag);
  Put16(header + 22, channels_);
  Put32(header + 24, uint32_t(rateHz_));
  Put32(header + 28, uint32_t(rateHz_) * blockAlign);
  Put16(header + 32, blockAlign);
  Put16(header + 34, kFloatBits);
  Put16(header + 36, 0);
  memcpy(header + 38, "data", 4);
  Put32(header + 42, uint32_t(data));
  // Going back to the end lets the next Write append after the header or existing samples.
  return lseek(fd_, 0, SEEK_SET) == 0 && WriteFully(fd_, header, kHeaderBytes) &&
         lseek(fd_, 0, SEEK_END) >= 0;
}

bool FloatWavFile::Write(const float* samples, int64_t frames) {
  uint64_t bytes = uint64_t(frames) * channels_ * kBytesPerSample;
  if (!WriteFully(fd_, samples, bytes))
    return false;
  dataBytes_ += bytes;
  return true;
}

bool FloatWavFile::Finish() {
  bool ok = WriteHeader() && fsync(fd_) == 0;
  // The descriptor is closed even when an earlier step failed; setting it to -1 then keeps the
  // destructor from touching the renamed file.
  ok = close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && rename(tempPath_.c_str(), path_.c_str()) == 0)
    return true;
  unlink(tempPath_.c_str());
  return false;
}
