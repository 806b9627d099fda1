/*
 * Does the reference counting behind the sink handle. Adopt takes over a reference its caller
 * already holds, Share and copying add one, and assignment, Reset and the destructor give the old
 * one back. Null input is replaced by a new failed null sink.
 */
#include "audio/stream/sound_sink.h"

#include "audio/stream/null_sink.h"

LSoundSinkBase* LSoundSink::NewFailedSink() {
  LNullSink* sink = new LNullSink(kDefaultSinkRateHz, kDefaultSinkChannels, -1);
  sink->SetError();
  return sink;
}

LSoundSink::LSoundSink() : sink_(NewFailedSink()) {}

LSoundSink LSoundSink::Share(LSoundSinkBase* sink) {
  if (!sink)
    return LSoundSink();
  sink->AddRef();
  return LSoundSink(sink, AdoptTag{});
}

LSoundSink LSoundSink::Adopt(LSoundSinkBase* sink) {
  if (!sink)
    return LSoundSink();
  return LSoundSink(sink, AdoptTag{});
}

LSoundSink::LSoundSink(const LSoundSink& other) : sink_(other.sink_) {
  if (sink_) {
    sink_->AddRef();
  } else {
    sink_ = NewFailedSink();
  }
}

LSoundSink& LSoundSink::operator=(const LSoundSink& other) {
  LSoundSinkBase* incoming = other.sink_;
  if (!incoming || !sink_ || incoming == sink_)
    return *this;
  // Count the new sink before letting go of the old one: deleting the old sink may destroy the
  // object that holds `other`.
  incoming->AddRef();
  LSoundSinkBase* old = sink_;
  sink_ = incoming;
  old->Release();
  return *this;
}

LSoundSink::~LSoundSink() {
  LSoundSinkBase* old = sink_;
  sink_ = nullptr;
  if (old)
    old->Release();
}

void LSoundSink::Reset() {
  LSoundSinkBase* old = sink_;
  // The replacement is stored before the old sink is released, so code run by that sink's deletion
  // finds a valid handle here.
  sink_ = NewFailedSink();
  if (old)
    old->Release();
}

bool FinishSink(const LSoundSink& sink) {
  // Finish goes first because completing the output can itself raise the error flag.
  const bool finished = sink->Finish();
  return finished && !sink->HasError();
}
