/*
 * Passes reads, seeks and queries on to the wrapped source and puts the filter's own error code
 * before that source's. Format, rates and length are copied once at construction, so later changes
 * in the wrapped source do not show here, except for an unknown length, which is fetched when a
 * read fails.
 */
#include "video/source/video_source_filter.h"

LVideoSourceFilter::LVideoSourceFilter(const LVideoSource& source) : source_(source) {
  const LVideoSourceBase* wrapped = source_.Get();
  format_ = wrapped->GetFormat();
  frameRate_ = wrapped->GetFrameRate();
  nominalFrameRate_ = wrapped->GetNominalFrameRate();
  length_ = wrapped->GetLength();
}

bool LVideoSourceFilter::HasError() const {
  return error_ != 0 || source_.Get()->HasError();
}

uint8_t LVideoSourceFilter::GetError() const {
  return error_ != 0 ? error_ : source_.Get()->GetError();
}

bool LVideoSourceFilter::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  // A frame refused here is not read again: the next call simply asks the wrapped source for its
  // next one.
  if (source_.Get()->ReadFrame(owner, frame, limitMs))
    return frame->image.GetStore() && frame->image.GetFormat().IsValid();
  if (length_ == kVideoLengthUnknown)
    length_ = source_.GetLength();
  return false;
}

bool LVideoSourceFilter::Seek(int64_t ms) {
  return source_.Get()->Seek(ms);
}

bool LVideoSourceFilter::SpareOperation1() {
  return source_.Get()->SpareOperation1();
}

bool LVideoSourceFilter::SpareOperation2() {
  return source_.Get()->SpareOperation2();
}

bool LVideoSourceFilter::Query(int32_t id, void* data) {
  return source_.Get()->Query(id, data);
}

void LVideoSourceFilter::EnterErrorState(uint8_t code) {
  error_ = code;
  format_ = LImageFormat();
  frameRate_ = 30.0;
}
