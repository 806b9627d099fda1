/*
 * Turns one line of a directory listing into the fields of an FtpListLine. ParseLine tries the
 * strict Unix form, then the loose one, then MS-DOS, and clears the record before each try,
 * because a parser that gives up leaves the fields it had already filled. The parsers walk the
 * line with a byte position, and what remains after the columns they know becomes the name, inner
 * blanks included. ParseDate and ParseTime serve the MS-DOS form, while NextToken and
 * ParseSizeWithUnit also serve the loose reader.
 */
#include "transfer/ftp/ftp_listing.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "core/text/text_routines.h"

namespace {

constexpr size_t kMaxText = LShortString::kSize - 1;

bool IsUnixKind(char c) {
  // The zero byte is ruled out first, since strchr also finds the terminator and an empty word
  // would then pass as a kind.
  return c && strchr("-bcdlps", c) != nullptr;
}

// Copies `length` bytes of `text` into `out`, cut at 259.
void CopyPart(LShortString& out, const char* text, size_t length) {
  if (length > kMaxText)
    length = kMaxText;
  memcpy(out.text, text, length);
  out.text[length] = 0;
}

// Strict tokens: runs above the blank, separated by blanks and control bytes.
bool StrictWord(const char* line, size_t* pos, LShortString& out) {
  // The casts make bytes above 127 count as text; with a signed char they would compare below the
  // blank and be skipped.
  while (line[*pos] && static_cast<unsigned char>(line[*pos]) <= ' ')
    ++*pos;
  const size_t start = *pos;
  while (static_cast<unsigned char>(line[*pos]) > ' ')
    ++*pos;
  CopyPart(out, line + start, *pos - start);
  return *pos > start;
}

}  // namespace

int64_t FtpLeadingNumber(const char* text) {
  int64_t value = 0;
  // Once the value reaches the limit, further digits are passed over without being added, so a
  // long run of digits cannot overflow.
  for (; FtpIsDigit(*text); ++text)
    value = value < 100000000000000LL ? value * 10 + (*text - '0') : value;
  return value;
}

bool FtpAllDigits(const char* text) {
  if (!text || !*text)
    return false;
  for (; *text; ++text) {
    if (!FtpIsDigit(*text))
      return false;
  }
  return true;
}

void FtpLocalToday(int* year, int* month, int* day) {
  const time_t now = time(nullptr);
  tm local{};
  // localtime_r fills the caller's own struct, which keeps this usable from several threads at
  // once.
  localtime_r(&now, &local);
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
}

int FtpYearOfUndatedEntry(int month, int day) {
  int year, thisMonth, today;
  FtpLocalToday(&year, &thisMonth, &today);
  // If today is 10 March, "Mar 11" belongs to last year, while "Mar 10" and "Feb 28" belong to
  // this one.
  if (month > thisMonth || (month == thisMonth && day > today))
    return year - 1;
  return year;
}

bool FtpListing::ParseLine(const char* line, FtpListLine* out) {
  out->Clear();
  // The order shows in the result: for a link the strict parser keeps "latest -> target" as the
  // name, where the loose one would cut it at the arrow.
  if (ParseUnixStrict(line, out))
    return true;
  out->Clear();
  if (ParseUnixLoose(line, out))
    return true;
  out->Clear();
  if (ParseDos(line, out))
    return true;
  out->Clear();
  return false;
}

// Reads fixed columns: permissions, link count, owner, group, size, month name, day, year or time,
// name. The first column that does not fit ends the attempt.
bool FtpListing::ParseUnixStrict(const char* line, FtpListLine* out) {
  if (!line)
    return false;
  size_t pos = 0;
  LShortString word;
  if (!StrictWord(line, &pos, word) || !IsUnixKind(word.text[0]))
    return false;
  out->permissions = word;
  out->isDirectory = word.text[0] == 'd';
  out->isLink = word.text[0] == 'l';
  if (!StrictWord(line, &pos, word) || !FtpAllDigits(word))
    return false;
  if (!StrictWord(line, &pos, out->owner) || !StrictWord(line, &pos, out->group))
    return false;
  // Lines without a group column drop out here: in "1 owner 1234 2024-03-05" the size has been
  // taken as the group, and the date is no number.
  if (!StrictWord(line, &pos, word) || !FtpAllDigits(word))
    return false;
  out->size = StrToInt64(word);
  if (!StrictWord(line, &pos, word) || FtpAllDigits(word))
    return false;
  // MonthFromName expects lower case, so "Mar" has to become "mar" first.
  ToLowerInPlace(word.Data());
  out->month = MonthFromName(word);
  if (out->month == 0)
    return false;
  if (!StrictWord(line, &pos, word) || !FtpAllDigits(word))
    return false;
  const int64_t day = FtpLeadingNumber(word);
  if (day < 1 || day > 31)
    return false;
  out->day = int(day);
  out->hasDate = true;
  if (!StrictWord(line, &pos, word))
    return false;
  // Four digits are a year and leave hasTime false. Anything else must have its colon at index 2,
  // as in "10:02"; the length is tested before that index is read.
  if (word.Length() == 4 && FtpAllDigits(word)) {
    out->year = int(FtpLeadingNumber(word));
  } else {
    if (word.Length() < 3 || word.text[2] != ':')
      return false;
    out->hour = int(FtpLeadingNumber(word) % 100);
    out->minute = int(FtpLeadingNumber(word.text + 3) % 100);
    out->hasTime = true;
    out->year = FtpYearOfUndatedEntry(out->month, out->day);
  }
  // The blanks after the year or time, then the rest of the line is the name.
  while (line[pos] == ' ' || line[pos] == '\t')
    ++pos;
  // Only a line end stops the name, so "my file.wav" stays whole.
  size_t end = pos;
  while (line[end] && line[end] != '\r' && line[end] != '\n')
    ++end;
  if (end == pos)
    return false;
  CopyPart(out->name, line + pos, end - pos);
  return true;
}

bool FtpListing::NextToken(const char* line, size_t* pos, Token* token) {
  while (line[*pos] && static_cast<unsigned char>(line[*pos]) < '!')
    ++*pos;
  if (!line[*pos])
    return false;
  token->start = *pos;
  // Here only blank, tab, CR and LF end a token; other control bytes inside it stay. The zero byte
  // is tested first because strchr would find it too.
  while (line[*pos] && !strchr(" \t\r\n", line[*pos]))
    ++*pos;
  token->end = *pos;
  CopyPart(token->text, line + token->start, token->end - token->start);
  return true;
}

bool FtpListing::ParseSizeWithUnit(const char* token, int64_t* size) {
  const size_t length = token ? strlen(token) : 0;
  if (length == 0)
    return false;
  // Plain digits are a byte count; the rest of the function needs a unit letter at the end.
  if (FtpAllDigits(token)) {
    *size = StrToInt64(token);
    return true;
  }
  int shift;
  switch (token[length - 1]) {
    case 'K':
    case 'k':
      shift = 10;
      break;
    case 'M':
    case 'm':
      shift = 20;
      break;
    case 'G':
    case 'g':
      shift = 30;
      break;
    case 'T':
    case 't':
      shift = 40;
      break;
    default:
      return false;
  }
  const size_t unit = length - 1;
  size_t lastDot = SIZE_MAX;
  for (size_t i = 0; i < unit; ++i) {
    if (token[i] == '.')
      lastDot = i;
    else if (!FtpIsDigit(token[i]))
      return false;
  }
  // The last dot may neither open the number nor stand right before the unit, which refuses ".5K"
  // and "1.K".
  if (lastDot != SIZE_MAX && (lastDot == 0 || lastDot + 1 == unit))
    return false;
  uint64_t value = 0;
  for (size_t i = 0; i < unit; ++i) {
    if (token[i] == '.')
      continue;
    // Tested before each digit is added, and against a bound that shrinks with the unit, because
    // the shift is applied only afterwards.
    if (value > (uint64_t(INT64_MAX) >> shift) / 10)
      return false;  // a size no file has
    value = value * 10 + uint64_t(token[i] - '0');
  }
  // The dot was skipped while reading, so the value is still too large by a factor of ten per
  // fraction digit. Shifting before dividing keeps the fraction without floating point: "1.5K"
  // gives 15, then 15360, then 1536.
  value <<= shift;
  if (lastDot != SIZE_MAX) {
    for (size_t i = lastDot + 1; i < unit; ++i)
      value /= 10;
  }
  *size = int64_t(value);
  return true;
}

bool FtpListing::ParseTime(const char* token, int* hour, int* minute) {
  if (!token)
    return false;
  size_t i = 0;
  int64_t h = 0;
  // At most eight digits are read, which bounds the value; a ninth digit stands where the colon
  // must be and refuses the token.
  while (FtpIsDigit(token[i]) && i < 8)
    h = h * 10 + (token[i++] - '0');
  if (i == 0 || token[i] != ':' || h > 24)
    return false;
  ++i;
  int64_t m = 0;
  for (size_t digits = 0; FtpIsDigit(token[i]) && digits < 8; ++digits)
    m = m * 10 + (token[i++] - '0');
  if (m > 59)
    return false;
  if (token[i]) {
    // A suffix starting with 'P' means PM, and another one counts as AM: "10:02PM" gives 22,
    // "12:30PM" stays 12, "12:30AM" becomes 0. Without a suffix the hour is left alone.
    if (token[i] == 'P') {
      if (h < 12)
        h += 12;
    } else if (h == 12) {
      h = 0;
    }
  }
  *hour = int(h);
  *minute = int(m);
  return true;
}

// The first part settles the order of the other two: a month is followed by day and year, a
// four-digit year by month and day, a day by month and year.
bool FtpListing::ParseDate(const char* token, int* year, int* month, int* day) {
  if (!token)
    return false;
  const size_t first = strcspn(token, "-./");
  if (!token[first] || first == 0)
    return false;
  enum { kFirstMonth, kFirstYear, kFirstDay } firstIs;
  LShortString part;
  CopyPart(part, token, first);
  if (isalpha(static_cast<unsigned char>(part.text[0]))) {
    ToLowerInPlace(part.Data());
    *month = MonthFromName(part);
    if (*month == 0)
      return false;
    firstIs = kFirstMonth;
  } else if (first == 4 && FtpAllDigits(part)) {
    *year = int(FtpLeadingNumber(part));
    if (*year < 1900)
      return false;
    firstIs = kFirstYear;
  } else {
    if (first > 2 || !FtpAllDigits(part))
      return false;
    const int value = int(FtpLeadingNumber(part));
    if (value == 0)
      return false;
    // A dot, or a value no month can have, marks the day: "05.03.24" and "03-05-24" are both 5
    // March, and "13/03/24" is 13 March.
    if (token[first] == '.' || value >= 13) {
      if (value > 31)
        return false;
      *day = value;
      firstIs = kFirstDay;
    } else {
      *month = value;
      firstIs = kFirstMonth;
    }
  }
  const char* second = token + first + 1;
  const size_t secondLength = strcspn(second, "-./");
  if (!second[secondLength])
    return false;
  const int64_t secondValue = FtpLeadingNumber(second);
  if (firstIs == kFirstMonth) {
    if (secondValue < 1 || secondValue > 31)
      return false;
    *day = int(secondValue);
  } else {
    if (secondValue < 1 || secondValue > 12)
      return false;
    *month = int(secondValue);
  }
  const int64_t third = FtpLeadingNumber(second + secondLength + 1);
  if (firstIs == kFirstYear) {
    if (third < 1 || third > 31)
      return false;
    *day = int(third);
  } else {
    // Short years are completed: 24 becomes 2024, 99 becomes 1999, and 1999 stays as it is.
    if (third > 9999)
      return false;
    *year = int(third < 50 ? third + 2000 : third < 1000 ? third + 1900 : third);
  }
  return true;
}

bool FtpListing::ParseDos(const char* line, FtpListLine* out) {
  if (!line)
    return false;
  size_t pos = 0;
  Token token;
  // A first token that starts with a Unix kind letter is refused even if it would read as a date,
  // such as "sep-05-24".
  if (!NextToken(line, &pos, &token) || IsUnixKind(token.text.text[0]) ||
      FtpAllDigits(token.text) || !ParseDate(token.text, &out->year, &out->month, &out->day)) {
    return false;
  }
  if (!NextToken(line, &pos, &token) || !ParseTime(token.text, &out->hour, &out->minute))
    return false;
  out->hasDate = true;
  out->hasTime = true;
  if (!NextToken(line, &pos, &token))
    return false;
  if (strcmp(token.text, "<DIR>") == 0) {
    out->isDirectory = true;
    out->size = 0;
  } else {
    LShortString digits;
    // Dropping the commas turns "1,234" into 1234. The result always fits, as the token's text has
    // the same capacity.
    size_t n = 0;
    for (const char* p = token.text; *p; ++p) {
      if (*p != ',')
        digits.text[n++] = *p;
    }
    digits.text[n] = 0;
    out->size = StrToInt64(digits);
  }
  while (line[pos] == ' ' || line[pos] == '\t')
    ++pos;
  size_t end = pos;
  while (line[end] && line[end] != '\r' && line[end] != '\n')
    ++end;
  if (end == pos)
    return false;
  CopyPart(out->name, line + pos, end - pos);
  return true;
}
