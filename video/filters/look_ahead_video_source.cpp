/*
 * Answers the time of the next frame by reading that frame early and keeping it. A next-time query
 * fills the held slot once and repeats its answer until a read moves the image out; a valid image
 * is what marks the slot as full. Seek empties it first, so that no frame from the old position is
 * delivered.
 */
#include "video/filters/look_ahead_video_source.h"

bool LookAheadVideoSource::ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) {
  if (!held_.image.IsValid())
    return LVideoSourceFilter::ReadFrame(owner, frame, limitMs);
  if (!frame->image.MoveFrom(held_.image))
    return false;
  frame->time = held_.time;
  frame->tag = held_.tag;
  DropHeld();
  return true;
}

bool LookAheadVideoSource::Seek(int64_t ms) {
  DropHeld();
  return LVideoSourceFilter::Seek(ms);
}

bool LookAheadVideoSource::Query(int32_t id, void* data) {
  if (id == kVideoQueryKeyFrame)
    return false;  // its time line or its next frame is not the source's
  if (id == kVideoQueryCanReportNextTime)
    return true;
  if (id != kVideoQueryNextFrameTime || !data)
    return LVideoSourceFilter::Query(id, data);
  auto* query = static_cast<FrameTimeQuery*>(data);
  if (!held_.image.IsValid() &&
      !LVideoSourceFilter::ReadFrame(query->owner, &held_, query->limit)) {
    // Keeps the slot empty whatever the failed read wrote, since a valid image would count as a
    // peeked frame.
    DropHeld();
    if (Source().HasError())
      return false;
    query->time = Source().GetLength();
    return true;
  }
  query->time = held_.time;
  return true;
}

void LookAheadVideoSource::DropHeld() {
  held_.image.MakeEmpty();
  held_.time = 0;
  held_.tag = 0;
}

LVideoSource LVideoSource::MakeLookAhead(const LVideoSource& source) {
  // A source that already reports next times needs no second holding layer.
  if (source.Get()->Query(kVideoQueryCanReportNextTime, nullptr))
    return source;
  return LVideoSource::Make<LookAheadVideoSource>(source);
}
