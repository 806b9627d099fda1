#pragma once

#include <utility>

#include "audio/stream/sound_sink_base.h"

// Counted handle to a sink, one pointer wide and never empty: where there is no real sink it holds
// a failed LNullSink (44100 Hz, 1 channel, no descriptor, error flag set) that discards writes.
// Handles are values: copy them freely, on any thread; the last one deletes the sink.
class LSoundSink {
 public:
  // A failed null sink.
  LSoundSink();
  // Takes over the creator's reference of a newly made sink (null: a failed null sink).
  static LSoundSink Adopt(LSoundSinkBase* sink);
  // A second handle to a sink someone else already holds (a new reference); null gives a failed
  // null sink. There is no constructor from a raw pointer, so that a new sink cannot be handed
  // over by mistake with its creator's reference lost: new sinks come from MakeSink.
  static LSoundSink Share(LSoundSinkBase* sink);

  LSoundSink(const LSoundSink& other);
  LSoundSink& operator=(const LSoundSink& other);
  ~LSoundSink();

  // Lets go of the sink and holds a new failed null sink instead.
  void Reset();

  LSoundSinkBase* Get() const { return sink_; }
  LSoundSinkBase* operator->() const { return sink_; }
  LSoundSinkBase& operator*() const { return *sink_; }

 private:
  struct AdoptTag {};
  LSoundSink(LSoundSinkBase* sink, AdoptTag) : sink_(sink) {}

  static LSoundSinkBase* NewFailedSink();

  LSoundSinkBase* sink_;
};

static_assert(sizeof(LSoundSink) == sizeof(void*), "a sink handle is one pointer");

// Runs the sink's finish step (adapters finish the sinks they wrap as well). True when its output
// is complete and its error flag is clear; only then may a caller report the output as written.
[[nodiscard]] bool FinishSink(const LSoundSink& sink);

// Makes a new sink of type T and hands back the one handle that owns it.
template <class T, class... Args>
LSoundSink MakeSink(Args&&... args) {
  return LSoundSink::Adopt(new T(std::forward<Args>(args)...));
}
