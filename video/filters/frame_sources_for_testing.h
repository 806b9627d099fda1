#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/buffer/image_buffer.h"
#include "image/format/pixel_formats.h"
#include "tests/support/image_buffers_for_testing.h"
#include "video/media/ffmpeg_media_file.h"
#include "video/media/media_fixtures_for_testing.h"
#include "video/source/video_source.h"

namespace tarvel::test {

// A source of `count` synthetic frames of one format and size at 40 ms steps, whose pixels come
// from `paint` (called with the frame and its index; null leaves them as allocated). Padded
// strides, so that every consumer must honour them.
class SyntheticFrames : public LVideoSourceBase {
 public:
  using Paint = void (*)(LImageBuffer& image, int index);
  SyntheticFrames(int32_t id, int32_t width, int32_t height, int count, Paint paint)
      : count_(count), paint_(paint) {
    format_ = LImageFormat::Make(id, width, height);
    length_ = int64_t(count) * 40;
    frameRate_ = 25.0;
    nominalFrameRate_ = 25.0;
  }
  bool ReadFrame(LWaitInterface*, VideoFrame* frame, uint32_t) override {
    if (next_ >= count_ ||
        !AllocateForTesting(frame->image, format_.formatId, format_.width, format_.height, 16))
      return false;
    if (paint_)
      paint_(frame->image, next_);
    frame->time = int64_t(next_) * 40;
    ++next_;
    return true;
  }
  bool Seek(int64_t ms) override {
    next_ = int(ms / 40);
    return true;
  }

 private:
  int count_;
  Paint paint_;
  int next_ = 0;
};

// A source of 4x4 BGRA frames at the given times (ms), frame i painted with blue byte 7 x i (mod
// 256) and tagged i; its length is `lengthMs`. Seek goes to the last frame not after the time.
class TimedFrames : public LVideoSourceBase {
 public:
  TimedFrames(std::vector<int64_t> times, int64_t lengthMs) : times_(std::move(times)) {
    format_ = LImageFormat::Make(kImageFormatBgra32, 4, 4);
    length_ = lengthMs;
  }
  bool ReadFrame(LWaitInterface*, VideoFrame* frame, uint32_t) override {
    if (next_ >= times_.size() || !AllocateForTesting(frame->image, kImageFormatBgra32, 4, 4, 16))
      return false;
    if (frame->image.Fill(nullptr, 0xFF000000u | uint32_t((next_ * 7) & 0xff)) !=
        ImageResult::kDone)
      return false;
    frame->time = times_[next_];
    frame->tag = uint32_t(next_);
    ++next_;
    return true;
  }
  bool Seek(int64_t ms) override {
    next_ = 0;
    while (next_ + 1 < times_.size() && times_[next_ + 1] <= ms)
      ++next_;
    return true;
  }

 private:
  std::vector<int64_t> times_;
  size_t next_ = 0;
};

// A file made by ffmpeg from `args`, opened with its video stream primed; the file stays open as
// long as the returned pointer lives.
inline LCountedPtr<FfmpegMediaFile> OpenClip(const std::string& name,
                                             const std::vector<std::string>& args,
                                             LVideoSource* video) {
  const std::string path = MakeMediaFile(name, args);
  auto file = MakeCounted<FfmpegMediaFile>();
  EXPECT_TRUE(file->Open(path.c_str())) << path;
  *video = file->OpenVideoStream();
  EXPECT_FALSE(video->HasError()) << path;
  EXPECT_TRUE(file->PrimeDecoder()) << path;
  return file;
}

// The read limit of tests: no time budget.
inline constexpr uint32_t kNoLimit = 0xffffffffu;

// Byte `x` of row `y` of one plane.
inline uint8_t PlaneByte(const LImageBuffer& image, ImagePlane plane, int x, int y) {
  LConstRowIterator rows = image.GetPlaneRows(plane, 0);
  return rows.first[uint64_t(y) * rows.stride + uint64_t(x)];
}

}  // namespace tarvel::test
