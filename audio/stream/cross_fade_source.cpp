#include "audio/stream/cross_fade_source.h"

#include <cstring>

#include "audio/stream/cross_fade_stage.h"
#include "core/memory/memory.h"

LCrossFadeSource::LCrossFadeSource() : history_(AllocFloatArray(kHistorySamples)) {
  Clear();
}

LCrossFadeSource::~LCrossFadeSource() = default;

void LCrossFadeSource::Clear() {
  if (history_)
    std::memset(history_.get(), 0, kHistorySamples * sizeof(float));
  historyIndex_ = 0;
}

LSoundSource LCrossFadeSource::Wrap(const LSoundSource& source) {
  if (!history_)
    return LSoundSource();
  return MakeSource<LCrossFadeStage>(source, this);
}
