// The loose reader of Unix-style listing lines: sizes with units, numeric dates, missing owner or
// group, sizes run together with the group, and link arrows.
#include <cstring>

#include "core/text/text_routines.h"
#include "transfer/ftp/ftp_listing.h"

namespace {

using Token = FtpListing::Token;

void JoinWord(LShortString& text, const char* word) {
  // The first word goes in without a blank before it, so "owner" and "staff" join to "owner
  // staff".
  if (!text.IsEmpty())
    text.Append(" ");
  text.Append(word);
}

bool EndsWithDigit(const char* text) {
  const size_t length = strlen(text);
  return length > 0 && text[length - 1] >= '0' && text[length - 1] <= '9';
}

bool EndsWith(const char* text, const char* tail) {
  const size_t length = strlen(text);
  const size_t tailLength = strlen(tail);
  // The lengths are compared first; with a tail longer than the text the pointer would fall before
  // its start.
  return length >= tailLength && strcmp(text + length - tailLength, tail) == 0;
}

// Removes trailing '.' and ',' characters; false when nothing is left.
bool TrimDotsAndCommas(LShortString& text) {
  size_t length = text.Length();
  while (length > 0 && (text.text[length - 1] == '.' || text.text[length - 1] == ','))
    text.text[--length] = 0;
  return length > 0;
}

// Splits a token that ends in digits: the trailing digits (never its first character) are the
// size, the characters before them join the group text.
void SplitGroupAndSize(const char* token, LShortString& group, int64_t* size) {
  // For "staff1234" the scan stops at index 5, giving the group word "staff" and the size 1234.
  // Both callers have already ruled out tokens made only of digits, which would lose their first
  // digit to the group.
  size_t start = strlen(token);
  while (start > 1 && token[start - 1] >= '0' && token[start - 1] <= '9')
    --start;
  *size = StrToInt64(token + start);
  LShortString word;
  memcpy(word.text, token, start);
  word.text[start] = 0;
  JoinWord(group, word);
}

// The tokens of one line, read in order with one token of look-ahead put back by position.
class Reader {
 public:
  // Only the pointer is kept, so the line must outlive the reader.
  explicit Reader(const char* line) : line_(line) {}
  bool Next(Token* token) { return FtpListing::NextToken(line_, &pos_, token); }
  size_t Position() const { return pos_; }
  // Takes a value that Position gave earlier; the tokens after it are then read again.
  void Rewind(size_t pos) { pos_ = pos; }
  const char* Line() const { return line_; }

 private:
  const char* line_;
  size_t pos_ = 0;
};

// Step 3: the group words and the size; leaves the first date token in `date`.
bool ReadGroupAndSize(Reader& reader, bool listedWithFolder, FtpListLine* out, Token* date) {
  // Nothing in the line says which column is the size, so it is found by the shape of the tokens:
  // `w` is always a group word at first, and `a` and `b` are the two after it.
  Token w, a, b;
  if (!reader.Next(&w))
    return false;
  JoinWord(out->group, w.text);
  if (!reader.Next(&a))
    return false;
  // Three characters that are not all digits are taken as a month name, so the word before them
  // has to be the size. In "folder 0 Mar 5 2024 sub" that word is "0"; a group text that starts
  // with no digit gives size 0.
  if (a.text.Length() == 3 && !FtpAllDigits(a.text)) {
    out->size =
        StrToInt64(out->group.text[0] >= '0' && out->group.text[0] <= '9' ? out->group.text : "0");
    *date = a;
    return true;
  }
  if (!reader.Next(&b))
    return false;
  int64_t size = 0;
  // The usual case, "owner group 1234 Mar": `b` is the size, `a` still belongs to the group, and
  // the date is the token after them.
  if (FtpListing::ParseSizeWithUnit(b.text, &size)) {
    out->size = size;
    JoinWord(out->group, a.text);
    return reader.Next(date);
  }
  // With one word before the size, as in "owner 1234 2024-03-05", `b` is already the date and is
  // handed on instead of reading another token.
  if (FtpAllDigits(a.text)) {
    out->size = StrToInt64(a.text);
    if (listedWithFolder && !out->group.IsEmpty()) {
      LShortString folded;
      folded.Format("folder %s", out->group.c_str());
      out->group = folded;
    }
    *date = b;
    return true;
  }
  // The size has run into the group, as in "owner staff1234 Mar", so again `b` is the date.
  if (EndsWithDigit(a.text)) {
    SplitGroupAndSize(a.text, out->group, &out->size);
    *date = b;
    return true;
  }
  JoinWord(out->group, a.text);
  Token current = b;
  // A longer group, such as "owner domain users 1234 Mar", is gathered word by word until a size
  // turns up. Each round reads a token, so the loop ends with the line at the latest.
  for (;;) {
    if (FtpListing::ParseSizeWithUnit(current.text, &size)) {
      out->size = size;
      return reader.Next(date);
    }
    Token next;
    if (!reader.Next(&next))
      return false;
    // A word ending in a digit is split only when no size follows it: "grp2 1234" keeps "grp2"
    // whole, while "grp1234 Mar" is cut into group and size.
    if (EndsWithDigit(current.text) && !FtpListing::ParseSizeWithUnit(next.text, &size)) {
      SplitGroupAndSize(current.text, out->group, &out->size);
      *date = next;
      return true;
    }
    JoinWord(out->group, current.text);
    current = next;
  }
}

size_t CountOf(const char* text, char c) {
  size_t count = 0;
  for (; *text; ++text)
    count += *text == c;
  return count;
}

// Steps 4 and 5: the date from `d` (and the tokens after it), then the time or year.
bool ReadDateAndTime(Reader& reader, const Token& d, FtpListLine* out) {
  // Both halves stay text until their order is settled, as the code below may still swap them.
  LShortString dayPart, monthPart;
  bool dayComma = false;
  bool yearFromToken = false;
  const char* text = d.text;
  const char separator = strchr(text, '-') ? '-' : strchr(text, '/') ? '/' : 0;
  // Two separators make a full date in one token, one separator makes a month and a day, and none
  // leaves the day to the next token.
  if (separator && CountOf(text, separator) >= 2) {
    if (text[0] == '-')
      return false;
    const char* second = strchr(text, separator) + 1;
    const char* third = strchr(second, separator) + 1;
    const size_t firstLength = size_t(second - 1 - text);
    LShortString first, middle;
    memcpy(first.text, text, firstLength);
    first.text[firstLength] = 0;
    memcpy(middle.text, second, size_t(third - 1 - second));
    middle.text[third - 1 - second] = 0;
    // "2024-03-05" starts with the year. Otherwise the year comes last and is kept as listed, so
    // "05-03-24" gives the year 24.
    if (firstLength == 4) {
      out->year = int(FtpLeadingNumber(first));
      monthPart = middle;
      dayPart.Copy(third);
    } else {
      if (separator == '/' && firstLength != 2)
        return false;
      out->year = int(FtpLeadingNumber(third) % 100000);
      dayPart = first;
      monthPart = middle;
    }
    // A middle part above 12 cannot be the month: "03/25/24" was split as day 03 and month 25, and
    // the swap makes it 25 March.
    if (FtpLeadingNumber(middle) > 12) {
      LShortString swap = monthPart;
      monthPart = dayPart;
      dayPart = swap;
    }
    yearFromToken = true;
  } else if (separator) {
    const char* after = strchr(text, separator) + 1;
    memcpy(monthPart.text, text, size_t(after - 1 - text));
    monthPart.text[after - 1 - text] = 0;
    dayPart.Copy(after);
  } else {
    monthPart = d.text;
    Token day;
    if (!reader.Next(&day))
      return false;
    dayPart = day.text;
    size_t length = dayPart.Length();
    // NextToken returns no empty token, so there is a last character to look at.
    if (dayPart.text[length - 1] == ',') {
      if (length == 1)
        return false;
      dayPart.text[--length] = 0;
      // Remembers the form "Mar 5, 2024 10:02", in which a clock may follow the year. A second
      // mark before the comma, as in "5.,", cancels this.
      dayComma = true;
    }
    if (dayPart.text[length - 1] == '.' || dayPart.text[length - 1] == ',')
      dayComma = false;
    if (!TrimDotsAndCommas(dayPart))
      return false;
    size_t digits = 0;
    while (dayPart.text[digits] >= '0' && dayPart.text[digits] <= '9')
      ++digits;
    // Cuts a day sign of an East-Asian code page off the number, so "5\x93\xfa" becomes "5".
    if (digits > 0 && static_cast<unsigned char>(dayPart.text[digits]) > 127)
      dayPart.text[digits] = 0;
  }
  bool swapped = false;
  // The day half has no number, so the line put the day first: "5 Mar" is turned round here.
  if (FtpLeadingNumber(dayPart) == 0) {
    LShortString swap = monthPart;
    monthPart = dayPart;
    dayPart = swap;
    swapped = true;
  }
  if (!TrimDotsAndCommas(monthPart))
    return false;
  bool yearFirst = false;
  const int64_t monthNumber = FtpLeadingNumber(monthPart);
  // A number this large in the month's place is a year. The day half then holds the month, and the
  // day itself comes from the next token.
  if (monthNumber >= 1001) {
    out->year = int(monthNumber % 100000);
    yearFirst = true;
  } else {
    ToLowerInPlace(monthPart.Data());
    out->month = FtpListing::MonthFromName(monthPart);
    // Digits followed by a byte above 127 still count as a month number with a sign after it;
    // digits followed by plain text do not.
    if (out->month == 0) {
      size_t digits = 0;
      while (monthPart.text[digits] >= '0' && monthPart.text[digits] <= '9')
        ++digits;
      if (digits == 0 || static_cast<unsigned char>(monthPart.text[digits]) <= 127)
        return false;
      const int64_t month = FtpLeadingNumber(monthPart);
      if (month < 1 || month > 12)
        return false;
      out->month = int(month);
    }
  }
  const int64_t dayNumber = FtpLeadingNumber(dayPart);
  if (yearFirst) {
    if (dayNumber < 1 || dayNumber > 12)
      return false;
    out->month = int(dayNumber);
  } else {
    if (dayNumber < 1 || dayNumber > 31)
      return false;
    out->day = int(dayNumber);
  }

  const size_t beforeTime = reader.Position();
  Token t;
  if (!reader.Next(&t))
    return false;
  // The colon is looked for first, so a dot or a dash splits the token only when it holds no
  // colon. "10:02" gives hour 10 and minute 2.
  const char* mark = strchr(t.text, ':');
  if (!mark)
    mark = strchr(t.text, '.');
  if (!mark)
    mark = strchr(t.text, '-');
  if (mark) {
    out->hour = int(FtpLeadingNumber(t.text) % 1000);
    out->minute = int(FtpLeadingNumber(mark + 1) % 1000);
    out->hasTime = true;
    // Year 0 means that the line named none; a year from the date token is kept.
    if (out->year == 0)
      out->year = FtpYearOfUndatedEntry(out->month, out->day);
    return true;
  }
  if (yearFirst) {
    const int64_t day = FtpLeadingNumber(t.text);
    if (day < 1 || day > 31)
      return false;
    out->day = int(day);
  } else if (!yearFromToken && out->year == 0) {
    const int64_t year = FtpLeadingNumber(t.text);
    if (year == 0)
      return false;
    out->year = int(year % 100000);
  } else {
    // In "2024-03-05 notes" the date is complete and no time follows, so the token just read is
    // given back.
    reader.Rewind(beforeTime);  // the token begins the name
    return true;
  }
  if (dayComma && !swapped) {
    const size_t beforeClock = reader.Position();
    Token clock;
    if (!reader.Next(&clock))
      return false;
    const char* c = clock.text;
    // The length is tested first, so indexes 0 to 4 exist. A token that is no clock is put back
    // and starts the name.
    const bool isClock = clock.text.Length() >= 5 && c[2] == ':' && strchr(c, ':') == c + 2 &&
                         c[0] >= '0' && c[0] <= '9' && c[1] >= '0' && c[1] <= '9' && c[3] >= '0' &&
                         c[3] <= '9' && c[4] >= '0' && c[4] <= '9';
    const int64_t hour = FtpLeadingNumber(c);
    const int64_t minute = isClock ? FtpLeadingNumber(c + 3) : 0;
    if (isClock && hour <= 23 && minute <= 59) {
      out->hour = int(hour);
      out->minute = int(minute);
      out->hasTime = true;
    } else {
      reader.Rewind(beforeClock);
    }
  }
  return true;
}

}  // namespace

// Reads the columns up to the name through one Reader, so each step starts where the one before it
// stopped; the name is then cut from the line itself, which keeps its blanks.
bool FtpListing::ParseUnixLoose(const char* line, FtpListLine* out) {
  if (!line)
    return false;
  Reader reader(line);
  Token token;
  if (!reader.Next(&token) || !token.text.text[0] || !strchr("-bcdlps", token.text.text[0]))
    return false;
  out->permissions = token.text;
  out->isDirectory = token.text.text[0] == 'd';
  out->isLink = token.text.text[0] == 'l';
  bool listedWithFolder = false;
  // In "d rwxr-xr-x owner group" the kind stands alone. The rights are joined to it, and the words
  // after them go to the group, with no link count or owner looked for.
  if (token.text.Length() == 1) {
    if (!reader.Next(&token))
      return false;
    JoinWord(out->permissions, token.text);
  } else {
    if (!reader.Next(&token))
      return false;
    if (out->isDirectory && strcmp(token.text, "folder") == 0) {
      listedWithFolder = true;
    } else {
      const bool linkCount = FtpAllDigits(token.text);
      // A word in place of the link count is the first word of the group.
      if (!linkCount)
        out->group = token.text;
      const char* p = out->permissions;
      const bool ownerMayFollow =
          linkCount || (strlen(p) >= 4 && (EndsWith(p, "FTP") || EndsWith(p, "FTS") ||
                                           EndsWith(p, "TCP") || EndsWith(p, "SSH")));
      if (ownerMayFollow) {
        const size_t before = reader.Position();
        // Only a number is accepted as the owner. In "1 owner group 1234" the word "owner" is put
        // back and ends up in the group text, so `owner` stays empty.
        if (reader.Next(&token) && FtpAllDigits(token.text))
          out->owner = token.text;
        else
          reader.Rewind(before);
      }
    }
  }
  Token date;
  if (!ReadGroupAndSize(reader, listedWithFolder, out, &date))
    return false;
  if (!ReadDateAndTime(reader, date, out))
    return false;

  size_t pos = reader.Position();
  while (line[pos] && static_cast<unsigned char>(line[pos]) < '!')
    ++pos;
  if (!line[pos])
    return false;
  size_t end = pos + strlen(line + pos);
  // Tokens were read before the name, so `pos` is at least 1 and the byte before it exists.
  if (out->isLink) {
    // From the blank before the name, so that a name that is only an arrow counts as empty.
    const char* arrow = strstr(line + pos - 1, " -> ");
    if (arrow)
      end = size_t(arrow - line);
    if (end <= pos)
      return false;
  }
  // Drops the line end and the marks that `ls -F` puts after a name, such as '/' for a folder and
  // '*' for a program.
  while (end > pos && strchr("*/|\r\n", line[end - 1]))
    --end;
  if (end == pos)
    return false;
  size_t length = end - pos;
  if (length > LShortString::kSize - 1)
    length = LShortString::kSize - 1;
  memcpy(out->name.text, line + pos, length);
  out->name.text[length] = 0;
  // Set last, so a line refused for its name never claims a date; hasTime was set while the time
  // was read.
  out->hasDate = true;
  return true;
}
