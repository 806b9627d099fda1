/*
 * Serves the raw floats of one file as a stream without edges, with silence on both sides. The
 * position is split in two: fileFrame_ stays within the file, and offset_ holds the distance
 * before or after it. Seek sets both, and Read uses them up in order: silence before, file data,
 * silence after.
 */
#include "audio/cache/cache_file_reader_base.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "audio/cache/cache_file_lock.h"

CacheFileReaderBase::CacheFileReaderBase(int32_t rateHz,
                                         uint8_t channels,
                                         const char* path,
                                         float gain)
    : LSoundSourceBase(rateHz, channels, kDefaultMaxAmplitude),
      bytesPerFrame_(static_cast<uint64_t>(channels_) * sizeof(float)),
      gain_(gain) {
  fd_ = OpenCacheFileForReading(path);
  struct stat status;
  // The division drops a partial last frame: 20 bytes of stereo, at 8 bytes a frame, give length
  // 2. On a failed open, a failed fstat or an empty file the length stays 0.
  if (fd_ != -1 && fstat(fd_, &status) == 0 && status.st_size > 0)
    length_ = static_cast<int64_t>(static_cast<uint64_t>(status.st_size) / bytesPerFrame_);
}

CacheFileReaderBase::~CacheFileReaderBase() {
  if (fd_ != -1)
    close(fd_);
}

int64_t CacheFileReaderBase::GetPosition() {
  return offset_ < 0 ? offset_ : fileFrame_ + offset_;
}

void CacheFileReaderBase::Seek(int64_t frame) {
  if (frame < 0) {
    offset_ = frame;
    fileFrame_ = 0;
  } else {
    // With length_ 100, Seek(130) stores 100 and 30, so GetPosition still answers 130.
    fileFrame_ = std::min(frame, length_);
    offset_ = frame - fileFrame_;
  }
}

void CacheFileReaderBase::Read(float* out, int64_t frames) {
  const uint64_t channels = channels_;
  while (frames > 0) {
    if (offset_ < 0) {
      const int64_t silent = std::min(frames, -offset_);
      memset(out, 0, static_cast<uint64_t>(silent) * channels * sizeof(float));
      offset_ += silent;
      out += static_cast<uint64_t>(silent) * channels;
      frames -= silent;
      continue;
    }
    // After a short read the status is no longer usable, so later calls give silence without
    // touching the file.
    const int64_t available =
        (fd_ == -1 || status_ != kSourceUsable) ? 0 : std::min(frames, length_ - fileFrame_);
    if (available <= 0) {
      // Nothing more in the file: silence after the frames delivered.
      memset(out, 0, static_cast<uint64_t>(frames) * channels * sizeof(float));
      offset_ += frames;
      return;
    }
    ReadFromFile(out, available);
    fileFrame_ += available;
    out += static_cast<uint64_t>(available) * channels;
    frames -= available;
  }
}

void CacheFileReaderBase::ReadFromFile(float* out, int64_t frames) {
  const uint64_t wanted = static_cast<uint64_t>(frames) * bytesPerFrame_;
  const uint64_t start = static_cast<uint64_t>(fileFrame_) * bytesPerFrame_;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
  uint64_t got = 0;
  while (got < wanted) {
    const ssize_t n = pread(fd_, bytes + got, wanted - got, static_cast<off_t>(start + got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<uint64_t>(n);
  }
  // In stereo, 20 bytes read keep 16, which is two whole frames.
  if (got < wanted) {
    // Whole frames only: a frame read in part is silenced with the rest.
    const uint64_t kept = got / bytesPerFrame_ * bytesPerFrame_;
    memset(bytes + kept, 0, wanted - kept);
    status_ = kSourceBadFormat;
  }
  if (gain_ != 1.0f) {
    const uint64_t samples = static_cast<uint64_t>(frames) * channels_;
    for (uint64_t i = 0; i < samples; ++i)
      out[i] *= gain_;
  }
}
