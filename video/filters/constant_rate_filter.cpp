/*
 * Evens out the spacing of frames by holding back a copy of one source frame and comparing its
 * time with that of the frame after it. ReadFrame shows the held frame again while the gap is
 * longer than interval_, and gives it up once the next frame is due. current_ is the time of the
 * last frame handed out; it decides whether the range applies and bounds the times that Query
 * reports. Seek resets both, so the next read starts from a fresh source frame.
 */
#include "video/filters/constant_rate_filter.h"

#include "video/filters/frame_rate_limiter.h"

LVideoSource LVideoSource::WrapFiltered(LVideoSource* source,
                                        int64_t rangeStartMs,
                                        int64_t rangeEndMs,
                                        double frameRate) {
  if (source->HasError())
    return LVideoSource();
  *source = LVideoSource::MakeLookAhead(*source);
  // The caller's handle now names the look-ahead source too; NextTime relies on it to see past the
  // held frame.
  return LVideoSource::Make<LVideoConstantRateFilter>(*source, rangeStartMs, rangeEndMs, frameRate);
}

LVideoConstantRateFilter::LVideoConstantRateFilter(const LVideoSource& source,
                                                   int64_t rangeStartMs,
                                                   int64_t rangeEndMs,
                                                   double fps)
    : LVideoSourceFilter(source), rangeStart_(rangeStartMs), rangeEnd_(rangeEndMs) {
  interval_ = FrameIntervalMs(fps);
  if (fps <= 0) {
    EnterErrorState(2);
    return;
  }
  // The reported rate is only ever raised: 10 fps over a 25 fps source still reports 25.
  if (fps >= frameRate_)
    frameRate_ = fps;
}

int64_t LVideoConstantRateFilter::NextTime(LWaitInterface* owner, uint32_t limitMs) {
  int64_t next = 0;
  if (!AskNextFrameTime(Source(), owner, limitMs, &next))
    next = Source().GetLength();
  return next;
}

bool LVideoConstantRateFilter::ReadFrame(LWaitInterface* owner,
                                         VideoFrame* frame,
                                         uint32_t limitMs) {
  if (current_ < rangeStart_ || current_ >= rangeEnd_) {
    DropHeld();
    if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs))
      return false;
    if (frame->time <= current_)
      frame->time = current_;
    else
      current_ = frame->time;
    return true;
  }
  if (!held_.image.IsValid()) {
    if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs))
      return false;
    // After a seek to 100 with a 33 ms interval, a frame at 200 is stamped 133.
    if (frame->time > current_ + interval_)
      frame->time = current_ + interval_;
    if (!held_.image.CopyFrom(frame->image))
      return false;
    held_.time = frame->time;
    held_.tag = frame->tag;
  }
  const int64_t next = NextTime(owner, limitMs);
  if (!held_.image.IsValid())
    return false;
  if (next <= rangeStart_) {
    (void)frame->image.MoveFrom(held_.image);
    frame->time = held_.time;
    frame->tag = held_.tag;
    DropHeld();
    current_ = frame->time;
    return true;
  }
  frame->time = held_.time;
  frame->tag = held_.tag;
  // With 80 held, 1080 next and an interval of 33, this hands out 80 and keeps the picture for
  // 113.
  if (next - held_.time > interval_) {
    // The same picture is shown again one interval later.
    if (!frame->image.CopyFrom(held_.image))
      return false;
    held_.time += interval_;
  } else {
    (void)frame->image.MoveFrom(held_.image);
    DropHeld();
  }
  // Rates above 2000 fps round to an interval of 0, with which the loop would never end.
  if (interval_ > 0) {
    while (current_ - frame->time >= interval_) {
      frame->time += interval_;
      if (held_.image.IsValid())
        held_.time = frame->time;
    }
  }
  current_ = frame->time;
  return true;
}

bool LVideoConstantRateFilter::Seek(int64_t ms) {
  DropHeld();
  current_ = ms;
  return LVideoSourceFilter::Seek(ms);
}

bool LVideoConstantRateFilter::Query(int32_t id, void* data) {
  if (id == kVideoQueryKeyFrame)
    return false;  // its time line or its next frame is not the source's
  if (id != kVideoQueryNextFrameTime || !data)
    return LVideoSourceFilter::Query(id, data);
  if (!LVideoSourceFilter::Query(id, data))
    return false;
  auto* query = static_cast<FrameTimeQuery*>(data);
  int64_t t = query->time;
  if (current_ + interval_ <= rangeEnd_ && t - current_ > interval_)
    t = current_ + interval_;
  if (interval_ > 0) {
    while (current_ - t > interval_)
      t += interval_;
  }
  query->time = t;
  return true;
}

void LVideoConstantRateFilter::DropHeld() {
  // An empty image is what tells ReadFrame that nothing is held.
  held_.image.MakeEmpty();
  held_.time = 0;
  held_.tag = 0;
}
