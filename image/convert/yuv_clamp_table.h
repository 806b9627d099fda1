#pragma once

#include <cstdint>

// The process-wide table that turns a fixed-point YUV result v in -1024..1279 into a byte clamped
// to 0..255, read at v + 1024: 1,024 zeros, the bytes 0..255, then 1,024 times 255. The YUV
// kernels clamp through it instead of branching. Its bytes are computed by the compiler, so it is
// complete before any thread can read it and nobody ever writes it; any thread may use it.
class YuvClampTable {
 public:
  static constexpr int32_t kLowest = -1024;
  static constexpr int32_t kHighest = 1279;
  static constexpr int32_t kSize = kHighest - kLowest + 1;  // 2,304 bytes

  // The table; index it with v - kLowest (ClampYuv does).
  static const uint8_t* Get();
};

// v clamped to 0..255 through `table` (YuvClampTable::Get()); v must lie in -1024..1279, which
// every formula of the YUV kernels keeps to.
inline uint8_t ClampYuv(const uint8_t* table, int32_t v) {
  return table[v - YuvClampTable::kLowest];
}
