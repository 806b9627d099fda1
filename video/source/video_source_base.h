#pragma once

#include <atomic>
#include <cstdint>

#include "image/format/image_format.h"
#include "video/source/video_frame.h"

// A counted source of decoded frames, each with its presentation time, that can be repositioned.
// Held only through LVideoSource handles: a new source has count 0 and the first handle that takes
// it (LVideoSource::Attach) raises it to 1; the last release deletes it. A source is used by one
// thread at a time; only the count is shared, changed by atomic adds with a full barrier.
class LVideoSourceBase {
 public:
  LVideoSourceBase() = default;
  LVideoSourceBase(const LVideoSourceBase&) = delete;
  LVideoSourceBase& operator=(const LVideoSourceBase&) = delete;
  virtual ~LVideoSourceBase() = default;

  // Error 0 means usable; any other code means the source delivers nothing: 1 the null source, 2 a
  // still picture that could not be loaded, 104 a video file that could not be opened.
  virtual bool HasError() const { return error_ != 0; }
  virtual uint8_t GetError() const { return error_; }

  // Fills `frame` with the next frame and its time. `owner` is asked IsCancelled by sources that
  // loop or wait; `limitMs` is the time budget of sources that wait. False at the end, on failure
  // or when stopped.
  virtual bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) = 0;
  // Makes the next ReadFrame return the frame shown at `ms`.
  virtual bool Seek(int64_t ms) = 0;
  // Two operations without behaviour in this system; filters pass them on.
  virtual bool SpareOperation1() { return true; }
  virtual bool SpareOperation2() { return true; }
  // kVideoQuery* ids; false for unknown ids.
  virtual bool Query(int32_t id, void* data) {
    (void)id;
    (void)data;
    return false;
  }

  const LImageFormat& GetFormat() const { return format_; }
  double GetFrameRate() const { return frameRate_; }
  double GetNominalFrameRate() const { return nominalFrameRate_; }
  int64_t GetLength() const { return length_; }
  void SetPixelAspect(const LRational& aspect) { format_.aspect = aspect; }

  void Retain() { refCount_.fetch_add(1, std::memory_order_seq_cst); }
  // Deletes the source when the count reaches 0.
  void ReleaseReference();

  // The one shared source of the process that is permanently in error (code 1): created on first
  // use with a count of 1024 so that no release ever deletes it, and never freed.
  static LVideoSourceBase* GetNullSource();

 protected:
  uint8_t error_ = 0;
  LImageFormat format_;  // the empty format while unknown
  double frameRate_ = 30.0;
  double nominalFrameRate_ = 30.0;  // stands in for frameRate_ where that is 0
  int64_t length_ = 0;              // ms; kVideoLengthUnknown while unknown

 private:
  std::atomic<int32_t> refCount_{0};
};

// A source that delivers nothing: ReadFrame, Seek and Query answer false. Its error comes from a
// category and a detail (below 27, else 0): category 0 gives 104 + detail, 1 gives 32 + detail, 2
// gives 80 + detail, 3 gives 56 + detail, any other the detail alone.
class LVideoErrorSource : public LVideoSourceBase {
 public:
  LVideoErrorSource(int32_t category, int32_t detail);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;

 private:
  friend class LVideoSourceBase;
  struct NullTag {};
  explicit LVideoErrorSource(NullTag);
};
