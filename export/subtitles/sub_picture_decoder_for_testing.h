#pragma once

#include <array>
#include <cstdint>
#include <vector>

// The one rectangle libavcodec's DVD subtitle decoder reads from a sub-picture unit: its place,
// its pixels as colour indexes, the opacity of colour indexes 0-3 and when it stops. For the tests
// of this folder (defined in sub_picture_test.cpp).
struct DecodedSubPicture {
  bool got = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint8_t> indexes;
  std::array<uint8_t, 4> alphas = {};
  uint32_t endMs = 0;  // when the display stops, from its start; 0 for "until the next"
};

DecodedSubPicture DecodeSubPictureForTesting(std::vector<uint8_t> unit);

// The box {x, y, width, height} of the pixels of `decoded` that show (opacity above 0), in frame
// coordinates; all 0 when none does.
std::array<int, 4> VisibleSubPictureBox(const DecodedSubPicture& decoded);
