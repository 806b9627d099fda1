// The DVD sub-picture encoder over arbitrary bitmaps, sizes and capacities. Input: width and height
// bytes, a byte of pitch slack (low 3 bits) and display time (the rest, in 100 ms), two capacity
// bytes, then the pixels (missing ones are 0). The encoder must neither read past the bitmap nor
// write past the capacity it is given, with or without a display time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "export/subtitles/sub_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5)
    return 0;
  const int32_t width = data[0];
  const int32_t height = data[1];
  const int32_t pitch = width + data[2] % 8;
  const int64_t displayMs = int64_t(data[2] >> 3) * 100;
  const int32_t capacity = data[3] << 8 | data[4];
  data += 5;
  size -= 5;
  const size_t bitmapSize = size_t(pitch) * size_t(height);
  auto bitmap = std::make_unique<uint8_t[]>(bitmapSize ? bitmapSize : 1);
  memset(bitmap.get(), 0, bitmapSize);
  memcpy(bitmap.get(), data, size < bitmapSize ? size : bitmapSize);
  auto buffer = std::make_unique<uint8_t[]>(size_t(capacity ? capacity : 1));
  SubPictureRect rect{0, 0, width, height, bitmap.get(), pitch};
  if (EncodeSubPicture(buffer.get(), capacity, &rect, 1) > capacity ||
      EncodeSubPicture(buffer.get(), capacity, &rect, 1, displayMs) > capacity)
    abort();
  return 0;
}
