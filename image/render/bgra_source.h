#pragma once

#include "image/buffer/image_buffer.h"
#include "image/format/image_format.h"
#include "image/format/pixel_formats.h"

// The pixels of a packed RGB buffer (formats 0-6, with memory and a size) in format 0's B, G, R, A
// order: the buffer itself when it is format 0, else `converted`, made format 0 of its size and
// filled through the conversion table (full alpha where the format has none). Null for any other
// buffer or a failed conversion.
inline const LImageBuffer* BgraSource(const LImageBuffer& buffer, LImageBuffer* converted) {
  const LImageFormat& format = buffer.GetFormat();
  if (format.width < 1 || format.height < 1 || !buffer.GetPlane() ||
      format.formatId < kImageFormatBgra32 || format.formatId > kImageFormatRgb24)
    return nullptr;
  if (format.formatId == kImageFormatBgra32)
    return &buffer;
  if (!converted->AllocateStore(LImageFormat::Make(kImageFormatBgra32, format.width, format.height),
                                0, 0, 0) ||
      !converted->ConvertFrom(buffer))
    return nullptr;
  return converted;
}
