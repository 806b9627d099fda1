#include "audio/stream/sound_source.h"

#include "audio/stream/silence_source.h"

namespace {

LSoundSourceBase* OrShared(LSoundSourceBase* source) {
  return source ? source : LSilenceSource::Shared();
}

}  // namespace

LSoundSource::LSoundSource() : source_(LSilenceSource::Shared()) {
  source_->AddRef();
}

LSoundSource::LSoundSource(SourceStatus status) : source_(new LSilenceSource(status)) {}

LSoundSource::LSoundSource(LSoundSourceBase* source, AdoptTag) : source_(source) {}

LSoundSource LSoundSource::Share(LSoundSourceBase* source) {
  source = OrShared(source);
  source->AddRef();
  return LSoundSource(source, AdoptTag{});
}

LSoundSource LSoundSource::Adopt(LSoundSourceBase* source) {
  if (!source)
    return LSoundSource();
  return LSoundSource(source, AdoptTag{});
}

LSoundSource::LSoundSource(const LSoundSource& other) : source_(OrShared(other.source_)) {
  source_->AddRef();
}

LSoundSource& LSoundSource::operator=(const LSoundSource& other) {
  LSoundSourceBase* incoming = other.source_;
  if (!incoming || !source_ || incoming == source_)
    return *this;
  // Count the new source before letting go of the old one: deleting the old source may destroy the
  // object that holds `other`.
  incoming->AddRef();
  LSoundSourceBase* old = source_;
  source_ = incoming;
  ReleaseSource(old);
  return *this;
}

LSoundSource::~LSoundSource() {
  LSoundSourceBase* old = source_;
  source_ = nullptr;
  ReleaseSource(old);
}

void LSoundSource::Reset() {
  LSoundSourceBase* shared = LSilenceSource::Shared();
  shared->AddRef();
  LSoundSourceBase* old = source_;
  source_ = shared;
  ReleaseSource(old);
}

void LSoundSource::ReleaseSource(LSoundSourceBase* source) {
  if (!source)
    return;
  if (source == LSilenceSource::Shared()) {
    // The process holds one reference of the shared source for good, so a balanced release never
    // takes it to zero; one too many is ignored rather than letting the count reach zero.
    if (source->RefCount() > 1)
      source->Release();
    return;
  }
  source->Release();
}
