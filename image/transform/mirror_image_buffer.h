#pragma once

#include <cstdint>

#include "image/image_result.h"

class LImageBuffer;

// Mirror orientations: none, left-right, top-bottom (a vertical flip, as for bottom-up raw video),
// and both (a half turn).
inline constexpr uint32_t kMirrorNone = 0;
inline constexpr uint32_t kMirrorLeftRight = 1;
inline constexpr uint32_t kMirrorTopBottom = 2;
inline constexpr uint32_t kMirrorBoth = 3;

// Mirrors a valid buffer in place. Formats 0, 1, 2, 3, 5 mirror their pixels; format 8 keeps U and
// V with their pixel pair and exchanges the pair's two luma bytes; formats 9 and 10 mirror each
// plane with its own size. kFailed for an invalid buffer, formats 4, 6, 7, 11, 12, 13, and
// orientation codes above 3.
[[nodiscard]] ImageResult MirrorImageBuffer(uint32_t orientation, LImageBuffer& buffer);
