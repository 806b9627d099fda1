#include "audio/formats/gsm/gsm_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files/fd_io.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the process's umask
constexpr uint16_t kFormatTagGsm = 49;
constexpr uint32_t kFmtChunkBytes = 20;
constexpr uint16_t kExtraBytes = 2;
constexpr uint32_t kRiffSizeBeyondData = 40;  // header bytes after the RIFF size, up to the data
constexpr uint32_t kProvisionalRiffSize = 0xFFFFFFFFu;

void PutLE16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutLE32(uint8_t* p, uint32_t v) {
  PutLE16(p, v);
  PutLE16(p + 2, v >> 16);
}

}  // namespace

GsmFileWriter::GsmFileWriter(const char* path, int32_t sampleRate)
    : LSoundSinkBase(sampleRate, 1, -1) {
  if (path) {
    while ((fd_ = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode)) < 0 &&
           errno == EINTR) {
    }
  }
  if (fd_ < 0) {
    error_ = 1;
    return;
  }
  // A shared lock tells others that the file is in use; writing goes on without it.
  flock(fd_, LOCK_SH | LOCK_NB);
  WriteHeader(false);
}

GsmFileWriter::~GsmFileWriter() {
  if (pendingCount > 0) {
    memset(pending + pendingCount, 0, sizeof(float) * uint64_t(kGsmWavBlockSamples - pendingCount));
    WriteBlock(pending);
    pendingCount = 0;
  }
  if (fd_ < 0)
    return;
  if (dataBytes % 2 != 0) {
    const uint8_t pad = 0;
    (void)Store(&pad,
                1);  // the RIFF pad byte, not counted in the sizes; a failure sets the error flag
  }
  if (lseek(fd_, 0, SEEK_SET) == 0)
    WriteHeader(true);
  close(fd_);
}

void GsmFileWriter::Write(const float* in, int64_t frames) {
  if (frames <= 0)
    return;
  framesWritten_ += frames;
  if (pendingCount > 0) {
    const int64_t room = kGsmWavBlockSamples - pendingCount;
    const int64_t n = frames < room ? frames : room;
    memcpy(pending + pendingCount, in, sizeof(float) * uint64_t(n));
    pendingCount += n;
    in += n;
    frames -= n;
    if (pendingCount < kGsmWavBlockSamples)
      return;
    WriteBlock(pending);
    pendingCount = 0;
  }
  while (frames >= kGsmWavBlockSamples) {
    WriteBlock(in);
    in += kGsmWavBlockSamples;
    frames -= kGsmWavBlockSamples;
  }
  memcpy(pending, in, sizeof(float) * uint64_t(frames));
  pendingCount = frames;
}

void GsmFileWriter::WriteBlock(const float* samples) {
  GsmFrame first;
  GsmFrame second;
  GsmEncodeFrame(&encoder_, samples, &first);
  GsmEncodeFrame(&encoder_, samples + kGsmFrameSamples, &second);
  uint8_t block[kGsmWavBlockBytes];
  GsmPackWavBlock(first, second, block);
  if (Store(block, sizeof block))
    dataBytes += kGsmWavBlockBytes;
}

bool GsmFileWriter::Store(const void* bytes, uint64_t count) {
  if (fd_ < 0 || error_)
    return false;
  if (!WriteFully(fd_, bytes, count)) {
    error_ = 1;
    return false;
  }
  return true;
}

void GsmFileWriter::WriteHeader(bool final) {
  const uint32_t riffSize =
      final ? uint32_t(dataBytes + kRiffSizeBeyondData) : kProvisionalRiffSize;
  const uint32_t dataSize = riffSize - kRiffSizeBeyondData;
  uint8_t h[kHeaderBytes];
  memcpy(h, "RIFF", 4);
  PutLE32(h + 4, riffSize);
  memcpy(h + 8, "WAVEfmt ", 8);
  PutLE32(h + 16, kFmtChunkBytes);
  PutLE16(h + 20, kFormatTagGsm);
  PutLE16(h + 22, channels_);
  PutLE32(h + 24, uint32_t(rate_));
  PutLE32(h + 28, uint32_t(int64_t(rate_) * kGsmWavBlockBytes / kGsmWavBlockSamples));
  PutLE16(h + 32, kGsmWavBlockBytes);
  PutLE16(h + 34, 0);
  PutLE16(h + 36, kExtraBytes);
  PutLE16(h + 38, kGsmWavBlockSamples);
  memcpy(h + 40, "data", 4);
  PutLE32(h + 44, dataSize);
  (void)Store(h, sizeof h);  // a failure sets the error flag
}

LSoundSink CreateGsmFileWriter(const char* path, int32_t sampleRate) {
  return MakeSink<GsmFileWriter>(path, sampleRate);
}
