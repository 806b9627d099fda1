#pragma once

#include <ctime>

#include "core/text/short_string.h"

// Fixed numeric texts of calendar values (time_t) in local time, for dictation dates, log and file
// stamps and due dates. The value 0 means "no date" and gives empty texts; so does a value that
// local time cannot represent. Stateless and safe on any thread.

// "yyyy-mm-dd" and "hh:mm:ss".
void FormatDateTime(time_t value, LShortString& date, LShortString& time);
// "yyyy-mm-dd".
void FormatDate(time_t value, LShortString& out);
// "yyyy-mm-dd" and "hh:mm".
void FormatDateAndTimeHm(time_t value, LShortString& date, LShortString& time);
// "yyyy-mm-dd hh:mm"; a single blank for 0.
void FormatDateTimeMinutes(time_t value, LShortString& out);
// "hh-mm-ss", a time of day usable in file names.
void FormatTimeOfDayDashed(time_t value, LShortString& out);
