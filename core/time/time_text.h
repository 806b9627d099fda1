#pragma once

#include <cstdint>

#include "core/text/short_string.h"

// Texts of media positions and lengths. A position is a signed count of milliseconds; it is shown
// as hours, minutes and seconds ("h:mm:ss") with an optional fraction of a second, and read back
// from what a user types. A negative position is written as "-" followed by the text of its
// absolute value. Hours are not limited to two digits. Stateless and safe on any thread.

// "h:mm:ss"; the milliseconds are dropped (1999 ms is "0:00:01").
void FormatTimeSeconds(int64_t ms, LShortString& out);
// "h:mm:ss.mmm".
void FormatTimeMs(int64_t ms, LShortString& out);
// "h:mm:ss.cc", rounded to the nearest hundredth; the rounding carries into every field.
void FormatTimeCs(int64_t ms, LShortString& out);
// "h:mm:ss.t", rounded to the nearest tenth; the rounding carries into every field.
void FormatTimeTenths(int64_t ms, LShortString& out);
// "h:mm:ss.t", the tenth truncated (59999 ms is "0:00:59.9"): the timeline's and the video
// window's labels, which never show a time ahead of the position.
void FormatTimeMsTenths(int64_t ms, LShortString& out);

// Reads a typed time: whole seconds, up to two ':' that shift the seconds into minutes and hours,
// '.' (or a third ':') before a decimal fraction of which three digits count, and '-' anywhere for
// a negative result. Other characters are skipped; a null or empty text gives 0. A value beyond
// the 64-bit range gives the largest position (or its negative).
int64_t ParseTimeText(const char* text);
