/*
 * Fills the clamp table in a constant expression. Entry i stands for v = i - 1024, so entry 1023
 * holds 0, entry 1124 holds 100 and entry 1280 holds 255.
 */
#include "image/convert/yuv_clamp_table.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<uint8_t, YuvClampTable::kSize> MakeClampBytes() {
  std::array<uint8_t, YuvClampTable::kSize> bytes{};
  for (int32_t i = 0; i < YuvClampTable::kSize; ++i) {
    const int32_t v = i + YuvClampTable::kLowest;
    bytes[size_t(i)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return bytes;
}

constexpr std::array<uint8_t, YuvClampTable::kSize> kClampBytes = MakeClampBytes();

}  // namespace

const uint8_t* YuvClampTable::Get() {
  return kClampBytes.data();
}
