/*
 * Streams 32-bit PCM to disk behind a fixed-size header. Open writes a header for zero data and
 * leaves the file position just after it, Write appends and counts bytes, and Close writes the
 * header again with that count. The descriptor doubles as the open state, and no lock guards the
 * fields, so Open and Close must not overlap a Write.
 */
#include "platform/coreaudio/wav_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/check/check.h"
#include "platform/coreaudio/render_thread.h"

namespace coreaudio {

namespace {

// 12 bytes of RIFF and WAVE tags, a 24-byte format chunk and the 8-byte head of the data chunk.
constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kBitsPerSample = 32;
// The RIFF size field is 32 bits: data stops before it would overflow.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void PutU16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteAll(int fd, const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

WavCapture::~WavCapture() {
  Close();
}

bool WavCapture::Open(const std::string& path, uint32_t rateHz, uint32_t channels) {
  // Finishes an earlier capture first: its header needs the old rate, channel and byte counts,
  // which are replaced below.
  Close();
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0)
    return false;
  rateHz_ = rateHz;
  channels_ = channels;
  dataBytes_ = 0;
  failed_ = false;
  // The header goes in with pwrite, so data starts after it.
  if (!WriteHeader() || lseek(fd_, kHeaderBytes, SEEK_SET) != kHeaderBytes) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool WavCapture::WriteHeader() {
  uint8_t header[kHeaderBytes];
  const uint32_t blockAlign = channels_ * (kBitsPerSample / 8);
  memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 100 stereo frames are 800 data bytes, so 836
  // goes here and 800 into the data chunk.
  PutU32(header + 4, static_cast<uint32_t>(kHeaderBytes - 8 + dataBytes_));
  memcpy(header + 8, "WAVEfmt ", 8);
  PutU32(header + 16, 16);
  PutU16(header + 20, kWaveFormatPcm);
  PutU16(header + 22, static_cast<uint16_t>(channels_));
  PutU32(header + 24, rateHz_);
  PutU32(header + 28, rateHz_ * blockAlign);
  PutU16(header + 32, static_cast<uint16_t>(blockAlign));
  PutU16(header + 34, kBitsPerSample);
  memcpy(header + 36, "data", 4);
  PutU32(header + 40, static_cast<uint32_t>(dataBytes_));
  return pwrite(fd_, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
}

void WavCapture::Write(const int32_t* samples, uint32_t frames) {
  TARVEL_CHECK(OnRenderThread());
  if (fd_ < 0 || failed_)
    return;
  const uint64_t bytes = uint64_t{frames} * channels_ * sizeof(int32_t);
  if (dataBytes_ + bytes > kMaxDataBytes || !WriteAll(fd_, samples, bytes)) {
    // Failure sticks until the next Open. A partly written block stays out of dataBytes_, so the
    // final header covers only blocks that went out whole.
    failed_ = true;
    return;
  }
  dataBytes_ += bytes;
}

void WavCapture::Close() {
  if (fd_ < 0)
    return;
  (void)WriteHeader();  // a capture whose header cannot be written reads as cut short
  close(fd_);
  fd_ = -1;
}

}  // namespace coreaudio
