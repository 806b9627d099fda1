#include "audio/stream/cross_fade_source.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "audio/stream/cross_fade_stage.h"
#include "core/memory/memory.h"

namespace {

constexpr size_t kHistoryBytes = LCrossFadeSource::kHistorySamples * sizeof(float);
constexpr size_t kHugePageBytes = size_t{2} << 20;

// An anonymous mapping of the history's size on a huge-page boundary, asked to be backed by huge
// pages where the system offers them: playing writes through the whole ring within half a
// minute, and four faults of 2 MiB cost far less than two thousand of 4 KiB. Null on failure.
float* MapHistory() {
  void* mapped = mmap(nullptr, kHistoryBytes + kHugePageBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~uintptr_t{kHugePageBytes - 1};
  if (aligned > start)
    (void)munmap(mapped, aligned - start);
  if (const uintptr_t tail = start + kHistoryBytes + kHugePageBytes - (aligned + kHistoryBytes))
    (void)munmap(reinterpret_cast<void*>(aligned + kHistoryBytes), tail);
  void* ring = reinterpret_cast<void*>(aligned);
  (void)madvise(ring, kHistoryBytes, MADV_HUGEPAGE);  // a hint: small pages work too
  return static_cast<float*>(ring);
}

}  // namespace

void LCrossFadeSource::UnmapHistory::operator()(float* ring) const {
  munmap(ring, kHistoryBytes);
}

LCrossFadeSource::LCrossFadeSource() = default;

LCrossFadeSource::~LCrossFadeSource() = default;

void LCrossFadeSource::Clear() {
  // A private anonymous mapping reads as zeroes again once its pages are dropped.
  if (history_ && historyWritten_)
    (void)madvise(history_.get(), kHistoryBytes, MADV_DONTNEED);
  historyWritten_ = false;
  historyIndex_ = 0;
}

LSoundSource LCrossFadeSource::Wrap(const LSoundSource& source) {
  if (!history_) {
    if (!IsAllocationAllowed(kHistoryBytes))
      return LSoundSource();
    float* ring = MapHistory();
    if (!ring)
      return LSoundSource();
    history_.reset(ring);
  }
  return MakeSource<LCrossFadeStage>(source, this);
}
