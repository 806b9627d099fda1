#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/short_string.h"

// What one line of a directory listing says about one entry, as the line parsers fill it. Texts
// hold at most 259 characters. Plain data, cleared before each parser is tried.
struct FtpListLine {
  LShortString name;
  LShortString owner;
  LShortString group;
  LShortString permissions;
  int64_t size = 0;
  bool isDirectory = false;
  bool isLink = false;
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  bool hasDate = false;
  bool hasTime = false;

  void Clear() { *this = FtpListLine(); }
};

// The parsers of the listing lines that FTP servers send for LIST: the long form of Unix servers
// (strict, then a loose reader of its many variants) and the MS-DOS form of Windows servers. They
// read untrusted bytes: every index is bounded by the line's length and every text is cut at 259
// characters. Dates without a year take it from the local calendar (the latest such date not in
// the future). Stateless; any thread.
class FtpListing {
 public:
  // One token of a line: the bytes from `start` up to `end` (exclusive), also as text.
  struct Token {
    size_t start = 0;
    size_t end = 0;
    LShortString text;
  };

  // Tries the three parsers in order; true when one accepted the line (then `out` holds it).
  [[nodiscard]] static bool ParseLine(const char* line, FtpListLine* out);
  [[nodiscard]] static bool ParseUnixStrict(const char* line, FtpListLine* out);
  [[nodiscard]] static bool ParseUnixLoose(const char* line, FtpListLine* out);
  [[nodiscard]] static bool ParseDos(const char* line, FtpListLine* out);

  // Skips bytes below '!' from `*pos`, then takes the run up to a blank, tab, CR, LF or the end;
  // false (nothing taken) at the end of the line.
  [[nodiscard]] static bool NextToken(const char* line, size_t* pos, Token* token);
  // A date of three parts separated by '-', '.' or '/' (month names allowed first).
  [[nodiscard]] static bool ParseDate(const char* token, int* year, int* month, int* day);
  // "hh:mm" with an optional AM/PM suffix.
  [[nodiscard]] static bool ParseTime(const char* token, int* hour, int* minute);
  // A size in bytes, or with a unit K, M, G or T and an optional fraction ("1.5K").
  [[nodiscard]] static bool ParseSizeWithUnit(const char* token, int64_t* size);
  // The month (1-12) of a lower-case month name or number of the languages servers use, or 0.
  static int MonthFromName(const char* name);
};

inline bool FtpIsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Whether every byte of `text` is a decimal digit (false for the empty text).
bool FtpAllDigits(const char* text);
// The decimal digits at the start of `text` (0 when it does not begin with one), saturating far
// above any date or size field that callers range-check.
int64_t FtpLeadingNumber(const char* text);
// The year, month and day of the local calendar today.
void FtpLocalToday(int* year, int* month, int* day);
// The year of a listed date without one: this year, or the last when the date is still ahead.
int FtpYearOfUndatedEntry(int month, int day);
