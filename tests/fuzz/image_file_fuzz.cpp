// The picture readers over arbitrary bytes: the kind is told from the first bytes, so one target
// reaches the PNG, JPEG, TIFF, BMP, icon and cursor readers.
#include <cstddef>
#include <cstdint>

#include "platform/imageio/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfx::Image image = imageio::DecodeImage(data, size);
  if (!image.IsEmpty())
    (void)image.PixelAt(image.Width() - 1, image.Height() - 1);
  return 0;
}
