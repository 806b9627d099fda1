#pragma once

#include <cstdint>

#include "image/buffer/image_buffer.h"
#include "video/source/video_source_base.h"

// A source that shows one picture for a given length at 30 frames per second: frame i at
// floor(i * 1000 / 30 + 0.5) ms while that is before the length. A picture that cannot be loaded
// gives error 2 and the empty format.
class LVideoStillSource : public LVideoSourceBase {
 public:
  LVideoStillSource(const char* path, int64_t lengthMs);

  bool ReadFrame(LWaitInterface* owner, VideoFrame* frame, uint32_t limitMs) override;
  bool Seek(int64_t ms) override;

  // A picture-file loader in place of the image library's (LoadImageFileInto), for tests: loads
  // `path` into `destination` through `wait` with the loader option (the lock time-out, 3000
  // here). Without one the still source loads through the image codecs.
  using ImageFileLoader = int (*)(LWaitInterface* wait,
                                  LImageBuffer* destination,
                                  const char* path,
                                  int32_t option);
  // Before any use; null: the image codecs again.
  static void SetImageFileLoader(ImageFileLoader loader);

 private:
  LImageBuffer image_;
  uint64_t frameIndex_ = 0;
};
