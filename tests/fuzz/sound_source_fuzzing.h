#pragma once

// Shared by the fuzz targets of the sound file readers: puts the input into an in-memory file that
// the readers open by path, and drives a source through reads and seeks the way the player does.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "audio/stream/sound_source.h"

namespace tarvel::fuzz {

// An anonymous in-memory file holding the input, reachable by path while it lives.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) {
    fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
    if (fd_ < 0)
      abort();
    for (size_t done = 0; done < size;) {
      ssize_t n = write(fd_, data + done, size - done);
      if (n <= 0)
        abort();
      done += size_t(n);
    }
    snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
  }
  ~MemoryFile() { close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const char* Path() const { return path_; }
  int Descriptor() const { return fd_; }

 private:
  int fd_;
  char path_[64];
};

// How much of a source ExerciseSource drives. A reader whose seeks into the stream decode ahead
// of the target (MP3's preroll) makes one such seek per input, picked by the seed, so that each
// input stays cheap while the corpus as a whole reaches every seek.
struct ExerciseLimits {
  int64_t readFrames = 40000;
  bool oneInnerSeek = false;
};

// Reads the source in blocks up to a budget, then seeks before, into and past it and reads around
// those points. A usable source must move its position by exactly what was read.
inline void ExerciseSource(const LSoundSource& source, uint32_t seed, ExerciseLimits limits = {}) {
  const bool usable = source.GetStatus() == 0;
  const int64_t block = 1 + int64_t(seed % 3000);
  constexpr int64_t kMaxProbeFrames = 17;
  // Room for the largest read only, and left unset: the reads write it. A buffer zeroed at the
  // largest block for every channel count cost more than most inputs' parsing.
  const size_t bufferFrames = size_t(block > kMaxProbeFrames ? block : kMaxProbeFrames);
  const size_t channels = source.GetChannels() > 0 ? size_t(source.GetChannels()) : 1;
  std::unique_ptr<float[]> buffer(new float[bufferFrames * channels]);
  const int64_t length = source->GetLength();
  source->IsGrowing();

  auto read = [&](int64_t frames) {
    int64_t before = source->GetPosition();
    source->Read(buffer.get(), frames);
    if (usable && source->GetPosition() != before + frames)
      abort();
  };

  int64_t budget = limits.readFrames;
  for (int64_t done = 0; done < length && budget > 0; done += block, budget -= block)
    read(block < length - done ? block : length - done);

  const int64_t targets[] = {
      -3, 0, 1, length / 2, length / 2 + int64_t(seed % 7), length - 1, length, length + 5};
  constexpr size_t kFirstInner = 3;  // length / 2 up to length + 5
  constexpr size_t kInnerSeeks = 5;
  const size_t pickedInner = kFirstInner + seed % kInnerSeeks;
  for (size_t i = 0; i < sizeof targets / sizeof targets[0]; ++i) {
    if (limits.oneInnerSeek && i >= kFirstInner && i != pickedInner)
      continue;
    const int64_t target = targets[i];
    source->Seek(target);
    if (usable && source->GetPosition() != target)
      abort();
    read(1 + int64_t(seed % kMaxProbeFrames));
  }
  source->GetLength();
}

}  // namespace tarvel::fuzz
