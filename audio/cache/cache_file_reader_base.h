#pragma once

#include <cstdint>

#include "audio/stream/sound_source_base.h"

// Shared reading of a cache ".aud" file (raw interleaved native floats) for CachedAudFileSource and
// CacheBlockReader. The file is read with pread at the frame asked for, never held in memory.
// Positions before 0 read as silence before the data, positions past the length as silence after
// it. A read that comes back short (the file shrank) fills the rest with zeros and sets the status
// to kSourceBadFormat, so a copy over the source fails instead of storing a gap. Owned through
// LSoundSource handles; read by one thread at a time.
class CacheFileReaderBase : public LSoundSourceBase {
 public:
  ~CacheFileReaderBase() override;

  void Read(float* out, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override { return length_; }
  void Seek(int64_t frame) override;

 protected:
  // Opens `path` read-only with a shared lock (so other processes leave the entry alone while it
  // is read) and takes its length from the file size. Each sample read is multiplied by `gain`
  // unless it is exactly 1.0.
  CacheFileReaderBase(int32_t rateHz, uint8_t channels, const char* path, float gain);

  bool IsOpen() const { return fd_ != -1; }

 private:
  // Reads `frames` frames from the file position into `out`; zeros and a status on a short read.
  void ReadFromFile(float* out, int64_t frames);

  int fd_ = -1;
  uint64_t bytesPerFrame_;
  float gain_;
  int64_t length_ = 0;
  // Next frame of the file to read, 0 .. length_.
  int64_t fileFrame_ = 0;
  // Negative: frames of silence before the data still to come; positive: frames read past the end.
  int64_t offset_ = 0;
};
