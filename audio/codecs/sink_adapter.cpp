/*
 * An adapter stays writable until Finish, which empties it into the wrapped sink and then finishes
 * that sink, once only.
 */
#include "audio/codecs/sink_adapter.h"

LSinkAdapter::LSinkAdapter(int32_t rateHz, uint8_t channels, const LSoundSink& wrapped)
    : LSoundSinkBase(rateHz, channels, -1), wrapped_(wrapped) {
  TakeWrappedError();
}

LSinkAdapter::~LSinkAdapter() = default;

void LSinkAdapter::TakeWrappedError() {
  if (wrapped_->HasError())
    TakeErrorOf(*wrapped_);
}

bool LSinkAdapter::AcceptsWrites() {
  if (finished_)
    error_ = 1;  // these frames are lost
  return !finished_;
}

void LSinkAdapter::Truncate(int64_t frames) {
  if (finished_)
    return;
  wrapped_->Truncate(frames);
  // The wrapped sink may ignore or clamp the request, so its count is read back instead of
  // trusting `frames`.
  framesWritten_ = wrapped_->GetFramesWritten();
  TakeWrappedError();
}

bool LSinkAdapter::Finish() {
  if (!finished_) {
    FlushTail();
    finished_ = true;
    if (!FinishSink(wrapped_))
      TakeErrorOf(*wrapped_);
  }
  return !HasError();
}
