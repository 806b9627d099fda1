// The picture readers over arbitrary bytes: the kind is told from the first bytes, so one target
// reaches the PNG, JPEG, TIFF, BMP, icon and cursor readers, and the picture-file decoder adds
// HEIF; the same bytes as a camera file reach the RAW reader.
#include <cstddef>
#include <cstdint>

#include "platform/imageio/image_file.h"
#include "platform/imageio/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfx::Image image = imageio::DecodeImage(data, size);
  if (!image.IsEmpty())
    (void)image.PixelAt(image.Width() - 1, image.Height() - 1);
  imageio::DecodedPicture picture;
  for (bool cameraRaw : {false, true}) {
    if (imageio::DecodePictureFile(data, size, cameraRaw, &picture)) {
      volatile uint8_t last = picture.bytes[picture.bytes.size() - 1];
      (void)last;
    }
  }
  return 0;
}
