#pragma once

#include <ctime>

// Calendar values: seconds since 1970-01-01 UTC (time_t), always taken apart with localtime_r and
// put together with mktime, the system deciding on daylight saving time. The value 0 means "no
// date". Every operation that takes a year reads it the same way: below 70 is 2000 + year, 70 to
// 1899 counts from 1900 (99 is 1999, 126 is 2026), 1900 and above is taken as it stands.
// Stateless and safe on any thread.

// Builds the local time of the given fields (month 1-12); out-of-range fields are normalised by
// mktime (month 0 is December of the year before). Stores the result in `value` unless it is -1
// and returns it.
time_t MakeTime(time_t& value, int year, int month, int day, int hour, int minute, int second);

// Days of `month` (1-12) in `year`, leap years by the Gregorian rule; 0 for any other month.
[[nodiscard]] int DaysInMonth(int year, int month);

// Moves `value` by `months` (negative goes back), keeping the local time of day; the day is cut to
// the length of the new month (31 January plus one month is the last day of February). Returns 0
// when the result cannot be represented.
time_t AddMonths(time_t value, int months);

// hour * 3600 + minute * 60 + second of the local time; 0 for 0.
[[nodiscard]] int SecondsSinceMidnight(time_t value);

// Reads "year-month-day" from `dateText` and "hour:minute:second" from `timeText`; fields that do
// not parse stay at 2000-01-01 00:00:00. An empty or null date text stores 0. When mktime fails
// (-1), `value` keeps what it held.
void ParseDate(time_t& value, const char* dateText, const char* timeText);

// Reads "year-month-day hour:minute:second"; missing fields stay at 2000-01-01 12:00:00, so a date
// alone means noon of that day. An empty or null text stores 0. When mktime fails (-1), `value`
// keeps what it held.
void ParseDateTime(time_t& value, const char* text);

// Local midnight of the day the program was built.
time_t GetBuildDate();
// Local midnight of a date in the compiler's build-date form: three-letter English month, day and
// four-digit year separated by blanks ("Mar  7 2026"). An unknown month counts as month 0.
time_t GetBuildDateFromText(const char* buildDateText);
