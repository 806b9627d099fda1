#include "audio/stream/cross_fade_source.h"

#include <cstring>

#include "audio/stream/cross_fade_stage.h"
#include "core/memory/memory.h"

LCrossFadeSource::LCrossFadeSource() = default;

LCrossFadeSource::~LCrossFadeSource() = default;

void LCrossFadeSource::Clear() {
  if (history_ && historyWritten_)
    std::memset(history_.get(), 0, kHistorySamples * sizeof(float));
  historyWritten_ = false;
  historyIndex_ = 0;
}

LSoundSource LCrossFadeSource::Wrap(const LSoundSource& source) {
  if (!history_) {
    history_.reset(AllocFloatArray(kHistorySamples));
    if (!history_)
      return LSoundSource();
    std::memset(history_.get(), 0, kHistorySamples * sizeof(float));
  }
  return MakeSource<LCrossFadeStage>(source, this);
}
