#pragma once

#include <cstdint>

// The program's channel-layout ids 0 to 26 stand for FFmpeg channel-layout masks (mono, stereo,
// 2.1, ... 7.1 wide side, octagonal, stereo downmix).

// The id of an FFmpeg channel-layout mask; -1 for a mask without an id.
int32_t FfmpegChannelLayoutToIndex(uint64_t mask);

// The FFmpeg channel-layout mask of id `code`; 0 for a code outside 0 to 26.
uint64_t ChannelLayoutMaskFromCode(int32_t code);
