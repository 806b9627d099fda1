/*
 * Picks the largest binary unit the count reaches, shifts the count down to it and prints both
 * with snprintf.
 */
#include "core/text/byte_size.h"

#include <cstdio>

namespace {

constexpr uint64_t kTeraShift = 40;
constexpr uint64_t kGigaShift = 30;
constexpr uint64_t kMegaShift = 20;
constexpr uint64_t kKiloShift = 10;

}  // namespace

int FormatByteSize(uint64_t bytes, char* out) {
  out[0] = 0;
  const char* unit = "Bytes";
  uint64_t count = bytes;
  // Tested from the largest unit down, so the first match wins: 1572864 fails the TB and GB tests,
  // then 1572864 >> 20 gives 1.
  if (bytes >= (uint64_t{1} << kTeraShift)) {
    unit = "TB";
    count = bytes >> kTeraShift;
  } else if (bytes >= (uint64_t{1} << kGigaShift)) {
    unit = "GB";
    count = bytes >> kGigaShift;
  } else if (bytes >= (uint64_t{1} << kMegaShift)) {
    unit = "MB";
    count = bytes >> kMegaShift;
  } else if (bytes >= (uint64_t{1} << kKiloShift)) {
    unit = "KB";
    count = bytes >> kKiloShift;
  }
  return snprintf(out, kByteSizeTextSize, "%llu %s", static_cast<unsigned long long>(count), unit);
}
