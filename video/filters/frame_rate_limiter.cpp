/*
 * Thins out a source to a given rate by reading ahead and dropping frames until one is due.
 * ReadFrame measures from lastTime_, the time of the last frame handed out, and asks the source
 * for the following frame's time to decide whether to stop. Seek restarts this from the new
 * position. The two helpers also serve the constant rate filter.
 */
#include "video/filters/frame_rate_limiter.h"

#include <cmath>
#include <limits>

#include "core/threads/wait_interface.h"

int64_t FrameIntervalMs(double fps) {
  if (std::fabs(fps) <= std::numeric_limits<double>::epsilon())
    return 0;
  // 30 fps gives 33 and 25 fps gives 40; above 2000 fps the result is 0.
  return int64_t(std::floor(1000.0 / fps + 0.5));
}

bool AskNextFrameTime(const LVideoSource& source,
                      LWaitInterface* owner,
                      uint32_t limitMs,
                      int64_t* t) {
  FrameTimeQuery query;
  query.owner = owner;
  query.limit = limitMs;
  if (!source.Get()->Query(kVideoQueryNextFrameTime, &query))
    return false;
  *t = query.time;
  return true;
}

LVideoSource LVideoSource::WithRate(LVideoSource* source, double frameRate) {
  if (source->HasError())
    return LVideoSource();
  *source = LVideoSource::MakeLookAhead(*source);
  return LVideoSource::Make<LVideoFrameRateLimiter>(*source, frameRate);
}

LVideoFrameRateLimiter::LVideoFrameRateLimiter(const LVideoSource& source, double fps)
    : LVideoSourceFilter(source) {
  if (fps == 0)
    fps = 30.0;
  if (fps > 1000000.0)
    fps = 1000000.0;
  interval_ = FrameIntervalMs(fps);
  frameRate_ = fps;
}

bool LVideoFrameRateLimiter::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (first_) {
    first_ = false;
    // The first frame after creation or a seek keeps its own time, and lastTime_ stays at the
    // start position.
    return LVideoSourceFilter::ReadFrame(owner, frame, limitMs);
  }
  const int64_t target = interval_ + lastTime_;
  for (;;) {
    if (owner && owner->IsCancelled())
      return false;
    if (!LVideoSourceFilter::ReadFrame(owner, frame, limitMs))
      return false;
    const int64_t length = Source().GetLength();
    int64_t next = length;
    if (!AskNextFrameTime(Source(), owner, limitMs, &next))
      next = length;
    // For target 100 and frames at 33, 67, 100 and 133, the first two are dropped and 100 is kept.
    // The source's last frame is kept even when early, since reading on would fail and lose it.
    if (next > target || next == length)
      break;
  }
  if (frame->time < target)
    frame->time = target;
  lastTime_ = frame->time;
  return true;
}

bool LVideoFrameRateLimiter::Seek(int64_t ms) {
  first_ = true;
  lastTime_ = ms;
  return LVideoSourceFilter::Seek(ms);
}

bool LVideoFrameRateLimiter::Query(int32_t id, void* data) {
  if (id == kVideoQueryKeyFrame)
    return false;  // its time line or its next frame is not the source's
  if (id != kVideoQueryNextFrameTime || !data)
    return LVideoSourceFilter::Query(id, data);
  if (!LVideoSourceFilter::Query(id, data))
    return false;
  auto* query = static_cast<FrameTimeQuery*>(data);
  if (query->time < interval_ + lastTime_)
    query->time = interval_ + lastTime_;
  return true;
}
