#pragma once

#include "video/source/video_source_filter.h"

// Reads at most one frame ahead so that the time of the next frame can be asked before it is read
// (kVideoQueryNextFrameTime): the peeked frame is held and handed out by the next read. At the
// wrapped source's end a peek answers that source's length. Seek drops the held frame. One reader
// thread.
class LookAheadVideoSource : public LVideoSourceFilter {
 public:
  explicit LookAheadVideoSource(const LVideoSource& source) : LVideoSourceFilter(source) {}

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;
  bool Query(int32_t id, void* data) override;

 private:
  void DropHeld();

  VideoFrame held_;
};
