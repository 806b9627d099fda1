#pragma once

#include <cstdint>
#include <utility>

#include "audio/stream/sound_source_base.h"

// Counted handle to a source; one pointer wide and never empty: a handle with nothing else to refer
// to refers to the shared silent source (LSilenceSource::Shared), so code may always read through
// it. Handles are values: copy them freely, on any thread (the count changes atomically).
class LSoundSource {
 public:
  // Refers to the shared silent source.
  LSoundSource();
  // A new silent source that carries `status`: how a failed open says why it failed.
  explicit LSoundSource(SourceStatus status);
  // A second handle to a source someone else already holds (a new reference); null means the
  // shared silent source. There is no constructor from a raw pointer, so that a new source cannot
  // be handed over by mistake with its creator's reference lost: new sources come from MakeSource.
  static LSoundSource Share(LSoundSourceBase* source);
  // Takes over the creator's reference of a newly made source (null: the shared silent source).
  static LSoundSource Adopt(LSoundSourceBase* source);

  LSoundSource(const LSoundSource& other);
  LSoundSource& operator=(const LSoundSource& other);
  ~LSoundSource();

  // Refers to the shared silent source again and lets go of the old source.
  void Reset();

  LSoundSourceBase* Get() const { return source_; }
  LSoundSourceBase* operator->() const { return source_; }
  LSoundSourceBase& operator*() const { return *source_; }

  // The source's format and status; the defaults of an absent source (44100 Hz, 1 channel, 16.0,
  // silent) can only show while the handle is being destroyed.
  int32_t GetRate() const { return source_ ? source_->GetRate() : kDefaultSourceRateHz; }
  uint8_t GetChannels() const { return source_ ? source_->GetChannels() : kDefaultSourceChannels; }
  float GetMaxAmplitude() const {
    return source_ ? source_->GetMaxAmplitude() : kDefaultMaxAmplitude;
  }
  SourceStatus GetStatus() const { return source_ ? source_->GetStatus() : kSourceSilent; }

 private:
  struct AdoptTag {};
  LSoundSource(LSoundSourceBase* source, AdoptTag);

  // Drops one reference of `source`; the shared silent source is never deleted.
  static void ReleaseSource(LSoundSourceBase* source);

  LSoundSourceBase* source_;
};

static_assert(sizeof(LSoundSource) == sizeof(void*), "a source handle is one pointer");

// Makes a new source of type T and hands back the one handle that owns it.
template <class T, class... Args>
LSoundSource MakeSource(Args&&... args) {
  return LSoundSource::Adopt(new T(std::forward<Args>(args)...));
}
