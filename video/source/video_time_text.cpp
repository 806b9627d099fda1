#include "video/source/video_time_text.h"

#include <cstdio>

void FormatTimeMsTenths(int64_t ms, char* text) {
  const char* sign = "";
  // Unsigned, so that the most negative count turns positive without overflow.
  unsigned long long value = static_cast<unsigned long long>(ms);
  if (ms < 0) {
    sign = "-";
    value = 0ULL - value;
  }
  snprintf(text, 32, "%s%llu:%.2llu:%.2llu.%.1llu", sign, value / 3600000, (value / 60000) % 60,
           (value / 1000) % 60, (value % 1000) / 100);
}
