#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/files/buffered_file.h"
#include "image/buffer/image_buffer.h"
#include "image/codecs/image_codec.h"
#include "image/pixels/pixel_access.h"

namespace tarvel::fuzz {

// Runs an image decoder over the bytes as its file (an anonymous memory file), then reads every
// pixel of what it produced, so that a picture smaller than its format claims is caught.
inline void RunImageDecoder(ImageResult (*decoder)(LWaitInterface*, ImageDecodeRequest*),
                            const uint8_t* data,
                            size_t size) {
  const int fd = memfd_create("image", MFD_CLOEXEC);
  if (fd < 0)
    return;
  if (size == 0 || write(fd, data, size) == ssize_t(size)) {
    lseek(fd, 0, SEEK_SET);
    auto file = std::make_unique<BufferedFile>();
    file->Attach(fd);
    LImageBuffer image;
    ImageDecodeRequest request;
    request.reader = file.get();
    request.destination = &image;
    if (decoder(nullptr, &request) == ImageResult::kDone && image.IsValid()) {
      const LImageFormat& f = image.GetFormat();
      const PixelReadFunction read = GetPixelReadFunction(f.formatId);
      uint32_t sum = 0;
      for (int32_t y = 0; y < f.height; ++y) {
        const uint8_t* row = image.GetPlane() + uint64_t(y) * f.rowStride;
        for (int32_t x = 0; x < f.width; ++x)
          sum += read(row + uint64_t(ImageFormatAccessBytes(f.formatId)) * x);
      }
      volatile uint32_t keep = sum;
      (void)keep;
    }
  }
  close(fd);
}

}  // namespace tarvel::fuzz
