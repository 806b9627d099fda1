/*
 * Turns a time_t into fixed-width local date and time texts. The formatters share one path:
 * LocalFields splits the value or refuses it, then the fields are printed, or the outputs are
 * emptied so that no earlier text survives in them.
 */
#include "core/time/date_text.h"

#include <cstdio>

namespace {

constexpr int kTmYearBase = 1900;

// Local calendar fields of `value`; false for 0 (no date) or a value local time cannot hold.
bool LocalFields(time_t value, struct tm& fields) {
  // Tested first because localtime_r would accept 0 and give a real date around the start of 1970.
  if (value == 0)
    return false;
  return localtime_r(&value, &fields) != nullptr;
}

void WriteDate(const struct tm& fields, LShortString& out) {
  // tm_year counts from 1900 and tm_mon from 0, so 126, 2, 7 prints as "2026-03-07".
  snprintf(out.text, LShortString::kSize, "%.4d-%.2d-%.2d", fields.tm_year + kTmYearBase,
           fields.tm_mon + 1, fields.tm_mday);
}

}  // namespace

void FormatDateTime(time_t value, LShortString& date, LShortString& time) {
  struct tm fields;
  if (!LocalFields(value, fields)) {
    date.Clear();
    time.Clear();
    return;
  }
  WriteDate(fields, date);
  snprintf(time.text, LShortString::kSize, "%.2d:%.2d:%.2d", fields.tm_hour, fields.tm_min,
           fields.tm_sec);
}

void FormatDate(time_t value, LShortString& out) {
  struct tm fields;
  if (!LocalFields(value, fields)) {
    out.Clear();
    return;
  }
  WriteDate(fields, out);
}

void FormatDateAndTimeHm(time_t value, LShortString& date, LShortString& time) {
  struct tm fields;
  if (!LocalFields(value, fields)) {
    date.Clear();
    time.Clear();
    return;
  }
  WriteDate(fields, date);
  snprintf(time.text, LShortString::kSize, "%.2d:%.2d", fields.tm_hour, fields.tm_min);
}

void FormatDateTimeMinutes(time_t value, LShortString& out) {
  LShortString date;
  LShortString time;
  // Without a date both parts come back empty and only the blank between them remains.
  FormatDateAndTimeHm(value, date, time);
  // "%s %s" of the two texts, cut to the buffer.
  out.Copy(date.text);
  out.Append(" ");
  out.Append(time.text);
}

void FormatTimeOfDayDashed(time_t value, LShortString& out) {
  struct tm fields;
  if (!LocalFields(value, fields)) {
    out.Clear();
    return;
  }
  snprintf(out.text, LShortString::kSize, "%.2d-%.2d-%.2d", fields.tm_hour, fields.tm_min,
           fields.tm_sec);
}
