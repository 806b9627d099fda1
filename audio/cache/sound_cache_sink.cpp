/*
 * Writes one cache entry as its audio arrives: the samples go unchanged to one file, while running
 * extremes per channel become peak bytes in another. The constructor takes a reference and opens
 * both files, Write streams into them, and Finish adds the description, closes the files and drops
 * the reference. The error flag ties the steps together: while it is set, a new Write call only
 * counts its frames, yet Finish still closes what was opened.
 */
#include "audio/cache/sound_cache_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "audio/cache/aud_info.h"
#include "audio/cache/cache_file_lock.h"
#include "audio/cache/sound_cache.h"
#include "core/files/fd_io.h"
#include "core/files/path.h"

namespace {

constexpr float kOverviewScale = 255.0f;
constexpr uint8_t kFullScaleByte = 255;

}  // namespace

LSoundCacheSink::LSoundCacheSink(int32_t rateHz, uint8_t channels, uint16_t id, int64_t* outFrames)
    : LSoundSinkBase(rateHz, channels, -1), id_(id), outFrames_(outFrames) {
  LSoundCache& cache = LSoundCache::Shared();
  cache.AddRef(id_);
  if (!maxima_.Allocate(channels_) || !minima_.Allocate(channels_) ||
      !overview_.Allocate(2u * channels_))
    error_ = 1;

  char path[kPathSize];
  // A result of -1 means there is no claimed file to take over, so the file is opened by its path
  // instead.
  audFd_ = cache.TakeClaimedFile(id_);
  if (audFd_ != -1) {
    // Emptied so that no earlier bytes remain behind shorter audio.
    if (ftruncate(audFd_, 0) != 0)
      error_ = 1;
  } else {
    cache.GetFilePath(id_, kCacheAudExtension, path);
    audFd_ = OpenLockedCacheFile(path);
  }
  cache.GetFilePath(id_, kCacheGrfExtension, path);
  grfFd_ = OpenLockedCacheFile(path);
  if (audFd_ == -1 || grfFd_ == -1)
    error_ = 1;
  descriptor_ = audFd_;
}

LSoundCacheSink::~LSoundCacheSink() {
  (void)Finish();  // no one reads a result here: callers that need it use FinishSink first
}

// 0.5 x 255 = 127.5 truncates to 127, and 0.001 gives 0, which is raised to 1 so that byte 0 means
// a peak of exactly zero. NaN is tested first because every comparison with it is false and its
// conversion to int is undefined.
uint8_t LSoundCacheSink::PeakByte(float maximum) {
  if (std::isnan(maximum))
    return 1;
  if (maximum == 0.0f)
    return 0;
  if (maximum >= 1.0f)
    return kFullScaleByte;
  const int scaled = static_cast<int>(maximum * kOverviewScale);
  return scaled <= 0 ? 1 : static_cast<uint8_t>(scaled);
}

uint8_t LSoundCacheSink::NegativePeakByte(float minimum) {
  if (std::isnan(minimum))
    return 1;
  if (minimum == 0.0f)
    return 0;
  if (minimum <= -1.0f)
    return kFullScaleByte;
  const int scaled = static_cast<int>(-minimum * kOverviewScale);
  return scaled <= 0 ? 1 : static_cast<uint8_t>(scaled);
}

void LSoundCacheSink::Write(const float* in, int64_t frames) {
  if (closed_) {
    error_ = 1;
    return;
  }
  if (!in || frames <= 0)
    return;
  // Counted before the error check, so the total is of frames handed in, not of frames known to be
  // on disk.
  framesWritten_ += frames;
  if (error_)
    return;
  const uint32_t channels = channels_;
  if (!WriteFully(audFd_, in, static_cast<uint64_t>(frames) * channels * sizeof(float))) {
    error_ = 1;
    return;
  }
  const float* p = in;
  int64_t remaining = frames;
  while (remaining > 0) {
    // With 200 frames in the block and 100 arriving, 56 complete it and the other 44 start the
    // next.
    const int64_t take =
        std::min(kOverviewBlockFrames - static_cast<int64_t>(blockFrames_), remaining);
    for (int64_t f = 0; f < take; ++f) {
      for (uint32_t c = 0; c < channels; ++c, ++p) {
        // NaN samples fail both comparisons and leave the extremes alone.
        if (*p > maxima_[c])
          maxima_[c] = *p;
        if (*p < minima_[c])
          minima_[c] = *p;
      }
    }
    blockFrames_ += static_cast<uint64_t>(take);
    remaining -= take;
    if (blockFrames_ == kOverviewBlockFrames)
      FlushOverview();
  }
}

void LSoundCacheSink::FlushOverview() {
  const uint32_t channels = channels_;
  for (uint32_t c = 0; c < channels; ++c) {
    overview_[2 * c] = PeakByte(maxima_[c]);
    overview_[2 * c + 1] = NegativePeakByte(minima_[c]);
    maxima_[c] = 0.0f;
    minima_[c] = 0.0f;
  }
  blockFrames_ = 0;
  if (!WriteFully(grfFd_, overview_.data, 2u * channels))
    error_ = 1;
}

void LSoundCacheSink::CloseFile(int& fd) {
  if (fd != -1 && close(fd) != 0)
    error_ = 1;
  // Cleared even after a failed close, so that no descriptor is closed twice.
  fd = -1;
}

bool LSoundCacheSink::Finish() {
  // A second call, such as the destructor's after FinishSink, only repeats the outcome.
  if (closed_)
    return !HasError();
  closed_ = true;
  LSoundCache& cache = LSoundCache::Shared();
  if (blockFrames_ > 0 && !error_)
    FlushOverview();
  if (outFrames_)
    *outFrames_ = framesWritten_;
  // Without its sample files this writer does not own the entry: its description is left alone.
  if (audFd_ != -1 && grfFd_ != -1) {
    char path[kPathSize];
    cache.GetFilePath(id_, kCacheAudInfoExtension, path);
    int infoFd = OpenLockedCacheFile(path);
    if (infoFd == -1) {
      error_ = 1;
    } else {
      if (!WriteAudInfo(infoFd, static_cast<uint32_t>(rate_), channels_))
        error_ = 1;
      CloseFile(infoFd);
    }
  }
  CloseFile(grfFd_);
  CloseFile(audFd_);
  descriptor_ = -1;
  // Released after closing, so that a last reference finds the files unlocked and deletes them.
  cache.Release(id_);
  return !HasError();
}
