#include "core/time/time_text.h"

#include <cstdio>

namespace {

constexpr uint64_t kMsPerHour = 3600000;
constexpr uint64_t kMsPerMinute = 60000;
constexpr uint64_t kMsPerSecond = 1000;
constexpr uint64_t kMinutesPerHour = 60;
constexpr uint64_t kTextSecondsPerMinute = 60;

// Half of the unit that a fraction shows, added before the fields are taken so that the rounding
// carries into seconds, minutes and hours.
constexpr uint64_t kHundredthRoundingMs = 5;
constexpr uint64_t kTenthRoundingMs = 50;

// Writes |ms| as "h:mm:ss" plus `fractionDigits` digits of the second (0 for none), after adding
// `roundingMs` to the absolute value. The absolute value is taken without signed overflow, so the
// most negative position is written correctly too.
void FormatPosition(int64_t ms, uint64_t roundingMs, int fractionDigits, LShortString& out) {
  const char* sign = ms < 0 ? "-" : "";
  uint64_t magnitude = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
  magnitude += roundingMs;

  unsigned long long hours = magnitude / kMsPerHour;
  int minutes = static_cast<int>(magnitude / kMsPerMinute % kMinutesPerHour);
  int seconds = static_cast<int>(magnitude / kMsPerSecond % kTextSecondsPerMinute);
  int milliseconds = static_cast<int>(magnitude % kMsPerSecond);

  if (fractionDigits == 0) {
    snprintf(out.text, LShortString::kSize, "%s%llu:%.2d:%.2d", sign, hours, minutes, seconds);
    return;
  }
  int divisor = 1;
  for (int i = fractionDigits; i < 3; ++i)
    divisor *= 10;
  snprintf(out.text, LShortString::kSize, "%s%llu:%.2d:%.2d.%.*d", sign, hours, minutes, seconds,
           fractionDigits, milliseconds / divisor);
}

}  // namespace

void FormatTimeSeconds(int64_t ms, LShortString& out) {
  FormatPosition(ms, 0, 0, out);
}

void FormatTimeMs(int64_t ms, LShortString& out) {
  FormatPosition(ms, 0, 3, out);
}

void FormatTimeCs(int64_t ms, LShortString& out) {
  FormatPosition(ms, kHundredthRoundingMs, 2, out);
}

void FormatTimeTenths(int64_t ms, LShortString& out) {
  FormatPosition(ms, kTenthRoundingMs, 1, out);
}

void FormatTimeMsTenths(int64_t ms, LShortString& out) {
  FormatPosition(ms, 0, 1, out);
}

int64_t ParseTimeText(const char* text) {
  if (!text)
    return 0;

  // The scan keeps the running total in milliseconds. Digits of the current group form one decimal
  // number of seconds that the total follows; once a fraction has begun, each digit adds its
  // weight (100, 10, 1, then nothing). The total never decreases, so once it leaves the 64-bit
  // range it stays out of it and the result saturates.
  constexpr int64_t kWholeSecondsMultiplier = 1000;
  constexpr int64_t kFirstFractionMultiplier = 100;
  constexpr int kColonsBeforeFraction = 2;

  int64_t total = 0;
  int64_t group = 0;
  int64_t multiplier = kWholeSecondsMultiplier;
  bool inFraction = false;
  int colons = 0;
  bool negative = false;
  bool saturated = false;

  auto startFraction = [&] {
    if (inFraction)
      return;
    inFraction = true;
    multiplier = kFirstFractionMultiplier;
  };

  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '-') {
      negative = true;
    } else if (saturated) {
      continue;
    } else if (c >= '0' && c <= '9') {
      int64_t digit = c - '0';
      if (!inFraction) {
        int64_t newGroup;
        if (__builtin_mul_overflow(group, 10, &newGroup) ||
            __builtin_add_overflow(newGroup, digit * kWholeSecondsMultiplier, &newGroup) ||
            __builtin_add_overflow(total, newGroup - group, &total)) {
          saturated = true;
        }
        group = newGroup;
      } else {
        if (__builtin_add_overflow(total, digit * multiplier, &total))
          saturated = true;
        multiplier /= 10;
      }
    } else if (c == '.') {
      startFraction();
    } else if (c == ':') {
      if (colons < kColonsBeforeFraction) {
        if (__builtin_mul_overflow(total, static_cast<int64_t>(kTextSecondsPerMinute), &total)) {
          saturated = true;
        }
        group = 0;
      } else {
        startFraction();
      }
      ++colons;
    }
  }

  if (saturated)
    total = INT64_MAX;
  return negative ? -total : total;
}
