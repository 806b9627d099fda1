/*
 * Builds, shifts and parses local calendar times around a single call to mktime. Callers' years
 * pass through TmYearOf, and MakeLocal then checks the ranges and lets mktime normalise the
 * fields. The parsers fill in defaults, overwrite what the text supplies and finish in MakeTime,
 * which leaves the caller's value alone on -1. AddMonths works out its own target month and goes
 * to MakeLocal directly.
 */
#include "core/time/date_time.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDateTimeTmYearBase = 1900;
constexpr int kTwoDigitYearPivot = 70;  // two-digit years below it are in the 2000s
constexpr int kTwoDigitYearBase = 2000;

constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
constexpr int kMonthsPerYear = 12;

constexpr int kDefaultYear = 2000;
constexpr int kDefaultMonth = 1;
constexpr int kDefaultDay = 1;
constexpr int kNoonHour = 12;

// Years since 1900 (tm_year) of a year as the callers give it.
long long TmYearOf(long long year) {
  // Three readings that can meet in one year: 26, 126 and 2026 all give 126, while 99 stays 99 and
  // means 1999.
  if (year < kTwoDigitYearPivot)
    return year + kTwoDigitYearBase - kDateTimeTmYearBase;
  if (year < kDateTimeTmYearBase)
    return year;
  return year - kDateTimeTmYearBase;
}

bool FitsInt(long long v) {
  return v >= INT_MIN && v <= INT_MAX;
}

// mktime of local fields with daylight saving left to the system; -1 when a field does not fit
// the calendar structure or mktime fails.
time_t MakeLocal(long long tmYear, long long month, int day, int hour, int minute, int second) {
  long long tmMonth = month - 1;
  // Checked before the casts below, which would otherwise cut the value: a month of INT_MIN
  // becomes one less than an int can hold.
  if (!FitsInt(tmYear) || !FitsInt(tmMonth))
    return -1;
  struct tm fields = {};
  fields.tm_year = static_cast<int>(tmYear);
  fields.tm_mon = static_cast<int>(tmMonth);
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // Left at 0 this would claim standard time, and noon in July would come out as 13:00 in a zone
  // with summer time.
  fields.tm_isdst = -1;
  return mktime(&fields);
}

bool IsLeapYear(long long year) {
  if (year % 400 == 0)
    return true;
  if (year % 100 == 0)
    return false;
  return year % 4 == 0;
}

int DaysInMonthOfFullYear(long long year, int month) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 0;
  }
}

// Month 1-12 of a three-letter English month name; 0 when unknown.
int MonthOfName(const char* name, size_t length) {
  static const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // With the length fixed at 3 the comparison covers the whole word, so "March" is not taken for
  // "Mar". Case matters.
  if (length != 3)
    return 0;
  for (int i = 0; i < kMonthsPerYear; ++i) {
    if (strncmp(name, kMonthNames[i], length) == 0)
      return i + 1;
  }
  return 0;
}

const char* SkipBlanks(const char* p) {
  // Stops at the terminating NUL, and so does SkipWord, so neither runs past the end of the text.
  while (*p > 0 && *p <= ' ')
    ++p;
  return p;
}

const char* SkipWord(const char* p) {
  // Bytes above 127 belong to the word whether char is signed or not.
  while (*p < 0 || *p > ' ')
    ++p;
  return p;
}

}  // namespace

time_t MakeTime(time_t& value, int year, int month, int day, int hour, int minute, int second) {
  time_t result = MakeLocal(TmYearOf(year), month, day, hour, minute, second);
  if (result != -1)
    value = result;
  return result;
}

int DaysInMonth(int year, int month) {
  return DaysInMonthOfFullYear(TmYearOf(year) + kDateTimeTmYearBase, month);
}

time_t AddMonths(time_t value, int months) {
  struct tm fields;
  if (!localtime_r(&value, &fields))
    return 0;

  // The year is kept as a full year in 64 bits so that a far-off target cannot overflow; it goes
  // to mktime directly rather than through the two-digit-year reading, which would misread years
  // before 1900.
  long long year = static_cast<long long>(fields.tm_year) + kDateTimeTmYearBase;
  long long oldMonth = fields.tm_mon + 1;
  long long month = oldMonth + months;
  if (month >= kMonthsPerYear + 1) {
    // Counted from month 0: January 2026 plus 25 gives 25 / 12 = 2 years and 25 % 12 + 1 = 2, so
    // February 2028.
    year += (oldMonth - 1 + months) / kMonthsPerYear;
    month = (oldMonth - 1 + months) % kMonthsPerYear + 1;
  } else if (month <= 0) {
    long long q = month / kMonthsPerYear;  // truncates towards zero, so q <= 0
    // Month 0 is already December of the year before, hence the extra 1. January 2026 minus 13
    // gives month -12 and q -1, so the year drops by 2 and the month is 12: December 2024.
    year -= -q + 1;
    month = kMonthsPerYear - llabs(month - kMonthsPerYear * q);
  }

  int day = fields.tm_mday;
  int lastDay = DaysInMonthOfFullYear(year, static_cast<int>(month));
  // Without this cut mktime would carry the surplus on and turn 31 February into a day in March.
  if (day > lastDay)
    day = lastDay;

  time_t result = MakeLocal(year - kDateTimeTmYearBase, month, day, fields.tm_hour, fields.tm_min,
                            fields.tm_sec);
  return result == -1 ? 0 : result;
}

int SecondsSinceMidnight(time_t value) {
  if (value == 0)
    return 0;
  struct tm fields;
  if (!localtime_r(&value, &fields))
    return 0;
  // This is the clock reading, not elapsed time: noon is 43200 even on a day when the clocks
  // change.
  return fields.tm_hour * kSecondsPerHour + fields.tm_min * kSecondsPerMinute + fields.tm_sec;
}

void ParseDate(time_t& value, const char* dateText, const char* timeText) {
  if (!dateText || !*dateText) {
    value = 0;
    return;
  }
  int year = kDefaultYear, month = kDefaultMonth, day = kDefaultDay;
  int hour = 0, minute = 0, second = 0;
  // sscanf stops at the first mismatch and the remaining defaults stand: "2026/03/07" sets the
  // year only and gives 1 January 2026.
  sscanf(dateText, "%d-%d-%d", &year, &month, &day);
  if (timeText)
    sscanf(timeText, "%d:%d:%d", &hour, &minute, &second);
  MakeTime(value, year, month, day, hour, minute, second);
}

void ParseDateTime(time_t& value, const char* text) {
  if (!text || !*text) {
    value = 0;
    return;
  }
  int year = kDefaultYear, month = kDefaultMonth, day = kDefaultDay;
  int hour = kNoonHour, minute = 0, second = 0;
  // The blank matches any run of white space, but a "T" stops the scan, leaving the time at noon.
  sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  MakeTime(value, year, month, day, hour, minute, second);
}

time_t GetBuildDate() {
  return GetBuildDateFromText(__DATE__);
}

time_t GetBuildDateFromText(const char* buildDateText) {
  // Read as an empty text: month, day and year become 0, which mktime normalises to 30 November
  // 1999.
  if (!buildDateText)
    buildDateText = "";
  const char* monthName = SkipBlanks(buildDateText);
  const char* monthEnd = SkipWord(monthName);
  int month = MonthOfName(monthName, static_cast<size_t>(monthEnd - monthName));
  // Runs of blanks are skipped because __DATE__ pads a one-digit day with a second blank.
  const char* dayText = SkipBlanks(monthEnd);
  int day = atoi(dayText);
  int year = atoi(SkipBlanks(SkipWord(dayText)));
  time_t value = 0;
  return MakeTime(value, year, month, day, 0, 0, 0);
}
