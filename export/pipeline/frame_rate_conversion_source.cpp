/*
 * Resamples a video source to a fixed rate by dropping or repeating its frames. For each output
 * time, ReadFrame reads on until the source frame on screen then is found, and keeps a copy in
 * held_ when that frame lasts past the next output time. frameIndex_ names the next output frame:
 * ReadFrame advances it, Seek sets it and drops the held copy, and Query answers from it. The
 * source should be able to tell its next frame's time, so WithFrameRate adds a look-ahead stage
 * where it cannot.
 */
#include "export/pipeline/frame_rate_conversion_source.h"

#include <algorithm>
#include <cmath>

#include "video/filters/look_ahead_video_source.h"

namespace {

// Rates closer to 0 than this give every frame the offset.
constexpr double kRateEpsilon = 2.220446049250313e-16;

}  // namespace

int64_t RateFrameTime(uint32_t index, double rate, int64_t offsetMs) {
  if (std::fabs(rate) <= kRateEpsilon)
    return offsetMs;
  // Each time is worked out from the index, so rounding does not add up: 30 per second gives 33,
  // 67, 100.
  return int64_t(std::floor(double(index) * 1000.0 / rate + 0.5)) + offsetMs;
}

FrameRateConversionSource::FrameRateConversionSource(const LVideoSource& source,
                                                     int64_t startMs,
                                                     double rate)
    : LVideoSourceFilter(source), rate_(rate) {
  frameRate_ = rate;
  nominalFrameRate_ = rate;
  if (std::fabs(rate) <= kRateEpsilon)
    return;
  // Finds the last grid point at or before the start. For 20 ms at 25 per second it is 0, and the
  // offset becomes 40 - 20 = 20, the distance to the next point.
  const double k = std::floor(std::trunc(double(startMs) * rate / 1000.0));
  const int64_t aligned = int64_t(std::trunc(std::floor(k * 1000.0 / rate + 0.5)));
  offset_ = startMs - aligned;
  if (startMs > aligned)
    offset_ = int64_t(std::trunc(std::floor(1000.0 / rate + 0.5))) - (startMs - aligned);
}

int64_t FrameRateConversionSource::SourceNextTime(LWaitInterface* owner, uint32_t limitMs) {
  FrameTimeQuery query;
  query.owner = owner;
  query.limit = limitMs;
  // Without an answer the current frame counts as shown until the source ends.
  if (!Source().Get()->Query(kVideoQueryNextFrameTime, &query))
    return Source().GetLength();
  return query.time;
}

bool FrameRateConversionSource::ReadFrame(LWaitInterface* owner,
                                          VideoFrame* frame,
                                          uint32_t limitMs) {
  if (HasError() || !frame)
    return false;
  const int64_t t = TimeOf(frameIndex_);
  const int64_t length = Source().GetLength();
  if (t > length)
    return false;
  ++frameIndex_;
  const int64_t tNext = TimeOf(frameIndex_);

  if (holding_) {
    // When the source's next frame starts by the next output time, this is the held copy's last
    // use and its buffer is moved out; otherwise it is copied and stays held.
    if (SourceNextTime(owner, limitMs) <= tNext) {
      if (!frame->image.MoveFrom(held_.image))
        return false;
      frame->tag = held_.tag;
      holding_ = false;
    } else {
      if (!frame->image.CopyFrom(held_.image))
        return false;
      frame->tag = held_.tag;
    }
    frame->time = t;
    return true;
  }

  bool got = false;
  int64_t next = length;
  for (;;) {
    if (!Source().Get()->ReadFrame(owner, frame, limitMs)) {
      if (!got)
        return false;
      next = length;
      break;
    }
    got = true;
    FrameTimeQuery query;
    query.owner = owner;
    query.limit = limitMs;
    if (!Source().Get()->Query(kVideoQueryNextFrameTime, &query)) {
      next = length;
      break;
    }
    next = query.time;
    // frameIndex_ is already advanced, so the second test spares the first output frame. It stops
    // the skipping once a frame starts more than 1 ms after the wanted time.
    if (next > t || (frame->time > t + 1 && frameIndex_ >= 2))
      break;
  }
  // A frame is last shown 1 ms before its successor, or up to the length itself at the end. With
  // output times 0 and 10 and a successor at 33, 32 > 10 holds the frame.
  const int64_t lastShown = next == length ? next : next - 1;
  if (lastShown > tNext) {
    // If the copy fails nothing is held, and the next call reads from the source again.
    holding_ = held_.image.CopyFrom(frame->image);
    held_.tag = frame->tag;
  }
  frame->time = t;
  return true;
}

bool FrameRateConversionSource::Seek(int64_t ms) {
  if (HasError())
    return false;
  const int64_t length = Source().GetLength();
  // The lower bound is capped at the length because std::clamp needs its bounds in order.
  const int64_t time = std::clamp(ms, std::min(offset_, length), length);
  int64_t n = std::min(int64_t(std::trunc(double(length) * rate_ / 1000.0)),
                       int64_t(std::trunc(double(time - offset_) * rate_ / 1000.0)));
  n = std::max<int64_t>(n, 0);
  // Steps back from the end so that a frame is left to show, or forward where truncation fell one
  // short. At 30 per second, 33 ms gives 0.99 and so index 0, yet frame 1 starts at exactly 33.
  if (TimeOf(uint32_t(n)) >= length && n > 0)
    --n;
  else if (TimeOf(uint32_t(n)) < time && TimeOf(uint32_t(n + 1)) == time)
    ++n;
  frameIndex_ = uint32_t(n);
  holding_ = false;
  held_.image.Clear();
  return Source().Get()->Seek(TimeOf(frameIndex_));
}

bool FrameRateConversionSource::Query(int32_t id, void* data) {
  if (id != kVideoQueryNextFrameTime)
    return LVideoSourceFilter::Query(id, data);
  if (!data || HasError())
    return false;
  static_cast<FrameTimeQuery*>(data)->time = TimeOf(frameIndex_);
  return true;
}

LVideoSource WithFrameRate(const LVideoSource& source, int64_t startMs, double rate) {
  if (source.HasError())
    return source;
  LVideoSource wrapped = source;
  if (!source.Get()->Query(kVideoQueryCanReportNextTime, nullptr))
    wrapped = LVideoSource::Make<LookAheadVideoSource>(source);
  return LVideoSource::Make<FrameRateConversionSource>(wrapped, startMs, rate);
}
