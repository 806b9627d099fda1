/*
 * Counts the references to frame sinks and passes frames on to them. Each handle holds one
 * reference, and one without a real target holds a refusing sink with an error code, so calls need
 * no null check. Dropping the last reference deletes the sink, which for the GIF writer is also
 * the moment its file is completed.
 */
#include "video/source/video_sink.h"

#include <cstdio>

#include "core/components/components.h"

namespace {

constexpr size_t kErrorTextBytes = 260;

// The sink a handle holds when there is nothing to write to: it refuses every frame.
class NullVideoSink : public LVideoSinkBase {
 public:
  explicit NullVideoSink(uint8_t code) { error_ = code; }
  bool WriteFrame(const LImageBuffer&, int64_t) override { return false; }
};

}  // namespace

void LVideoSinkBase::ReleaseReference() {
  // fetch_sub returns the count from before the subtraction, so 1 means that this was the last
  // reference.
  if (refCount_.fetch_sub(1, std::memory_order_seq_cst) == 1)
    delete this;
}

void LVideoSinkBase::SetValue(int64_t) {}

bool LVideoSinkBase::Finish() {
  return !HasError();
}

LVideoSink::LVideoSink(uint8_t code) : sink_(new NullVideoSink(code)) {
  sink_->Retain();
}

LVideoSink::LVideoSink(LVideoSinkBase* sink) : sink_(sink) {
  sink_->Retain();
}

LVideoSink::LVideoSink(const LVideoSink& other) : sink_(other.sink_) {
  sink_->Retain();
}

LVideoSink& LVideoSink::operator=(const LVideoSink& other) {
  LVideoSinkBase* old = sink_;
  // Retaining comes before releasing: on self-assignment a count of 1 goes to 2 and back, never to
  // 0.
  other.sink_->Retain();
  sink_ = other.sink_;
  old->ReleaseReference();
  return *this;
}

LVideoSink::~LVideoSink() {
  sink_->ReleaseReference();
}

void LVideoSink::Reset() {
  LVideoSinkBase* old = sink_;
  sink_ = new NullVideoSink(2);
  sink_->Retain();
  old->ReleaseReference();
}

bool LVideoSink::WriteFrame(const LImageBuffer& frame, int64_t timeMs) {
  return sink_->WriteFrame(frame, timeMs);
}

void LVideoSink::GetErrorText(int32_t code, char* text) {
  switch (code) {
    case 9: {
      char path[kErrorTextBytes] = {};
      // When the lookup fails the message is still made, with an empty path in it.
      if (!GetComponentPath("x264enc5", path))
        path[0] = '\0';
      // A long path is cut at the buffer's end, as any text of 260 bytes is.
      if (snprintf(text, kErrorTextBytes,
                   "Codec component is corrupted, missing or inaccessible. Please delete the "
                   "component %s and retry.",
                   path) < 0)
        text[0] = '\0';
      break;
    }
    case 8:
      snprintf(text, kErrorTextBytes, "Ran out of memory. Please close some other apps and retry.");
      break;
    default:
      snprintf(text, kErrorTextBytes, "Unknown error.");
      break;
  }
}
