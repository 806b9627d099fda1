#include "audio/stream/cross_fade_source.h"

#include <sys/mman.h>

#include <cstddef>

#include "audio/stream/cross_fade_stage.h"
#include "core/memory/memory.h"

namespace {

constexpr size_t kHistoryBytes = LCrossFadeSource::kHistorySamples * sizeof(float);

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
    void* ring =
        mmap(nullptr, kHistoryBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (ring == MAP_FAILED)
      return LSoundSource();
    history_.reset(static_cast<float*>(ring));
  }
  return MakeSource<LCrossFadeStage>(source, this);
}
