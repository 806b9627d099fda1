#pragma once

#include <cstdint>

class LImageBuffer;

// One cell of the conversion table: rewrites every pixel of `source` into `destination`, which
// already has the source's width and height and its own format, strides and store. Converters
// check sizes, format ids and every plane row they touch, and answer false when a check fails;
// they keep no state, take no lock and allocate nothing of their own (the one exception
// reallocates its destination). Any thread, for buffers it alone uses.
using ImageConverter = bool (*)(LImageBuffer& destination, const LImageBuffer& source);

// For a run-time format id among First..Last, the converter that `make` gives for that id as a
// template argument (make.template operator()<Id>()); null for an id outside the range. Lets a
// converter family written as templates over format ids fill its table row.
template <int32_t First, int32_t Last, typename Make>
ImageConverter SelectConverter(int32_t id, Make make) {
  if constexpr (First > Last) {
    return nullptr;
  } else {
    if (id == First)
      return make.template operator()<First>();
    return SelectConverter<First + 1, Last>(id, make);
  }
}

// The converters of the packed RGB formats 0-6 among themselves (from != to), and of the packed
// YUYV format 8 into formats 0-4 (packed_rgb_converters.cpp); null for any other pair.
ImageConverter GetPackedRgbConverter(int32_t from, int32_t to);

// RGB formats 0-6 into YUV formats 8, 9 and 10 (rgb_to_yuv_converters.cpp); null otherwise.
ImageConverter GetRgbToYuvConverter(int32_t from, int32_t to);

// Planar YUV formats 9 and 10 into RGB formats 0-4 (yuv_to_rgb_converters.cpp); null otherwise.
ImageConverter GetYuvToRgbConverter(int32_t from, int32_t to);

// Among the YUV formats: 8 to 9, 9 to 8, 9 to 10, 10 to 9 and 11 to 9
// (yuv_repack_converters.cpp); null for any other pair.
ImageConverter GetYuvRepackConverter(int32_t from, int32_t to);

// Formats 7 (opaque words), 12 and 13 (4-bit and 8-bit grey levels) into BGRA, format 0
// (uninterpreted_to_bgra_converters.cpp); null for any other pair.
ImageConverter GetUninterpretedToBgraConverter(int32_t from, int32_t to);

// The cell [from][to] of the 14 x 14 conversion table: a converter, the same-format copy on the
// diagonal, or null for an empty cell or an id outside 0-13.
ImageConverter GetImageConverter(int32_t from, int32_t to);
