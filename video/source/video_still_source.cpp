/*
 * Loads one picture at construction and then hands out copies of it, with times worked out from a
 * running frame index. The constructor decides between a usable source and error 2; ReadFrame
 * advances the index and Seek sets it.
 */
#include "video/source/video_still_source.h"

#include <cmath>

#include "core/threads/default_wait.h"
#include "image/files/image_file_io.h"

namespace {

constexpr int32_t kLoaderLockTimeoutMs = 3000;

LVideoStillSource::ImageFileLoader g_loader = nullptr;

}  // namespace

void LVideoStillSource::SetImageFileLoader(ImageFileLoader loader) {
  g_loader = loader;
}

LVideoStillSource::LVideoStillSource(const char* path, int64_t lengthMs) {
  LDefaultWait wait;
  // Judged by the picture itself, whatever the loader answers.
  if (g_loader)
    (void)g_loader(&wait, &image_, path, kLoaderLockTimeoutMs);
  else
    (void)LoadImageFileInto(&wait, &image_, path, kLoaderLockTimeoutMs);
  if (image_.GetStore() && image_.GetFormat().IsValid()) {
    length_ = lengthMs;
    format_ = image_.GetFormat();
    return;
  }
  error_ = 2;
  image_.MakeEmpty();  // releases any half-made store
}

bool LVideoStillSource::ReadFrame(LWaitInterface*, VideoFrame* frame, uint32_t) {
  if (HasError())
    return false;
  // Worked out from the index rather than by adding 33 each time, so rounding does not build up:
  // index 29 gives 967.
  const auto t = static_cast<int64_t>(
      std::floor(static_cast<double>(frameIndex_) * 1000.0 / frameRate_ + 0.5));
  if (t >= length_)
    return false;
  frame->image.AllocateLikeDefault(format_);
  if (!frame->image.CopyPixels(image_))
    return false;
  frame->time = t;
  ++frameIndex_;
  return true;
}

bool LVideoStillSource::Seek(int64_t ms) {
  // Truncates to the frame already showing: 40 ms gives 1.2, so index 1, whose time is 33.
  frameIndex_ = static_cast<uint64_t>(static_cast<double>(ms) * frameRate_ / 1000.0);
  return true;
}
