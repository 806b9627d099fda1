/*
 * Turns server text into codes, addresses, paths and times by walking C strings and copying
 * results into storage the caller owns. The MLSD reader is the layered path: it splits off the
 * file name, asks the fact finder for each fact, and hands "modify=" to the timestamp reader,
 * which adds the local UTC offset. The other parsers stand alone. A false return leaves the
 * outputs untouched, except that the passive reader has already filled address and port when it
 * rejects port 0.
 */
#include "transfer/ftp/ftp_replies.h"

#include <strings.h>

#include <cstring>

#include "core/text/text_routines.h"
#include "core/time/date_time.h"
#include "transfer/ftp/ftp_dir_entry.h"
#include "transfer/ftp/ftp_listing.h"

namespace {

// Reads the decimal number at `*p` (at most five digits, so no overflow) into `*value`; false
// without a digit.
bool ReadSmallNumber(const char** p, unsigned* value) {
  unsigned result = 0;
  int digits = 0;
  while (FtpIsDigit(**p) && digits < 5) {
    result = result * 10 + unsigned(**p - '0');
    ++*p;
    ++digits;
  }
  while (FtpIsDigit(**p))
    ++*p;  // longer numbers are above 255 anyway
  *value = digits < 5 ? result : 99999;
  return digits > 0;
}

}  // namespace

FtpReplyLineKind FtpParseReplyLine(const char* line, uint16_t* code, LShortString* text) {
  if (!line[0] || line[0] == ' ' || line[0] == '\t')
    return FtpReplyLineKind::kSkipped;
  const size_t length = strlen(line);
  if (length >= 4 && line[3] == '-')
    return FtpReplyLineKind::kSkipped;
  *code = uint16_t(FtpLeadingNumber(line) % 65536);
  // "230 Hi" gives the text "Hi"; a bare "230" gives an empty one.
  text->Copy(length >= 5 ? line + 4 : "");
  return FtpReplyLineKind::kFinal;
}

bool FtpParsePassiveReply(const char* text, uint8_t address[4], uint16_t* port) {
  const char* p = strchr(text, '(');
  if (!p)
    return false;
  ++p;
  unsigned numbers[6];
  for (int i = 0; i < 6; ++i) {
    if (i > 0) {
      p = strchr(p, ',');
      if (!p)
        return false;
      ++p;
    }
    while (*p == ' ')
      ++p;
    // Five or more digits come back as 99999, so an overlong number fails the 255 limit.
    if (!ReadSmallNumber(&p, &numbers[i]) || numbers[i] > 255)
      return false;
  }
  for (int i = 0; i < 4; ++i)
    address[i] = uint8_t(numbers[i]);
  *port = uint16_t(numbers[4] * 256 + numbers[5]);
  // Last numbers 19 and 137 make port 19 * 256 + 137 = 5001.
  return *port != 0;
}

bool FtpParseQuotedFolder(const char* text, LShortString* folder) {
  const char* open = strchr(text, '"');
  if (!open)
    return false;
  const char* close = strchr(open + 1, '"');
  if (!close)
    return false;
  size_t length = size_t(close - open - 1);
  // Leaves a byte for the terminator; a longer path is cut, not refused.
  if (length > LShortString::kSize - 1)
    length = LShortString::kSize - 1;
  memcpy(folder->text, open + 1, length);
  folder->text[length] = 0;
  return true;
}

long FtpUtcOffsetSeconds() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

bool FtpParseUtcTimestamp(const char* text, time_t* value) {
  // The terminator is no digit, so a short text fails here before the fixed offsets below are
  // read.
  for (int i = 0; i < 14; ++i) {
    if (!FtpIsDigit(text[i]))
      return false;
  }
  auto field = [text](int start, int length) {
    int result = 0;
    for (int i = start; i < start + length; ++i)
      result = result * 10 + (text[i] - '0');
    return result;
  };
  const int64_t seconds = FtpLeadingNumber(text + 12);
  time_t made = 0;
  if (MakeTime(made, field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2),
               int(seconds % 100)) == time_t(-1)) {
    return false;
  }
  *value = made + FtpUtcOffsetSeconds();
  return true;
}

bool FtpFindFact(const char* facts, const char* name, LShortString* value) {
  const size_t nameLength = strlen(name);
  const char* p = facts;
  // The name is compared only at the start and after each ';', so "size=" does not match inside
  // "xsize=". In "type=file;size=42; a.txt" the second comparison yields "42".
  while (*p && *p != ' ') {
    if (strncasecmp(p, name, nameLength) == 0) {
      const char* start = p + nameLength;
      size_t length = strcspn(start, "; ");
      if (length > LShortString::kSize - 1)
        length = LShortString::kSize - 1;
      memcpy(value->text, start, length);
      value->text[length] = 0;
      return true;
    }
    const char* next = strchr(p, ';');
    if (!next)
      break;
    p = next + 1;
  }
  return false;
}

bool FtpParseMlsdLine(const char* line, FtpDirEntry* entry) {
  const char* blank = strchr(line, ' ');
  if (!blank)
    return false;
  const char* name = blank;
  while (*name == ' ')
    ++name;
  if (!*name)
    return false;
  size_t length = strcspn(name, "\r\n");
  if (length == 0)
    return false;
  if (length > sizeof entry->name - 1)
    length = sizeof entry->name - 1;
  memcpy(entry->name, name, length);
  entry->name[length] = 0;

  // Reused for each fact. An absent fact leaves its flag in `entry` as it was, so the caller's
  // defaults show through.
  LShortString value;
  if (FtpFindFact(line, "modify=", &value) && FtpParseUtcTimestamp(value, &entry->modified))
    entry->hasTime = true;
  if (FtpFindFact(line, "type=", &value)) {
    // Anything but "file" counts as a directory, even "OS.unix=slink:/target", which the text
    // after '=' also marks as a link.
    entry->SetDirectory(strcasecmp(value, "file") != 0);
    if (strncasecmp(value, "os.", 3) == 0) {
      const char* kind = strchr(value.text, '=');
      if (kind && strncasecmp(kind + 1, "slink", 5) == 0) {
        entry->isLink = true;
      }
    }
    entry->kindKnown = true;
  }
  if (FtpFindFact(line, "size=", &value)) {
    entry->size = StrToInt64(value);
    entry->hasSize = true;
  }
  if (FtpFindFact(line, "mode=", &value)) {
    entry->permissions = value;
    entry->hasPermissions = true;
  }
  entry->owner.Copy("-");
  entry->group.Copy("-");
  return true;
}
