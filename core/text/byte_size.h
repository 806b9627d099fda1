#pragma once

#include <cstddef>
#include <cstdint>

// Room FormatByteSize needs: a twenty-digit count, a space, "Bytes" and the NUL.
inline constexpr size_t kByteSizeTextSize = 27;

// Writes the size text shown in transfer listings into `out` (at least kByteSizeTextSize bytes):
// "N TB", "N GB", "N MB", "N KB" with N cut down (not rounded) to the largest unit it reaches,
// or "N Bytes" below 1024. Returns the number of characters written.
[[nodiscard]] int FormatByteSize(uint64_t bytes, char* out);
