/*
 * Translates between layout ids and FFmpeg masks with one table, in which a mask's position is its
 * id; inserting or reordering entries would change the ids.
 */
#include "video/media/ffmpeg_channel_layouts.h"

namespace {

// The masks of ids 0 to 26, in id order.
constexpr uint64_t kLayoutMasks[] = {
    4,    3,    11,  259,  7,   15,   263,  271,  1539, 51,   1543, 1551, 55,         63,
    1799, 1731, 311, 1807, 319, 1739, 1591, 1735, 1599, 1743, 255,  1847, 0x60000000,
};

constexpr int32_t kLayoutCount = int32_t(sizeof kLayoutMasks / sizeof kLayoutMasks[0]);

}  // namespace

int32_t FfmpegChannelLayoutToIndex(uint64_t mask) {
  for (int32_t id = 0; id < kLayoutCount; ++id) {
    if (kLayoutMasks[id] == mask)
      return id;
  }
  return -1;
}

uint64_t ChannelLayoutMaskFromCode(int32_t code) {
  // 0 can mean "no layout" because no table entry is 0.
  return code >= 0 && code < kLayoutCount ? kLayoutMasks[code] : 0;
}
