#pragma once

#include <cstdint>

// Per-pixel colour access by format id: a reader turns the pixel at an address into a colour word
// 0xAARRGGBB, a writer stores a colour word there. Formats without a colour meaning (7-12, and
// unknown ids) read as opaque magenta 0xFFFF00FF and write nothing. 5- and 6-bit channels are
// widened by rounding (channel_expand.h).

inline constexpr uint32_t kMissingPixelColour = 0xFFFF00FF;

using PixelReadFunction = uint32_t (*)(const uint8_t* pixel);
using PixelWriteFunction = void (*)(uint8_t* pixel, uint32_t colour);

PixelReadFunction GetPixelReadFunction(int32_t formatId);
PixelWriteFunction GetPixelWriteFunction(int32_t formatId);
