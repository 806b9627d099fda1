#pragma once

#include <cstdint>

// Every time the program shows (positions, durations, bookmark times, limits) is formatted by
// FormatTimePosition in one of eight formats chosen in the preferences. Stateless; any thread.

inline constexpr int kTimeTextSize = 260;

// How a formatted time is laid out.
inline constexpr int kTimePlain = 0;
inline constexpr int kTimeColumn = 1;     // padded to line up in a list column
inline constexpr int kTimeDecorated = 2;  // between the position prefix and suffix

// Formats 0 .. 7: minutes:seconds (0, 1 with tenths; 4, 5 zero-padded) or hours:minutes:seconds
// (2, 6 zero-padded; 3, 7 with tenths). Any other format is 3. The time is taken as a signed
// 32-bit count of milliseconds; digits are truncated, never rounded.
void FormatTimePosition(char (&out)[kTimeTextSize], int format, int64_t timeMs, int mode);

// The position format of Settings "TimeFormatPosition" (default 3, out of range 3) and the
// duration format of "TimeFormatDuration" (default 0, out of range 0).
int PositionTimeFormat();
int DurationTimeFormat();
